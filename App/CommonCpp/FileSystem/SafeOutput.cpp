#include "CommonCpp/FileSystem/SafeOutput.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/AppleDouble.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/Log.hpp"
#include "Platform/FileOperations.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Main::FileSystem {

namespace {

// The folders strictly between the destination and the last component of
// path, outermost first, as texts without a trailing separator.
std::vector<std::string> GetFoldersBetween(Path const& destination, Path const& path) {
  const std::string prefix = MakeDirectoryPrefix(destination).GetStdString();
  const std::string& text = path.GetStdString();
  CHECK(text.size() > prefix.size());
  CHECK(text.compare(0, prefix.size(), prefix) == 0);
  std::vector<std::string> folders;
  size_t start = prefix.size();
  for (size_t slash = text.find('/', start); slash != std::string::npos; slash = text.find('/', start)) {
    // An empty component ("a//b") names no folder of its own; a text ending
    // with "/" would make the system follow a final link.
    if (slash > start) {
      folders.push_back(text.substr(0, slash));
    }
    start = slash + 1;
  }
  return folders;
}

enum class ItemState { Missing, Link, Directory, Other, Unknown };

ItemState GetItemState(char const* path) {
  struct stat status {};
  if (::lstat(path, &status) != 0) {
    return errno == ENOENT ? ItemState::Missing : ItemState::Unknown;
  }
  if (S_ISLNK(status.st_mode)) {
    return ItemState::Link;
  }
  return S_ISDIR(status.st_mode) ? ItemState::Directory : ItemState::Other;
}

// The destination, made with its parents when it is missing; it may be
// reached through a link.
bool EnsureDestination(Path const& destination) {
  const auto isFolder = [&destination] {
    const std::optional<StatusRecord> status = StatQ(destination);
    return status && (status->mode & S_IFMT) == S_IFDIR;
  };
  if (isFolder()) {
    return true;
  }
  const Path bare = EndsWithSeparator(destination) ? MakePathWithoutTrailingSeparator(destination) : destination;
  Main::Platform::CreateDirectory(bare.GetStdString(), true);
  return isFolder();
}

}  // namespace

bool HasNoLinkBetween(Path const& destination, Path const& path) {
  for (std::string const& folder : GetFoldersBetween(destination, path)) {
    if (GetItemState(folder.c_str()) == ItemState::Link) {
      return false;
    }
  }
  return true;
}

