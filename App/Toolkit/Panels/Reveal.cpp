/*
 * RevealPathInFinder wraps one path in a list for RevealPathsInFinder, which passes the session
 * bus and the desktop opener to RevealPathsOnBus. That function turns each path into a file:
 * address with MakeRevealFileAddressQ, sends one asynchronous ShowItems call, and leaves a watcher
 * to decide on the main loop whether OpenFolders must open the folders from
 * GetRevealFallbackFolders. The paths and the opener are copied into the watcher's lambda because
 * the answer can arrive after the caller's values are gone.
 */
#include "Toolkit/Panels/Reveal.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Platform/Desktop.hpp"
#include "Platform/PathQueries.hpp"

namespace Main::Ui {

namespace {

// A file manager that is slow to start still answers well within this.
constexpr int kShowItemsTimeoutMs = 10000;

// Calls the opener once for each distinct folder, in the paths' order. The opener is not checked
// here because RevealPathsOnBus checks it before any call.
void OpenFolders(std::vector<FileSystem::Path> const& paths, RevealFolderOpener const& opener) {
  for (FileSystem::Path const& folder : GetRevealFallbackFolders(paths)) {
    opener(folder);
  }
}

}  // namespace

std::optional<QString> MakeRevealFileAddressQ(FileSystem::Path const& path) {
  QByteArray bytes = QByteArray::fromStdString(path.GetStdString());
  if (!bytes.startsWith('/')) {
    // The current folder's own bytes: its decoded name may not be its name.
    const std::optional<std::string> current = Platform::GetCurrentDirectoryQ();
    if (!current) {
      return std::nullopt;
    }
    bytes = QByteArray::fromStdString(*current) + '/' + bytes;
  }
  // After percent-encoding every byte is ASCII, so reading it as Latin-1 loses nothing.
  return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

void OpenRevealFolderWithDesktop(FileSystem::Path const& folder) {
  if (const std::optional<QString> address = MakeRevealFileAddressQ(folder)) {
    Platform::OpenAddressWithDesktop(*address);
  }
}

std::vector<FileSystem::Path> GetRevealFallbackFolders(std::vector<FileSystem::Path> const& paths) {
  std::vector<FileSystem::Path> folders;
  for (FileSystem::Path const& path : paths) {
    // The linear search keeps the first-seen order; the cost grows with the square of the number
    // of folders.
    FileSystem::Path folder = FileSystem::GetParentPathQ(path).value_or(path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  return folders;
}

void RevealPathsOnBus(QDBusConnection const& bus, std::vector<FileSystem::Path> const& paths,
                      RevealFolderOpener opener) {
  CHECK(static_cast<bool>(opener));
  if (paths.empty()) {
    return;
  }
  // Without a connection the fallback runs at once, before this function returns.
  if (!bus.isConnected()) {
    OpenFolders(paths, opener);
    return;
  }
  QStringList uris;
  for (FileSystem::Path const& path : paths) {
    // A path whose address cannot be made is left out rather than failing the call. If every path
    // is left out, the call still goes out with an empty list.
    if (const std::optional<QString> address = MakeRevealFileAddressQ(path)) {
      uris.append(*address);
    }
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                     QStringLiteral("/org/freedesktop/FileManager1"),
                                     QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // The second argument is ShowItems' startup id, sent empty.
  call << uris << QString();
  // The answer comes back on the main loop; a missing service or a failed
  // call falls back to the folders.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs));
  // The watcher has no parent. It is also the connection's context, and it deletes itself once the
  // answer has been handled.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [paths, opener = std::move(opener)](QDBusPendingCallWatcher* finished) {
                     // Only an error answer triggers the fallback.
                     if (finished->isError()) {
                       OpenFolders(paths, opener);
                     }
                     finished->deleteLater();
                   });
}

void RevealPathsInFinder(std::vector<FileSystem::Path> const& paths) {
  if (paths.empty()) {
    return;
  }
  // The empty check above also avoids getting the session bus when there is nothing to reveal.
  RevealPathsOnBus(QDBusConnection::sessionBus(), paths, OpenRevealFolderWithDesktop);
}

void RevealPathInFinder(FileSystem::Path const& path) {
  RevealPathsInFinder({path});
}

}  // namespace Main::Ui
