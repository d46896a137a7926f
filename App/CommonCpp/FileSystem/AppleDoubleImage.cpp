#include "CommonCpp/FileSystem/AppleDoubleImage.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Main::FileSystem {
namespace {

constexpr std::uint32_t kMagic = 0x00051607;
constexpr std::uint32_t kVersion = 0x00020000;
constexpr char kFiller[] = "Mac OS X        ";  // 16 bytes
constexpr std::uint32_t kFinderInfoId = 9;
constexpr std::uint32_t kResourceForkId = 2;
constexpr std::size_t kFinderInfoOffset = 50;
constexpr std::size_t kFinderInfoLength = 32;
constexpr std::size_t kAttributeHeaderOffset = 84;  // Finder information plus 2 bytes of padding
constexpr std::size_t kAttributeHeaderLength = 36;
constexpr std::size_t kHeaderLength = kAttributeHeaderOffset + kAttributeHeaderLength;  // 120
constexpr char kAttributeMagic[] = "ATTR";
constexpr std::size_t kEntryFixedLength = 11;  // offset, length, flags, name length
constexpr std::size_t kMaxNameLength = 254;    // plus its NUL in a one-byte count

std::size_t EntryLength(std::size_t nameLengthWithNul) {
  return (kEntryFixedLength + nameLengthWithNul + 3) & ~std::size_t{3};
}

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value >> 8);
  out[at + 1] = static_cast<std::uint8_t>(value);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) {
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  }
}

std::uint32_t Get16(std::uint8_t const* bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 8) | bytes[at + 1];
}

std::uint32_t Get32(std::uint8_t const* bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// Whether [offset, offset + length) lies inside [0, limit), without overflow.
bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t limit) {
  return offset <= limit && length <= limit - offset;
}

bool IsAcceptableName(std::string const& name) {
  return !name.empty() && name.size() <= kMaxNameLength && name.find('\0') == std::string::npos;
}

// Reads the attribute area that starts at kAttributeHeaderOffset.
bool DecodeAttributes(std::uint8_t const* bytes, std::size_t size, AppleDoubleContents& contents) {
  if (size < kHeaderLength || std::memcmp(bytes + kAttributeHeaderOffset, kAttributeMagic, 4) != 0) {
    return false;
  }
  std::uint64_t const totalSize = Get32(bytes, 92);
  std::uint64_t const dataStart = Get32(bytes, 96);
  std::uint64_t const dataLength = Get32(bytes, 100);
  std::uint32_t const count = Get16(bytes, 118);
  if (totalSize > size || dataStart < kHeaderLength || dataStart > totalSize ||
      !Inside(dataStart, dataLength, totalSize)) {
    return false;
  }
  std::size_t at = kHeaderLength;
  contents.attributes.reserve(std::min<std::size_t>(count, (size - kHeaderLength) / 12));
  for (std::uint32_t index = 0; index < count; ++index) {
    if (!Inside(at, kEntryFixedLength, dataStart)) {
      return false;
    }
    std::uint64_t const valueOffset = Get32(bytes, at);
    std::uint64_t const valueLength = Get32(bytes, at + 4);
    std::size_t const nameLength = bytes[at + 10];  // with its NUL
    if (nameLength < 2 || !Inside(at + kEntryFixedLength, nameLength, dataStart)) {
      return false;
    }
    char const* name = reinterpret_cast<char const*>(bytes + at + kEntryFixedLength);
    if (name[nameLength - 1] != '\0' || std::memchr(name, '\0', nameLength - 1) != nullptr) {
      return false;
    }
    if (valueOffset < dataStart || !Inside(valueOffset, valueLength, totalSize)) {
      return false;
    }
    contents.attributes.push_back(
        {std::string(name, nameLength - 1),
         std::vector<std::uint8_t>(bytes + valueOffset, bytes + valueOffset + valueLength)});
    at += EntryLength(nameLength);
  }
  return true;
}

}  // namespace

AppleDoubleContents MakeAppleDoubleContents(std::vector<Platform::ExtendedAttribute> attributes) {
  AppleDoubleContents contents;
  for (Platform::ExtendedAttribute& attribute : attributes) {
    if (attribute.name == kFinderInfoAttributeName && attribute.value.size() == kFinderInfoLength) {
      std::copy(attribute.value.begin(), attribute.value.end(), contents.finderInfo.begin());
    } else if (attribute.name == kResourceForkAttributeName) {
      contents.resourceFork = std::move(attribute.value);
    } else {
      contents.attributes.push_back(std::move(attribute));
    }
  }
  return contents;
}

std::vector<Platform::ExtendedAttribute> MakeExtendedAttributeList(AppleDoubleContents contents) {
  std::vector<Platform::ExtendedAttribute> list;
  bool const hasFinderInfo = std::any_of(contents.finderInfo.begin(), contents.finderInfo.end(),
                                         [](std::uint8_t byte) { return byte != 0; });
  if (hasFinderInfo) {
    list.push_back({kFinderInfoAttributeName,
                    std::vector<std::uint8_t>(contents.finderInfo.begin(), contents.finderInfo.end())});
  }
  for (Platform::ExtendedAttribute& attribute : contents.attributes) {
    list.push_back(std::move(attribute));
  }
  if (!contents.resourceFork.empty()) {
    list.push_back({kResourceForkAttributeName, std::move(contents.resourceFork)});
  }
  return list;
}