bool CreateParentFolders(Path const& destination, Path const& path) {
  const std::vector<std::string> folders = GetFoldersBetween(destination, path);
  if (!EnsureDestination(destination)) {
    return false;
  }
  for (std::string const& folder : folders) {
    // Each folder is looked at before anything is made below it, so a link
    // is never passed through (mkdir itself does not follow a final link).
    switch (GetItemState(folder.c_str())) {
      case ItemState::Link:
        return false;
      case ItemState::Directory:
      case ItemState::Other:
        continue;
      case ItemState::Missing:
        if (::mkdir(folder.c_str(), 0777) == 0) {
          continue;
        }
        if (errno == EEXIST && GetItemState(folder.c_str()) == ItemState::Directory) {
          continue;  // made by someone else meanwhile
        }
        return false;
      case ItemState::Unknown:
        return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// OutputFolders

namespace {

// A folder opened for lookups only (no read permission needed), never
// following a link.
int OpenFolderIn(int parent, char const* name) {
  int fd = -1;
  do {
    fd = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether name in parent is a symbolic link (looked at itself).
bool IsLinkIn(int parent, char const* name) {
  struct stat status {};
  return ::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

struct timespec MakeModificationTimes(int64_t seconds) {
  return timespec{static_cast<time_t>(seconds), 0};
}

}  // namespace

OutputFolders::OutputFolders(Path const& destination)
    : destination_(destination), prefix_(MakeDirectoryPrefix(destination).GetStdString()) {}

OutputFolders::~OutputFolders() = default;

bool OutputFolders::Contains(Path const& path) const {
  const std::string& text = path.GetStdString();
  return text.size() > prefix_.size() && text.compare(0, prefix_.size(), prefix_) == 0;
}

void OutputFolders::CloseFrom(size_t depth) {
  if (open_.size() > depth) {
    open_.resize(depth);
  }
}

bool OutputFolders::OpenDestination(bool create) {
  if (destinationFolder_) {
    return true;
  }
  // The destination itself may be reached through a link: the user chose it.
  const auto open = [this] {
    int fd = -1;
    do {
      fd = ::open(prefix_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      destinationFolder_ = std::make_shared<FileDescriptor const>(fd);
    }
    return fd >= 0;
  };
  return open() || (create && EnsureDestination(destination_) && open());
}

OutputFolders::Found OutputFolders::Find(Path const& path, bool create) {
  CHECK(Contains(path));
  const std::string& text = path.GetStdString();
  // The folders on the way and the last component.
  std::vector<std::string_view> folders;
  size_t start = prefix_.size();
  for (size_t slash = text.find('/', start); slash != std::string::npos; slash = text.find('/', start)) {
    if (slash > start) {
      folders.emplace_back(text.data() + start, slash - start);
    }
    start = slash + 1;
  }
  CHECK(start < text.size());
  if (!OpenDestination(create)) {
    return {Problem::NotMade, {}};
  }
  size_t kept = 0;
  while (kept < open_.size() && kept < folders.size() && open_[kept].first == folders[kept]) {
    ++kept;
  }
  CloseFrom(kept);
  for (size_t depth = kept; depth < folders.size(); ++depth) {
    const int parent = (depth == 0 ? destinationFolder_ : open_[depth - 1].second)->Get();
    const std::string name(folders[depth]);
    int fd = OpenFolderIn(parent, name.c_str());
    if (fd < 0 && errno == ENOENT && create) {
      // mkdirat never follows a link at the name; one made meanwhile by
      // someone else is refused by the open below if it is not a folder.
      if (::mkdirat(parent, name.c_str(), 0777) == 0 || errno == EEXIST) {
        fd = OpenFolderIn(parent, name.c_str());
      }
    }
    if (fd < 0) {
      const int error = errno;
      if ((error == ELOOP || error == ENOTDIR) && IsLinkIn(parent, name.c_str())) {
        return {Problem::Link, {}};
      }
      return {Problem::NotMade, {}};
    }
    open_.emplace_back(name, std::make_shared<FileDescriptor const>(fd));
  }
  std::shared_ptr<FileDescriptor const> const& holder = folders.empty() ? destinationFolder_ : open_.back().second;
  return {Problem::None, OutputPlace{holder->Get(), text.substr(start), holder}};
}

// ---------------------------------------------------------------------------
// OutputFile

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void OutputFile::Fail() {
  good_ = false;
  if (systemError_ == 0) {
    systemError_ = errno;
  }
}

void OutputFile::Forget() {
  CHECK(fd_ < 0);
  folder_.reset();
  name_.clear();
  created_.reset();
  keeping_ = false;
  kept_.clear();
}

OutputResult OutputFile::Create(Path const& path) {
  Forget();
  systemError_ = 0;
  // The file is made in its folder opened first, the folder it can be removed
  // from later.
  const std::string& text = path.GetStdString();
  const size_t slash = text.rfind('/');
  std::string folder = ".";
  if (slash != std::string::npos) {
    folder = slash == 0 ? "/" : text.substr(0, slash);
  }
  std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  int folderFd = -1;
  do {
    folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (folderFd < 0 && errno == EINTR);
  if (folderFd < 0) {
    Fail();
    return OutputResult::Failed;
  }
  auto held = std::make_shared<FileDescriptor const>(folderFd);
  do {
    fd_ = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  good_ = fd_ >= 0;
  if (!good_) {
    Fail();
    // O_NOFOLLOW with O_EXCL reports a link at the path as existing.
    return errno == EEXIST ? OutputResult::AlreadyExists : OutputResult::Failed;
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    Fail();
    // Created but unidentifiable: removed by name at once, the file is only
    // a moment old and empty.
    ::close(fd_);
    fd_ = -1;
    ::unlinkat(folderFd, name.c_str(), 0);
    errno = systemError_;
    return OutputResult::Failed;
  }
  folder_ = std::move(held);
  name_ = std::move(name);
  mode_ = static_cast<uint32_t>(status.st_mode);
  created_ = Identity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  return OutputResult::Created;
}

OutputResult OutputFile::Create(OutputPlace const& place) {
  CHECK(place.folder >= 0);
  Forget();
  systemError_ = 0;
  do {
    fd_ = ::openat(place.folder, place.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  good_ = fd_ >= 0;
  if (!good_) {
    Fail();
    return errno == EEXIST ? OutputResult::AlreadyExists : OutputResult::Failed;
  }
  // A new file has no special mode bits. Its identity is not taken: while it
  // may be removed, its open descriptor tells it.
  folder_ = place.holder;
  name_ = place.name;
  mode_ = S_IFREG;
  return OutputResult::Created;
}

bool OutputFile::SetAttributes(std::optional<UnixPermissions> const& permissions,
                               std::optional<Main::DateTime> const& modificationDate) {
  CHECK(fd_ >= 0);
  WriteKept();  // before the date
  if (good_ && modificationDate) {
    const std::optional<int64_t> seconds = SecondsFromUtcDateTimeQ(*modificationDate);
    const struct timespec times[2] = {{0, UTIME_OMIT}, MakeModificationTimes(seconds.value_or(0))};
    if (!seconds) {
      good_ = false;
    } else if (::futimens(fd_, times) != 0) {
      Fail();
    }
  }
  if (good_ && permissions && ::fchmod(fd_, ApplyUnixPermissions(*permissions, mode_) & 07777) != 0) {
    Fail();
  }
  return good_;
}

void OutputFile::KeepFirstWrites(int64_t limit) {
  CHECK(fd_ >= 0);
  keeping_ = true;
  keepLimit_ = limit;
  kept_.clear();
}

std::optional<std::vector<uint8_t>> OutputFile::TakeKept() {
  if (!keeping_) {
    return std::nullopt;
  }
  keeping_ = false;
  return std::move(kept_);
}

bool OutputFile::WriteKept() {
  if (!keeping_) {
    return good_;
  }
  keeping_ = false;
  std::vector<uint8_t> const kept = std::move(kept_);
  return Write(kept.data(), static_cast<int64_t>(kept.size()));
}

bool OutputFile::Write(void const* data, int64_t length) {
  CHECK(fd_ >= 0);
  CHECK(length >= 0);
  CHECK(data != nullptr || length == 0);
  if (keeping_) {
    if (static_cast<int64_t>(kept_.size()) + length <= keepLimit_) {
      uint8_t const* begin = static_cast<uint8_t const*>(data);
      kept_.insert(kept_.end(), begin, begin + length);
      return good_;
    }
    if (!WriteKept()) {
      return false;
    }
  }
  char const* bytes = static_cast<char const*>(data);
  while (good_ && length > 0) {
    const ssize_t written = ::write(fd_, bytes, static_cast<size_t>(length));
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail();
      break;
    }
    bytes += written;
    length -= written;
  }
  return good_;
}

bool OutputFile::Close() {
  if (fd_ < 0) {
    return good_;
  }
  // A file whose bytes did not all go in is taken away, while it is still open.
  if (!WriteKept()) {
    RemoveCreated();
    return false;
  }
  // Network and FUSE file systems may report a failed write only when the file is closed. A
  // second descriptor keeps the file open over the close, so that a file whose close failed is
  // still told from any item made at its name meanwhile, and can be taken away. (Without one,
  // such a file can no longer be told from someone else's, and stays.)
  int const keeper = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  // Not retried: on this system the descriptor is gone even when close
  // reports an interruption.
  if (::close(fd_) != 0) {
    Fail();
  }
  fd_ = keeper;
  if (!good_ && keeper >= 0) {
    RemoveCreated();
    return false;
  }
  if (keeper >= 0 && ::close(keeper) != 0) {
    Fail();
  }
  fd_ = -1;
  if (!created_) {
    folder_.reset();  // made in an open folder: final once closed
  }
  return good_;
}

namespace {

// Removes name from the folder when it names the item of that identity. True when that item
// is no longer there.
bool RemoveIfIdentical(int folder, std::string const& name, uint64_t device, uint64_t inode) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT;
  }
  if (static_cast<uint64_t>(status.st_dev) != device || static_cast<uint64_t>(status.st_ino) != inode) {
    return true;  // someone else's item now: not ours to remove
  }
  if (::unlinkat(folder, name.c_str(), 0) == 0) {
    return true;
  }
  return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

}  // namespace

bool OutputFile::RemoveCreated() {
  keeping_ = false;
  kept_.clear();
  std::optional<Identity> created = created_;
  std::shared_ptr<FileDescriptor const> const folder = std::move(folder_);
  std::string const name = std::move(name_);
  bool removed = true;
  if (fd_ >= 0) {
    // Told and removed while it is still open, so that no item made at its name meanwhile can
    // have its identity.
    struct stat status {};
    if (!created && ::fstat(fd_, &status) == 0) {
      created = Identity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
    }
    if (folder) {
      // Without its identity it cannot be told from someone else's file: left alone.
      removed = created && RemoveIfIdentical(folder->Get(), name, created->device, created->inode);
    }
    ::close(fd_);
    fd_ = -1;
  } else if (folder) {
    removed = created && RemoveIfIdentical(folder->Get(), name, created->device, created->inode);
  }
  Forget();
  return removed;
}

// ---------------------------------------------------------------------------
// Folders and links

OutputResult CreateOutputDirectory(Path const& path) {
  if (::mkdir(path.GetCString(), 0777) == 0) {
    return OutputResult::Created;
  }
  if (errno == EEXIST && GetItemState(path.GetCString()) == ItemState::Directory) {
    return OutputResult::AlreadyExists;
  }
  return OutputResult::Failed;
}

OutputResult CreateOutputDirectory(OutputPlace const& place) {
  if (::mkdirat(place.folder, place.name.c_str(), 0777) == 0) {
    return OutputResult::Created;
  }
  struct stat status {};
  if (errno == EEXIST && ::fstatat(place.folder, place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(status.st_mode)) {
    return OutputResult::AlreadyExists;
  }
  return OutputResult::Failed;
}

OutputResult CreateOutputSymbolicLink(OutputPlace const& place, Path const& target) {
  if (::symlinkat(target.GetCString(), place.folder, place.name.c_str()) == 0) {
    return OutputResult::Created;
  }
  return errno == EEXIST ? OutputResult::AlreadyExists : OutputResult::Failed;
}

OutputResult CreateOutputSymbolicLink(Path const& path, Path const& target) {
  if (::symlink(target.GetCString(), path.GetCString()) == 0) {
    return OutputResult::Created;
  }
  return errno == EEXIST ? OutputResult::AlreadyExists : OutputResult::Failed;
}

// ---------------------------------------------------------------------------
// Attributes

bool MatchesOutputKind(Path const& path, bool isLink) {
  const std::optional<StatusRecord> status = LstatQ(path);
  return status && ((status->mode & S_IFMT) == S_IFLNK) == isLink;
}

bool SetOutputPermissions(Path const& path, UnixPermissions const& permissions) {
  // SetUnixPermissions refuses a link as well, and changes the mode without
  // following one.
  return MatchesOutputKind(path, false) && SetUnixPermissions(path, permissions);
}

bool SetOutputModificationDate(Path const& path, bool isLink, Main::DateTime const& date) {
  return MatchesOutputKind(path, isLink) && SetModificationDate(path, date);
}

bool SetOutputAttributes(OutputPlace const& place, bool isLink, std::optional<UnixPermissions> const& permissions,
                         std::optional<Main::DateTime> const& modificationDate) {
  struct stat status {};
  if (::fstatat(place.folder, place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      S_ISLNK(status.st_mode) != isLink) {
    return false;
  }
  if (modificationDate) {
    const std::optional<int64_t> seconds = SecondsFromUtcDateTimeQ(*modificationDate);
    const struct timespec times[2] = {{0, UTIME_OMIT}, MakeModificationTimes(seconds.value_or(0))};
    if (!seconds || ::utimensat(place.folder, place.name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
      return false;
    }
  }
  if (permissions && !isLink) {
    // As SetUnixPermissions: without following a link, and by name where the
    // C library cannot (no /proc), as the item was not a link a moment ago.
    const mode_t mode = ApplyUnixPermissions(*permissions, status.st_mode) & 07777;
    if (::fchmodat(place.folder, place.name.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) {
      return true;
    }
    return (errno == EOPNOTSUPP || errno == ENOSYS) && ::fchmodat(place.folder, place.name.c_str(), mode, 0) == 0;
  }
  return true;
}

ExtendedAttributesResult ApplyOutputExtendedAttributes(Path const& path, Path const& appleDouble) {
  const std::optional<StatusRecord> status = LstatQ(path);
  if (!status || (status->mode & S_IFMT) == S_IFLNK) {
    if (status) {
      errno = 0;
    }
    return ExtendedAttributesResult::Failed;
  }
  // The outcome of the unpacking, errno telling why it failed.
  const auto unpacked = [](bool applied) {
    if (applied) {
      return ExtendedAttributesResult::Applied;
    }
    return errno == ENOTSUP || errno == EOPNOTSUPP ? ExtendedAttributesResult::Unsupported
                                                   : ExtendedAttributesResult::Failed;
  };
  // Linux lets an owner who is not the superuser set user attributes only on
  // an item the owner may write. A Zip archive carries an item's attributes
  // after the item, whose permissions are set by then: a read-only item is
  // made writable for the owner while its attributes go on, then given its
  // permissions back (neither step changes its modification date).
  const UnixPermissions permissions = MakeUnixPermissions(*status);
  if (permissions.ownerWrite) {
    return unpacked(UnpackAppleDouble(path, appleDouble));
  }
  UnixPermissions writable = permissions;
  writable.ownerWrite = true;
  if (!SetUnixPermissions(path, writable)) {
    return ExtendedAttributesResult::Failed;
  }
  const ExtendedAttributesResult result = unpacked(UnpackAppleDouble(path, appleDouble));
  const int error = errno;
  if (!SetUnixPermissions(path, permissions) && result != ExtendedAttributesResult::Failed) {
    return ExtendedAttributesResult::Failed;
  }
  errno = error;
  return result;
}

void LogExtendedAttributesLeftOff(Path const& destination) {
  std::string folder = destination.GetStdString();
  if (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  LogStdString("Extended attributes not set: the file system of \"" + folder + "\" does not support them");
}

}  // namespace Main::FileSystem
