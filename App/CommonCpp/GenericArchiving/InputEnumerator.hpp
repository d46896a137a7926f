// The ordered items an archive holds for one backup source (a file or a
// folder): each with its path on disk, its kind and its path inside the
// archive, which starts with the base name the caller chose for the source.
// A pull iterator: a new enumerator is idle; Begin, Next until the end issue,
// End; it may be begun again. Nothing is sorted and nothing is followed: items
// inside a folder come in directory-stream order, and links, devices and the
// like are ordinary items. One thread per enumerator.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/DirectoryWalker.hpp"
#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Platform/FileStatus.hpp"

namespace Main::GenericArchiving {

class InputEnumerator : public virtual Main::Interface {
 public:
  enum class ErrorCode : uint32_t {
    // The source is a symbolic link, an alias file or something other than a
    // regular file or a folder.
    UnsupportedSourceKind = 0,
    // A folder could not be opened or read, or an entry's kind could not be
    // determined; the path is that folder (the source when the walk could not
    // start).
    DirectoryReadFailed = 1,
  };

  enum class DirectoryOrder : uint32_t {
    DirectoryBeforeContents = 0,  // a folder's item comes before the items inside it
    DirectoryAfterContents = 1,   // a folder's item comes after all items inside it
  };

  // What Next returns. Fields that do not apply to the kind are absent or 0.
  struct Issue {
    enum Kind : uint32_t {
      Item = 0,
      End = 1,
      Error = 2,
    };

    uint32_t kind = Item;
    std::optional<FileSystem::Path> sourcePath;   // items
    FileSystem::FileKind fileKind = FileSystem::FileKind::RegularFile;  // items
    // Items: relative, components joined by the separator given to Begin, no
    // leading or trailing separator.
    std::optional<FileSystem::Path> archivePath;
    uint32_t errorCode = 0;                       // errors: an ErrorCode
    std::optional<FileSystem::Path> errorPath;    // errors
    // Folder items of a walk: the folder as the walk opened it to list its
    // contents (which item it is, whatever its path names by now).
    std::optional<Platform::FileStatus> folderStatus;
  };

  virtual bool IsBegun() const = 0;
  // Not begun; the base name is a single component other than "." and "..".
  // A Directory source is walked; any other kind is a single item (a regular
  // file) or an UnsupportedSourceKind error.
  virtual void Begin(FileSystem::Path const& source, FileSystem::FileKind sourceKind,
                     FileSystem::Path const& baseName, DirectoryOrder order,
                     FileSystem::Path const& separator) = 0;
  // Begun.
  virtual void End() = 0;
  // Begun. After the end issue, every further call returns the end issue
  // again. An error does not end the enumeration: the next call goes on with
  // the remaining items.
  virtual Issue Next() = 0;
};

// Deinit when the object is an Initable, then delete.
using InputEnumeratorDeleter = Main::InitableDeleter;
using InputEnumeratorPtr = std::unique_ptr<InputEnumerator, InputEnumeratorDeleter>;

// A new, idle enumerator.
InputEnumeratorPtr MakeInputEnumerator();

// Issue makers.
InputEnumerator::Issue MakeItem(FileSystem::Path const& sourcePath, FileSystem::FileKind fileKind,
                                FileSystem::Path const& archivePath);
// A folder item of a walk, with the folder's status as the walk listed it.
InputEnumerator::Issue MakeListedFolderItem(FileSystem::Path const& sourcePath, FileSystem::Path const& archivePath,
                                            Platform::FileStatus const& folderStatus);
InputEnumerator::Issue MakeEnd();
InputEnumerator::Issue MakeError(InputEnumerator::ErrorCode code, FileSystem::Path const& path);

// Issue accessors. The item accessors require an item issue, the error
// accessors an error issue; anything else stops the program.
uint32_t GetKind(InputEnumerator::Issue const& issue);
bool IsItem(InputEnumerator::Issue const& issue);
bool IsError(InputEnumerator::Issue const& issue);
FileSystem::Path const& GetSourcePath(InputEnumerator::Issue const& issue);
FileSystem::FileKind GetFileKind(InputEnumerator::Issue const& issue);
FileSystem::Path const& GetArchivePath(InputEnumerator::Issue const& issue);
// Present for the folder items of a walk.
std::optional<Platform::FileStatus> const& GetListedFolderStatusQ(InputEnumerator::Issue const& issue);
InputEnumerator::ErrorCode GetErrorCode(InputEnumerator::Issue const& issue);
FileSystem::Path const& GetErrorPath(InputEnumerator::Issue const& issue);

class InputEnumeratorImp final : public InputEnumerator {
 public:
  enum class Mode : uint32_t {
    Single = 0,  // the source is one non-folder item
    Walk = 1,    // the source is a folder
  };

  enum class WalkState : uint32_t {
    NotStarted = 0,
    Walking = 1,
    WalkFinished = 2,
    Done = 3,
  };

  InputEnumeratorImp();
  ~InputEnumeratorImp() override;
  InputEnumeratorImp(InputEnumeratorImp const&) = delete;
  InputEnumeratorImp& operator=(InputEnumeratorImp const&) = delete;

  bool IsBegun() const override;
  void Begin(FileSystem::Path const& source, FileSystem::FileKind sourceKind, FileSystem::Path const& baseName,
             DirectoryOrder order, FileSystem::Path const& separator) override;
  void End() override;
  Issue Next() override;

 private:
  Issue NextSingle();
  Issue NextWalk();
  Issue MakeSourceDirectoryItem() const;

  bool begun_ = false;
  std::optional<FileSystem::Path> source_;
  FileSystem::FileKind sourceKind_ = FileSystem::FileKind::RegularFile;
  std::optional<FileSystem::Path> baseName_;
  DirectoryOrder order_ = DirectoryOrder::DirectoryBeforeContents;
  std::optional<FileSystem::Path> separator_;
  Mode mode_ = Mode::Single;
  bool singleDone_ = false;
  WalkState walkState_ = WalkState::NotStarted;
  FileSystem::DirectoryWalkerPtr walker_;
  Platform::FileStatus sourceStatus_;  // the source folder as the walk opened it
};

// The result of ForEachInput: the first error issue met, if any, and whether
// the callback asked to stop.
struct ForEachInputResult {
  std::optional<InputEnumerator::Issue> error;
  bool stopped = false;
};

// Called with every item; setting stop ends the enumeration after this item.
using ForEachInputCallback = std::function<void(InputEnumerator::Issue const& issue, bool& stop)>;

// Enumerates the source as Begin does, calling the callback (which must not be
// empty) for every item, until the end, the first error or a stop.
ForEachInputResult ForEachInput(FileSystem::Path const& source, FileSystem::FileKind sourceKind,
                                FileSystem::Path const& baseName, InputEnumerator::DirectoryOrder order,
                                FileSystem::Path const& separator, ForEachInputCallback const& callback);

}  // namespace Main::GenericArchiving
