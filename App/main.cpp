// Quorvane entry point: the desktop application.
#include "Ui/App/Program.hpp"

int main(int argc, char** argv) { return Main::Ui::App::RunProgram(argc, argv); }
