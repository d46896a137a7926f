// The whole-program check of resource names: every image and layout name the
// program's sources write (in the marked forms of ResourceNames.hpp) or
// compose must be shipped in the Resources folder. Header-only, so any test
// binary (the toolkit's today, the screens' later) can run it.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::FileResource {

// Makes a marked value from text the scanner read; tests only.
class ResourceNameCheckAccess {
 public:
  template <class T>
  static T Make(std::string const& text) {
    return T(ResourceNameDetail::Kept{}, ResourceNameDetail::KeepNameText(text));
  }
};

}  // namespace Main::Ui::FileResource

namespace Main::Ui::ResourceChecks {

enum class NameKind { Image, Layout };

// One marked form: the type written before the literal, the kind of names it
// gives, and every name it gives for a literal, the composers called for every
// value of their other inputs.
struct NameForm {
  std::string marker;
  NameKind kind = NameKind::Image;
  std::function<std::vector<std::string>(std::string const& literal)> names;
};

// The forms the sources may use. A screen that composes names a new way adds
// its composer to ResourceNames.hpp and a row here.
inline std::vector<NameForm> const& GetNameForms() {
  using FileResource::ResourceNameCheckAccess;
  static std::vector<NameForm> const forms = {
      {"ImageName", NameKind::Image, [](std::string const& name) { return std::vector<std::string>{name}; }},
      {"LayoutName", NameKind::Layout, [](std::string const& name) { return std::vector<std::string>{name}; }},
      {"AppearanceImageNames", NameKind::Image,
       [](std::string const& stem) {
         auto const composer = ResourceNameCheckAccess::Make<FileResource::AppearanceImageNames>(stem);
         std::vector<std::string> names;
         for (Appearance appearance : {Appearance::Default, Appearance::Dark}) {
           names.emplace_back(composer.For(appearance).GetText());
         }
         return names;
       }},
      {"FrontnessImageNames", NameKind::Image,
       [](std::string const& stem) {
         auto const composer = ResourceNameCheckAccess::Make<FileResource::FrontnessImageNames>(stem);
         std::vector<std::string> names;
         for (WindowFrontness frontness : {WindowFrontness::Main, WindowFrontness::NotMain}) {
           for (Appearance appearance : {Appearance::Default, Appearance::Dark}) {
             names.emplace_back(composer.For(frontness, appearance).GetText());
           }
         }
         return names;
       }},
      {"EdgeLayoutNames", NameKind::Layout,
       [](std::string const& stem) {
         auto const composer = ResourceNameCheckAccess::Make<FileResource::EdgeLayoutNames>(stem);
         std::vector<std::string> names;
         for (FileResource::BarEdge edge : {FileResource::BarEdge::Top, FileResource::BarEdge::Bottom}) {
           names.emplace_back(composer.For(edge).GetText());
         }
         return names;
       }},
  };
  return forms;
}

// Source text with every comment replaced by blanks (line ends kept, so
// lines keep their numbers), and which bytes lie inside string or character
// literals. A quote after a digit is a digit separator (1'000), not a literal.
struct SourceCode {
  std::string code;
  std::vector<bool> inLiteral;
};

inline SourceCode ReadSourceCode(std::string const& text) {
  SourceCode source{text, std::vector<bool>(text.size(), false)};
  std::string& out = source.code;
  size_t i = 0;
  while (i < out.size()) {
    char const c = out[i];
    bool const separator = c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(out[i - 1])) != 0;
    if ((c == '"' || c == '\'') && !separator) {
      for (++i; i < out.size() && out[i] != c && out[i] != '\n'; ++i) {
        source.inLiteral[i] = true;
        if (out[i] == '\\' && i + 1 < out.size()) {
          source.inLiteral[++i] = true;
        }
      }
      ++i;
    } else if (out.compare(i, 2, "//") == 0) {
      for (; i < out.size() && out[i] != '\n'; ++i) {
        out[i] = ' ';
      }
    } else if (out.compare(i, 2, "/*") == 0) {
      size_t const end = out.find("*/", i + 2);
      size_t const stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i) {
        if (out[i] != '\n') {
          out[i] = ' ';
        }
      }
    } else {
      ++i;
    }
  }
  return source;
}

// A literal found after a marker, and where.
struct MarkedLiteral {
  std::string marker;
  std::string literal;
  std::string where;  // "relative/path.cpp:line"
};

struct ScanResult {
  std::vector<MarkedLiteral> literals;
  // Markers followed by something other than one plain literal: the check
  // cannot tell which name the code means.
  std::vector<std::string> errors;
};

// The ResourceNames files themselves define the markers and are not scanned.
inline bool IsMarkerDefinition(std::filesystem::path const& relative) {
  return relative.parent_path() == "Toolkit/FileResource" && relative.stem() == "ResourceNames";
}

