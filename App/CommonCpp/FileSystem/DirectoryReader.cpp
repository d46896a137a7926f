/*
 * Implements the directory reader over a POSIX DIR stream: each open method turns a descriptor
 * into the stream that Next reads with readdir, and Close or the destructor releases it. Next maps
 * each raw entry to one of the four Result shapes. It takes the kind from d_type and, when that is
 * unknown, from fstatat on the entry without following links. OpenEntry opens a child through the
 * parent's descriptor, which lets a caller descend without resolving full paths again.
 */
#include "CommonCpp/FileSystem/DirectoryReader.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Main::FileSystem {
namespace {

// Made before main runs.
std::string const kDot = ".";
std::string const kDotDot = "..";

// Read-only; the open fails unless the item is a directory; the descriptor is not inherited across
// exec.
constexpr int kDirectoryOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Used only when d_type is DT_UNKNOWN; it maps modes the same four ways as the d_type switch in
// Next.
std::optional<FileKind> KindFromMode(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return FileKind::Directory;
    case S_IFLNK:
      return FileKind::SymbolicLink;
    case S_IFREG:
      return FileKind::RegularFile;  // there are no alias files here
    default:
      return FileKind::Other;
  }
}

// Every field keeps its default, which is the failure shape (succeeded false).
DirectoryReader::Result FailureResult() { return DirectoryReader::Result{}; }

}  // namespace

void DestroyDirectoryReader::operator()(DirectoryReader* reader) const noexcept {
  Main::InitableDeleter{}(reader);
}

DirectoryReaderPtr MakeDirectoryReader() { return DirectoryReaderPtr(new DirectoryReaderImp()); }

DirectoryReaderImp::~DirectoryReaderImp() {
  // A reader never opened, or already closed by Close, has a null stream, so the stream is closed
  // at most once.
  if (stream_ != nullptr) {
    ::closedir(stream_);
  }
}

bool DirectoryReaderImp::IsOpen() const { return stream_ != nullptr; }

bool DirectoryReaderImp::OpenDescriptor(int fd) {
  // A negative descriptor is a failed open passed straight through; the stream stays null.
  if (fd < 0) {
    return false;
  }
  // On success the stream owns fd and closedir closes it; on failure fd is still held here, so it
  // is closed to avoid leaking it.
  stream_ = ::fdopendir(fd);
  if (stream_ == nullptr) {
    ::close(fd);
    return false;
  }
  return true;
}

bool DirectoryReaderImp::Open(Path const& path) {
  CHECK(!IsOpen());
  // The path is recorded even when the open fails, but GetPath still demands an open reader.
  path_ = path;
  return OpenDescriptor(::open(path.GetCString(), kDirectoryOpenFlags));
}

bool DirectoryReaderImp::OpenWithoutFollowing(Path const& path) {
  CHECK(!IsOpen());
  path_ = path;
  return OpenDescriptor(::open(path.GetCString(), kDirectoryOpenFlags | O_NOFOLLOW));
}

bool DirectoryReaderImp::OpenEntry(DirectoryReaderImp const& parent, Path const& name, Path const& path) {
  CHECK(!IsOpen());
  CHECK(parent.IsOpen());
  path_ = path;
  // The name is resolved relative to the parent's descriptor rather than by full path, so the
  // child is the entry of the directory being listed even if that directory's path now names
  // something else; O_NOFOLLOW makes a link there fail.
  return OpenDescriptor(::openat(::dirfd(parent.stream_), name.GetCString(), kDirectoryOpenFlags | O_NOFOLLOW));
}

std::optional<Platform::FileStatus> DirectoryReaderImp::GetOpenStatusQ() const {
  CHECK(IsOpen());
  return Platform::GetOpenFileStatusQ(::dirfd(stream_));
}

int32_t DirectoryReaderImp::Close() {
  CHECK(IsOpen());
  int const result = ::closedir(stream_);
  // Cleared whatever closedir returned, so IsOpen turns false and the destructor does not close
  // again.
  stream_ = nullptr;
  return result;
}

Path DirectoryReaderImp::GetPath() const {
  CHECK(IsOpen());
  CHECK(path_.has_value());
  return *path_;
}

DirectoryReader::Result DirectoryReaderImp::Next() {
  CHECK(IsOpen());
  // readdir returns null both at the end and on error; only a changed errno tells them apart, so
  // it is cleared first.
  errno = 0;
  dirent const* entry = ::readdir(stream_);
  if (entry == nullptr) {
    if (errno == 0) {
      Result end;
      end.succeeded = true;
      return end;
    }
    return FailureResult();
  }
  std::string nameBytes(entry->d_name, std::strlen(entry->d_name));
  if (nameBytes == kDot || nameBytes == kDotDot) {
    Result skipped;
    skipped.succeeded = true;
    skipped.hasEntry = true;
    skipped.skipped = true;
    return skipped;
  }
  // A name that MakePathQ refuses fails the whole call rather than being skipped.
  std::optional<Path> name = MakePathQ(std::move(nameBytes));
  if (!name) {
    return FailureResult();
  }
  std::optional<FileKind> kind;
  switch (entry->d_type) {
    case DT_DIR:
      kind = FileKind::Directory;
      break;
    case DT_LNK:
      kind = FileKind::SymbolicLink;
      break;
    case DT_REG:
      kind = FileKind::RegularFile;  // there are no alias files here
      break;
    case DT_UNKNOWN: {
      // The file system does not say: look at the entry itself.
      struct stat st {};
      // If fstatat fails, kind stays empty and the call fails below.
      if (::fstatat(::dirfd(stream_), name->GetCString(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        kind = KindFromMode(st.st_mode);
      }
      break;
    }
    // Remaining d_type values, such as pipes, sockets and devices, are reported as Other.
    default:
      kind = FileKind::Other;
      break;
  }
  if (!kind) {
    return FailureResult();
  }
  Result result;
  result.succeeded = true;
  result.hasEntry = true;
  result.name = std::move(name);
  result.kind = *kind;
  return result;
}

}  // namespace Main::FileSystem
