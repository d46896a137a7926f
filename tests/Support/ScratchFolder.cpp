/*
 * Makes a uniquely named folder under TMPDIR, or /tmp, through mkdtemp and removes it on
 * destruction through RemoveTree. RemoveTree first restores owner permissions on every folder
 * below so the removal can list and delete their contents.
 */
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace Main::Testing {

ScratchFolder::ScratchFolder() {
  char const* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the six X characters in place, so the pattern string must stay writable.
  std::string pattern = std::string((tmp && *tmp) ? tmp : "/tmp") + "/quorvane-scratch-XXXXXX";
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) {
    // Without a scratch folder no test can run, so the process stops.
    std::abort();
  }
  std::error_code error;
  // When resolving fails, the unresolved path from mkdtemp is used instead.
  path_ = std::filesystem::canonical(made, error).string();
  if (error) {
    path_ = made;
  }
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

void RemoveTree(std::string const& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // symlink_status keeps a link to a folder from being treated as a folder and having its target
  // changed.
  if (fs::symlink_status(path, error).type() == fs::file_type::directory) {
    std::error_code ignored;
    // The folder itself is fixed first, so the iterator can list it.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      std::error_code ignored;
      // Each folder's permissions are fixed when it is reached, before the iterator descends into
      // it.
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
  }
  // Errors are not reported, so a missing path is simply nothing to remove.
  fs::remove_all(path, error);
}

void ScratchFolder::MakeFolder(std::string const& relative) const {
  std::error_code error;
  std::filesystem::create_directories(*this / relative, error);
  ASSERT_FALSE(error) << relative;
}

void ScratchFolder::MakeFile(std::string const& relative) const {
  // The file is created empty, or truncated when it already exists.
  std::ofstream stream(*this / relative, std::ios::binary);
  ASSERT_TRUE(stream.good()) << relative;
}

void ScratchFolder::MakeLink(std::string const& relative, std::string const& target) const {
  ASSERT_EQ(symlink(target.c_str(), (*this / relative).c_str()), 0) << relative;
}

}  // namespace Main::Testing