// Collects every marked literal of the .cpp and .hpp files below root. The
// forms read: `Marker("text")` and `Marker{"text"}`, and declarations
// `Marker [const] name("text")` (or with braces). A marker directly followed by
// a parenthesis or brace must hold exactly one such literal.
inline ScanResult ScanSources(std::filesystem::path const& root, std::vector<NameForm> const& forms) {
  // What may follow a marker: a parenthesis or brace (the literal belongs
  // there), or a declared name and then one (the literal may belong there).
  std::string const declaration = "^\\s+(?:const\\s+)?[A-Za-z_]\\w*";
  std::string const plainLiteral = "\\s*[({]\\s*\"([^\"\\\\\\n]*)\"\\s*[)}]";
  std::regex const direct("^\\s*[({]");
  std::regex const declared(declaration + "\\s*[({]\\s*[A-Za-z0-9_]*\"");
  std::regex const literal("^" + plainLiteral + "|" + declaration + plainLiteral);

  std::vector<std::filesystem::path> files;
  for (auto const& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string const extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".hpp") &&
        !IsMarkerDefinition(std::filesystem::relative(entry.path(), root))) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());

  ScanResult result;
  for (std::filesystem::path const& file : files) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream buffer;
    buffer << stream.rdbuf();
    SourceCode const source = ReadSourceCode(buffer.str());
    std::string const& text = source.code;
    std::string const relative = std::filesystem::relative(file, root).generic_string();
    // Plain searches for the marker words (a regular expression over every
    // source would be slow); the expressions read only what follows one.
    auto const isWordByte = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    std::vector<std::pair<size_t, std::string>> markers;
    for (NameForm const& form : forms) {
      for (size_t at = text.find(form.marker); at != std::string::npos; at = text.find(form.marker, at + 1)) {
        size_t const end = at + form.marker.size();
        if ((at == 0 || !isWordByte(text[at - 1])) && (end == text.size() || !isWordByte(text[end])) &&
            !source.inLiteral[at]) {
          markers.emplace_back(at, form.marker);
        }
      }
    }
    std::sort(markers.begin(), markers.end());
    for (auto const& [at, name] : markers) {
      size_t const after = at + name.size();
      std::string const rest = text.substr(after, 400);
      int64_t const line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(after), '\n');
      std::string const where = relative + ":" + std::to_string(line);
      std::smatch found;
      if (std::regex_search(rest, found, literal)) {
        result.literals.push_back({name, found[1].matched ? found[1].str() : found[2].str(), where});
      } else if (std::regex_search(rest, direct) || std::regex_search(rest, declared)) {
        result.errors.push_back(where + ": " + name + " without one plain string literal");
      }
    }
  }
  return result;
}

struct NameCheckReport {
  std::vector<std::string> failures;
  // Catalogue entries that no name of the sources asks for.
  std::vector<std::string> unusedImages;
};

// Every name the scan gives must be shipped in the Resources folder: an image
// as an entry of its "Images.cat" with its "<file>.png" and "<file>@2x.png"
// (the file name as the registry maps it), a layout as its file.
inline NameCheckReport CheckNamesAgainstResources(ScanResult const& scan, std::vector<NameForm> const& forms,
                                                  std::filesystem::path const& resources) {
  NameCheckReport report;
  report.failures = scan.errors;

  // name -> how the sources come to it
  std::map<std::string, std::vector<std::string>> images;
  std::map<std::string, std::vector<std::string>> layouts;
  for (MarkedLiteral const& found : scan.literals) {
    auto const form =
        std::find_if(forms.begin(), forms.end(), [&](NameForm const& f) { return f.marker == found.marker; });
    if (form == forms.end()) {
      report.failures.push_back(found.where + ": no name form " + found.marker);
      continue;
    }
    std::string const origin = found.marker + "(\"" + found.literal + "\") at " + found.where;
    for (std::string const& name : form->names(found.literal)) {
      (form->kind == NameKind::Image ? images : layouts)[name].push_back(origin);
    }
  }

  auto const isFile = [&](std::string const& relative) {
    return std::filesystem::is_regular_file(resources / relative);
  };
  for (auto const& [name, origins] : layouts) {
    if (!isFile(name)) {
      report.failures.push_back("layout \"" + name + "\" (" + origins.front() + ") has no file in " +
                                resources.string());
    }
  }

  std::unique_ptr<FileResource::BundleRegistryDelegate> delegate;
  Main::UniquePtr<FileResource::Registry> registry;
  FileResource::RegistryImp* catalogue = nullptr;
  if (isFile("Images.cat")) {
    delegate = std::make_unique<FileResource::BundleRegistryDelegate>(
        std::make_shared<FileSystem::Bundle const>(FileSystem::MakePath(resources.string())));
    registry = FileResource::Registry::Make(delegate.get());
    catalogue = &dynamic_cast<FileResource::RegistryImp&>(*registry);
    catalogue->LoadImageCatalogue();
  } else if (!images.empty()) {
    report.failures.push_back("no Images.cat in " + resources.string());
  }
  if (catalogue == nullptr) {
    return report;
  }
  for (auto const& [name, origins] : images) {
    Main::String const key{std::string(name)};
    if (!catalogue->GetImageCatalogue().contains(key)) {
      report.failures.push_back("image \"" + name + "\" (" + origins.front() + ") is not in Images.cat");
      continue;
    }
    std::string const file = catalogue->FileNameFromResourceName(key).GetStdString();
    for (std::string const& png : {file + ".png", file + "@2x.png"}) {
      if (!isFile(png)) {
        report.failures.push_back("image \"" + name + "\" (" + origins.front() + ") has no " + png);
      }
    }
  }
  for (auto const& [name, entry] : catalogue->GetImageCatalogue()) {
    if (!images.contains(name.GetStdString())) {
      report.unusedImages.push_back(name.GetStdString());
    }
  }
  std::sort(report.unusedImages.begin(), report.unusedImages.end());
  return report;
}

}  // namespace Main::Ui::ResourceChecks
