// Creating, reading, writing, moving and deleting whole items, and the file
// streams the archive code reads and writes through.
//
// Whole-file writes (WriteFile) are atomic: the contents go to a temporary
// file in the same folder, which is flushed to disk, closed and renamed over
// the old file, so a crash or a full disk never leaves a half-written file.
#pragma once

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "Platform/FileOperations.hpp"

#include <cstdint>
#include <fstream>
#include <functional>
#include <ios>
#include <optional>
#include <string>
#include <vector>

namespace Main::FileSystem {

// Streams opened with the mode plus in / out; the failure state is set when
// the open fails. The Open forms clear the state on success.
std::ifstream MakeInputFileStream(Path const& path, std::ios_base::openmode mode);
std::ofstream MakeOutputFileStream(Path const& path, std::ios_base::openmode mode);
void OpenInputFileStream(std::ifstream& stream, Path const& path, std::ios_base::openmode mode);
void OpenOutputFileStream(std::ofstream& stream, Path const& path, std::ios_base::openmode mode);

// The whole file; an empty file gives an empty vector, a folder or any other
// item that is not a regular file (after following links) gives none. The item
// is opened without waiting, so a named pipe at the path is refused at once.
std::optional<std::vector<uint8_t>> ReadFileQ(Path const& path);
// The whole file as UTF-8 text, a leading byte-order mark (EF BB BF) removed;
// none when the file cannot be read (as for ReadFileQ) or is not valid UTF-8.
std::optional<std::string> ReadTextFileToStdStringQ(Path const& path);
std::optional<Main::String> ReadTextFileQ(Path const& path);

// Replaces the file at path with the bytes (a length below 1 makes it empty),
// atomically. The new file gets createMode when given (such as 0600 for
// secrets), else the permissions of the file it replaces, else the default
// ones. False when anything fails; the old file is then left as it was, and
// errno holds the system's reason.
bool WriteFile(Path const& path, uint8_t const* bytes, int64_t length,
               std::optional<uint32_t> createMode = std::nullopt);
bool WriteFile(Path const& path, std::vector<uint8_t> const& bytes,
               std::optional<uint32_t> createMode = std::nullopt);
bool WriteFile(Path const& path, std::string const& bytes, std::optional<uint32_t> createMode = std::nullopt);
bool WriteFile(Path const& path, Main::String const& text, std::optional<uint32_t> createMode = std::nullopt);
// Removes the temporary files that a WriteFile for path left behind when the
// process ended in the middle of it (killed before the rename), and nothing else.
void RemoveWriteFileLeftovers(Path const& path);

// Creates an empty file or empties an existing one; a link at the path is
// refused, not followed.
bool CreateEmptyFile(Path const& path);
// With intermediates, an existing item at the path is a failure: a true result
// always means the folder did not exist before. Every folder made has the
// access (see Platform::FolderAccess).
bool CreateDirectory(Path const& path, bool intermediates,
                     Platform::FolderAccess access = Platform::FolderAccess::Shared);
// The target is stored as written and need not exist; an existing item at the
// link path is a failure.
bool CreateSymbolicLink(Path const& link, Path const& target);
// There are no alias files on this system: always false.
bool CreateAliasFile(Path const& alias, Path const& target);
// Files, links (as links) and whole folder trees; the destination must not
// exist.
bool CopyItem(Path const& source, Path const& destination);
bool MoveItem(Path const& source, Path const& destination);
// Removes a file, a link (not its target) or a whole folder tree.
bool RemoveItem(Path const& path);

std::optional<Path> MakeAbsoluteCompactPathQ(Path const& path);

// The freedesktop Trash. An item that no Trash can take stays where it was.
bool MoveItemToTrash(Path const& path);

// Why items stayed out of the Trash: the system's error number, and the Trash
// folder when it was the Trash that could not be had or written (none when the
// failure was the item's own).
struct TrashFailure {
  int error = 0;
  std::optional<Path> trashFolder;
};

// Main thread only, non-empty list. False, with nothing requested, when a path
// cannot be made absolute. Otherwise the items are moved in the background and
// the completion is called once on the main thread with the first failure,
// none when every item was moved.
bool MoveItemsToTrash(std::vector<Path> const& paths,
                      std::function<void(std::optional<TrashFailure> const&)> completion);

}  // namespace Main::FileSystem
