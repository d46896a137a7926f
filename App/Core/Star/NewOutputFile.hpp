#pragma once

// An output file that this process makes itself: created exclusively (an item
// already at the path, a symbolic link included, is never opened, emptied or
// followed), written without buffering, and removed again only while the path
// still names the very file that was created.

#include "CommonCpp/FileSystem/Path.hpp"

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace Main::Core::Star {

class NewOutputFile {
 public:
  NewOutputFile() = default;
  NewOutputFile(const NewOutputFile&) = delete;
  NewOutputFile& operator=(const NewOutputFile&) = delete;
  // Closes the file if it is still open; never removes it.
  ~NewOutputFile();

  // Creates the file; false when anything exists at the path or the file
  // cannot be made. Requires no file open.
  bool Create(const FileSystem::Path& path);
  bool IsOpen() const { return fd_ >= 0; }
  // False once a write has failed.
  bool IsGood() const { return good_; }
  // Writes all bytes; false (and not good from then on) when a write fails.
  bool Write(const void* data, int64_t length);
  // Closes the file; true when every write and the close succeeded.
  bool Close();

  // Whether a file was created by the last Create.
  bool WasCreated() const { return created_.has_value(); }
  // Closes the file if needed and removes it when the path still names the
  // file that was created. True when that file is no longer at the path
  // (removed now, or already gone or replaced by someone else); false when it
  // is still there. Forgets the file either way.
  bool RemoveCreated();

 private:
  struct Identity {
    dev_t device;
    ino_t inode;
  };

  int fd_ = -1;
  bool good_ = true;
  std::optional<FileSystem::Path> path_;
  std::optional<Identity> created_;
};

}  // namespace Main::Core::Star
