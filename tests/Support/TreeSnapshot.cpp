/*
 * Records a folder tree as a map from relative path to entry, giving its kind, link target or file
 * bytes, and optionally its mode, modification seconds and user attributes. Walk fills the map
 * recursively without following links. CompareSnapshots turns two such maps into readable
 * differences. The builders make deterministic trees with fixed contents, modes, attributes and
 * times for tests to snapshot.
 */
#include "Support/TreeSnapshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace Main::Testing {
namespace {

namespace fs = std::filesystem;

// Returns only "user." attributes, read with the l-variants, so a link's own attributes are read
// and not its target's; any failure yields an empty or partial map.
std::map<std::string, std::string> ReadUserAttributes(std::string const& path) {
  std::map<std::string, std::string> result;
  // A first call with no buffer asks only for the length of the NUL-separated name list.
  ssize_t const length = ::llistxattr(path.c_str(), nullptr, 0);
  if (length <= 0) {
    return result;
  }
  std::string names(static_cast<size_t>(length), '\0');
  ssize_t const got = ::llistxattr(path.c_str(), names.data(), names.size());
  if (got <= 0) {
    return result;
  }
  // The list may have shrunk between the two calls, so the second call's count is what is kept.
  names.resize(static_cast<size_t>(got));
  for (size_t start = 0; start < names.size();) {
    // Each name ends at its NUL; skipping past it reaches the next name, for example
    // "user.a\0user.b\0" gives start 0 and then 7.
    std::string const name(names.c_str() + start);
    start += name.size() + 1;
    if (name.rfind("user.", 0) != 0) {
      continue;
    }
    ssize_t const size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
    // An attribute with no value is stored as an empty string.
    std::string value(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
      value.resize(static_cast<size_t>(::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size())));
    }
    result[name] = value;
  }
  return result;
}

// The "." entry stands for the root itself and is recorded only when options.root is set. Child
// paths join with "/", for example "docs" and then "docs/nested".
void Walk(std::string const& root, std::string const& relative, SnapshotOptions const& options,
          TreeSnapshot& out) {
  std::string const path = relative == "." ? root : root + "/" + relative;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    ADD_FAILURE() << "cannot lstat " << path;
    return;
  }
  TreeEntry entry;
  // Links get a time only with linkTimes, because their times may be hard to set or keep.
  if (options.times && (options.linkTimes || !S_ISLNK(st.st_mode))) {
    entry.mtimeSeconds = st.st_mtim.tv_sec;
  }
  if (S_ISLNK(st.st_mode)) {
    entry.kind = 'l';
    entry.contents = fs::read_symlink(path).string();
  } else {
    if (options.modes) {
      // Keeps the permission bits together with the setuid, setgid and sticky bits, and drops the
      // file type.
      entry.mode = st.st_mode & 07777;
    }
    if (options.attributes) {
      entry.attributes = ReadUserAttributes(path);
    }
    // Items that are neither folder, file nor link keep the default kind and no contents.
    if (S_ISDIR(st.st_mode)) {
      entry.kind = 'd';
    } else if (S_ISREG(st.st_mode)) {
      entry.kind = 'f';
      entry.contents = ReadWholeFile(path);
    }
  }
  if (relative != "." || options.root) {
    out[relative] = entry;
  }
  if (entry.kind == 'd') {
    // Only real folders are entered; a link to a folder was recorded as 'l' above and is not
    // followed.
    for (fs::directory_entry const& child : fs::directory_iterator(path)) {
      std::string const name = child.path().filename().string();
      Walk(root, relative == "." ? name : relative + "/" + name, options, out);
    }
  }
}

// Sets access and modification times to the same whole second, on the link itself when the path is
// a link.
void SetTime(std::string const& path, int64_t seconds) {
  timespec const times[2] = {{seconds, 0}, {seconds, 0}};
  EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Used only in difference messages, with the mode in octal, for example "mode 644".
std::string Describe(TreeEntry const& e) {
  std::ostringstream text;
  text << "kind " << e.kind << " mode " << std::oct << e.mode << std::dec << " mtime " << e.mtimeSeconds << " "
       << e.contents.size() << " bytes, " << e.attributes.size() << " attributes";
  for (auto const& [name, value] : e.attributes) {
    text << " " << name << "=" << value;
  }
  return text.str();
}

}  // namespace

// A file that cannot be opened reads as empty.
std::string ReadWholeFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(std::string const& path, std::string const& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  EXPECT_TRUE(out.good()) << path;
}

TreeSnapshot TakeSnapshot(std::string const& root, SnapshotOptions const& options) {
  TreeSnapshot snapshot;
  Walk(root, ".", options, snapshot);
  return snapshot;
}

std::vector<std::string> CompareTrees(std::string const& expectedRoot, std::string const& actualRoot,
                                      SnapshotOptions const& options) {
  return CompareSnapshots(TakeSnapshot(expectedRoot, options), TakeSnapshot(actualRoot, options));
}

// With the root entry and attributes turned off, only the relative names of the entries are
// returned.
std::vector<std::string> ListTree(std::string const& root) {
  SnapshotOptions options;
  options.root = false;
  options.attributes = false;
  std::vector<std::string> names;
  for (auto const& [name, entry] : TakeSnapshot(root, options)) {
    names.push_back(name);
  }
  return names;
}

