/*
 * Turns a web address or a local path into a fully percent-encoded https: or file: address, and
 * hands such an address to xdg-open as a detached process. The opener refuses any other scheme,
 * whatever its caller passes.
 */
#include "Platform/Desktop.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace Main::Platform {

std::optional<QString> MakeWebAddressToOpenQ(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    return std::nullopt;
  }
  return url.toString(QUrl::FullyEncoded);
}

std::optional<QString> MakeFileAddressToOpenQ(const std::string& path) {
  if (path.empty()) {
    return std::nullopt;
  }
  // The bytes are decoded with Qt's local file-name encoding before being made absolute and turned
  // into a file: address.
  const QString native = QFile::decodeName(QByteArray::fromStdString(path));
  const QString absolute = QDir::isAbsolutePath(native) ? native : QFileInfo(native).absoluteFilePath();
  const QUrl url = QUrl::fromLocalFile(absolute);
  if (!url.isValid() || !url.isLocalFile()) {
    return std::nullopt;
  }
  return url.toString(QUrl::FullyEncoded);
}

bool OpenAddressWithDesktop(const QString& address) {
  // Checked again here, so no other scheme reaches xdg-open.
  if (!address.startsWith(QLatin1String("https:")) && !address.startsWith(QLatin1String("file:"))) {
    return false;
  }
  // No shell is involved: the address is a single argument, and false means the process could not
  // be started.
  return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{address});
}

}  // namespace Main::Platform
