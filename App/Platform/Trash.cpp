#include "Platform/Trash.hpp"

#include "Platform/RunLoop.hpp"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace Main::Platform {

bool MoveToTrash(std::string const& absolutePath) {
  if (absolutePath.empty() || absolutePath.front() != '/') {
    return false;
  }
  QByteArray const bytes(absolutePath.data(), static_cast<qsizetype>(absolutePath.size()));
  QString const name = QFile::decodeName(bytes);
  // A name that does not survive the round trip would name another item.
  if (QFile::encodeName(name) != bytes) {
    return false;
  }
  return QFile::moveToTrash(name);
}

void MoveToTrashInBackground(std::vector<std::string> absolutePaths, std::function<void(bool)> completion) {
  RunOnBackgroundPool([paths = std::move(absolutePaths), completion = std::move(completion)]() mutable {
    bool allMoved = true;
    for (std::string const& path : paths) {
      allMoved = MoveToTrash(path) && allMoved;
    }
    PostToMainRunLoop([completion = std::move(completion), allMoved]() { completion(allMoved); });
  });
}

}  // namespace Main::Platform
