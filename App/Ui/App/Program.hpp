// The program's run: what main does.
#pragma once

namespace Main::Ui::App {

// Makes the application object, sets the two process-wide pointers, runs the
// application on the desktop until it quits, and returns the exit status.
int RunProgram(int argc, char** argv);

}  // namespace Main::Ui::App
