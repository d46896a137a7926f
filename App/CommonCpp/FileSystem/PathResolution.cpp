/*
 * Turns typed paths into absolute, tilde-expanded and link-free ones, reaching the system only
 * through Platform calls and the passwd record. FullyResolvePath drives the rest. It expands a
 * tilde once, then on each pass makes the path absolute, tidies and compacts it, and checks its
 * components from the root outward. At the first symbolic link it splices in the link's resolved
 * target and starts another pass. WalkStatus carries each walk's outcome out of the enumeration
 * callback.
 */
#include "CommonCpp/FileSystem/PathResolution.hpp"

#include <pwd.h>
#include <string>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Platform/PathQueries.hpp"

namespace Main::FileSystem {

namespace {

std::string const& GetTildeText() {
  static std::string const text("~");
  return text;
}

// None both when there is no text and when MakePathQ rejects it.
std::optional<Path> MakeHomePathQ(std::optional<std::string> text) {
  if (!text) {
    return std::nullopt;
  }
  return MakePathQ(std::move(*text));
}

// WalkedThrough means every component was checked and none was a link. Done means the walk stopped
// at a missing item that the options accept. Again means a link was replaced and another pass is
// needed.
enum class WalkStatus { WalkedThrough, Done, Failed, Again };

}  // namespace

std::optional<Path> GetCurrentDirectoryQ() {
  auto text = Platform::GetCurrentDirectoryQ();
  if (!text) {
    return std::nullopt;
  }
  return MakePathQ(std::move(*text));
}

std::optional<Path> MakeAbsolutePathQ(Path const& path, PathEdges const& edges) {
  if (edges.root) {
    return path;
  }
  auto const current = GetCurrentDirectoryQ();
  if (!current) {
    return std::nullopt;
  }
  // Nothing is tidied: "a/../b" with the current directory "/x" gives "/x/a/../b".
  return MakePathQ(MakeDirectoryPrefix(*current).GetStdString() + path.GetStdString());
}

std::optional<Path> MakeAbsolutePathQ(Path const& path) {
  return MakeAbsolutePathQ(path, GetPathEdges(path));
}

// "~bob/docs" gives userName "bob" and length 4. "~/docs" finds a separator run at offset 1, so
// userEnd is 1, there is no user and the length stays 1. Text not starting with "~" returns the
// default prefix with isTilde false.
TildePrefix ParseTildeQ(Path const& path) {
  std::string const& text = path.GetStdString();
  TildePrefix prefix;
  if (text.compare(0, GetTildeText().size(), GetTildeText()) != 0) {
    return prefix;
  }
  prefix.isTilde = true;
  prefix.length = 1;
  auto const size = static_cast<int64_t>(text.size());
  if (size > 1) {
    auto const run = FindFirstSeparatorRunQ(text, Main::IndexRange(1, size - 1));
    int64_t const userEnd = run ? run->start : size;
    if (userEnd > 1) {
      prefix.userName = MakeSubpath(path, 1, userEnd - 1);
      prefix.length = userEnd;
    }
  }
  return prefix;
}

bool IsTildePath(Path const& path) {
  return ParseTildeQ(path).isTilde;
}

std::optional<Path> GetHomeFolderQ() {
  return MakeHomePathQ(Platform::GetEnvironmentVariableQ("HOME"));
}

std::optional<Path> GetHomeFolderFromPasswdQ(struct passwd const& record) {
  if (record.pw_dir == nullptr) {
    return std::nullopt;
  }
  return MakePathQ(std::string(record.pw_dir));
}

std::optional<Path> ExpandTildeQ(Path const& path) {
  TildePrefix const prefix = ParseTildeQ(path);
  if (!prefix.isTilde) {
    return std::nullopt;
  }
  std::optional<Path> home;
  if (prefix.userName) {
    home = MakeHomePathQ(Platform::FindHomeInPasswordDatabaseQ(prefix.userName->GetStdString()));
  } else {
    home = GetHomeFolderQ();
    if (!home) {
      home = MakeHomePathQ(Platform::FindHomeInPasswordDatabaseQ(std::nullopt));
    }
  }
  if (!home) {
    return std::nullopt;
  }
  std::string const& text = path.GetStdString();
  auto const size = static_cast<int64_t>(text.size());
  // The whole separator run after the prefix is skipped, so "~//a" gives restStart 3 and the
  // result is the home prefix followed by "a".
  int64_t restStart = prefix.length;
  if (restStart < size) {
    if (auto const run = FindLeadingSeparatorRunQ(text, Main::IndexRange(restStart, size - restStart))) {
      restStart = run->start + run->length;
    }
  }
  // Only the prefix and separators remain. Bare "~" returns home unchanged, while "~/" returns
  // home with a trailing separator.
  if (restStart >= size) {
    if (prefix.length == size) {
      return home;  // "~" alone: the home folder exactly as it is spelt
    }
    return MakePathQ(MakeDirectoryPrefix(*home));  // only separators followed
  }
  return MakePathQ(MakeDirectoryPrefix(*home).GetStdString() + text.substr(static_cast<size_t>(restStart)));
}

std::optional<Path> ReadSymbolicLinkQ(Path const& path) {
  auto target = Platform::ReadSymbolicLinkQ(path.GetStdString());
  if (!target) {
    return std::nullopt;
  }
  return MakePathQ(std::move(*target));
}

// The parameter is ignored.
std::optional<Path> ResolveAliasFileQ(Path const&) {
  return std::nullopt;
}

// A relative target counts from the folder of the link made absolute. Link "/d/l" with target
// "x/y" gives "/d/x/y". A relative link also depends on the current directory.
std::optional<Path> ResolveLinkTargetQ(Path const& link, Path const& target) {
  if (IsAbsolutePath(target)) {
    return target;
  }
  auto const absoluteLink = MakeAbsolutePathQ(link);
  if (!absoluteLink) {
    return std::nullopt;
  }
  auto const parent = GetParentPathQ(*absoluteLink);
  if (!parent) {
    return std::nullopt;
  }
  return MakePathQ(MakeDirectoryPrefix(*parent).GetStdString() + target.GetStdString());
}

FullyResolvePathResult FullyResolvePath(Path const& path, FullyResolvePathOptions const& options) {
  Path current = path;
  if (options.expandTilde && IsTildePath(current)) {
    auto expanded = ExpandTildeQ(current);
    if (!expanded) {
      return {std::nullopt, false};
    }
    current = std::move(*expanded);
  }

  // Pre-decrementing from 100 lets at most 99 passes run; the 100th decrement reaches zero and
  // reports tooManyPasses.
  int passesLeft = 100;
  for (;;) {
    if (--passesLeft == 0) {
      return {std::nullopt, true};
    }
    auto const absolute = MakeAbsolutePathQ(current);
    if (!absolute) {
      return {std::nullopt, false};
    }
    // Both functions always return a value, so dereferencing is fine. ".." is folded by text
    // before any component is checked.
    Path const candidate = *MakeCompactPathQ(*MakeTidyPathQ(*absolute));
    PathEdges const edges = GetPathEdges(candidate);
    // A root-only path has no component to check.
    if (!edges.body) {
      return {candidate, false};
    }

    std::string const& text = candidate.GetStdString();
    auto const size = static_cast<int64_t>(text.size());
    int64_t const count = GetPathComponentCount(candidate, edges);
    int64_t index = 0;
    WalkStatus status = WalkStatus::WalkedThrough;
    std::optional<Path> next;
    EnumeratePathComponentRanges(candidate, edges, [&](Main::IndexRange range, bool& stop) {
      bool const isLast = ++index == count;
      int64_t const componentEnd = range.start + range.length;
      // The item checked is the path from offset 0 through this component. Earlier components are
      // already known to be files, folders or accepted other kinds, never links.
      Path const prefix = MakeSubpath(candidate, 0, componentEnd);

      std::optional<Path> target;
      // A missing item stops the walk, ending it as Done or Failed according to acceptMissing.
      // Files and directories let the walk go on, other kinds go on or fail according to
      // acceptOtherKinds, and a link falls through to target handling below.
      switch (Platform::GetItemTypeWithoutFollowing(prefix.GetStdString())) {
        case Platform::ItemType::Missing:
          status = options.acceptMissing ? WalkStatus::Done : WalkStatus::Failed;
          stop = true;
          return;
        case Platform::ItemType::RegularFile:
        case Platform::ItemType::Directory:
          return;
        case Platform::ItemType::Other:
          if (!options.acceptOtherKinds) {
            status = WalkStatus::Failed;
            stop = true;
          }
          return;
        case Platform::ItemType::SymbolicLink:
          target = ReadSymbolicLinkQ(prefix);
          break;
      }
      if (target) {
        target = ResolveLinkTargetQ(prefix, *target);
      }
      if (!target) {
        status = WalkStatus::Failed;
        stop = true;
        return;
      }
      if (isLast) {
        next = std::move(target);
      } else {
        // For an inner link, the target replaces everything through this component and the rest
        // follows after one separator. With "/a/l/b/c" and l pointing to "/x", the next path is
        // "/x/b/c".
        int64_t restStart = componentEnd;
        if (auto const run = FindLeadingSeparatorRunQ(text, Main::IndexRange(componentEnd, size - componentEnd))) {
          restStart = run->start + run->length;
        }
        next = MakePath(MakeDirectoryPrefix(*target).GetStdString() + text.substr(static_cast<size_t>(restStart)));
      }
      status = WalkStatus::Again;
      stop = true;
    });

    // The candidate returned is already absolute, tidied and compacted.
    switch (status) {
      case WalkStatus::WalkedThrough:
      case WalkStatus::Done:
        return {candidate, false};
      case WalkStatus::Failed:
        return {std::nullopt, false};
      case WalkStatus::Again:
        CHECK(next);
        current = std::move(*next);
        break;
    }
  }
}

}  // namespace Main::FileSystem
