// The freedesktop Trash (the home trash in $XDG_DATA_HOME/Trash, or the trash
// folder at the top of another file system), through Qt.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Main::Platform {

// Moves one item to the Trash; the path must be absolute. Paths whose bytes
// the system text encoding cannot carry unchanged are refused.
bool MoveToTrash(std::string const& absolutePath);

// Moves the items to the Trash in order on a background thread, then calls the
// completion on the main thread with true when every item was moved.
void MoveToTrashInBackground(std::vector<std::string> absolutePaths, std::function<void(bool)> completion);

}  // namespace Main::Platform
