// The private folder every fuzz target writes in, and the check that nothing
// was written anywhere else.
//
//   <base>/            a fresh folder from mkdtemp under $TMPDIR or /tmp
//     input/           the input file of the run, if the target wants one there
//     work/            emptied before every run: destination, data folder, home
//     sentinel/keep    must stay exactly as it was made (contents, mode, date,
//                      no extended attributes, nothing added beside it)
//
// A target whose output escapes "work" (a ".." name, a write through a link
// the run made, attributes set through a link) leaves something in <base> or
// changes the sentinel, and the check reports it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace QuorvaneFuzz {

class Sandbox {
 public:
  Sandbox() {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      Fail("cannot make the sandbox folder");
    }
    base_ = pattern;
    MakeFolder(base_ + "/input");
    MakeFolder(base_ + "/work");
    MakeFolder(base_ + "/sentinel");
    WriteFile(Sentinel(), kSentinelText, sizeof kSentinelText - 1);
    sentinelFolder_ = Snapshot(base_ + "/sentinel");
    sentinelFile_ = Snapshot(Sentinel());
  }
  ~Sandbox() { RemoveTree(base_); }
  Sandbox(Sandbox const&) = delete;
  Sandbox& operator=(Sandbox const&) = delete;

  std::string const& Base() const { return base_; }
  // The folder a run may fill; empty when the run starts.
  std::string Work() const { return base_ + "/work"; }
  std::string Sentinel() const { return base_ + "/sentinel/keep"; }

  // Empties the work and input folders.
  void Prepare() {
    EmptyFolder(Work());
    EmptyFolder(base_ + "/input");
    inputName_.clear();
    input_.clear();
  }

  // Writes the run's input to input/<name>; the check makes sure it is still there, unchanged.
  std::string PutInput(std::string const& name, uint8_t const* data, size_t size) {
    inputName_ = name;
    input_.assign(reinterpret_cast<char const*>(data), size);
    std::string const path = base_ + "/input/" + name;
    WriteFile(path, input_.data(), input_.size());
    return path;
  }

  // Empty when nothing outside "work" changed; otherwise what changed.
  std::string FindEscape() const {
    std::set<std::string> const allowed = {"input", "work", "sentinel", "tmp"};
    for (std::string const& name : List(base_)) {
      if (!allowed.count(name)) {
        return "created outside the work folder: " + base_ + "/" + name;
      }
    }
    for (std::string const& name : {std::string("input"), std::string("work"), std::string("sentinel")}) {
      struct stat status {};
      if (::lstat((base_ + "/" + name).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return "the sandbox folder " + name + " was replaced or removed";
      }
    }
    std::vector<std::string> const sentinel = List(base_ + "/sentinel");
    if (sentinel.size() != 1 || sentinel[0] != "keep") {
      return "the sentinel folder changed";
    }
    if (Snapshot(base_ + "/sentinel") != sentinelFolder_ || Snapshot(Sentinel()) != sentinelFile_) {
      return "the sentinel folder or file was modified (mode, date, size or attributes)";
    }
    if (ReadFile(Sentinel()) != std::string(kSentinelText)) {
      return "the sentinel file's contents changed";
    }
    std::vector<std::string> const inputs = List(base_ + "/input");
    if (inputName_.empty() ? !inputs.empty()
                           : (inputs.size() != 1 || inputs[0] != inputName_ ||
                              ReadFile(base_ + "/input/" + inputName_) != input_)) {
      return "the input folder changed";
    }
    return {};
  }

  [[noreturn]] static void Fail(std::string const& what) {
    std::fprintf(stderr, "quorvane fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
  }

  static void WriteFile(std::string const& path, void const* data, size_t size) {
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      Fail("cannot write " + path + ": " + std::strerror(errno));
    }
    char const* bytes = static_cast<char const*>(data);
    while (size > 0) {
      ssize_t const n = ::write(fd, bytes, size);
      if (n <= 0) {
        Fail("cannot write " + path);
      }
      bytes += n;
      size -= static_cast<size_t>(n);
    }
    ::close(fd);
  }

  static void MakeFolder(std::string const& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      Fail("cannot make " + path + ": " + std::strerror(errno));
    }
  }

  static std::string ReadFile(std::string const& path) {
    std::string text;
    int const fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      return "<unreadable>";
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
  }

  // The names in a folder (not following a link), sorted.
  static std::vector<std::string> List(std::string const& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
      return names;
    }
    while (dirent* entry = ::readdir(dir)) {
      std::string const name = entry->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    ::closedir(dir);
    std::set<std::string> sorted(names.begin(), names.end());
    return {sorted.begin(), sorted.end()};
  }

  // Removes everything below the folder, making folders writable first (runs
  // extract folders with any mode). Links are removed, never followed.
  static void EmptyFolder(std::string const& folder) {
    ::chmod(folder.c_str(), 0700);
    for (std::string const& name : List(folder)) {
      RemoveTree(folder + "/" + name);
    }
  }

  static void RemoveTree(std::string const& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      return;
    }
    if (S_ISDIR(status.st_mode)) {
      EmptyFolder(path);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

 private:
  static constexpr char kSentinelText[] = "nothing may change this file";

  // What the check compares of an item: kind and mode, size, modification
  // date, and the names and values of its extended attributes.
  static std::string Snapshot(std::string const& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      return "<missing>";
    }
    std::string text = std::to_string(status.st_mode) + " " + std::to_string(status.st_size) + " " +
                       std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) +
                       " " + std::to_string(status.st_nlink);
    char names[4096];
    ssize_t const length = ::llistxattr(path.c_str(), names, sizeof names);
    if (length > 0) {
      text += " xattr:" + std::string(names, static_cast<size_t>(length));
    }
    return text;
  }

  std::string base_;
  std::string sentinelFolder_;
  std::string sentinelFile_;
  std::string inputName_;
  std::string input_;
};

}  // namespace QuorvaneFuzz
