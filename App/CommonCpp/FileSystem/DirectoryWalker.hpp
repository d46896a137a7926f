// Walks a folder tree depth-first with a stack of directory readers: every
// non-directory entry is an Item, every subdirectory a DirectoryBegin when it is
// entered and a DirectoryEnd after its contents. The start folder itself is
// never reported. Symbolic links are never entered or followed, the start
// folder included; entries come unsorted, in the order the system yields them.
// Every folder's status is taken from the descriptor it is listed through, so
// that a user can tell whether its path still names that very folder.
#pragma once

#include "CommonCpp/FileSystem/DirectoryReader.hpp"
#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Platform/FileStatus.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace Main::FileSystem {

class DirectoryWalker : public virtual Main::Interface {
 public:
  enum class Event : uint32_t {
    Item = 0,            // a non-directory entry
    DirectoryBegin = 1,  // a subdirectory has just been entered
    DirectoryEnd = 2,    // all entries of a subdirectory have been reported
  };

  // status 1 succeeded, 0 failed. No event at the end of the walk and on
  // failure. On failure, path is the directory that could not be opened,
  // examined or read.
  struct Result {
    uint32_t status = 0;
    std::optional<Event> event;
    std::optional<Path> name;
    FileKind kind = FileKind::RegularFile;
    std::optional<Path> path;
    // DirectoryBegin and DirectoryEnd: the subdirectory as it was opened for
    // listing.
    std::optional<Platform::FileStatus> folderStatus;
  };

  virtual bool IsBegun() const = 0;
  // Not begun. False (and still idle) when the start folder cannot be opened
  // or is a symbolic link.
  virtual bool Begin(Path const& path) = 0;
  // Begun.
  virtual void End() = 0;
  // Begun.
  virtual Path GetStartPath() const = 0;
  // Begun: the start folder as it was opened for listing.
  virtual Platform::FileStatus const& GetStartFolderStatus() const = 0;
  // Begun, and the end result not yet returned.
  virtual Result Next() = 0;
  // The path of the last successful result relative to the start folder,
  // joined with "/" or with the given separator.
  virtual Path GetRelativePath() const = 0;
  virtual Path GetRelativePath(Path const& separator) const = 0;
};

using DirectoryWalkerPtr = Main::UniquePtr<DirectoryWalker>;

// A new, idle walker.
DirectoryWalkerPtr MakeDirectoryWalker();

class DirectoryWalkerImp final : public DirectoryWalker {
 public:
  struct Frame {
    DirectoryReaderPtr reader;
    std::optional<Path> name;  // none for the start folder
    std::optional<Path> path;
    Platform::FileStatus status;  // of the folder the reader lists
  };

  DirectoryWalkerImp() = default;
  ~DirectoryWalkerImp() override;
  DirectoryWalkerImp(DirectoryWalkerImp const&) = delete;
  DirectoryWalkerImp& operator=(DirectoryWalkerImp const&) = delete;

  bool IsBegun() const override;
  bool Begin(Path const& path) override;
  void End() override;
  Path GetStartPath() const override;
  Platform::FileStatus const& GetStartFolderStatus() const override;
  Result Next() override;
  Path GetRelativePath() const override;
  Path GetRelativePath(Path const& separator) const override;

 private:
  static DirectoryReaderImp& ReaderOf(Frame const& frame);
  void PopFrames();

  std::optional<Path> startPath_;
  std::vector<Frame> frames_;
  std::optional<Result> lastResult_;
};

}  // namespace Main::FileSystem
