// The program's own settings file, $XDG_CONFIG_HOME/Quorvane/Quorvane.conf
// (~/.config/Quorvane/Quorvane.conf without it): what the desktop keeps for a
// program rather than its user's data, such as window frames. The user's
// settings proper are in "Settings.json", never here.
#pragma once

#include <QSettings>

#include <cstdint>

namespace Main::Platform {

// The largest file read. A larger one, or an item there that is not a regular
// file (a named pipe would hold the read until a writer came), is left alone:
// the program runs on the defaults, keeps this run's settings in a temporary
// file and logs it once.
inline constexpr int64_t kMaxProgramSettingsFileSize = 1024 * 1024;

QSettings MakeProgramSettings();

}  // namespace Main::Platform
