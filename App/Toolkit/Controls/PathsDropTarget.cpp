#include "Toolkit/Controls/PathsDropTarget.hpp"

#include <QByteArray>
#include <QUrl>

#include <string>
#include <unordered_set>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

namespace {

QString const& UriListType() {
  static QString const type = QStringLiteral("text/uri-list");
  return type;
}

// The local path of one line of a URI list, or nothing.
std::optional<FileSystem::Path> LocalPathQFromUriLine(QByteArray const& line) {
  QUrl const url = QUrl::fromEncoded(line, QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  // A file on another machine is no local path.
  QString const host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  if (url.hasQuery() || url.hasFragment()) {
    return std::nullopt;
  }
  // The path's own bytes: decoding through QString would turn a name that is
  // not UTF-8 into replacement characters, a path that does not exist.
  QByteArray const bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  if (!bytes.startsWith('/')) {
    return std::nullopt;
  }
  return FileSystem::MakePathQFromBytes(bytes.toStdString());
}

}  // namespace

std::vector<FileSystem::Path> ReadDraggedLocalPaths(QMimeData const* data) {
  if (data == nullptr || !data->hasFormat(UriListType())) {
    return {};
  }
  std::vector<FileSystem::Path> paths;
  std::unordered_set<std::string> seen;
  for (QByteArray const& rawLine : data->data(UriListType()).split('\n')) {
    QByteArray line = rawLine.trimmed();
    // Some senders end the list with a NUL byte.
    while (line.endsWith('\0')) {
      line.chop(1);
    }
    // Blank lines and comments (RFC 2483) carry no entry.
    if (line.isEmpty() || line.startsWith('#')) {
      continue;
    }
    std::optional<FileSystem::Path> pathQ = LocalPathQFromUriLine(line);
    if (!pathQ) {
      return {};
    }
    if (seen.insert(pathQ->GetStdString()).second) {
      paths.push_back(std::move(*pathQ));
    }
  }
  return paths;
}

std::shared_ptr<PathsDropTarget> PathsDropTarget::Make(PathsDropTargetDelegate* delegate) {
  return std::make_shared<PathsDropTargetImp>(delegate);
}

PathsDropTargetImp::PathsDropTargetImp(PathsDropTargetDelegate* delegate) : delegate_(delegate) {
  CHECK(delegate != nullptr);
}

std::vector<FileSystem::Path> PathsDropTargetImp::ReadAcceptablePaths(QDropEvent const& info) {
  // Nothing is read while the window cannot take input.
  Window* const window = delegate_->GetWindowQ();
  if (window == nullptr || window->IsInteractionBlocked()) {
    return {};
  }
  // The files stay where they are: a drag that cannot be a copy is refused.
  if ((info.possibleActions() & Qt::CopyAction) == 0) {
    return {};
  }
  return ReadDraggedLocalPaths(info.mimeData());
}

Qt::DropAction PathsDropTargetImp::DraggingEntered(QDropEvent const& info) {
  std::vector<FileSystem::Path> const paths = ReadAcceptablePaths(info);
  if (paths.empty() || !delegate_->ShouldAcceptPaths(paths)) {
    return Qt::IgnoreAction;
  }
  return Qt::CopyAction;
}

bool PathsDropTargetImp::PerformDragOperation(QDropEvent const& info) {
  std::vector<FileSystem::Path> const paths = ReadAcceptablePaths(info);
  if (paths.empty() || !delegate_->ShouldAcceptPaths(paths)) {
    return false;
  }
  delegate_->HandleDroppedPaths(paths);
  return true;
}

}  // namespace Main::Ui
