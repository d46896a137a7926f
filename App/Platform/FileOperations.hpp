// Whole-item operations on this system. None of them follows a symbolic link
// that it meets inside a tree or as the item it works on, except where noted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Main::Platform {

// Who may enter a folder the program makes.
enum class FolderAccess {
  // Everyone the umask lets in (mode 0777 less the umask): folders the user
  // named, such as a backup's destination.
  Shared,
  // The user alone (mode 0700 less the umask): the folders on the way to the
  // user's own data, the program's data folder and the home Trash.
  Private,
};

// mkdir; with intermediates, the missing parent folders are made as well, all
// with the same access. Folders that exist are left as they are.
bool CreateDirectory(std::string const& path, bool intermediates, FolderAccess access = FolderAccess::Shared);

// Creates an empty regular file or empties an existing one; an existing link
// at the path is refused, not followed.
bool CreateEmptyFile(std::string const& path);

// symlink(target, link): the target is stored as written.
bool CreateSymbolicLink(std::string const& linkPath, std::string const& target);

// Removes a file, a link (the link itself) or a whole folder tree. True when
// everything was removed; a missing item is a failure.
bool RemoveTree(std::string const& path);

// Copies a file, a link (as a link) or a folder tree to a destination that
// must not exist yet. Permissions are copied.
bool CopyTree(std::string const& source, std::string const& destination);

// Moves an item to a destination that must not exist yet; across file systems
// the item is copied and the source removed.
bool MoveItem(std::string const& source, std::string const& destination);

// Renames the item to a name that must be free, on the same file system; the
// folders are open folders or AT_FDCWD. Network and FUSE file systems cannot
// refuse to replace by themselves: there the name is first seen to be free
// and the item then renamed plainly, so where others may take the name in
// between, the caller claims it beforehand. False with errno set, EEXIST when
// the name is taken.
bool RenameWithoutReplacing(int fromFolder, char const* fromName, int toFolder, char const* toName);

// Replaces the whole file at path with the bytes, atomically: the bytes go to
// a new temporary file in the same folder, which is flushed to disk, closed and
// renamed over the path. Any failure (open, write, flush, close, rename)
// leaves the old file as it was and removes the temporary file; errno then
// holds the system's reason.
// The new file gets createMode when given (exactly, whatever the umask), else
// the permissions of the file it replaces, else 0666 less the umask.
bool WriteFileAtomically(std::string const& path, std::uint8_t const* bytes, std::size_t size,
                         std::optional<std::uint32_t> createMode);

// Removes the temporary files that WriteFileAtomically for path left in the
// path's folder when the process ended before renaming them: the regular
// files named exactly as it names them. Nothing else is touched.
void RemoveAtomicWriteLeftovers(std::string const& path);

}  // namespace Main::Platform
