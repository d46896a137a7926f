// Quorvane entry point. The application shell is not built yet: the program
// starts its core layers headless and reports what it is.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("Quorvane %s: foundation, file system, archiving and core libraries built.\n",
              QUORVANE_VERSION);
  std::printf("The application window is not part of this build yet.\n");
  return 0;
}
