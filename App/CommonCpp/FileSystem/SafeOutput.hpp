// The outputs of an extraction. Archives are untrusted, so whatever one says,
// an extraction writes only inside the destination folder it was given:
// - no folder between the destination and an output may be a symbolic link
//   (an earlier item of the same archive may have put one there);
// - files, folders and links are created without following a link, and a
//   file only where nothing exists yet;
// - permissions, dates and extended attributes are set on the output itself,
//   never through a link.
// The destination folder itself is not examined: the user chose it, and it may
// well be reached through a link.
#pragma once

#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileDescriptor.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Time.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Main::FileSystem {

// True when no folder strictly between the destination folder and the last
// component of path is a symbolic link; folders that are not there yet pass.
// The path must lie below the destination (a trailing separator on the
// destination is optional).
bool HasNoLinkBetween(Path const& destination, Path const& path);

// Makes the destination folder when it is missing (with its parents), then
// every missing folder between it and the last component of path, one at a
// time and never through a symbolic link. False when a folder cannot be made
// or a link is met. Items already there that are not links are left alone: a
// file where a folder belongs makes the output's own creation fail.
bool CreateParentFolders(Path const& destination, Path const& path);

enum class OutputResult : uint32_t {
  Created = 0,
  // Something is at the path already (for a folder: a real folder, which is
  // accepted).
  AlreadyExists = 1,
  Failed = 2,
};

// Where an output goes: its folder, open, and its name in it.
struct OutputPlace {
  int folder = -1;  // open while holder is held
  std::string name;
  // Keeps folder open, for as long as a file made in it may have to be taken away again.
  std::shared_ptr<FileDescriptor const> holder;
};

// The folders below one destination, each opened from the one holding it
// without following a link, so that an output made in one of them is below
// the destination by construction: no path is looked up twice, and no folder
// on the way is examined again for every output. The folders of the last
// output found stay open, so the next output in the same folder costs no
// lookup at all. An archive lists the items of a folder together, so a walk
// down the tree keeps the open folders few (as many as the tree is deep).
// One thread at a time.
class OutputFolders {
 public:
  enum class Problem : uint32_t {
    None = 0,
    Link = 1,     // a folder on the way is a symbolic link
    NotMade = 2,  // a folder on the way is missing and could not be made, or is not a folder
  };
  struct Found {
    Problem problem = Problem::None;
    OutputPlace place;  // with no problem
  };

  // destination: with or without a trailing separator. Nothing is opened yet.
  explicit OutputFolders(Path const& destination);
  ~OutputFolders();
  OutputFolders(OutputFolders const&) = delete;
  OutputFolders& operator=(OutputFolders const&) = delete;

  Path const& GetDestination() const { return destination_; }
  // True when path names something strictly below the destination.
  bool Contains(Path const& path) const;

  // The folder holding path's last component, opened; path must be below the
  // destination. With create, the destination (with its parents) and every
  // folder on the way are made when missing; without it, a missing folder is
  // NotMade. Empty components ("a//b") name no folder of their own.
  Found Find(Path const& path, bool create);

 private:
  bool OpenDestination(bool create);
  void CloseFrom(size_t depth);

  Path destination_;
  std::string prefix_;  // the destination with a trailing separator
  std::shared_ptr<FileDescriptor const> destinationFolder_;
  // The folders of the last output found, outermost first: name and descriptor.
  std::vector<std::pair<std::string, std::shared_ptr<FileDescriptor const>>> open_;
};

