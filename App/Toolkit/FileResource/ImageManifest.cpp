#include "Toolkit/FileResource/ImageManifest.hpp"

#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/String.hpp"
#include "CommonCpp/StringOps.hpp"

namespace Main::Ui::FileResource {

namespace {

constexpr std::string_view kPlainKeyword = "plain";
constexpr std::string_view kStretchableKeyword = "stretchable";
constexpr char const* kInsetNames[4] = {"left", "right", "top", "bottom"};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t position = 0;
  while (position < line.size()) {
    size_t const start = line.find_first_not_of(" \t", position);
    if (start == std::string_view::npos) {
      break;
    }
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) {
      end = line.size();
    }
    fields.push_back(line.substr(start, end - start));
    position = end;
  }
  return fields;
}

// A whole number from 0 to 65535 written with decimal digits only.
std::optional<uint16_t> ParseInsetQ(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  uint32_t value = 0;
  for (char const c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 65535) {
      return std::nullopt;
    }
  }
  return static_cast<uint16_t>(value);
}

std::optional<std::string> CheckCharacters(std::string_view line) {
  if (!Main::IsValidUtf8(line.data(), static_cast<int64_t>(line.size()))) {
    return "the line is not valid UTF-8";
  }
  for (char const c : line) {
    auto const byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      return "carriage return in the line (lines end with a line feed alone)";
    }
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02x", byte);
      return std::string("control character ") + code + " in the line";
    }
  }
  return std::nullopt;
}

class ManifestParser {
 public:
  // None when the line is fine (a record was added, or it was blank or a comment).
  std::optional<std::string> ParseLine(int64_t lineNumber, std::string_view line) {
    if (auto error = CheckCharacters(line)) {
      return error;
    }
    std::vector<std::string_view> const fields = SplitFields(line);
    if (fields.empty() || fields[0].starts_with('#')) {
      return std::nullopt;
    }
    std::string_view const name = fields[0];
    if (static_cast<int64_t>(name.size()) > kMaxImageNameLength) {
      return "the name is longer than 65535 bytes";
    }
    if (fields.size() < 2) {
      return "missing kind after " + Quoted(name) + " (expected \"plain\" or \"stretchable\")";
    }
    ImageCatalogueRecord record{.name = Main::String(std::string(name))};
    std::string_view const kind = fields[1];
    if (kind == kPlainKeyword) {
      if (fields.size() != 2) {
        return "a plain image takes no insets";
      }
      record.kind = kPlainImageKind;
    } else if (kind == kStretchableKeyword) {
      if (fields.size() != 6) {
        return "a stretchable image takes 4 insets (left right top bottom), found " + std::to_string(fields.size() - 2);
      }
      uint16_t insets[4] = {};
      for (size_t i = 0; i < 4; ++i) {
        auto const inset = ParseInsetQ(fields[2 + i]);
        if (!inset) {
          return std::string(kInsetNames[i]) + " inset " + Quoted(fields[2 + i]) +
                 " is not a whole number from 0 to 65535";
        }
        insets[i] = *inset;
      }
      record.kind = kStretchableImageKind;
      record.left = insets[0];
      record.right = insets[1];
      record.top = insets[2];
      record.bottom = insets[3];
    } else {
      return "unknown kind " + Quoted(kind) + " (expected \"plain\" or \"stretchable\")";
    }

    std::string const nameText(name);
    if (auto const earlier = lineOfName_.find(nameText); earlier != lineOfName_.end()) {
      return Quoted(name) + " is already listed on line " + std::to_string(earlier->second);
    }
    // The images' files are named after the name with "/" made "--": two
    // names must not share them.
    std::string const fileName = Main::ReplaceAll(nameText, "/", "--");
    if (auto const earlier = nameOfFileName_.find(fileName); earlier != nameOfFileName_.end()) {
      return Quoted(name) + " has the same file name as " + Quoted(earlier->second) + " on line " +
             std::to_string(lineOfName_.at(earlier->second));
    }
    lineOfName_.emplace(nameText, lineNumber);
    nameOfFileName_.emplace(fileName, nameText);
    records_.push_back(std::move(record));
    return std::nullopt;
  }

  std::vector<ImageCatalogueRecord> TakeRecords() { return std::move(records_); }

 private:
  std::vector<ImageCatalogueRecord> records_;
  std::unordered_map<std::string, int64_t> lineOfName_;
  std::unordered_map<std::string, std::string> nameOfFileName_;
};

}  // namespace

ImageManifestParseResult ParseImageManifest(std::string const& text) {
  std::string_view body = text;
  body.remove_prefix(static_cast<size_t>(Main::Utf8BomLength(text)));
  ManifestParser parser;
  int64_t lineNumber = 0;
  size_t start = 0;
  for (;;) {
    size_t end = body.find('\n', start);
    bool const last = end == std::string_view::npos;
    if (last) {
      end = body.size();
    }
    ++lineNumber;
    if (auto message = parser.ParseLine(lineNumber, body.substr(start, end - start))) {
      return ImageManifestParseResult{.records = {}, .error = ImageManifestError{lineNumber, std::move(*message)}};
    }
    if (last) {
      break;
    }
    start = end + 1;
  }
  return ImageManifestParseResult{.records = parser.TakeRecords(), .error = std::nullopt};
}

std::optional<std::string> WriteImageCatalogueFromManifest(FileSystem::Path const& manifest,
                                                           FileSystem::Path const& output) {
  auto const bytes = FileSystem::ReadFileQ(manifest);
  if (!bytes) {
    return manifest.GetStdString() + ": cannot read the manifest";
  }
  ImageManifestParseResult const parsed = ParseImageManifest(std::string(bytes->begin(), bytes->end()));
  if (parsed.error) {
    return manifest.GetStdString() + ":" + std::to_string(parsed.error->line) + ": " + parsed.error->message;
  }
  if (!WriteImageCatalogue(output, parsed.records)) {
    return output.GetStdString() + ": cannot write the catalogue";
  }
  return std::nullopt;
}

}  // namespace Main::Ui::FileResource
