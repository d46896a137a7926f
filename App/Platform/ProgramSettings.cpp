#include "Platform/ProgramSettings.hpp"

#include <sys/stat.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <string>

#include "Platform/Log.hpp"

namespace Main::Platform {
namespace {

// Where Qt puts a program's native settings on this system: an INI text named
// "<application>.conf" in the organisation's folder under the XDG
// configuration folder. Looked up on every call, as Qt's own lookup is made
// once per process.
QString MakeProgramSettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Quorvane/Quorvane.conf");
}

// Whether QSettings, which opens and reads whatever is at the path, may be
// given it. Looked up without opening it. Nothing there (or nothing that can
// be looked up) is fine: QSettings then neither opens nor reads anything.
bool MayReadSettingsFile(QString const& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
    return true;
  }
  return S_ISREG(status.st_mode) && status.st_size <= kMaxProgramSettingsFileSize;
}

// This run's settings when the real file is left alone, in a temporary folder
// removed when the program ends. Without one, a path below a device, where
// nothing is found and nothing can be made.
QString MakeStandInPath() {
  static QTemporaryDir const folder;
  return folder.isValid() ? folder.filePath(QStringLiteral("Quorvane.conf"))
                          : QStringLiteral("/dev/null/Quorvane.conf");
}

}  // namespace

QSettings MakeProgramSettings() {
  QString const path = MakeProgramSettingsPath();
  if (MayReadSettingsFile(path)) {
    return QSettings(path, QSettings::IniFormat);
  }
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) {
    WriteLogEntry("Not reading \"" + QFile::encodeName(path).toStdString() +
                  "\": not a regular file of at most 1 MiB; the program's own settings start from the defaults");
  }
  return QSettings(MakeStandInPath(), QSettings::IniFormat);
}

}  // namespace Main::Platform
