// Turning paths as users type them into the paths the program works with:
// "~" expansion, absolute paths against the current directory, symbolic-link
// targets, and full resolution component by component until no link is left.
#pragma once

#include <cstdint>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"

struct passwd;

namespace Main::FileSystem {

struct TildePrefix {
  int64_t length = 0;               // bytes taken by "~" and the user name after it
  std::optional<Path> userName;     // the user name after "~", if any
  bool isTilde = false;             // the path starts with "~"
};

struct FullyResolvePathOptions {
  bool expandTilde = true;
  bool resolveInnerAliases = true;
  bool resolveFinalAlias = true;
  bool acceptOtherKinds = true;
  bool acceptMissing = true;
};

struct FullyResolvePathResult {
  std::optional<Path> path;
  bool tooManyPasses = false;  // the pass limit (a long chain or a cycle of links) stopped resolution
};

// getcwd into a 1,024-byte buffer; none when it fails or is not a valid path.
std::optional<Path> GetCurrentDirectoryQ();
// A path with a root unchanged; otherwise the current directory, a separator
// and the path. Nothing is tidied.
std::optional<Path> MakeAbsolutePathQ(Path const& path, PathEdges const& edges);
std::optional<Path> MakeAbsolutePathQ(Path const& path);

TildePrefix ParseTildeQ(Path const& path);
bool IsTildePath(Path const& path);
// "~" (the home folder from HOME, else from the password database) or
// "~user" (that user's home folder) replaced; none when there is no tilde or
// no home folder.
std::optional<Path> ExpandTildeQ(Path const& path);
std::optional<Path> GetHomeFolderQ();
std::optional<Path> GetHomeFolderFromPasswdQ(struct passwd const& record);

// The target text of a symbolic link (at most 1,024 bytes); none for an
// empty target or when the item is not a readable link.
std::optional<Path> ReadSymbolicLinkQ(Path const& path);
// Alias files do not exist on this system: always none.
std::optional<Path> ResolveAliasFileQ(Path const& path);
// An absolute target unchanged; a relative one counts from the link's folder.
std::optional<Path> ResolveLinkTargetQ(Path const& link, Path const& target);

// Follows links component by component until the path names none; "." and
// ".." are folded and separators tidied on the way. At most 99 passes (one per
// link met).
FullyResolvePathResult FullyResolvePath(Path const& path, FullyResolvePathOptions const& options);

}  // namespace Main::FileSystem
