// Showing items in the file manager: the org.freedesktop.FileManager1
// ShowItems call on the session bus, which opens a window selecting them. When
// the bus or the service is missing, or the call fails, the folders that hold
// the items are opened instead (each once, in order).
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"

class QDBusConnection;

namespace Main::Ui {

void RevealPathInFinder(FileSystem::Path const& path);
// Nothing for no paths; otherwise one request for all of them.
void RevealPathsInFinder(std::vector<FileSystem::Path> const& paths);

using RevealFolderOpener = std::function<void(FileSystem::Path const& folder)>;

// The reveal on a given bus with a given opener of folders (the two functions
// above pass the session bus and the desktop's opener). The fallback runs at
// once when the bus is not connected, else when the call's answer is an error.
void RevealPathsOnBus(QDBusConnection const& bus, std::vector<FileSystem::Path> const& paths,
                      RevealFolderOpener opener);

// The file: address of the path made from its bytes (a relative path from
// the current folder's), each byte outside the unreserved set and "/"
// percent-encoded, so that names that are not UTF-8 reach the file manager
// unchanged. None when the current folder cannot be read.
std::optional<QString> MakeRevealFileAddressQ(FileSystem::Path const& path);
// The fallback's opener: the desktop opens the folder's address.
void OpenRevealFolderWithDesktop(FileSystem::Path const& folder);

// The folders the fallback opens: each path's parent folder (the path itself
// when it has none), without repeats, in the paths' order.
std::vector<FileSystem::Path> GetRevealFallbackFolders(std::vector<FileSystem::Path> const& paths);

}  // namespace Main::Ui
