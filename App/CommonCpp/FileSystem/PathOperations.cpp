/*
 * Text-only path operations built on GetPathEdges, which splits a path into an optional root, an
 * optional body and an optional start of a trailing separator run. Most functions find a byte
 * range from those edges, such as the last component or the extension, and cut it out with
 * MakeSubpath. Joins and the tidy and compact forms rebuild the text with the platform separator
 * instead. The last-component range feeds the name, the parent, the extension and
 * AppendToPathNameQ. MakeDirectoryPrefix gives the left-hand side of every join.
 */
#include "CommonCpp/FileSystem/PathOperations.hpp"

#include <string>

#include "CommonCpp/Check.hpp"

namespace Main::FileSystem {

namespace {

std::string const& GetDotText() {
  static std::string const text(".");
  return text;
}

std::string const& GetDotDotText() {
  static std::string const text("..");
  return text;
}

// True only when the range covers exactly the bytes of other; the length test comes first, so a
// range of another length never matches. For example, text "a/.." with range (2,2) against ".." is
// true.
bool RangeEquals(std::string const& text, Main::IndexRange range, std::string const& other) {
  return static_cast<int64_t>(other.size()) == range.length &&
         text.compare(static_cast<size_t>(range.start), static_cast<size_t>(range.length), other) == 0;
}

std::string Bytes(std::string const& text, int64_t start, int64_t length) {
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

std::string const& SeparatorText() {
  return GetPathSeparator().GetStdString();
}

void CheckHoldsNoSeparator(Path const& component) {
  CHECK(!ContainsSeparator(component));
}

}  // namespace

bool IsAbsolutePath(Path const& path) {
  return GetPathEdges(path).root.has_value();
}

bool EndsWithSeparator(Path const& path) {
  PathEdges const edges = GetPathEdges(path);
  // A path that is only a root, with no body, counts as ending with a separator even though it has
  // no trailing run.
  return edges.trailingSeparatorStart.has_value() || (edges.root && !edges.body);
}

bool ContainsSeparator(Path const& path) {
  return FindFirstSeparatorRunQ(path.GetStdString(), std::nullopt).has_value();
}

bool IsSingleComponentPath(Path const& path) {
  auto const last = GetLastComponentRangeQ(path);
  // "b" gives last (0,1) over a size of 1, so it is true; "/b" gives a last component starting at
  // 1, so it is false.
  return last && last->start == 0 && last->length == path.GetSize();
}

bool IsPlainComponentName(Path const& path) {
  std::string const& text = path.GetStdString();
  return IsSingleComponentPath(path) && text != GetDotText() && text != GetDotDotText();
}

// Searches for the last separator run inside the body only, so a trailing separator run never
// yields an empty component. The component is what follows that run up to the body's end, or the
// whole body when the body holds no separator. Example: in "/x/yy" the body is (1,4), the run is
// (2,1), runEnd is 3 and the result is (3,2), "yy".
std::optional<Main::IndexRange> GetLastComponentRangeQ(Path const& path, PathEdges const& edges) {
  if (!edges.body) {
    return std::nullopt;
  }
  Main::IndexRange const body = *edges.body;
  int64_t const bodyEnd = body.start + body.length;
  auto const run = FindLastSeparatorRunQ(path.GetStdString(), body);
  if (!run) {
    return body;
  }
  int64_t const runEnd = run->start + run->length;
  return Main::IndexRange(runEnd, bodyEnd - runEnd);
}

std::optional<Main::IndexRange> GetLastComponentRangeQ(Path const& path) {
  return GetLastComponentRangeQ(path, GetPathEdges(path));
}

std::optional<Path> GetPathNameQ(Path const& path) {
  auto const last = GetLastComponentRangeQ(path);
  if (!last) {
    return std::nullopt;
  }
  return MakeSubpath(path, last->start, last->length);
}

std::optional<Path> GetParentPathQ(Path const& path) {
  PathEdges const edges = GetPathEdges(path);
  auto const last = GetLastComponentRangeQ(path, edges);
  // No last component means no body; a root is then required, and the parent of a root is the root
  // itself.
  if (!last) {
    CHECK(edges.root);
    return MakeSubpath(path, 0, edges.root->length);
  }
  Main::IndexRange const body = *edges.body;
  // The body bytes ahead of the last component. For "/a//b" the root is (0,1), the body is (1,4),
  // the last component is (4,1) and before is (1,3), "a//".
  Main::IndexRange const before(body.start, last->start - body.start);
  // Nothing precedes the last component, so the path is a single name: its parent is the root if
  // there is one, otherwise none.
  if (before.length == 0) {
    if (edges.root) {
      return MakeSubpath(path, 0, edges.root->length);
    }
    return std::nullopt;
  }
  // Before always ends with the separator run that precedes the last component; cutting at the
  // run's start drops every separator of it. "/a//b" gives a run starting at 2, so the result is
  // "/a".
  auto const run = FindTrailingSeparatorRunQ(path.GetStdString(), before);
  CHECK(run);
  // With a root the result runs from offset 0; without one the body starts at 0.
  return MakeSubpath(path, 0, run->start);
}

// Example: for the component "arch.tar.gz" at (0,11), the last dot is at 8 and the result is
// (8,3), ".gz". For ".bashrc" the dot is the first byte, so the result is none. For "name." the
// result is (4,1), only the dot.
std::optional<Main::IndexRange> FindExtensionRangeQ(Path const& path, int64_t start, int64_t length) {
  std::string const& text = path.GetStdString();
  auto const dot = Main::FindLastQ(text, GetDotText(), Main::IndexRange(start, length));
  if (!dot || *dot == start) {
    return std::nullopt;
  }
  // For ".." the last dot sits at start + 1, so the first-byte test misses it; this explicit check
  // excludes it.
  if (RangeEquals(text, Main::IndexRange(start, length), GetDotDotText())) {
    return std::nullopt;
  }
  return Main::IndexRange(*dot, start + length - *dot);
}

namespace {

std::optional<Main::IndexRange> FindPathExtensionRangeQ(Path const& path) {
  auto const last = GetLastComponentRangeQ(path);
  if (!last) {
    return std::nullopt;
  }
  return FindExtensionRangeQ(path, last->start, last->length);
}

}  // namespace

std::optional<Path> GetPathExtensionQ(Path const& path) {
  auto const range = FindPathExtensionRangeQ(path);
  // A length of 1 is the dot alone, so there is no extension text.
  if (!range || range->length < 2) {
    return std::nullopt;
  }
  return MakeSubpath(path, range->start + 1, range->length - 1);
}

std::optional<Path> GetPathDotExtensionQ(Path const& path) {
  auto const range = FindPathExtensionRangeQ(path);
  if (!range) {
    return std::nullopt;
  }
  return MakeSubpath(path, range->start, range->length);
}

// The extension range always reaches the component's end, so cutting at the dot also drops any
// trailing separator: "a/b.txt/" gives "a/b". Without an extension, only the trailing separator is
// removed.
Path MakePathWithoutExtension(Path const& path) {
  if (auto const range = FindPathExtensionRangeQ(path)) {
    return MakeSubpath(path, 0, range->start);
  }
  return MakePathWithoutTrailingSeparator(path);
}

Path MakePathWithoutTrailingSeparator(Path const& path, PathEdges const& edges) {
  if (edges.trailingSeparatorStart) {
    return MakeSubpath(path, 0, *edges.trailingSeparatorStart);
  }
  return path;
}

Path MakePathWithoutTrailingSeparator(Path const& path) {
  return MakePathWithoutTrailingSeparator(path, GetPathEdges(path));
}

// "a" gives "a/" and "a/" is returned unchanged. A path that is only a root must already end with
// a separator, or the CHECK stops the program.
Main::String MakeDirectoryPrefix(Path const& path) {
  PathEdges const edges = GetPathEdges(path);
  if (edges.trailingSeparatorStart) {
    return path.GetString();
  }
  if (edges.body) {
    return Main::String(path.GetStdString() + SeparatorText());
  }
  CHECK(edges.root && edges.root->endsWithSeparator);
  return path.GetString();
}

Path AppendPathComponent(Path const& base, Path const& component) {
  CheckHoldsNoSeparator(component);
  return MakePath(MakeDirectoryPrefix(base).GetStdString() + component.GetStdString());
}

// The separator is added only once the text is non-empty, so an empty leading component
// contributes nothing, not even a separator.
Path JoinPathComponents(std::vector<Path> const& components) {
  CHECK(!components.empty());
  std::string text;
  for (Path const& component : components) {
    CheckHoldsNoSeparator(component);
    if (!text.empty()) {
      text += SeparatorText();
    }
    text += component.GetStdString();
  }
  return MakePath(std::move(text));
}

Path JoinPathComponents(std::initializer_list<Path> components) {
  return JoinPathComponents(std::vector<Path>(components));
}

Path AppendPathComponents(Path const& base, std::vector<Path> const& components) {
  Path const joined = JoinPathComponents(components);
  return MakePath(MakeDirectoryPrefix(base).GetStdString() + joined.GetStdString());
}

Path AppendPathComponents(Path const& base, std::initializer_list<Path> components) {
  return AppendPathComponents(base, std::vector<Path>(components));
}

std::optional<Path> AppendToPathNameQ(Path const& path, Path const& text) {
  CheckHoldsNoSeparator(text);
  auto const last = GetLastComponentRangeQ(path);
  if (!last) {
    return std::nullopt;
  }
  // Keeps the text through the end of the last component, so any trailing separator is dropped:
  // "a/b/" with ".bak" gives "a/b.bak".
  return MakePath(Bytes(path.GetStdString(), 0, last->start + last->length) + text.GetStdString());
}

std::optional<Path> MakeTidyPathQ(Path const& path) {
  PathEdges const edges = GetPathEdges(path);
  std::string const& source = path.GetStdString();
  std::string text;
  // The root is written only when its kind is 0, and then as a single separator. The components
  // follow, joined by single separators, so a relative "a//./b/" becomes "a/./b".
  if (edges.root && edges.root->kind == 0) {
    text = SeparatorText();
  }
  bool first = true;
  EnumeratePathComponentRanges(path, edges, [&](Main::IndexRange range, bool&) {
    if (!first) {
      text += SeparatorText();
    }
    first = false;
    text.append(source, static_cast<size_t>(range.start), static_cast<size_t>(range.length));
  });
  return MakePath(std::move(text));
}

std::optional<Path> MakeCompactPathQ(Path const& path) {
  static std::string const dot(".");
  static std::string const dotDot("..");
  PathEdges const edges = GetPathEdges(path);
  // A root-only path is returned as it stands.
  if (!edges.body) {
    return path;
  }
  bool const absolute = edges.root && edges.root->kind == 0;
  std::vector<std::string> stack;
  std::string const& source = path.GetStdString();
  // The stack holds the kept components. "." is skipped and ".." removes the name before it. A
  // ".." is stacked when it follows another "..", or when it comes first in a relative path; at
  // the start of an absolute path it is dropped. So "a/../../b" gives "../b", and "/../x" with a
  // kind-0 root gives "/x".
  EnumeratePathComponentRanges(path, edges, [&](Main::IndexRange range, bool&) {
    std::string component = Bytes(source, range.start, range.length);
    if (component == dot) {
      return;
    }
    if (component != dotDot) {
      stack.push_back(std::move(component));
      return;
    }
    if (stack.empty()) {
      if (!absolute) {
        stack.push_back(std::move(component));
      }
    } else if (stack.back() == dotDot) {
      stack.push_back(std::move(component));
    } else {
      stack.pop_back();
    }
  });
  if (stack.empty() && !edges.root) {
    return MakePath(dot);
  }
  std::string text;
  // The root keeps its own spelling, with a separator added if it lacks one, so the components can
  // follow directly.
  if (edges.root) {
    text = MakeDirectoryPrefix(MakeSubpath(path, 0, edges.root->length)).GetStdString();
  }
  for (size_t i = 0; i < stack.size(); ++i) {
    if (i > 0) {
      text += SeparatorText();
    }
    text += stack[i];
  }
  return MakePath(std::move(text));
}

// Only whole components count. With outer "/a/b", inner "/a/bc" matches the bytes of outer's body
// but is followed by "c" rather than a separator, so it is false; "/a/b/c" is true. A root-only
// outer contains any inner that has a body, and equal bodies are not inside.
std::optional<bool> IsInsidePathQ(Path const& outer, Path const& inner) {
  PathEdges const outerEdges = GetPathEdges(outer);
  PathEdges const innerEdges = GetPathEdges(inner);
  if (!outerEdges.root || !innerEdges.root) {
    return std::nullopt;
  }
  if (outerEdges.root->kind != innerEdges.root->kind) {
    return false;
  }
  if (!outerEdges.body) {
    return innerEdges.body.has_value();
  }
  if (!innerEdges.body) {
    return false;
  }
  std::string const& outerText = outer.GetStdString();
  std::string const& innerText = inner.GetStdString();
  Main::IndexRange const outerBody = *outerEdges.body;
  Main::IndexRange const innerBody = *innerEdges.body;
  if (Main::SubstringEquals(outerText, innerText, outerBody, innerBody)) {
    return false;
  }
  if (innerBody.length <= outerBody.length) {
    return false;
  }
  if (innerText.compare(static_cast<size_t>(innerBody.start), static_cast<size_t>(outerBody.length), outerText,
                        static_cast<size_t>(outerBody.start), static_cast<size_t>(outerBody.length)) != 0) {
    return false;
  }
  // The byte after outer's body inside inner's body must start a separator.
  int64_t const next = innerBody.start + outerBody.length;
  return FindLeadingSeparatorRunQ(innerText, Main::IndexRange(next, innerBody.start + innerBody.length - next))
      .has_value();
}

}  // namespace Main::FileSystem
