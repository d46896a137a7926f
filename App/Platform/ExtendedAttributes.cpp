#include "Platform/ExtendedAttributes.hpp"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace Main::Platform {
namespace {

constexpr char kUserPrefix[] = "user.";
constexpr std::size_t kUserPrefixLength = sizeof(kUserPrefix) - 1;
constexpr int kAttempts = 8;  // the list or a value may change while we read it

bool IsUnsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// Where an item is named: a path whose final link is the item itself, or a
// descriptor's entry in /proc/self/fd, which leads to the open item itself
// (also when that is a link opened with O_NOFOLLOW) and is followed.
struct Item {
  std::string path;
  bool follow = false;
};

ssize_t ListNames(Item const& item, char* list, std::size_t size) {
  return item.follow ? ::listxattr(item.path.c_str(), list, size) : ::llistxattr(item.path.c_str(), list, size);
}

ssize_t GetValue(Item const& item, char const* name, void* value, std::size_t size) {
  return item.follow ? ::getxattr(item.path.c_str(), name, value, size)
                     : ::lgetxattr(item.path.c_str(), name, value, size);
}

// The raw, NUL-separated name list; an empty list when unsupported.
std::optional<std::string> ReadNameList(Item const& item) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    ssize_t const size = ListNames(item, nullptr, 0);
    if (size < 0) {
      if (IsUnsupported(errno)) {
        return std::string();
      }
      return std::nullopt;
    }
    if (size == 0) {
      return std::string();
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    ssize_t const got = ListNames(item, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return names;
    }
    if (errno != ERANGE) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A value; none when it cannot be read. `gone` is set when the attribute was
// removed meanwhile.
std::optional<std::vector<std::uint8_t>> ReadValue(Item const& item, std::string const& fullName, bool& gone) {
  gone = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    ssize_t const size = GetValue(item, fullName.c_str(), nullptr, 0);
    if (size < 0) {
      gone = errno == ENODATA;
      return std::nullopt;
    }
    std::vector<std::uint8_t> value(static_cast<std::size_t>(size));
    if (size == 0) {
      return value;
    }
    ssize_t const got = GetValue(item, fullName.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) {
      gone = errno == ENODATA;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<ExtendedAttribute>> ReadAttributesQ(Item const& item) {
  std::optional<std::string> const names = ReadNameList(item);
  if (!names) {
    return std::nullopt;
  }
  std::vector<ExtendedAttribute> attributes;
  std::size_t start = 0;
  while (start < names->size()) {
    std::size_t end = names->find('\0', start);
    if (end == std::string::npos) {
      end = names->size();
    }
    std::string const fullName = names->substr(start, end - start);
    start = end + 1;
    if (fullName.size() <= kUserPrefixLength || fullName.compare(0, kUserPrefixLength, kUserPrefix) != 0) {
      continue;
    }
    bool gone = false;
    std::optional<std::vector<std::uint8_t>> value = ReadValue(item, fullName, gone);
    if (!value) {
      if (gone) {
        continue;
      }
      return std::nullopt;
    }
    attributes.push_back({fullName.substr(kUserPrefixLength), std::move(*value)});
  }
  return attributes;
}

}  // namespace

std::optional<std::vector<ExtendedAttribute>> ReadExtendedAttributesQ(std::string const& path) {
  return ReadAttributesQ({path, false});
}

std::optional<std::vector<ExtendedAttribute>> ReadOpenItemExtendedAttributesQ(int fd) {
  if (fd < 0) {
    return std::nullopt;
  }
  return ReadAttributesQ({"/proc/self/fd/" + std::to_string(fd), true});
}

bool WriteExtendedAttribute(std::string const& path, std::string const& name, std::uint8_t const* value,
                            std::size_t size) {
  if (name.empty() || name.find('\0') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  std::string const fullName = kUserPrefix + name;
  static std::uint8_t const empty = 0;
  return ::lsetxattr(path.c_str(), fullName.c_str(), size == 0 ? &empty : value, size, 0) == 0;
}

}  // namespace Main::Platform
