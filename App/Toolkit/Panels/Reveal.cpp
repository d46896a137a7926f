#include "Toolkit/Panels/Reveal.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/SystemInfo.hpp"

namespace Main::Ui {

namespace {

// A file manager that is slow to start still answers well within this.
constexpr int kShowItemsTimeoutMs = 10000;

// The file: address of the path's bytes (a relative path from the current
// folder), every byte outside the unreserved set and "/" percent-encoded, so
// names that are not UTF-8 reach the file manager unchanged.
QString MakeFileUri(FileSystem::Path const& path) {
  QByteArray bytes = QByteArray::fromStdString(path.GetStdString());
  if (!bytes.startsWith('/')) {
    bytes = QFile::encodeName(QDir::currentPath()) + '/' + bytes;
  }
  return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

void OpenFolders(std::vector<FileSystem::Path> const& paths, RevealFolderOpener const& opener) {
  for (FileSystem::Path const& folder : GetRevealFallbackFolders(paths)) {
    opener(folder);
  }
}

}  // namespace

std::vector<FileSystem::Path> GetRevealFallbackFolders(std::vector<FileSystem::Path> const& paths) {
  std::vector<FileSystem::Path> folders;
  for (FileSystem::Path const& path : paths) {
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
  if (!bus.isConnected()) {
    OpenFolders(paths, opener);
    return;
  }
  QStringList uris;
  for (FileSystem::Path const& path : paths) {
    uris.append(MakeFileUri(path));
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                     QStringLiteral("/org/freedesktop/FileManager1"),
                                     QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << uris << QString();
  // The answer comes back on the main loop; a missing service or a failed
  // call falls back to the folders.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowItemsTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [paths, opener = std::move(opener)](QDBusPendingCallWatcher* finished) {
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
  RevealPathsOnBus(QDBusConnection::sessionBus(), paths,
                   [](FileSystem::Path const& folder) { System::OpenFile(folder); });
}

void RevealPathInFinder(FileSystem::Path const& path) {
  RevealPathsInFinder({path});
}

}  // namespace Main::Ui
