#include "Platform/ProgramSettings.hpp"

namespace Main::Platform {

// Qt's native format on this system is an INI text named "<application>.conf"
// in the organisation's folder under the XDG configuration folder.
QSettings MakeProgramSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                   QStringLiteral("Quorvane"));
}

}  // namespace Main::Platform
