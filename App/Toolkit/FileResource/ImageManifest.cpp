#include "Toolkit/FileResource/ImageManifest.hpp"

#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "CommonCpp/String.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Toolkit/FileResource/LineErrorText.hpp"

namespace Main::Ui::FileResource {

namespace {

constexpr std::string_view kPlainKeyword = "plain";
constexpr std::string_view kStretchableKeyword = "stretchable";
constexpr char const* kInsetNames[4] = {"left", "right", "top", "bottom"};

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

// A whole number of points for one side of the image: 1 to kMaxImageSizePt.
std::optional<int> ParseSideQ(std::string_view text) {
  auto const value = ParseInsetQ(text);
  if (!value || *value < 1 || *value > kMaxImageSizePt) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string InsetsText(ImageCatalogueRecord const& record) {
  if (record.kind == kPlainImageKind) {
    return "plain";
  }
  return "stretchable " + std::to_string(record.left) + " " + std::to_string(record.right) + " " +
         std::to_string(record.top) + " " + std::to_string(record.bottom);
}

// The caps along one axis must leave a middle of at least one point when the
// image stretches along it (either cap not zero).
std::optional<std::string> CheckMiddle(char const* first, uint16_t a, char const* second, uint16_t b,
                                       char const* side, int length) {
  if ((a != 0 || b != 0) && a + b >= length) {
    return std::string(first) + " and " + second + " insets " + std::to_string(a) + "+" + std::to_string(b) +
           " leave no middle in a " + side + " of " + std::to_string(length);
  }
  return std::nullopt;
}

class ManifestParser {
 public:
  // None when the line is fine (an entry was added, or it was blank or a comment).
  std::optional<std::string> ParseLine(int64_t lineNumber, std::string_view line) {
    if (auto error = CheckCharacters(line)) {
      return error;
    }
    std::vector<std::string_view> const fields = SplitAtBlanks(line);
    if (fields.empty() || fields[0].starts_with('#')) {
      return std::nullopt;
    }
    std::string_view const name = fields[0];
    if (static_cast<int64_t>(name.size()) > kMaxImageNameLength) {
      return "the name is longer than 65535 bytes";
    }
    if (fields.size() < 5) {
      return "too few fields after " + Quoted(name) + " (expected DRAWING PALETTE WIDTHxHEIGHT plain|stretchable)";
    }
    ImageManifestEntry entry;
    entry.line = lineNumber;
    entry.record.name = Main::String(std::string(name));

    std::string_view const drawing = fields[1];
    if (!drawing.ends_with(".svg") || drawing.size() == 4 || drawing.find('/') != std::string_view::npos) {
      return "drawing " + Quoted(drawing) + " is not the name of an SVG file beside the manifest";
    }
    entry.drawing = std::string(drawing);
    if (fields[2] != "-") {
      entry.palette = std::string(fields[2]);
    }

    std::string_view const size = fields[3];
    size_t const times = size.find('x');
    std::optional<int> const width = times == std::string_view::npos ? std::nullopt : ParseSideQ(size.substr(0, times));
    std::optional<int> const height =
        times == std::string_view::npos ? std::nullopt : ParseSideQ(size.substr(times + 1));
    if (!width || !height) {
      return "size " + Quoted(size) + " is not WIDTHxHEIGHT in whole points from 1 to " +
             std::to_string(kMaxImageSizePt);
    }
    entry.width = *width;
    entry.height = *height;

    std::string_view const kind = fields[4];
    ImageCatalogueRecord& record = entry.record;
    if (kind == kPlainKeyword) {
      if (fields.size() != 5) {
        return "a plain image takes no insets";
      }
      record.kind = kPlainImageKind;
    } else if (kind == kStretchableKeyword) {
      if (fields.size() != 9) {
        return "a stretchable image takes 4 insets (left right top bottom), found " + std::to_string(fields.size() - 5);
      }
      uint16_t insets[4] = {};
      for (size_t i = 0; i < 4; ++i) {
        auto const inset = ParseInsetQ(fields[5 + i]);
        if (!inset) {
          return std::string(kInsetNames[i]) + " inset " + Quoted(fields[5 + i]) +
                 " is not a whole number from 0 to 65535";
        }
        insets[i] = *inset;
      }
      record.kind = kStretchableImageKind;
      record.left = insets[0];
      record.right = insets[1];
      record.top = insets[2];
      record.bottom = insets[3];
      if (record.left == 0 && record.right == 0 && record.top == 0 && record.bottom == 0) {
        return "a stretchable image needs an inset that is not zero (with none it stretches along no axis)";
      }
      if (auto error = CheckMiddle("left", record.left, "right", record.right, "width", entry.width)) {
        return error;
      }
      if (auto error = CheckMiddle("top", record.top, "bottom", record.bottom, "height", entry.height)) {
        return error;
      }
    } else {
      return "unknown kind " + Quoted(kind) + " (expected \"plain\" or \"stretchable\")";
    }

    std::string const nameText(name);
    if (auto const earlier = indexOfName_.find(nameText); earlier != indexOfName_.end()) {
      return Quoted(name) + " is already listed on line " + std::to_string(entries_[earlier->second].line);
    }
    // The images' files are named after the name with "/" made "--": two
    // names must not share them.
    std::string const fileName = ImageFileBaseName(nameText);
    if (auto const earlier = nameOfFileName_.find(fileName); earlier != nameOfFileName_.end()) {
      return Quoted(name) + " has the same file name as " + Quoted(earlier->second) + " on line " +
             std::to_string(entries_[indexOfName_.at(earlier->second)].line);
    }
    // Variants stand in for one another: the code sizes and stretches them alike.
    std::string const base = ImageVariantBaseName(nameText);
    if (auto const variant = indexOfBase_.find(base); variant != indexOfBase_.end()) {
      ImageManifestEntry const& other = entries_[variant->second];
      std::string const where = Quoted(other.record.name.GetStdString()) + " on line " + std::to_string(other.line);
      if (other.width != entry.width || other.height != entry.height) {
        return "variant " + Quoted(name) + " is " + SizeText(entry.width, entry.height) + ", " + where + " is " +
               SizeText(other.width, other.height);
      }
      if (InsetsText(other.record) != InsetsText(record)) {
        return "variant " + Quoted(name) + " is " + InsetsText(record) + ", " + where + " is " +
               InsetsText(other.record);
      }
    } else {
      indexOfBase_.emplace(base, entries_.size());
    }
    indexOfName_.emplace(nameText, entries_.size());
    nameOfFileName_.emplace(fileName, nameText);
    entries_.push_back(std::move(entry));
    return std::nullopt;
  }

  std::vector<ImageManifestEntry> TakeEntries() { return std::move(entries_); }

 private:
  std::vector<ImageManifestEntry> entries_;
  std::unordered_map<std::string, size_t> indexOfName_;
  std::unordered_map<std::string, std::string> nameOfFileName_;
  std::unordered_map<std::string, size_t> indexOfBase_;
};

std::optional<std::string> WithoutSuffixQ(std::string const& name, std::initializer_list<std::string_view> suffixes) {
  for (std::string_view const suffix : suffixes) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      return name.substr(0, name.size() - suffix.size());
    }
  }
  return std::nullopt;
}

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
      return ImageManifestParseResult{.entries = {}, .error = ImageManifestError{lineNumber, std::move(*message)}};
    }
    if (last) {
      break;
    }
    start = end + 1;
  }
  return ImageManifestParseResult{.entries = parser.TakeEntries(), .error = std::nullopt};
}

std::vector<ImageCatalogueRecord> CatalogueRecordsOf(std::vector<ImageManifestEntry> const& entries) {
  std::vector<ImageCatalogueRecord> records;
  records.reserve(entries.size());
  for (ImageManifestEntry const& entry : entries) {
    records.push_back(entry.record);
  }
  return records;
}

std::string ImageVariantBaseName(std::string const& name) {
  std::optional<std::string> const appearance = WithoutSuffixQ(name, {"-Default", "-Dark"});
  if (!appearance) {
    return name;
  }
  return WithoutSuffixQ(*appearance, {"-Default", "-Inactive"}).value_or(*appearance);
}

std::string ImageFileBaseName(std::string const& name) { return Main::ReplaceAll(name, "/", "--"); }

}  // namespace Main::Ui::FileResource
