// The program's own settings file, $XDG_CONFIG_HOME/Quorvane/Quorvane.conf
// (~/.config/Quorvane/Quorvane.conf without it): what the desktop keeps for a
// program rather than its user's data, such as window frames. The user's
// settings proper are in "Settings.json", never here.
#pragma once

#include <QSettings>

namespace Main::Platform {

QSettings MakeProgramSettings();

}  // namespace Main::Platform
