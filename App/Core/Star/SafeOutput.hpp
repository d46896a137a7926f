#pragma once

// Output files of an extraction. Whatever an archive says, extraction writes
// only inside the destination folder: files are created without following a
// symbolic link, and no folder between the destination and an output may be
// a symbolic link.

#include "CommonCpp/FileSystem/Path.hpp"

#include <cstdint>
#include <string>

namespace Main::Core::Star {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Opens the file for writing, never through a symbolic link at its place.
  // With exclusive, the file must not exist yet; otherwise it is emptied.
  bool Create(const FileSystem::Path& path, bool exclusive);
  bool IsOpen() const { return fd_ >= 0; }
  // False once a write has failed.
  bool IsGood() const { return good_; }
  bool Write(const void* data, int64_t length);
  // Closes the file; true when every write and the close succeeded.
  bool Close();

 private:
  int fd_ = -1;
  bool good_ = true;
};

// True when none of the folders between folderPrefix (a folder path ending
// with the separator, itself not examined) and the last component of path is
// a symbolic link. Folders that do not exist yet pass.
bool HasNoLinkBetween(const std::string& folderPrefix, const FileSystem::Path& path);

}  // namespace Main::Core::Star
