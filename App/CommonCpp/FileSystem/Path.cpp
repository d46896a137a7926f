/*
 * Turns text into Paths and answers structural questions about them. Every Path is made through
 * PathMaker only after the text is found non-empty and free of NUL bytes. Separator matching goes
 * through one list built once; it holds only "/" and is tried in order. The leading, trailing,
 * first and last separator-run finders build on two matchers, and GetPathEdges uses them to split
 * a text into root, body and trailing separators. Component enumeration then walks the body
 * between separator runs. Paths made from string literals are cached per thread by the literal's
 * address.
 */
#include "CommonCpp/FileSystem/Path.hpp"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "CommonCpp/Check.hpp"

namespace Main::FileSystem {

// The one place that wraps a text already known to be a valid path.
struct PathMaker {
  // The only code that calls the private Path constructor; each caller checks the text before
  // calling it.
  static Path Make(Main::String text) { return Path(std::move(text)); }
};

namespace {

bool IsValidPathText(std::string const& text) {
  // The empty text and any text with a NUL byte (such as one that would be cut short in a system
  // call) are refused.
  return !text.empty() && text.find('\0') == std::string::npos;
}

struct SeparatorList {
  std::vector<Path> ordered;
  std::unordered_set<Path> present;

  void Add(Path const& separator) {
    // A duplicate separator stops the program. The ordered vector sets the matching order, and the
    // set is there only to find duplicates.
    CHECK(present.insert(separator).second);
    ordered.push_back(separator);
  }
};

SeparatorList const& GetSeparatorList() {
  static SeparatorList const list = [] {
    SeparatorList made;
    made.present.max_load_factor(1.0f);
    made.Add(MakePath(std::string("/")));
    // No additional separators are in use; the list behaves as the one entry "/".
    std::unordered_set<Path> const additional;
    for (Path const& separator : additional) {
      made.Add(separator);
    }
    return made;
  }();
  return list;
}

// The length of the first separator (in list order) that occurs at p and ends
// no later than end; 0 when none does.
int64_t MatchSeparatorAt(std::string const& text, int64_t p, int64_t end) {
  for (Path const& separator : GetSeparatorList().ordered) {
    std::string const& bytes = separator.GetStdString();
    auto const size = static_cast<int64_t>(bytes.size());
    // The size test keeps memcmp inside [p, end). For example, with text "a/b", p 1 and end 3, "/"
    // fits (1 ≤ 2) and matches, giving 1.
    if (size <= end - p && std::memcmp(text.data() + p, bytes.data(), bytes.size()) == 0) {
      return size;
    }
  }
  return 0;
}

// The length of the first separator that ends exactly at end and starts no
// earlier than start; 0 when none does.
int64_t MatchSeparatorEndingAt(std::string const& text, int64_t start, int64_t end) {
  for (Path const& separator : GetSeparatorList().ordered) {
    std::string const& bytes = separator.GetStdString();
    auto const size = static_cast<int64_t>(bytes.size());
    // Compares the bytes [end - size, end). For example, with text "ab/", start 0 and end 3, the
    // last byte is "/", giving 1.
    if (size <= end - start && std::memcmp(text.data() + end - size, bytes.data(), bytes.size()) == 0) {
      return size;
    }
  }
  return 0;
}

// Keyed by the literal's address, not its text, so two literals with equal text at different
// addresses get separate entries. The destructor clears the flag it was given when the thread's
// cache is destroyed.
struct LiteralCache {
  explicit LiteralCache(bool* aliveFlag) : alive(aliveFlag) { paths.max_load_factor(1.0f); }
  ~LiteralCache() { *alive = false; }
  LiteralCache(LiteralCache const&) = delete;
  LiteralCache& operator=(LiteralCache const&) = delete;

