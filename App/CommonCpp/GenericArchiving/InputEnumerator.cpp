/*
 * Implements the enumerator as a small state machine. Begin records the source and picks Single
 * mode for a non-folder or Walk mode for a folder. Each Next call goes to NextSingle or NextWalk,
 * which return one Issue built by the free maker functions. In Walk mode an owned DirectoryWalker
 * supplies events, and the source folder's own item comes before the walk's first event or after
 * its last, by the order given to Begin. The accessors CHECK the issue kind, and ForEachInput
 * drives one enumerator through Begin, Next until end, error or stop, then End.
 */
#include "CommonCpp/GenericArchiving/InputEnumerator.hpp"

#include <string>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"

namespace Main::GenericArchiving {

using FileSystem::DirectoryWalker;
using FileSystem::FileKind;
using FileSystem::Path;

InputEnumerator::Issue MakeItem(Path const& sourcePath, FileKind fileKind, Path const& archivePath) {
  InputEnumerator::Issue issue;
  issue.kind = InputEnumerator::Issue::Item;
  issue.sourcePath = sourcePath;
  issue.fileKind = fileKind;
  issue.archivePath = archivePath;
  return issue;
}

// Builds on MakeItem so that a folder item also carries the status the walk saw when it opened the
// folder; other items leave folderStatus empty.
InputEnumerator::Issue MakeListedFolderItem(Path const& sourcePath, Path const& archivePath,
                                            Platform::FileStatus const& folderStatus) {
  InputEnumerator::Issue issue = MakeItem(sourcePath, FileKind::Directory, archivePath);
  issue.folderStatus = folderStatus;
  return issue;
}

InputEnumerator::Issue MakeEnd() {
  InputEnumerator::Issue issue;
  issue.kind = InputEnumerator::Issue::End;
  return issue;
}

InputEnumerator::Issue MakeError(InputEnumerator::ErrorCode code, Path const& path) {
  InputEnumerator::Issue issue;
  issue.kind = InputEnumerator::Issue::Error;
  issue.errorCode = static_cast<uint32_t>(code);
  issue.errorPath = path;
  return issue;
}

uint32_t GetKind(InputEnumerator::Issue const& issue) { return issue.kind; }

// Any kind that is neither End nor Error counts as an item.
bool IsItem(InputEnumerator::Issue const& issue) {
  return issue.kind != InputEnumerator::Issue::End && issue.kind != InputEnumerator::Issue::Error;
}

bool IsError(InputEnumerator::Issue const& issue) { return issue.kind == InputEnumerator::Issue::Error; }

Path const& GetSourcePath(InputEnumerator::Issue const& issue) {
  CHECK(IsItem(issue));
  CHECK(issue.sourcePath.has_value());
  return *issue.sourcePath;
}

FileKind GetFileKind(InputEnumerator::Issue const& issue) {
  CHECK(IsItem(issue));
  return issue.fileKind;
}

Path const& GetArchivePath(InputEnumerator::Issue const& issue) {
  CHECK(IsItem(issue));
  CHECK(issue.archivePath.has_value());
  return *issue.archivePath;
}

// Unlike the other item accessors this does not require a value: the optional is empty for files
// and for the item of a single-file source.
std::optional<Platform::FileStatus> const& GetListedFolderStatusQ(InputEnumerator::Issue const& issue) {
  CHECK(IsItem(issue));
  return issue.folderStatus;
}

InputEnumerator::ErrorCode GetErrorCode(InputEnumerator::Issue const& issue) {
  CHECK(IsError(issue));
  return static_cast<InputEnumerator::ErrorCode>(issue.errorCode);
}

Path const& GetErrorPath(InputEnumerator::Issue const& issue) {
  CHECK(IsError(issue));
  CHECK(issue.errorPath.has_value());
  return *issue.errorPath;
}

InputEnumeratorPtr MakeInputEnumerator() { return InputEnumeratorPtr(new InputEnumeratorImp()); }

InputEnumeratorImp::InputEnumeratorImp() : walker_(FileSystem::MakeDirectoryWalker()) {}

InputEnumeratorImp::~InputEnumeratorImp() = default;

bool InputEnumeratorImp::IsBegun() const { return begun_; }

void InputEnumeratorImp::Begin(Path const& source, FileKind sourceKind, Path const& baseName, DirectoryOrder order,
                               Path const& separator) {
  // The base name becomes the first component of every archive path, so it must be one plain
  // component.
  CHECK(FileSystem::IsPlainComponentName(baseName));
  CHECK(!begun_);
  begun_ = true;
  source_ = source;
  sourceKind_ = sourceKind;
  baseName_ = baseName;
  order_ = order;
  separator_ = separator;
  // Only a Directory source is walked; every other kind goes to Single mode, where NextSingle
  // chooses between an item and an UnsupportedSourceKind error.
  if (sourceKind == FileKind::Directory) {
    mode_ = Mode::Walk;
    // Resetting the state here lets a re-begun enumerator start a fresh walk; likewise singleDone_
    // below for Single mode.
    walkState_ = WalkState::NotStarted;
  } else {
    mode_ = Mode::Single;
    singleDone_ = false;
  }
}

void InputEnumeratorImp::End() {
  CHECK(begun_);
  begun_ = false;
  // The walker is begun only by NextWalk's first step and ended when the walk finishes, so End
  // checks first; End straight after Begin finds it idle.
  if (mode_ == Mode::Walk && walker_->IsBegun()) {
    walker_->End();
  }
}

InputEnumerator::Issue InputEnumeratorImp::Next() {
  CHECK(begun_);
  return mode_ == Mode::Single ? NextSingle() : NextWalk();
}

InputEnumerator::Issue InputEnumeratorImp::NextSingle() {
  // Single mode yields one issue, the item or the error, and then the end issue on every later
  // call.
  if (singleDone_) {
    return MakeEnd();
  }
  singleDone_ = true;
  if (sourceKind_ != FileKind::RegularFile) {
    return MakeError(ErrorCode::UnsupportedSourceKind, *source_);
  }
  // A single file's archive path is just the base name, with no separator.
  return MakeItem(*source_, FileKind::RegularFile, *baseName_);
}

InputEnumerator::Issue InputEnumeratorImp::MakeSourceDirectoryItem() const {
  return MakeListedFolderItem(*source_, *baseName_, sourceStatus_);
}

InputEnumerator::Issue InputEnumeratorImp::NextWalk() {
  // Loops so that a step that yields nothing (an unwanted walker event, NotStarted in
  // after-contents order, WalkFinished in before-contents order) goes on to the next state within
  // the same call.
  while (true) {
    switch (walkState_) {
      case WalkState::NotStarted:
        // If the walk cannot start, walkState_ stays NotStarted, so the next call tries to begin
        // the walker again.
        if (!walker_->Begin(*source_)) {
          return MakeError(ErrorCode::DirectoryReadFailed, *source_);
        }
        // Kept because the after-contents source item is made once the walker has already ended.
        sourceStatus_ = walker_->GetStartFolderStatus();
        walkState_ = WalkState::Walking;
        if (order_ == DirectoryOrder::DirectoryBeforeContents) {
          return MakeSourceDirectoryItem();
        }
        break;
      case WalkState::Walking: {
        DirectoryWalker::Result const result = walker_->Next();
        // A zero status is a failed read; the state stays Walking, so the next call asks the
        // walker for its next result.
        if (result.status == 0) {
          CHECK(result.path.has_value());
          return MakeError(ErrorCode::DirectoryReadFailed, *result.path);
        }
        if (!result.event.has_value()) {
          walkState_ = WalkState::WalkFinished;
          break;
        }
        DirectoryWalker::Event const event = *result.event;
        // Items always pass; a folder's begin or end event passes only in the matching order, so
        // each folder inside the source is reported once.
        bool const wanted =
            event == DirectoryWalker::Event::Item ||
            (event == DirectoryWalker::Event::DirectoryBegin && order_ == DirectoryOrder::DirectoryBeforeContents) ||
            (event == DirectoryWalker::Event::DirectoryEnd && order_ == DirectoryOrder::DirectoryAfterContents);
        if (!wanted) {
          break;
        }
        CHECK(result.path.has_value());
        // Example: base name "Docs", separator "/" and relative path "a/b.txt" give
        // "Docs/a/b.txt".
        std::string archivePath = baseName_->GetStdString();
        archivePath += separator_->GetStdString();
        archivePath += walker_->GetRelativePath(*separator_).GetStdString();
        Path archiveName = FileSystem::MakePath(std::move(archivePath));
        if (result.kind == FileKind::Directory) {
          CHECK(result.folderStatus.has_value());
          return MakeListedFolderItem(*result.path, archiveName, *result.folderStatus);
        }
        return MakeItem(*result.path, result.kind, archiveName);
      }
      case WalkState::WalkFinished:
        // Ended before the after-contents source item is returned, so a later End finds the walker
        // idle.
        walker_->End();
        walkState_ = WalkState::Done;
        if (order_ == DirectoryOrder::DirectoryAfterContents) {
          return MakeSourceDirectoryItem();
        }
        break;
      case WalkState::Done:
        return MakeEnd();
    }
  }
}

ForEachInputResult ForEachInput(Path const& source, FileKind sourceKind, Path const& baseName,
                                InputEnumerator::DirectoryOrder order, Path const& separator,
                                ForEachInputCallback const& callback) {
  // The callback is called unconditionally, so an empty one is rejected up front.
  CHECK(static_cast<bool>(callback));
  InputEnumeratorPtr enumerator = MakeInputEnumerator();
  enumerator->Begin(source, sourceKind, baseName, order, separator);
  ForEachInputResult result;
  bool stop = false;
  while (true) {
    InputEnumerator::Issue const issue = enumerator->Next();
    // The first error ends the loop, although the enumerator could go on; it is kept in the
    // result.
    if (IsError(issue)) {
      result.error = issue;
      break;
    }
    if (!IsItem(issue)) {
      break;
    }
    callback(issue, stop);
    if (stop) {
      break;
    }
  }
  // Runs on every way out of the loop, which also ends the walker if it is still begun.
  enumerator->End();
  result.stopped = stop;
  return result;
}

}  // namespace Main::GenericArchiving
