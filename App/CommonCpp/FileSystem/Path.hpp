// Main::FileSystem::Path: the value type of every file-system location. A Path
// holds one Main::String that is never empty and never holds a NUL byte.
// Nothing is normalised when a Path is made: a//b/ stays a//b/. Structural
// questions are answered by one parser that splits the text into its edges
// (root, body, trailing separators).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/String.hpp"
#include "CommonCpp/StringOps.hpp"

namespace Main::FileSystem {

class Path {
 public:
  Path(Path const&) = default;
  Path(Path&&) noexcept = default;
  Path& operator=(Path const&) = default;
  Path& operator=(Path&&) noexcept = default;
  ~Path() = default;

  // The text, as a Main::String and as its bytes (NUL-terminated, for system calls).
  Main::String const& GetString() const { return text_; }
  std::string const& GetStdString() const { return text_.GetStdString(); }
  char const* GetCString() const { return text_.GetStdString().c_str(); }
  int64_t GetSize() const { return text_.GetSize(); }

  // Whether both Paths share one text core.
  bool SharesCoreWith(Path const& other) const { return text_.SharesCoreWith(other.text_); }

  friend bool operator==(Path const& a, Path const& b) { return a.text_ == b.text_; }
  friend std::strong_ordering operator<=>(Path const& a, Path const& b) { return a.text_ <=> b.text_; }

 private:
  // The text is known to be valid (non-empty, no NUL byte).
  explicit Path(Main::String text) : text_(std::move(text)) {}
  friend struct PathMaker;

  Main::String text_;
};

// Makers. The Q forms give no value for invalid text; the others stop the
// program (they are meant for text known to be valid).

// Non-empty, no NUL byte.
std::optional<Path> MakePathQ(Main::String text);
Path MakePath(Main::String text);
// Bytes from the operating system or an archive: any bytes, UTF-8 or not;
// non-empty, no NUL byte.
std::optional<Path> MakePathQ(std::string bytes);
Path MakePath(std::string bytes);
// Text read from a JSON file: valid UTF-8, non-empty, no NUL byte.
std::optional<Path> MakePathQFromBytes(std::string bytes);
// A string literal, cached per thread by its address. Pass the length without
// the terminating NUL.
Path MakePathFromLiteral(char const* literal, int64_t length);
template <size_t N>
Path MakePathFromLiteral(char const (&literal)[N]) {
  return MakePathFromLiteral(literal, static_cast<int64_t>(N - 1));
}

// The separators the parser matches, in the order they are tried. Only "/".
std::vector<Path> const& GetPathSeparators();
// The static Path "/" that joins use, and the static Path "/" of the root.
Path const& GetPathSeparator();
Path const& GetRootPath();

// The root of a path: its leading separator run.
struct PathRoot {
  uint32_t kind = 0;  // always 0: a root made of separators
  int64_t length = 0;
  bool endsWithSeparator = true;

  friend bool operator==(PathRoot const&, PathRoot const&) = default;
};

// The parse of a path text. The body never begins or ends with a separator; a
// text made only of separators has a root and nothing else.
struct PathEdges {
  std::optional<PathRoot> root;
  std::optional<int64_t> trailingSeparatorStart;
  std::optional<Main::IndexRange> body;
};

PathEdges GetPathEdges(Path const& path);
std::optional<PathRoot> GetPathRootQ(std::string const& text);

// Separator-run finders. No range means the whole text; a given range must lie
// inside the text.
std::optional<Main::IndexRange> FindLeadingSeparatorRunQ(std::string const& text, std::optional<Main::IndexRange> range);
std::optional<Main::IndexRange> FindTrailingSeparatorRunQ(std::string const& text, std::optional<Main::IndexRange> range);
std::optional<Main::IndexRange> FindFirstSeparatorRunQ(std::string const& text, std::optional<Main::IndexRange> range);
std::optional<Main::IndexRange> FindLastSeparatorRunQ(std::string const& text, std::optional<Main::IndexRange> range);

// Components: the separator-free stretches of the body, in order. "." and ".."
// are ordinary components here. Setting the stop flag ends the enumeration.
using PathComponentRangeCallback = std::function<void(Main::IndexRange, bool& stop)>;
using PathComponentCallback = std::function<void(Path const&, bool& stop)>;
void EnumeratePathComponentRanges(Path const& path, PathEdges const& edges, PathComponentRangeCallback const& callback);
void EnumeratePathComponentRanges(Path const& path, PathComponentRangeCallback const& callback);
void EnumeratePathComponents(Path const& path, PathEdges const& edges, PathComponentCallback const& callback);
void EnumeratePathComponents(Path const& path, PathComponentCallback const& callback);
int64_t GetPathComponentCount(Path const& path, PathEdges const& edges);
int64_t GetPathComponentCount(Path const& path);

// The bytes [start, start + length) of a path as a Path; the range must lie
// inside the text and be non-empty.
Path MakeSubpath(Path const& path, int64_t start, int64_t length);

}  // namespace Main::FileSystem

template <>
struct std::hash<Main::FileSystem::Path> {
  size_t operator()(Main::FileSystem::Path const& path) const noexcept {
    return std::hash<Main::String>{}(path.GetString());
  }
};