  bool* alive;
  std::unordered_map<char const*, Path> paths;
};

// A plain bool needs no destruction, so it can still be read at thread exit after the cache's
// destructor has set it to false.
thread_local bool tLiteralCacheAlive = true;

LiteralCache& GetLiteralCache() {
  thread_local LiteralCache cache(&tLiteralCacheAlive);
  return cache;
}

}  // namespace

std::optional<Path> MakePathQ(Main::String text) {
  if (!IsValidPathText(text.GetStdString())) {
    return std::nullopt;
  }
  return PathMaker::Make(std::move(text));
}

Path MakePath(Main::String text) {
  auto path = MakePathQ(std::move(text));
  CHECK(path);
  return std::move(*path);
}

std::optional<Path> MakePathQ(std::string bytes) {
  if (!IsValidPathText(bytes)) {
    return std::nullopt;
  }
  return PathMaker::Make(Main::String(std::move(bytes)));
}

Path MakePath(std::string bytes) {
  auto path = MakePathQ(std::move(bytes));
  CHECK(path);
  return std::move(*path);
}

std::optional<Path> MakePathQFromBytes(std::string bytes) {
  auto text = Main::MakeStringQ(std::move(bytes));
  if (!text) {
    return std::nullopt;
  }
  return MakePathQ(std::move(*text));
}

Path MakePathFromLiteral(char const* literal, int64_t length) {
  CHECK(literal != nullptr);
  CHECK(length >= 0);
  // Once the cache is gone, each call makes a fresh Path and stores nothing.
  if (!tLiteralCacheAlive) {
    return MakePath(Main::String::FromBytes(literal, length));
  }
  LiteralCache& cache = GetLiteralCache();
  if (auto found = cache.paths.find(literal); found != cache.paths.end()) {
    // The same address given with a different length stops the program.
    CHECK(found->second.GetSize() == length);
    return found->second;
  }
  Path made = MakePath(Main::String::FromBytes(literal, length));
  cache.paths.emplace(literal, made);
  return made;
}

std::vector<Path> const& GetPathSeparators() {
  return GetSeparatorList().ordered;
}

Path const& GetPathSeparator() {
  static Path const separator = MakePathFromLiteral("/");
  return separator;
}

Path const& GetRootPath() {
  static Path const root = MakePath(Main::MakeStringFromLiteral("/"));
  return root;
}

// Steps forward over whole separators from the start of the range. For example, "//a" gives (0,
// 2), "a/" gives none, and an empty range gives none.
std::optional<Main::IndexRange> FindLeadingSeparatorRunQ(std::string const& text,
                                                         std::optional<Main::IndexRange> range) {
  Main::IndexRange const resolved = Main::ResolveIndexRange(text, range);
  if (resolved.length == 0) {
    return std::nullopt;
  }
  int64_t const end = resolved.start + resolved.length;
  int64_t p = resolved.start;
  while (p < end) {
    int64_t const matched = MatchSeparatorAt(text, p, end);
    if (matched == 0) {
      break;
    }
    p += matched;
  }
  if (p == resolved.start) {
    return std::nullopt;
  }
  return Main::IndexRange(resolved.start, p - resolved.start);
}

// Steps backward over whole separators from the end of the range. For example, "a//" gives (1, 2).
std::optional<Main::IndexRange> FindTrailingSeparatorRunQ(std::string const& text,
                                                          std::optional<Main::IndexRange> range) {
  Main::IndexRange const resolved = Main::ResolveIndexRange(text, range);
  if (resolved.length == 0) {
    return std::nullopt;
  }
  int64_t const end = resolved.start + resolved.length;
  int64_t q = end;
  while (q > resolved.start) {
    int64_t const matched = MatchSeparatorEndingAt(text, resolved.start, q);
    if (matched == 0) {
      break;
    }
    q -= matched;
  }
  if (q == end) {
    return std::nullopt;
  }
  return Main::IndexRange(q, end - q);
}

std::optional<Main::IndexRange> FindFirstSeparatorRunQ(std::string const& text,
                                                       std::optional<Main::IndexRange> range) {
  Main::IndexRange const resolved = Main::ResolveIndexRange(text, range);
  int64_t const end = resolved.start + resolved.length;
  // Tries each offset in turn for a leading run, so the first hit is the earliest run. For
  // example, "ab//c" gives (2, 2).
  for (int64_t offset = resolved.start; offset < end; ++offset) {
    if (auto run = FindLeadingSeparatorRunQ(text, Main::IndexRange(offset, end - offset))) {
      return run;
    }
  }
  return std::nullopt;
}

std::optional<Main::IndexRange> FindLastSeparatorRunQ(std::string const& text,
                                                      std::optional<Main::IndexRange> range) {
  Main::IndexRange const resolved = Main::ResolveIndexRange(text, range);
  // Shortens the range from its end until a trailing run appears. For example, in "a//b" length 4
  // ends in "b", and length 3 ("a//") gives (1, 2).
  for (int64_t length = resolved.length; length >= 1; --length) {
    if (auto run = FindTrailingSeparatorRunQ(text, Main::IndexRange(resolved.start, length))) {
      return run;
    }
  }
  return std::nullopt;
}

std::optional<PathRoot> GetPathRootQ(std::string const& text) {
  auto const run = FindLeadingSeparatorRunQ(text, std::nullopt);
  if (!run) {
    return std::nullopt;
  }
  PathRoot root;
  root.kind = 0;
  // The run was searched over the whole text, so it starts at 0 and its end is the root's length.
  root.length = run->start + run->length;
  CHECK(root.length >= 1);
  // The root consists only of separator matches, so a trailing run is found inside it and this is
  // true.
  root.endsWithSeparator = FindTrailingSeparatorRunQ(text, Main::IndexRange(0, root.length)).has_value();
  return root;
}

// For example, "/a/b/" has a root of length 1, a trailing run at 4 and a body of (1, 3), which is
// "a/b". "a" has only a body of (0, 1). "///" has a root of length 3 and nothing else.
PathEdges GetPathEdges(Path const& path) {
  std::string const& text = path.GetStdString();
  auto const size = static_cast<int64_t>(text.size());
  PathEdges edges;
  edges.root = GetPathRootQ(text);
  auto const trailing = FindTrailingSeparatorRunQ(text, std::nullopt);
  int64_t const rootEnd = edges.root ? edges.root->length : 0;
  if (!edges.root || !edges.root->endsWithSeparator) {
    if (trailing) {
      edges.trailingSeparatorStart = trailing->start;
    }
  } else if (trailing) {
    // When a root ends in a separator and the trailing run starts inside it, the trailing run
    // covers the root, so the text is separators alone.
    if (trailing->start >= rootEnd) {
      edges.trailingSeparatorStart = trailing->start;
    } else {
      // The whole text is separators: a root and nothing else.
      return edges;
    }
  }
  if (edges.trailingSeparatorStart) {
    // A trailing run starting at 0 would mean the text is all separators, and that case has
    // returned above.
    CHECK(*edges.trailingSeparatorStart >= 1);
  }
  int64_t const bodyEnd = edges.trailingSeparatorStart.value_or(size);
  // There is a body only when at least one byte lies between the root's end and the trailing
  // separators.
  if (bodyEnd - rootEnd >= 1) {
    edges.body = Main::IndexRange(rootEnd, bodyEnd - rootEnd);
  }
  return edges;
}

void EnumeratePathComponentRanges(Path const& path, PathEdges const& edges,
                                  PathComponentRangeCallback const& callback) {
  CHECK(callback);
  if (!edges.body) {
    return;
  }
  std::string const& text = path.GetStdString();
  Main::IndexRange current = *edges.body;
  for (;;) {
    // The separator run found here splits current into the component before it and the rest after
    // it. For example, the body "a//b" gives "a", then current becomes "b".
    auto const run = FindFirstSeparatorRunQ(text, current);
    bool stop = false;
    if (!run) {
      // The last component is reported even if the callback sets stop, since the walk ends anyway.
      callback(current, stop);
      return;
    }
    callback(Main::IndexRange(current.start, run->start - current.start), stop);
    if (stop) {
      return;
    }
    int64_t const runEnd = run->start + run->length;
    int64_t const currentEnd = current.start + current.length;
    // A run that reaches the end of the range ends the walk, so no empty component is reported
    // after it.
    if (currentEnd - runEnd == 0) {
      return;
    }
    current = Main::IndexRange(runEnd, currentEnd - runEnd);
  }
}

void EnumeratePathComponentRanges(Path const& path, PathComponentRangeCallback const& callback) {
  EnumeratePathComponentRanges(path, GetPathEdges(path), callback);
}

void EnumeratePathComponents(Path const& path, PathEdges const& edges, PathComponentCallback const& callback) {
  CHECK(callback);
  EnumeratePathComponentRanges(path, edges, [&](Main::IndexRange range, bool& stop) {
    // Each range is copied into a Path of its own. MakeSubpath's CHECK needs the range to be
    // non-empty, which holds because a component never includes a separator run.
    callback(MakeSubpath(path, range.start, range.length), stop);
  });
}

void EnumeratePathComponents(Path const& path, PathComponentCallback const& callback) {
  EnumeratePathComponents(path, GetPathEdges(path), callback);
}

int64_t GetPathComponentCount(Path const& path, PathEdges const& edges) {
  int64_t count = 0;
  // Counts every component; the callback never sets stop.
  EnumeratePathComponentRanges(path, edges, [&](Main::IndexRange, bool&) { ++count; });
  return count;
}

int64_t GetPathComponentCount(Path const& path) {
  return GetPathComponentCount(path, GetPathEdges(path));
}

Path MakeSubpath(Path const& path, int64_t start, int64_t length) {
  CHECK(start >= 0 && length >= 1 && start + length <= path.GetSize());
  // The piece comes from a valid Path, so it has no NUL byte, and the CHECK above makes it
  // non-empty, so MakePath accepts it.
  return MakePath(path.GetStdString().substr(static_cast<size_t>(start), static_cast<size_t>(length)));
}

}  // namespace Main::FileSystem
