/*
 * Gives the rest of the program Path-based ways to read, write, create, copy, move, delete and
 * trash items, and passes the path's bytes to the Platform functions that do the work. Whole-file
 * reads open the item without blocking and use fstat to require a regular file and learn its size.
 * They then read that many bytes, and a FileDescriptor closes the descriptor on every return. Text
 * reads also drop a leading byte-order mark and require valid UTF-8. Trash moves first make each
 * path absolute and compact; the list form hands the work to a background platform call and turns
 * its failure into a TrashFailure on the main thread.
 */
#include "CommonCpp/FileSystem/FileOperations.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileDescriptor.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"
#include "CommonCpp/Threading.hpp"
#include "Platform/FileOperations.hpp"
#include "Platform/Trash.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace Main::FileSystem {
namespace {

// Opens the item for reading without waiting: a named pipe opens at once
// (and is then refused) rather than blocking until a writer comes along.
int OpenForWholeRead(Path const& path) {
  return ::open(path.GetStdString().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// The size of the open item; none when it cannot be measured or is not a
// regular file (a folder, a pipe, a device).
std::optional<int64_t> GetRegularFileSizeQ(FileDescriptor const& file) {
  struct stat status {};
  // A failed open leaves -1 in the descriptor, so it is turned down here too, and callers need no
  // separate open check. The descriptor's destructor skips close for that value.
  if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
    return std::nullopt;
  }
  return static_cast<int64_t>(status.st_size);
}

}  // namespace

// The in (or, for the output forms, out) flag is added to the caller's mode, so a caller can pass
// only binary and gets binary|in.
std::ifstream MakeInputFileStream(Path const& path, std::ios_base::openmode mode) {
  return std::ifstream(path.GetStdString(), mode | std::ios_base::in);
}

std::ofstream MakeOutputFileStream(Path const& path, std::ios_base::openmode mode) {
  return std::ofstream(path.GetStdString(), mode | std::ios_base::out);
}

void OpenInputFileStream(std::ifstream& stream, Path const& path, std::ios_base::openmode mode) {
  stream.open(path.GetStdString(), mode | std::ios_base::in);
}

void OpenOutputFileStream(std::ofstream& stream, Path const& path, std::ios_base::openmode mode) {
  stream.open(path.GetStdString(), mode | std::ios_base::out);
}

std::optional<std::vector<uint8_t>> ReadFileQ(Path const& path) {
  // Declared as a FileDescriptor so the descriptor is closed on each of the three returns below.
  FileDescriptor const file(OpenForWholeRead(path));
  std::optional<int64_t> const size = GetRegularFileSizeQ(file);
  if (!size) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(*size));
  // The read must fill exactly the size fstat reported. If a 10-byte file shrinks to 8 during the
  // read, ReadFully returns 8, which is not 10, so the result is none. If the file grows, only the
  // first 10 bytes are read.
  if (ReadFully(file.Get(), bytes.data(), *size) != *size) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> ReadTextFileToStdStringQ(Path const& path) {
  FileDescriptor const file(OpenForWholeRead(path));
  std::optional<int64_t> const size = GetRegularFileSizeQ(file);
  if (!size) {
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(*size), '\0');
  // Unlike ReadFileQ, a short read is accepted here: the string is cut to the bytes actually read
  // by the resize below.
  int64_t const count = ReadFully(file.Get(), text.data(), *size);
  if (count < 0) {
    return std::nullopt;
  }
  text.resize(static_cast<size_t>(count));
  // A byte-order mark is dropped only when it is the first three bytes. For example, EF BB BF 41
  // becomes "A", while a file of just EF BB is kept as it is and then fails the UTF-8 check.
  if (text.size() >= 3 && static_cast<uint8_t>(text[0]) == 0xEF && static_cast<uint8_t>(text[1]) == 0xBB &&
      static_cast<uint8_t>(text[2]) == 0xBF) {
    text.erase(0, 3);
  }
  if (!Main::IsValidUtf8(text)) {
    return std::nullopt;
  }
  return text;
}

std::optional<Main::String> ReadTextFileQ(Path const& path) {
  std::optional<std::string> text = ReadTextFileToStdStringQ(path);
  if (!text) {
    return std::nullopt;
  }
  return Main::String(std::move(*text));
}

bool WriteFile(Path const& path, uint8_t const* bytes, int64_t length, std::optional<uint32_t> createMode) {
  static uint8_t const nothing = 0;
  // A negative or zero length, or a null pointer, writes an empty file. The platform call then
  // gets the address of a static byte with length 0 instead of the caller's pointer.
  if (length < 1 || bytes == nullptr) {
    return Main::Platform::WriteFileAtomically(path.GetStdString(), &nothing, 0, createMode);
  }
  return Main::Platform::WriteFileAtomically(path.GetStdString(), bytes, static_cast<size_t>(length), createMode);
}

bool WriteFile(Path const& path, std::vector<uint8_t> const& bytes, std::optional<uint32_t> createMode) {
  return WriteFile(path, bytes.data(), static_cast<int64_t>(bytes.size()), createMode);
}

bool WriteFile(Path const& path, std::string const& bytes, std::optional<uint32_t> createMode) {
  return WriteFile(path, reinterpret_cast<uint8_t const*>(bytes.data()), static_cast<int64_t>(bytes.size()),
                   createMode);
}

bool WriteFile(Path const& path, Main::String const& text, std::optional<uint32_t> createMode) {
  return WriteFile(path, text.GetStdString(), createMode);
}

void RemoveWriteFileLeftovers(Path const& path) { Main::Platform::RemoveAtomicWriteLeftovers(path.GetStdString()); }

bool CreateEmptyFile(Path const& path) { return Main::Platform::CreateEmptyFile(path.GetStdString()); }

bool CreateDirectory(Path const& path, bool intermediates, Platform::FolderAccess access) {
  // With intermediates, an existing item gives false here before anything is created, which is
  // what makes a true result mean the folder is new.
  if (intermediates && Exists(path)) {
    return false;
  }
  return Main::Platform::CreateDirectory(path.GetStdString(), intermediates, access);
}

bool CreateSymbolicLink(Path const& link, Path const& target) {
  return Main::Platform::CreateSymbolicLink(link.GetStdString(), target.GetStdString());
}

bool CreateAliasFile(Path const& /*alias*/, Path const& /*target*/) { return false; }

bool CopyItem(Path const& source, Path const& destination) {
  return Main::Platform::CopyTree(source.GetStdString(), destination.GetStdString());
}

bool MoveItem(Path const& source, Path const& destination) {
  return Main::Platform::MoveItem(source.GetStdString(), destination.GetStdString());
}

bool RemoveItem(Path const& path) { return Main::Platform::RemoveTree(path.GetStdString()); }

std::optional<Path> MakeAbsoluteCompactPathQ(Path const& path) {
  std::optional<Path> const absolute = MakeAbsolutePathQ(path);
  if (!absolute) {
    return std::nullopt;
  }
  return MakeCompactPathQ(*absolute);
}

bool MoveItemToTrash(Path const& path) {
  std::optional<Path> const absolute = MakeAbsoluteCompactPathQ(path);
  // True only when the path could be made absolute and compact and the platform call's result is
  // empty or false.
  return absolute && !Main::Platform::MoveToTrashQ(absolute->GetStdString());
}

bool MoveItemsToTrash(std::vector<Path> const& paths,
                      std::function<void(std::optional<TrashFailure> const&)> completion) {
  CHECK(Main::IsMainThread());
  CHECK(!paths.empty());
  CHECK(completion);
  // Every path is converted before any work starts, so one bad path returns false and nothing is
  // handed to the background.
  std::vector<std::string> absolutePaths;
  absolutePaths.reserve(paths.size());
  for (Path const& path : paths) {
    std::optional<Path> const absolute = MakeAbsoluteCompactPathQ(path);
    if (!absolute) {
      return false;
    }
    absolutePaths.push_back(absolute->GetStdString());
  }
  Main::Platform::MoveToTrashInBackground(
      std::move(absolutePaths),
      [completion = std::move(completion)](std::optional<Main::Platform::TrashFailure> const& failure) {
        CHECK(Main::IsMainThread());
        if (!failure) {
          completion(std::nullopt);
          return;
        }
        std::optional<Path> folder;
        // An empty folder string means the item itself failed. A folder text that is not a valid
        // path (one holding a NUL byte) also leaves the folder as none.
        if (!failure->trashFolder.empty()) {
          folder = MakePathQ(failure->trashFolder);
        }
        completion(TrashFailure{failure->error, folder});
      });
  return true;
}

}  // namespace Main::FileSystem
