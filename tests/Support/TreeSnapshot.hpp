// Trees in tests: a snapshot of a tree that two trees are compared by, a
// source tree with every kind of thing a backup must carry (contents, links,
// modes, modification times, user attributes), and a large generated tree.
// Trees are walked and named lexically: a link is never followed, so the same
// tree gives the same snapshot on any file system and in any directory order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Main::Testing {

// What the comparison looks at for one item below a root.
struct TreeEntry {
  char kind = '?';                // 'f' file, 'd' folder, 'l' symbolic link
  unsigned mode = 0;              // permission bits (files and folders)
  int64_t mtimeSeconds = 0;       // whole seconds
  std::string contents;           // file contents or link target
  std::map<std::string, std::string> attributes;  // user.* attributes (files and folders)

  friend bool operator==(TreeEntry const&, TreeEntry const&) = default;
};

// Relative path -> entry, for the root and everything below it ("." is the root).
using TreeSnapshot = std::map<std::string, TreeEntry>;

// What a snapshot records; what is left out keeps its default value.
struct SnapshotOptions {
  bool root = true;        // the root's own entry (".")
  bool modes = true;
  bool times = true;
  bool linkTimes = true;   // modification times of links (when times are taken)
  bool attributes = true;
};

TreeSnapshot TakeSnapshot(std::string const& root, SnapshotOptions const& options = {});

// The differences between the trees at two roots, empty when they match.
std::vector<std::string> CompareTrees(std::string const& expectedRoot, std::string const& actualRoot,
                                      SnapshotOptions const& options = {});

// The relative paths of everything below root, sorted.
std::vector<std::string> ListTree(std::string const& root);

// Differences in readable form, empty when the trees match.
std::vector<std::string> CompareSnapshots(TreeSnapshot const& expected, TreeSnapshot const& actual);

// Builds the rich source tree at root (which must not exist): text and binary
// files, an empty file, an executable and a read-only file, a private folder,
// relative, absolute-free and dangling links, a name that is not ASCII, user
// attributes on a file and a folder, and modification times on even seconds
// in the past (Zip dates have two-second steps). Returns whether the file
// system took the attributes.
bool MakeRichTree(std::string const& root);

// A tree of about totalMegabytes of incompressible data in a few files, plus
// some small files, at root (which must not exist).
void MakeLargeTree(std::string const& root, int totalMegabytes);

std::string ReadWholeFile(std::string const& path);
void WriteWholeFile(std::string const& path, std::string const& bytes);

}  // namespace Main::Testing
