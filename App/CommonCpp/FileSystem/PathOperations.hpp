// Text-only operations on paths: name, parent, extension, joining, trailing
// separators, the tidy and compact forms and the absolute and inside tests.
// None of them touches the file system.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "CommonCpp/StringOps.hpp"

namespace Main::FileSystem {

// The path has a root (starts with "/").
bool IsAbsolutePath(Path const& path);
// A trailing separator run exists, or the path is a root only.
bool EndsWithSeparator(Path const& path);
// A separator occurs anywhere in the text.
bool ContainsSeparator(Path const& path);
// The last component starts at offset 0 and spans the whole text.
bool IsSingleComponentPath(Path const& path);
// A single component that is neither "." nor "..".
bool IsPlainComponentName(Path const& path);

// The last component: the last separator-free stretch of the body.
std::optional<Main::IndexRange> GetLastComponentRangeQ(Path const& path, PathEdges const& edges);
std::optional<Main::IndexRange> GetLastComponentRangeQ(Path const& path);
std::optional<Path> GetPathNameQ(Path const& path);
// The directory part; the parent of a root is the root itself, a bare name has none.
std::optional<Path> GetParentPathQ(Path const& path);

// The dot and extension inside the last component [start, start + length):
// after its last ".", unless that dot is the component's first byte or the
// component is "..".
std::optional<Main::IndexRange> FindExtensionRangeQ(Path const& path, int64_t start, int64_t length);
// The extension without its dot; none when empty (a name ending in a dot).
std::optional<Path> GetPathExtensionQ(Path const& path);
// The extension with its dot ("." for a name ending in a dot).
std::optional<Path> GetPathDotExtensionQ(Path const& path);
Path MakePathWithoutExtension(Path const& path);
Path MakePathWithoutTrailingSeparator(Path const& path, PathEdges const& edges);
Path MakePathWithoutTrailingSeparator(Path const& path);
// The text ending with a separator: the left part of every join.
Main::String MakeDirectoryPrefix(Path const& path);

// Joins. Components must hold no separator (stopping the program otherwise);
// lists must not be empty.
Path AppendPathComponent(Path const& base, Path const& component);
Path JoinPathComponents(std::vector<Path> const& components);
Path JoinPathComponents(std::initializer_list<Path> components);
Path AppendPathComponents(Path const& base, std::vector<Path> const& components);
Path AppendPathComponents(Path const& base, std::initializer_list<Path> components);
// The path up to the end of its last component followed by the text (which
// must hold no separator); none when there is no last component.
std::optional<Path> AppendToPathNameQ(Path const& path, Path const& text);

// One "/" for the root, the components joined by single separators, no
// trailing separator; "." and ".." stay. Always holds a value.
std::optional<Path> MakeTidyPathQ(Path const& path);
// "." removed and ".." folded by text (nothing above the root); the root is
// kept as written; no trailing separator; "." when nothing is left of a
// relative path. Always holds a value.
std::optional<Path> MakeCompactPathQ(Path const& path);

// Whether inner lies strictly inside outer, comparing whole components of the
// texts as they are (callers pass resolved paths); none when either path has
// no root.
std::optional<bool> IsInsidePathQ(Path const& outer, Path const& inner);

}  // namespace Main::FileSystem
