// One instance of the program per user, and the files handed to it from
// outside. The first launch owns the session-bus name (the application id) and
// exports the launcher object; a later launch finds the name owned, hands its
// own files to the owner over the bus and ends. Files from either source are
// absolute, valid UTF-8 names without NUL, and wait until the windows are set
// up (AppImpBase::OpenFileNamedWhenRunning).
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Main::Ui {
class AppImpBase;
}

namespace Main::Ui::App {

// The launcher object the first launch exports under the application id. Its
// one method takes the absolute file names as byte strings (aay): a file name
// on Linux is bytes, and the receiver is the one that decides what it accepts.
// The object also answers the bus's standard calls (Introspectable, Peer,
// Properties) like any other object.
inline constexpr char kLauncherObjectPath[] = "/org/quorvane/Quorvane";
inline constexpr char kLauncherInterface[] = "org.quorvane.Quorvane.Launcher";
inline constexpr char kLauncherOpenFilesMethod[] = "OpenFiles";

// A command-line argument as the absolute name of the file it names: a
// relative name is joined to the current folder (an absolute folder). "." and
// ".." components stay as given: folding them away could name another file
// when a folder on the way is a link. Empty when the argument (or, for a
// relative one, the folder) is empty or not valid UTF-8, or holds a NUL.
std::optional<QString> MakeLaunchFileNameQ(std::string const& argument, std::string const& currentFolder);

// The file names of the command line: every argument after the program's name
// that Qt has not taken as its own option, in order. A refused argument is
// logged and skipped.
std::vector<QString> GetLaunchFileNames(int argc, char const* const* argv);

// A file name from another launch, trusted no more than the command line: it
// must be absolute, valid UTF-8 and free of NUL. Empty otherwise.
std::optional<QString> MakeForwardedFileNameQ(QByteArray const& name);

// Raises and activates the program's window the user works in: the active
// window, else the first visible top-level window. Nothing when there is none.
void RaisePrimaryWindow();

// What the launch turned out to be.
enum class LaunchRole {
  Alone,             // no session bus (or it would not answer): run on our own
  Primary,           // this process owns the name: run, and serve later launches
  Forwarded,         // another process owns it and has the files: end with 0
  ForwardingFailed,  // another process owns it but did not take the files
};

class SingleInstance final {
 public:
  // raiseWindow runs for each call from another launch (tests record it).
  explicit SingleInstance(std::function<void()> raiseWindow = RaisePrimaryWindow);
  // Gives the name and the object up.
  ~SingleInstance();
  SingleInstance(SingleInstance const&) = delete;
  SingleInstance& operator=(SingleInstance const&) = delete;

  // Tries to own the application id on the connection (the session bus in the
  // program); when another process owns it, hands it fileNames (absolute) and
  // answers Forwarded. Call once, before the core starts.
  LaunchRole Claim(QDBusConnection connection, std::vector<QString> const& fileNames);

  // Where the files of later launches go: those received before this call
  // first, then each call's files as it arrives. Null stops the program.
  void Serve(AppImpBase* app);

 private:
  class LauncherObject;
  void HandleForwardedFileNames(std::vector<QByteArray> const& names);

  std::function<void()> const raiseWindow_;
  std::optional<QDBusConnection> connection_;
  std::unique_ptr<LauncherObject> object_;
  bool ownsName_ = false;
  AppImpBase* app_ = nullptr;
  std::vector<QString> waitingFileNames_;
};

}  // namespace Main::Ui::App
