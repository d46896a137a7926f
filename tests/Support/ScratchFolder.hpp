// A fresh folder for one test, removed with everything in it afterwards. Its
// path has every symbolic link of the temporary folder already resolved, so
// tests can compare resolved paths against it.
#pragma once

#include <string>

namespace Main::Testing {

// Removes the folder and everything in it, also folders a test left read-only
// (which an ordinary user cannot empty otherwise). Links are never followed.
void RemoveTree(std::string const& path);

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(ScratchFolder const&) = delete;
  ScratchFolder& operator=(ScratchFolder const&) = delete;

  // The folder's path, without a trailing separator.
  std::string const& Get() const { return path_; }
  // The folder's path joined with a relative path.
  std::string operator/(std::string const& relative) const { return path_ + "/" + relative; }

  // Helpers that create items inside the folder (relative paths); each fails
  // the current test when the system call fails.
  void MakeFolder(std::string const& relative) const;
  void MakeFile(std::string const& relative) const;
  void MakeLink(std::string const& relative, std::string const& target) const;

 private:
  std::string path_;
};

}  // namespace Main::Testing
