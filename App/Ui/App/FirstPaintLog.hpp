// One log line the first time a window's contents are painted: the moment the
// program is on screen, as seen from outside (start-up measurements and tests
// of the built program read it).
#pragma once

#include <string>

class QWidget;

namespace Main::Ui::App {

// Logs text once, right after the first paint of any view in the window. Call
// before the window is shown; nothing is logged once the window is gone.
void LogWhenFirstPainted(QWidget* window, std::string text);

}  // namespace Main::Ui::App
