/*
 * Keeps one Frame per open folder, with the start folder at the bottom and the folder being listed
 * on top; each subfolder's reader is opened through its parent's descriptor. Next reads the top
 * reader and pushes a frame for each subdirectory (DirectoryBegin). When the top reader runs out,
 * Next closes it and reports DirectoryEnd, but pops the frame only on the following call.
 * lastResult_ holds the latest event so GetRelativePath can rebuild its path from the frames'
 * names; failures and the final end leave it empty.
 */
#include "CommonCpp/FileSystem/DirectoryWalker.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"

namespace Main::FileSystem {
namespace {

// No event and status 0; path names the folder that could not be opened, examined or read.
DirectoryWalker::Result MakeFailure(Path const& path) {
  DirectoryWalker::Result result;
  result.status = 0;
  result.path = path;
  return result;
}

DirectoryWalker::Result MakeEvent(DirectoryWalker::Event event, Path const& name, FileKind kind, Path const& path,
                                  std::optional<Platform::FileStatus> const& folderStatus = std::nullopt) {
  DirectoryWalker::Result result;
  result.status = 1;
  result.event = event;
  result.name = name;
  result.kind = kind;
  result.path = path;
  result.folderStatus = folderStatus;
  return result;
}

}  // namespace

DirectoryWalkerPtr MakeDirectoryWalker() { return DirectoryWalkerPtr(new DirectoryWalkerImp()); }

DirectoryWalkerImp::~DirectoryWalkerImp() { PopFrames(); }

DirectoryReaderImp& DirectoryWalkerImp::ReaderOf(Frame const& frame) {
  // Every reader on the stack was made by this walker.
  return static_cast<DirectoryReaderImp&>(*frame.reader);
}

// Pops from the back, so readers go innermost first, each released by its deleter.
void DirectoryWalkerImp::PopFrames() {
  while (!frames_.empty()) {
    frames_.pop_back();
  }
}

bool DirectoryWalkerImp::IsBegun() const { return startPath_.has_value(); }

bool DirectoryWalkerImp::Begin(Path const& path) {
  CHECK(!IsBegun());
  CHECK(frames_.empty());
  CHECK(!lastResult_.has_value());
  DirectoryReaderPtr reader(new DirectoryReaderImp());
  auto& opened = static_cast<DirectoryReaderImp&>(*reader);
  // A symbolic link as start folder is refused; on either failure the reader is released here and
  // startPath_ stays unset, so the walker remains idle.
  if (!opened.OpenWithoutFollowing(path)) {
    return false;
  }
  std::optional<Platform::FileStatus> const status = opened.GetOpenStatusQ();
  if (!status) {
    return false;
  }
  startPath_ = path;
  // The start frame has no name, which is why GetRelativePath joins names from index 1.
  frames_.push_back(Frame{std::move(reader), std::nullopt, path, *status});
  return true;
}

// Clears everything, so Begin may be called again afterwards.
void DirectoryWalkerImp::End() {
  CHECK(IsBegun());
  startPath_.reset();
  PopFrames();
  lastResult_.reset();
}

Path DirectoryWalkerImp::GetStartPath() const {
  CHECK(IsBegun());
  return *startPath_;
}

Platform::FileStatus const& DirectoryWalkerImp::GetStartFolderStatus() const {
  CHECK(IsBegun());
  CHECK(!frames_.empty());
  // The bottom frame is popped when the end result is returned, so this holds only until then.
  return frames_.front().status;
}

DirectoryWalker::Result DirectoryWalkerImp::Next() {
  CHECK(IsBegun());
  CHECK(!frames_.empty());
  // Cleared first, so after a failure or the end, GetRelativePath's check fails instead of
  // reporting a stale path.
  lastResult_.reset();
  if (!frames_.back().reader->IsOpen()) {
    // The previous call finished this directory.
    frames_.pop_back();
    CHECK(!frames_.empty());
  }
  while (true) {
    Frame& top = frames_.back();
    DirectoryReader::Result const entry = top.reader->Next();
    if (!entry.succeeded) {
      return MakeFailure(*top.path);
    }
    if (entry.skipped) {
      continue;
    }
    if (!entry.hasEntry) {
      top.reader->Close();
      if (frames_.size() > 1) {
        // The frame stays on the stack with its reader closed, so GetRelativePath for this event
        // still counts it; the next call pops it.
        Result result = MakeEvent(Event::DirectoryEnd, *top.name, FileKind::Directory, *top.path, top.status);
        lastResult_ = result;
        return result;
      }
      // The start folder is exhausted: its frame goes, and a success without an event marks the
      // end.
      frames_.pop_back();
      Result end;
      end.status = 1;
      return end;
    }
    CHECK(static_cast<uint32_t>(entry.kind) <= static_cast<uint32_t>(FileKind::Other));
    Path const entryPath = AppendPathComponent(*top.path, *entry.name);
    if (entry.kind != FileKind::Directory) {
      Result result = MakeEvent(Event::Item, *entry.name, entry.kind, entryPath);
      lastResult_ = result;
      return result;
    }
    DirectoryReaderPtr reader(new DirectoryReaderImp());
    auto& opened = static_cast<DirectoryReaderImp&>(*reader);
    // Opened through the parent's descriptor without following, so an entry swapped for a link
    // since it was listed fails here. Nothing is pushed, so a later Next resumes with the parent's
    // next entry.
    if (!opened.OpenEntry(ReaderOf(top), *entry.name, entryPath)) {
      return MakeFailure(entryPath);
    }
    std::optional<Platform::FileStatus> const status = opened.GetOpenStatusQ();
    if (!status) {
      return MakeFailure(entryPath);
    }
    frames_.push_back(Frame{std::move(reader), entry.name, entryPath, *status});
    Result result = MakeEvent(Event::DirectoryBegin, *entry.name, FileKind::Directory, entryPath, *status);
    lastResult_ = result;
    return result;
  }
}

Path DirectoryWalkerImp::GetRelativePath() const { return GetRelativePath(GetPathSeparator()); }

Path DirectoryWalkerImp::GetRelativePath(Path const& separator) const {
  CHECK(IsBegun());
  CHECK(!frames_.empty());
  CHECK(lastResult_.has_value());
  CHECK(lastResult_->name.has_value());
  // Example: with frames start, a, b, an item in b counts 2 frames and gives a/b/name; the
  // DirectoryBegin or DirectoryEnd of b counts 1, since b's own frame is the top, and gives a/b.
  size_t const depth = frames_.size();
  size_t count = 0;
  if (lastResult_->kind == FileKind::Directory) {
    // Its own frame is the top one.
    CHECK(depth >= 2);
    count = depth - 2;
  } else {
    count = depth - 1;
  }
  std::string text;
  for (size_t index = 1; index <= count; ++index) {
    text += frames_[index].name->GetStdString();
    text += separator.GetStdString();
  }
  text += lastResult_->name->GetStdString();
  return MakePath(std::move(text));
}

}  // namespace Main::FileSystem
