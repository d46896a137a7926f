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
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Time.hpp"

#include <cstdint>
#include <optional>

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

// A new file, created exclusively (an item already at the path, a link
// included, is never opened, emptied or followed), written without buffering,
// and removed again on request only while the path still names the very file
// that was created.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(OutputFile const&) = delete;
  OutputFile& operator=(OutputFile const&) = delete;
  // Closes the file if it is still open; never removes it.
  ~OutputFile();

  // Requires no file open.
  OutputResult Create(Path const& path);
  bool IsOpen() const { return fd_ >= 0; }
  // False once a create or a write has failed.
  bool IsGood() const { return good_; }
  // Writes every byte; false (and not good from then on) when a write fails.
  bool Write(void const* data, int64_t length);
  // Closes the file; true when the create, every write and the close
  // succeeded.
  bool Close();

  // Whether the last Create made a file (and RemoveCreated has not been
  // called since).
  bool WasCreated() const { return created_.has_value(); }
  // Closes the file if needed and removes it when the path still names the
  // file that was created. True when that file is no longer at the path
  // (removed now, or already gone or replaced by someone else); false when
  // it is still there. Forgets the file either way.
  bool RemoveCreated();

 private:
  struct Identity {
    uint64_t device;
    uint64_t inode;
  };

  int fd_ = -1;
  bool good_ = true;
  std::optional<Path> path_;
  std::optional<Identity> created_;
};

// A new folder. A real folder already at the path is accepted
// (AlreadyExists); anything else there, a link to a folder included, fails.
OutputResult CreateOutputDirectory(Path const& path);

// A new symbolic link holding target as written; AlreadyExists when anything
// is at the path.
OutputResult CreateOutputSymbolicLink(Path const& path, Path const& target);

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
// The extended attributes held by an AppleDouble file, onto a file or
// folder; a link is refused. A read-only item is made writable for its owner
// while they go on and keeps its permissions.
bool ApplyOutputExtendedAttributes(Path const& path, Path const& appleDouble);

}  // namespace Main::FileSystem