// An empty result means the snapshots match. Entries missing or differing from the expected
// snapshot are listed first, then entries found only in the actual one.
std::vector<std::string> CompareSnapshots(TreeSnapshot const& expected, TreeSnapshot const& actual) {
  std::vector<std::string> differences;
  for (auto const& [path, entry] : expected) {
    auto const found = actual.find(path);
    if (found == actual.end()) {
      differences.push_back("missing: " + path);
    } else if (!(found->second == entry)) {
      differences.push_back(path + ": expected " + Describe(entry) + ", got " + Describe(found->second));
    }
  }
  for (auto const& [path, entry] : actual) {
    if (!expected.count(path)) {
      differences.push_back("unexpected: " + path);
    }
  }
  return differences;
}

// Returns whether all three user attributes were set; a file system without user attributes gives
// false, while the rest of the tree is still made.
bool MakeRichTree(std::string const& root) {
  fs::create_directories(root + "/docs/nested/deeper");
  fs::create_directories(root + "/empty folder");
  fs::create_directories(root + "/private");
  WriteWholeFile(root + "/readme.txt", "a text file\nwith two lines\n");
  WriteWholeFile(root + "/empty.txt", "");
  WriteWholeFile(root + "/Grüße, 日本.txt", "not ASCII");
  WriteWholeFile(root + "/.hidden", "hidden");
  WriteWholeFile(root + "/run.sh", "#!/bin/sh\necho hi\n");
  WriteWholeFile(root + "/read-only.txt", "do not touch");
  WriteWholeFile(root + "/private/secret.txt", "only mine");
  WriteWholeFile(root + "/docs/nested/deeper/deep.txt", "deep");
  // The fixed seed makes the 300 KiB of bytes the same on every run.
  std::string binary(300 * 1024, '\0');
  std::mt19937 random(7);
  for (char& c : binary) {
    c = static_cast<char>(random());
  }
  WriteWholeFile(root + "/docs/binary.bin", binary);
  std::string compressible;
  for (int i = 0; i < 20000; ++i) {
    compressible += "line " + std::to_string(i) + " of a compressible log\n";
  }
  WriteWholeFile(root + "/docs/log.txt", compressible);
  // Links are relative; "../nowhere" from docs points to root/nowhere, which is never made.
  fs::create_symlink("docs/nested/deeper/deep.txt", root + "/link-to-file");
  fs::create_symlink("docs", root + "/link-to-folder");
  fs::create_symlink("../nowhere", root + "/docs/dangling");

  ::chmod((root + "/run.sh").c_str(), 0755);
  ::chmod((root + "/read-only.txt").c_str(), 0444);
  ::chmod((root + "/private/secret.txt").c_str(), 0600);
  ::chmod((root + "/private").c_str(), 0700);
  ::chmod((root + "/docs/nested").c_str(), 0750);

  // The && chain stops at the first attribute that fails.
  bool attributes = ::setxattr((root + "/readme.txt").c_str(), "user.org.quorvane.note", "hello", 5, 0) == 0;
  attributes = attributes &&
               ::setxattr((root + "/readme.txt").c_str(), "user.xdg.comment", "a comment", 9, 0) == 0 &&
               ::setxattr((root + "/docs").c_str(), "user.org.quorvane.folder", "on a folder", 11, 0) == 0;

  // Times last, deepest first, so that making children does not move them.
  int64_t seconds = 1'600'000'000;  // September 2020, even
  // The whole tree is listed first, so timing its entries cannot change what is listed; links to
  // folders are not followed.
  std::vector<std::string> paths;
  for (fs::directory_entry const& entry : fs::recursive_directory_iterator(root)) {
    paths.push_back(entry.path().string());
  }
  // In descending order a path comes before its parent, because the parent's path is a prefix of
  // it; for example "r/docs/x" comes before "r/docs".
  std::sort(paths.rbegin(), paths.rend());
  for (std::string const& path : paths) {
    SetTime(path, seconds);
    // Each step adds one day and 34 seconds, an even number, so every time stays even and each
    // entry differs from the others.
    seconds += 86'400 + 2 * 17;
  }
  // The root gets the latest time of all.
  SetTime(root, seconds);
  return attributes;
}

// Makes 200 small notes and eight random files sharing totalMegabytes between them; for example,
// 16 gives eight files of 2 MiB each.
void MakeLargeTree(std::string const& root, int totalMegabytes) {
  fs::create_directories(root + "/small");
  fs::create_directories(root + "/large");
  for (int i = 0; i < 200; ++i) {
    WriteWholeFile(root + "/small/note" + std::to_string(i) + ".txt", "note number " + std::to_string(i) + "\n");
  }
  std::mt19937_64 random(11);
  int const files = 8;
  std::string block(static_cast<size_t>(totalMegabytes) * 1024 * 1024 / files, '\0');
  for (int f = 0; f < files; ++f) {
    // The same buffer is refilled for each file from one continuing generator seeded with 11, so
    // the eight files differ from each other but are the same on every run.
    auto* words = reinterpret_cast<uint64_t*>(block.data());
    for (size_t i = 0; i < block.size() / sizeof(uint64_t); ++i) {
      words[i] = random();
    }
    WriteWholeFile(root + "/large/random" + std::to_string(f) + ".bin", block);
  }
}

}  // namespace Main::Testing
