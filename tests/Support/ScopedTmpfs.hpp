// Small real file systems for tests of write failures: a tmpfs mounted on a
// fresh folder (which needs root and a system that allows the mount; a test
// skips with the reason when it cannot have one), made read-only or filled up
// to its last block on demand; or a ramfs, which holds no extended attributes.
#pragma once

#include <optional>
#include <string>

namespace Main::Testing {

class ScopedTmpfs {
 public:
  // Mounts a tmpfs with the options (such as "size=1m,mode=0700") on the
  // folder, made when missing; or a file system of another type that needs no
  // device ("ramfs").
  ScopedTmpfs(std::string folder, std::string const& options, std::string const& type = "tmpfs");
  // Detaches the file system, also after a failed assertion, so that the
  // scratch folder around it can be removed.
  ~ScopedTmpfs();
  ScopedTmpfs(ScopedTmpfs const&) = delete;
  ScopedTmpfs& operator=(ScopedTmpfs const&) = delete;

  // Makes the mounted file system read-only, keeping what it holds; the
  // reason when the system refuses.
  std::optional<std::string> MakeReadOnly() const;

  bool IsMounted() const { return mounted_; }
  std::string const& GetFailure() const { return failure_; }
  std::string const& Get() const { return folder_; }
  std::string operator/(std::string const& relative) const { return folder_ + "/" + relative; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string failure_;
};

// Makes a folder read-only where it is, by mounting it on itself read-only;
// the rest of its file system stays writable. Needs root, as above.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string folder);
  ~ReadOnlyFolder();
  ReadOnlyFolder(ReadOnlyFolder const&) = delete;
  ReadOnlyFolder& operator=(ReadOnlyFolder const&) = delete;

  bool IsReadOnly() const { return mounted_ && failure_.empty(); }
  std::string const& GetFailure() const { return failure_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string failure_;
};

// Fills the file system that holds the path with one new file there, to the
// last block; fails the current test when it is not full afterwards.
void FillUp(std::string const& path);

}  // namespace Main::Testing

// Skips the test, saying why, when the file system could not be had.
#define QUORVANE_REQUIRE_MOUNT(mount) \
  if (!(mount).GetFailure().empty()) GTEST_SKIP() << (mount).GetFailure()
