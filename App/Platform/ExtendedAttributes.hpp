// Extended attributes of this system: the "user." namespace only. Names are
// handed out and taken without the "user." prefix, which is how archives
// store them; attributes of other namespaces are never read or written.
// Symbolic links are never followed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Main::Platform {

struct ExtendedAttribute {
  std::string name;  // without the "user." prefix
  std::vector<std::uint8_t> value;
};

// The user attributes of the item itself, in the order the system lists them.
// A file system without attribute support gives an empty list; none when the
// item cannot be read (missing, no permission, ...).
std::optional<std::vector<ExtendedAttribute>> ReadExtendedAttributesQ(std::string const& path);

// The same of the item open at fd, whatever its path names by now: any
// descriptor, O_PATH ones too (a link opened with O_NOFOLLOW is the link
// itself). They are read through the descriptor's /proc/self/fd entry, as the
// calls on descriptors refuse O_PATH ones; the permissions checked are those
// of a read by path. None when fd is negative.
std::optional<std::vector<ExtendedAttribute>> ReadOpenItemExtendedAttributesQ(int fd);

// Sets "user." + name on the item itself. A name that is empty or holds a NUL
// byte is refused. On failure errno says why: ENOTSUP (the same as EOPNOTSUPP
// here) when the item's file system holds no extended attributes.
bool WriteExtendedAttribute(std::string const& path, std::string const& name,
                            std::uint8_t const* value, std::size_t size);

}  // namespace Main::Platform