std::optional<std::vector<std::uint8_t>> EncodeAppleDoubleQ(AppleDoubleContents const& contents) {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t dataStart = kHeaderLength;
  std::uint64_t dataLength = 0;
  for (Platform::ExtendedAttribute const& attribute : contents.attributes) {
    if (!IsAcceptableName(attribute.name)) {
      return std::nullopt;
    }
    dataStart += EntryLength(attribute.name.size() + 1);
    dataLength += attribute.value.size();
  }
  std::uint64_t const totalSize = dataStart + dataLength;
  std::uint64_t const imageSize = totalSize + contents.resourceFork.size();
  if (imageSize > kLimit || contents.attributes.size() > 0xFFFF) {
    return std::nullopt;
  }

  std::vector<std::uint8_t> out(static_cast<std::size_t>(totalSize), 0);
  Put32(out, 0, kMagic);
  Put32(out, 4, kVersion);
  std::memcpy(out.data() + 8, kFiller, 16);
  Put16(out, 24, 2);
  Put32(out, 26, kFinderInfoId);
  Put32(out, 30, kFinderInfoOffset);
  Put32(out, 34, totalSize - kFinderInfoOffset);
  Put32(out, 38, kResourceForkId);
  Put32(out, 42, totalSize);
  Put32(out, 46, contents.resourceFork.size());
  std::copy(contents.finderInfo.begin(), contents.finderInfo.end(), out.begin() + kFinderInfoOffset);
  std::memcpy(out.data() + kAttributeHeaderOffset, kAttributeMagic, 4);
  Put32(out, 92, totalSize);
  Put32(out, 96, dataStart);
  Put32(out, 100, dataLength);
  Put16(out, 118, static_cast<std::uint32_t>(contents.attributes.size()));

  std::size_t entryAt = kHeaderLength;
  std::uint64_t valueAt = dataStart;
  for (Platform::ExtendedAttribute const& attribute : contents.attributes) {
    std::size_t const nameLength = attribute.name.size() + 1;
    Put32(out, entryAt, valueAt);
    Put32(out, entryAt + 4, attribute.value.size());
    out[entryAt + 10] = static_cast<std::uint8_t>(nameLength);
    std::memcpy(out.data() + entryAt + kEntryFixedLength, attribute.name.data(), attribute.name.size());
    std::copy(attribute.value.begin(), attribute.value.end(), out.begin() + static_cast<std::ptrdiff_t>(valueAt));
    entryAt += EntryLength(nameLength);
    valueAt += attribute.value.size();
  }
  out.insert(out.end(), contents.resourceFork.begin(), contents.resourceFork.end());
  return out;
}

std::optional<AppleDoubleContents> DecodeAppleDoubleQ(std::uint8_t const* bytes, std::size_t size) {
  constexpr std::size_t kFixedHeader = 26;
  if (bytes == nullptr || size < kFixedHeader || Get32(bytes, 0) != kMagic || Get32(bytes, 4) != kVersion) {
    return std::nullopt;
  }
  std::size_t const entryCount = Get16(bytes, 24);
  if (!Inside(kFixedHeader, entryCount * 12, size)) {
    return std::nullopt;
  }
  AppleDoubleContents contents;
  bool sawFinderInfo = false;
  bool sawResourceFork = false;
  for (std::size_t index = 0; index < entryCount; ++index) {
    std::size_t const at = kFixedHeader + index * 12;
    std::uint32_t const id = Get32(bytes, at);
    std::uint64_t const offset = Get32(bytes, at + 4);
    std::uint64_t const length = Get32(bytes, at + 8);
    if (!Inside(offset, length, size)) {
      return std::nullopt;
    }
    if (id == kFinderInfoId) {
      if (sawFinderInfo || length < kFinderInfoLength) {
        return std::nullopt;
      }
      sawFinderInfo = true;
      std::copy(bytes + offset, bytes + offset + kFinderInfoLength, contents.finderInfo.begin());
      // Extended attributes follow the Finder information inside the same entry.
      if (length > kFinderInfoLength) {
        if (offset != kFinderInfoOffset || !DecodeAttributes(bytes, size, contents)) {
          return std::nullopt;
        }
      }
    } else if (id == kResourceForkId) {
      if (sawResourceFork) {
        return std::nullopt;
      }
      sawResourceFork = true;
      contents.resourceFork.assign(bytes + offset, bytes + offset + length);
    }
  }
  return contents;
}

std::vector<std::uint8_t> MakeEmptyAppleDoubleTemplate() {
  std::optional<std::vector<std::uint8_t>> image = EncodeAppleDoubleQ(AppleDoubleContents{});
  return image ? std::move(*image) : std::vector<std::uint8_t>();
}

}  // namespace Main::FileSystem
