#include "Platform/Trash.hpp"

#include "Platform/FileOperations.hpp"
#include "Platform/Folders.hpp"
#include "Platform/RunLoop.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace Main::Platform {

namespace {

class OpenFolder {
 public:
  OpenFolder() = default;
  explicit OpenFolder(int fd) : fd_(fd) {}
  OpenFolder(OpenFolder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OpenFolder& operator=(OpenFolder&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  OpenFolder(OpenFolder const&) = delete;
  OpenFolder& operator=(OpenFolder const&) = delete;
  ~OpenFolder() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A Trash folder, open, with its two subfolders.
struct TrashFolders {
  std::string path;
  OpenFolder files;
  OpenFolder info;
};

using TrashOrFailure = std::pair<std::optional<TrashFolders>, TrashFailure>;

TrashOrFailure Failed(int error, std::string const& trashFolder) {
  return {std::nullopt, TrashFailure{error, trashFolder}};
}

// The folder `name` in the open folder, made (mode 0700) when missing and
// opened without following a link; with owner checked, it must also be the
// current user's.
OpenFolder OpenOrMakeFolderAt(int parentFd, char const* name, bool checkOwner) {
  if (::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) {
    return OpenFolder();
  }
  OpenFolder folder(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.IsOpen()) {
    // A link where a folder belongs is not followed: say so plainly.
    if (errno == ELOOP) {
      errno = ENOTDIR;
    }
    return folder;
  }
  struct stat status {};
  if (checkOwner && (::fstat(folder.Get(), &status) != 0 || status.st_uid != ::getuid())) {
    errno = EACCES;
    return OpenFolder();
  }
  return folder;
}

// The "files" and "info" folders of a Trash that is open at trashFd.
TrashOrFailure OpenSubfolders(OpenFolder const& trash, std::string const& trashPath) {
  TrashFolders folders{trashPath, OpenOrMakeFolderAt(trash.Get(), "files", false), OpenFolder()};
  if (!folders.files.IsOpen()) {
    return Failed(errno, trashPath);
  }
  folders.info = OpenOrMakeFolderAt(trash.Get(), "info", false);
  if (!folders.info.IsOpen()) {
    return Failed(errno, trashPath);
  }
  return {std::optional<TrashFolders>(std::move(folders)), TrashFailure{}};
}

// The device of the folder, or of its nearest ancestor that exists.
std::optional<dev_t> DeviceOfFolderQ(std::string folder) {
  while (true) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0) {
      return status.st_dev;
    }
    std::size_t const slash = folder.rfind('/');
    if (errno != ENOENT || slash == std::string::npos) {
      return std::nullopt;
    }
    folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
  }
}

// The home Trash, when the item lies on the data home's file system; none
// (and no failure) when it lies elsewhere.
std::optional<TrashOrFailure> HomeTrashQ(dev_t itemDevice) {
  std::optional<std::string> const dataHome = GetApplicationSupportFolderQ();
  if (!dataHome) {
    return Failed(ENOENT, "");
  }
  std::string const trashPath = *dataHome + "/Trash";
  std::optional<dev_t> const device = DeviceOfFolderQ(*dataHome);
  if (!device) {
    return Failed(errno, trashPath);
  }
  if (*device != itemDevice) {
    return std::nullopt;
  }
  if (!CreateDirectory(*dataHome, true, FolderAccess::Private) && errno != EEXIST) {
    return Failed(errno, trashPath);
  }
  OpenFolder const home(::open(dataHome->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!home.IsOpen()) {
    return Failed(errno, trashPath);
  }
  // The home Trash may be a link to a folder: the user's own choice.
  if (::mkdirat(home.Get(), "Trash", 0700) != 0 && errno != EEXIST) {
    return Failed(errno, trashPath);
  }
  OpenFolder const trash(::openat(home.Get(), "Trash", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!trash.IsOpen()) {
    return Failed(errno, trashPath);
  }
  return OpenSubfolders(trash, trashPath);
}

// The top folder of the file system that holds the folder: its highest
// ancestor on the same device.
std::optional<std::string> TopFolderQ(std::string const& folder, dev_t device) {
  std::unique_ptr<char, decltype(&std::free)> const real(::realpath(folder.c_str(), nullptr), &std::free);
  if (!real) {
    return std::nullopt;
  }
  std::string top(real.get());
  while (top != "/") {
    std::size_t const slash = top.rfind('/');
    std::string const up = slash == 0 ? std::string("/") : top.substr(0, slash);
    struct stat status {};
    if (::stat(up.c_str(), &status) != 0 || status.st_dev != device) {
      break;
    }
    top = up;
  }
  return top;
}

// The Trash at the top of another file system: "$topdir/.Trash/$uid" when an
// administrator made "$topdir/.Trash" a sticky folder (not a link), else
// "$topdir/.Trash-$uid", made when missing.
TrashOrFailure TopTrash(std::string const& parentFolder, dev_t itemDevice) {
  std::optional<std::string> const top = TopFolderQ(parentFolder, itemDevice);
  if (!top) {
    return Failed(errno, "");
  }
  std::string const prefix = *top == "/" ? std::string() : *top;
  OpenFolder const topFolder(::open(top->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!topFolder.IsOpen()) {
    return Failed(errno, prefix + "/.Trash-" + std::to_string(::getuid()));
  }
  std::string const uid = std::to_string(::getuid());

  struct stat shared {};
  if (::fstatat(topFolder.Get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
      (shared.st_mode & S_ISVTX) != 0) {
    OpenFolder const sharedFolder(::openat(topFolder.Get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sharedFolder.IsOpen()) {
      OpenFolder const own = OpenOrMakeFolderAt(sharedFolder.Get(), uid.c_str(), true);
      if (own.IsOpen()) {
        TrashOrFailure opened = OpenSubfolders(own, prefix + "/.Trash/" + uid);
        if (opened.first) {
          return opened;
        }
      }
    }
  }

  std::string const ownName = ".Trash-" + uid;
  std::string const ownPath = prefix + "/" + ownName;
  OpenFolder const own = OpenOrMakeFolderAt(topFolder.Get(), ownName.c_str(), true);
  if (!own.IsOpen()) {
    return Failed(errno, ownPath);
  }
  return OpenSubfolders(own, ownPath);
}

// The path as the information file writes it: every byte but the unreserved
// ones and "/" escaped as %XX.
std::string EscapePath(std::string const& path) {
  static char const kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char const c : path) {
    bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0xF];
    }
  }
  return escaped;
}

std::string LocalDeletionDate() {
  std::time_t const now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The name in the Trash for the n-th try: the item's own name first, then a
// number before its extension ("Photos.2.zip").
std::string TrashName(std::string const& name, int attempt) {
  if (attempt == 1) {
    return name;
  }
  std::size_t const dot = name.find('.', 1);
  std::string const number = "." + std::to_string(attempt);
  return dot == std::string::npos ? name + number : name.substr(0, dot) + number + name.substr(dot);
}

bool WriteAll(int fd, std::string const& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t const n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the information file of a new name in the Trash, claiming that name;
// the name, or none with errno set.
std::optional<std::string> WriteInformationFileQ(TrashFolders const& trash, std::string const& name,
                                                 std::string const& originalPath) {
  std::string const contents =
      "[Trash Info]\nPath=" + EscapePath(originalPath) + "\nDeletionDate=" + LocalDeletionDate() + "\n";
  for (int attempt = 1; attempt < 10000; ++attempt) {
    std::string const trashName = TrashName(name, attempt);
    std::string const infoName = trashName + ".trashinfo";
    struct stat existing {};
    if (::fstatat(trash.files.Get(), trashName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
      continue;
    }
    int const fd = ::openat(trash.info.Get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600);
    if (fd < 0) {
      if (errno == EEXIST) {
        continue;
      }
      return std::nullopt;
    }
    bool const written = WriteAll(fd, contents);
    int const writeError = errno;
    if (::close(fd) != 0 || !written) {
      int const error = written ? errno : writeError;
      ::unlinkat(trash.info.Get(), infoName.c_str(), 0);
      errno = error;
      return std::nullopt;
    }
    return trashName;
  }
  errno = EEXIST;
  return std::nullopt;
}

std::optional<TrashFailure> Failure(int error, std::string trashFolder = {}) {
  return TrashFailure{error, std::move(trashFolder)};
}

}  // namespace

std::optional<TrashFailure> MoveToTrashQ(std::string const& absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '/') {
    return Failure(EINVAL);
  }
  std::size_t end = absolutePath.size();
  while (end > 1 && absolutePath[end - 1] == '/') {
    --end;
  }
  std::size_t const slash = absolutePath.rfind('/', end - 1);
  std::string const name = absolutePath.substr(slash + 1, end - slash - 1);
  std::string const parent = slash == 0 ? std::string("/") : absolutePath.substr(0, slash);
  if (name.empty() || name == "." || name == ".." || name.size() + sizeof ".trashinfo" > NAME_MAX + 1) {
    return Failure(name.empty() || name == "." || name == ".." ? EINVAL : ENAMETOOLONG);
  }
  OpenFolder const parentFolder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentFolder.IsOpen()) {
    return Failure(errno);
  }
  struct stat item {};
  if (::fstatat(parentFolder.Get(), name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
    return Failure(errno);
  }

  std::optional<TrashOrFailure> found = HomeTrashQ(item.st_dev);
  if (!found) {
    found = TopTrash(parent, item.st_dev);
  }
  if (!found->first) {
    return found->second;
  }
  TrashFolders const& trash = *found->first;
  std::string const original = absolutePath.substr(0, end);
  std::optional<std::string> const trashName = WriteInformationFileQ(trash, name, original);
  if (!trashName) {
    return Failure(errno, trash.path);
  }
  // The information file claims the name in "files" for this item, also where
  // the rename cannot refuse to replace.
  if (!RenameWithoutReplacing(parentFolder.Get(), name.c_str(), trash.files.Get(), trashName->c_str())) {
    int const error = errno;
    ::unlinkat(trash.info.Get(), (*trashName + ".trashinfo").c_str(), 0);
    // Across file systems the Trash is the wrong one, and a name taken there
    // in spite of its claim is the Trash's failure, not the item's.
    return Failure(error, error == EXDEV || error == EEXIST ? trash.path : std::string());
  }
  return std::nullopt;
}

void MoveToTrashInBackground(std::vector<std::string> absolutePaths,
                             std::function<void(std::optional<TrashFailure>)> completion) {
  RunOnBackgroundPool([paths = std::move(absolutePaths), completion = std::move(completion)]() mutable {
    std::optional<TrashFailure> firstFailure;
    for (std::string const& path : paths) {
      std::optional<TrashFailure> const failure = MoveToTrashQ(path);
      if (failure && !firstFailure) {
        firstFailure = failure;
      }
    }
    PostToMainRunLoop([completion = std::move(completion), firstFailure]() { completion(firstFailure); });
  });
}

}  // namespace Main::Platform