// A new file, created exclusively (an item already at the path, a link
// included, is never opened, emptied or followed), written without buffering,
// and removed again on request only while its name in the folder it was
// created in still names the very file that was created. The folder is kept
// open for that, so the file is found wherever the folder has been moved
// meanwhile.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(OutputFile const&) = delete;
  OutputFile& operator=(OutputFile const&) = delete;
  // Closes the file if it is still open; never removes it.
  ~OutputFile();

  // Requires no file open. The path's folder may be reached through a link.
  OutputResult Create(Path const& path);
  // The same as place's name in its open folder. Such a file can be removed
  // again until it is closed: an extraction takes back the file it was
  // writing when it stops, and keeps every file it finished.
  OutputResult Create(OutputPlace const& place);
  bool IsOpen() const { return fd_ >= 0; }
  // False once a create or a write has failed.
  bool IsGood() const { return good_; }
  // Why the file was not made or written: the system's error number of the
  // first of its calls that failed since the last Create (also once the file
  // is removed again); 0 when none did.
  int GetSystemError() const { return systemError_; }
  // Writes every byte; false (and not good from then on) when a write fails.
  bool Write(void const* data, int64_t length);
  // From now on, the writes are kept instead of written while they come to at most limit bytes
  // together; a write beyond writes what was kept first, and so does Close.
  void KeepFirstWrites(int64_t limit);
  // The bytes kept (perhaps none) when nothing has been written yet, handed over: the file
  // keeps nothing from then on. None once anything was written.
  std::optional<std::vector<uint8_t>> TakeKept();
  // Sets the file's permissions and modification date (either may be
  // missing) on the open file itself; false (and not good from then on) when
  // either fails.
  bool SetAttributes(std::optional<UnixPermissions> const& permissions,
                     std::optional<Main::DateTime> const& modificationDate);
  // Closes the file; true when the create, every write and the close
  // succeeded. Otherwise the file is taken away as RemoveCreated does, also
  // when only the close failed (network and FUSE file systems report a failed
  // write there): it is told and removed while it is still open.
  bool Close();

  // Whether the last Create made a file that RemoveCreated may still take
  // away (RemoveCreated has not been called since, nor Close for a file made
  // in an open folder, nor a Close that took the file away).
  bool WasCreated() const { return folder_ != nullptr; }
  // Removes the file when its name in its folder still names the file that
  // was created (looked at while the file is still open, when it is), then
  // closes it if needed. True when that file is no longer there (removed now,
  // or already gone or replaced by someone else); false when it is still
  // there. Forgets the file either way.
  bool RemoveCreated();

 private:
  struct Identity {
    uint64_t device;
    uint64_t inode;
  };

  // Forgets the file, as a Create starts and a removal ends: nothing open,
  // nothing created, nothing kept. Why the last file failed is kept.
  void Forget();
  // Right after a call of the system failed: not good from now on, and the
  // first such failure's error number kept.
  void Fail();
  bool WriteKept();

  int fd_ = -1;
  uint32_t mode_ = 0;  // as created
  bool keeping_ = false;
  int64_t keepLimit_ = 0;
  std::vector<uint8_t> kept_;
  bool good_ = true;
  int systemError_ = 0;
  // The folder the file was created in and its name there, while it may be removed.
  std::shared_ptr<FileDescriptor const> folder_;
  std::string name_;
  // Taken when the file is created by path; a file made in an open folder is
  // told by its open descriptor instead, so it costs nothing more to make.
  std::optional<Identity> created_;
};

// A new folder. A real folder already at the path is accepted
// (AlreadyExists); anything else there, a link to a folder included, fails.
OutputResult CreateOutputDirectory(Path const& path);

// The same in an open folder.
OutputResult CreateOutputDirectory(OutputPlace const& place);

// A new symbolic link holding target as written; AlreadyExists when anything
// is at the path.
OutputResult CreateOutputSymbolicLink(Path const& path, Path const& target);
// The same in an open folder.
OutputResult CreateOutputSymbolicLink(OutputPlace const& place, Path const& target);

// The permissions (files and folders only; none for a link) and the
// modification date of the item in an open folder, which must be there and be
// a symbolic link exactly when isLink says so. Neither is set through a link.
bool SetOutputAttributes(OutputPlace const& place, bool isLink, std::optional<UnixPermissions> const& permissions,
                         std::optional<Main::DateTime> const& modificationDate);

// True when an item is at path (looked at itself, a final link not followed)
// and it is a symbolic link exactly when isLink says so.
bool MatchesOutputKind(Path const& path, bool isLink);

// Attribute setters: each first checks what is at the path and never follows
// a link.
// The nine permission bits of a file or folder; a link is refused.
bool SetOutputPermissions(Path const& path, UnixPermissions const& permissions);
// The modification date of a file or folder, or with isLink of the link
// itself; refused when the item is not of the kind isLink says.
bool SetOutputModificationDate(Path const& path, bool isLink, Main::DateTime const& date);

// How setting an item's extended attributes went.
enum class ExtendedAttributesResult : uint32_t {
  Applied = 0,
  // The item's file system holds no extended attributes (FAT and exFAT drives,
  // for instance): none were set, and nothing else of the item changed.
  Unsupported = 1,
  // errno says why; 0 when the system gave no reason (a link, a damaged image).
  Failed = 2,
};

// The extended attributes held by an AppleDouble file, onto a file or
// folder; a link is refused. A read-only item is made writable for its owner
// while they go on and keeps its permissions.
ExtendedAttributesResult ApplyOutputExtendedAttributes(Path const& path, Path const& appleDouble);

// Tells the log that an extraction into destination (with or without a
// trailing separator) goes on without the extended attributes its file system
// cannot hold; an extraction says so once.
void LogExtendedAttributesLeftOff(Path const& destination);

}  // namespace Main::FileSystem
