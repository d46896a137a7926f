// Small questions to the operating system that path resolution needs: the
// current directory, symbolic-link targets, home folders from the password
// database and the type of an item without following a final link.
#pragma once

#include <optional>
#include <string>

namespace Main::Platform {

// getcwd into a 1,024-byte buffer; none when it fails.
std::optional<std::string> GetCurrentDirectoryQ();

// readlink, into a larger buffer again while the target fills the buffer, so
// a target is never cut; none when the call fails or the target passes 1 MiB.
// The bytes are returned as they are.
std::optional<std::string> ReadSymbolicLinkQ(std::string const& path);

// The same of the link open at fd (opened with O_PATH | O_NOFOLLOW): that
// very link's target, whatever its path names by now. None when fd is no
// link.
std::optional<std::string> ReadOpenSymbolicLinkQ(int fd);

// The value of an environment variable; none when it is unset.
std::optional<std::string> GetEnvironmentVariableQ(char const* name);

// The home-directory field of a user's password record: the current user's
// (getuid) when no name is given, else the named user's. None when there is
// no record or the field is missing.
std::optional<std::string> FindHomeInPasswordDatabaseQ(std::optional<std::string> const& userName);

// Type of an item, the item itself (lstat, a final link is not followed).
enum class ItemType { Missing, RegularFile, Directory, SymbolicLink, Other };
ItemType GetItemTypeWithoutFollowing(std::string const& path);

}  // namespace Main::Platform
