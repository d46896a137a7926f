// The freedesktop Trash, as its specification lays it out: an item on the
// file system of the user's data home goes to the home Trash
// ($XDG_DATA_HOME/Trash); an item on another file system goes to the Trash at
// that file system's top folder, "$topdir/.Trash/$uid" when an administrator
// made a sticky ".Trash" there, else "$topdir/.Trash-$uid". Each trashed item
// gets its information file ("info/NAME.trashinfo": where it came from and
// when it was trashed) before it is renamed into "files/". An item that no
// Trash can take stays exactly where it was, and nothing is made outside a
// Trash folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Main::Platform {

// Why an item stayed where it was: the system's error number, and the Trash
// folder when it was the Trash that could not be had or written (empty when
// the failure was the item's own, such as an item that is gone).
struct TrashFailure {
  int error = 0;
  std::string trashFolder;
};

// Moves one item to the Trash; none when it is there, else why it stayed. The
// path must be absolute and name the item itself (a link is trashed as the
// link).
std::optional<TrashFailure> MoveToTrashQ(std::string const& absolutePath);

// Moves the items to the Trash in order on a background thread, then calls the
// completion on the main thread with the first failure, none when every item
// was moved.
void MoveToTrashInBackground(std::vector<std::string> absolutePaths,
                             std::function<void(std::optional<TrashFailure>)> completion);

}  // namespace Main::Platform
