// Writes one Zip file entry by entry (files, directories, symbolic links), through the
// system's minizip library. It decides what is stored per entry: the time, the Unix mode,
// the compression method and how directories and links are represented.
#pragma once

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/ParallelInput.hpp"
#include "CommonCpp/Interface.hpp"
#include "Platform/FileStatus.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace Main::Zip {

class BasicArchiver : public virtual Interface {
 public:
  enum class Error : uint32_t {
    InputFailed = 0,   // the item on disk could not be examined or read
    OutputFailed = 1,  // creating the archive, writing an entry or closing failed
  };

  struct AddFileResult {
    std::optional<Error> error;
    bool canceled = false;
    int64_t bytesWritten = 0;  // bytes read from the item and handed to the library
  };

  // Called after every chunk with the running total; setting cancel stops the file.
  using ProgressCallback = std::function<void(int64_t bytes, bool& cancel)>;

  virtual std::optional<Error> Open(FileSystem::Path const& archivePath) = 0;
  // Writes the central directory and the end records, with the Zip64 end record and locator
  // whenever the entry count, the directory's size or its offset needs them.
  virtual std::optional<Error> Close() = 0;
  virtual FileSystem::Path const& GetArchivePath() const = 0;
  // Why the archive could not be written: the system's error number of the
  // first of its opens, writes, seeks or closes that failed; 0 when none did
  // (or the library failed by itself).
  virtual int GetOutputErrorNumber() const = 0;
  virtual AddFileResult AddFile(FileSystem::Path const& item, FileSystem::Path const& name,
                                bool compress, ProgressCallback const& progress) = 0;
  // Writes a file whose contents were read and compressed ahead (with their CRC) as they
  // come. The entry is opened for the size and method the contents were prepared with.
  virtual AddFileResult AddPreparedFile(FileSystem::Path const& item, FileSystem::Path const& name,
                                        GenericArchiving::PreparedContents& contents,
                                        ProgressCallback const& progress) = 0;
  // The entry's kind, mode and time are those of the folder opened at item, a final link not
  // followed. It fails (InputFailed) when the item is no folder by now, or, given the folder's
  // status as the walk listed it, when it is another folder than that one.
  virtual std::optional<Error> AddDirectory(FileSystem::Path const& item, FileSystem::Path const& name,
                                            std::optional<Platform::FileStatus> const& listedQ = std::nullopt) = 0;
  // The same from the item open at folder (a descriptor opened with O_PATH | O_NOFOLLOW
  // will do): that very item is checked and described, whatever its path names by now.
  virtual std::optional<Error> AddOpenDirectory(int folder, FileSystem::Path const& name,
                                                std::optional<Platform::FileStatus> const& listedQ) = 0;
  // The entry's mode and time are those of the item at path item, a final link not followed;
  // its data is the target given.
  virtual std::optional<Error> AddSymbolicLink(FileSystem::Path const& item,
                                               FileSystem::Path const& target,
                                               FileSystem::Path const& name) = 0;
  // The entry's target, mode and time all come from the link open at link (opened with
  // O_PATH | O_NOFOLLOW). It fails (InputFailed) when that is no link.
  virtual std::optional<Error> AddOpenSymbolicLink(int link, FileSystem::Path const& name) = 0;
};

// Chunk size of file copies (and of the reader's extraction).
inline constexpr int64_t kZipCopyBufferSize = 262144;

// How a file of the given size is prepared for AddPreparedFile: deflated when compressing is
// wanted and the deflated data is sure to fit the entry, and never read past what the entry
// can hold.
GenericArchiving::ContentPlan PlanPreparedFile(bool compress, int64_t size);

UniquePtr<BasicArchiver> MakeBasicArchiver();

}  // namespace Main::Zip
