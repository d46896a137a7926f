// Lists one directory level in the order the system yields it: "." and ".."
// are skipped, every other entry is classified without following links.
#pragma once

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Platform/FileStatus.hpp"

#include <cstdint>
#include <dirent.h>
#include <memory>
#include <optional>

namespace Main::FileSystem {

class DirectoryReader : public virtual Main::Interface {
 public:
  // Shapes: entry (true, true, false, name, kind); skipped "." or ".." (true,
  // true, true, no name, 0); end of directory (true, false, false, no name, 0);
  // failure (false, false, false, no name, 0).
  struct Result {
    bool succeeded = false;
    bool hasEntry = false;
    bool skipped = false;
    std::optional<Path> name;
    FileKind kind = FileKind::RegularFile;
  };

  virtual bool IsOpen() const = 0;
  // Not open before. A final symbolic link in the path is followed, as the
  // folder was chosen by the caller; entries inside are never followed.
  virtual bool Open(Path const& path) = 0;
  // Open before; the system's result of closing (0 on success).
  virtual int32_t Close() = 0;
  // Open before.
  virtual Path GetPath() const = 0;
  // Open before.
  virtual Result Next() = 0;
};

// The deleter of readers: Deinit for a two-phase object, then delete.
struct DestroyDirectoryReader {
  void operator()(DirectoryReader* reader) const noexcept;
};
using DirectoryReaderPtr = std::unique_ptr<DirectoryReader, DestroyDirectoryReader>;

// A new, closed reader.
DirectoryReaderPtr MakeDirectoryReader();

class DirectoryReaderImp final : public DirectoryReader {
 public:
  DirectoryReaderImp() = default;
  ~DirectoryReaderImp() override;
  DirectoryReaderImp(DirectoryReaderImp const&) = delete;
  DirectoryReaderImp& operator=(DirectoryReaderImp const&) = delete;

  bool IsOpen() const override;
  bool Open(Path const& path) override;
  int32_t Close() override;
  Path GetPath() const override;
  Result Next() override;

  // Opens the entry `name` of the open directory of `parent`, refusing a
  // symbolic link; `path` is the entry's full path. Not open before.
  bool OpenEntry(DirectoryReaderImp const& parent, Path const& name, Path const& path);
  // As Open, but a symbolic link at the path is refused, not followed.
  bool OpenWithoutFollowing(Path const& path);
  // Open before. The status of the directory being listed, from its descriptor (whatever
  // its path names by now); none when it cannot be taken.
  std::optional<Platform::FileStatus> GetOpenStatusQ() const;

 private:
  bool OpenDescriptor(int fd);

  DIR* stream_ = nullptr;
  std::optional<Path> path_;
};

}  // namespace Main::FileSystem
