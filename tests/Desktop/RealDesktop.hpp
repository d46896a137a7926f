// A real desktop for the built program, as a screen-reader user's desktop runs
// it: a private X display (Xvfb), session bus, unlocked keyring, accessibility
// bus (AT-SPI) and window manager (openbox), with private folders. The program
// runs on it as a process of its own with accessibility on; a test sees it only
// from outside: over the accessibility bus (Atspi.hpp), through the keyboard and
// the screen of the display (XDisplay.hpp), and by its log and exit status.
//
// The test process itself joins the desktop: its DISPLAY and session bus become
// the desktop's, and its accessibility client connects once, so one desktop
// runs per process: CTest runs each test in a process of its own (run the
// binary by hand one test at a time, with --gtest_filter).
#pragma once

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Desktop/Atspi.hpp"
#include "Desktop/XDisplay.hpp"
#include "Outside/OutsideDesktop.hpp"

namespace Main::Testing {

class RealDesktop {
 public:
  // Starts every part of the desktop and waits until each answers (see ready
  // and failure); a part that is not installed, or a second desktop in the
  // process, is a failure that says so.
  RealDesktop();
  // Ends the program if it still runs, then every part of the desktop.
  ~RealDesktop();
  RealDesktop(RealDesktop const&) = delete;
  RealDesktop& operator=(RealDesktop const&) = delete;

  bool ready = false;
  std::string failure;

  std::string Home() const { return outside_.Home(); }
  // The program's data folder ("Places.json", "Settings.json"), made.
  std::string DataFolder() const;
  // Items of these titles in the program's data, each a folder of the home
  // holding one note, backed up as Zip archives into the home's "Backups".
  void WriteNoteItems(std::vector<std::string> const& titles) const;
  // The item "Photos", a folder of the home backed up as Zip archives into the
  // home's "Backups", which holds a backup of 2,500 bytes for each minute
  // ("Photos-20240305-10MM.zip").
  void WritePhotosWithBackups(std::vector<std::string> const& minutes) const;
  // The desktop's configuration folder (XDG_CONFIG_HOME), where Qt's own
  // settings ("QtProject.conf") and the program's folder are.
  std::string ConfigHome() const { return outside_.Root() + "/config"; }
  OutsideDesktop& Outside() { return outside_; }

  // Starts the program on the display with accessibility on and waits until
  // its primary window is painted and shown on the accessibility bus. False,
  // with the reason in failure (and the program's log), when it is not.
  bool StartProgram(QStringList const& arguments = {});
  ProgramRun& Program() { return *program_; }

  // Presses the key (see XDisplay::PressKey) and waits until a control takes
  // the focus after it; that control, or none when none did in time.
  std::optional<Atspi::Accessible> PressKeyForFocusQ(std::string const& chord,
                                                     std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Presses the key (Tab or shift+Tab round the window) until the focus goes
  // to the object of that role and name; that object, or none.
  std::optional<Atspi::Accessible> MoveFocusToQ(std::string const& chord, AtspiRole role, std::string const& name);
  // Ticks every item (Ctrl+A) and presses Back Up (Ctrl+Return) by keys, then
  // answers the key's set-up sheet that comes first for a new user up to its
  // last page: the "Done" that ends the sheet and starts the run, not pressed
  // yet; none, with the reason in failure, when a step does not come.
  std::optional<Atspi::Accessible> BackUpAllUpToTheNewKeysDoneQ();
  // Waits for the item's row, then backs every item up as above, pressing the
  // sheet's "Done", up to the alert that says the run failed; that alert's
  // "Show Details" button, or none, with the reason in failure.
  std::optional<Atspi::Accessible> BackUpAllUpToTheFailureAlertQ(std::string const& itemTitle);
  // The program's folder panel of an extraction and its path field.
  struct FolderPanel {
    Atspi::Accessible panel;
    Atspi::Accessible field;
  };
  // In History (shown already), presses "Extract…" of the item's backup and
  // waits for the folder panel to open with its field focused; none, with the
  // reason in failure, when it does not.
  std::optional<FolderPanel> OpenExtractPanelQ(std::string const& itemTitle);
  // Opens History and its "Prune" sheet over the accessibility bus; the sheet's
  // "Keep" pop-up, with the keyboard focus; none, with the reason in failure,
  // when a step does not come.
  std::optional<Atspi::Accessible> OpenPruningSheetQ();
  // The program on the accessibility bus, once started.
  Atspi::Accessible const& Application() const { return application_; }

  Atspi::AccessibilityBus& Bus() { return *bus_; }
  XDisplay& Display() { return *display_; }

  // What the parts of the desktop wrote, for a failure's message.
  std::string Logs() const;

 private:
  bool StartPart(QProcess& process, QString const& program, QStringList const& arguments, char const* logName);
  bool StartDisplay();
  void Stop(QProcess& process);

  OutsideDesktop outside_;
  std::string runtimeFolder_;
  QString displayName_;
  QProcess xServer_;
  QProcess keyring_;
  QProcess accessibilityBus_;
  QProcess windowManager_;
  std::unique_ptr<XDisplay> display_;
  std::unique_ptr<Atspi::AccessibilityBus> bus_;
  std::unique_ptr<ProgramRun> program_;
  Atspi::Accessible application_;
};

// The names in a folder (not below it).
std::set<std::string> FileNames(std::string const& folder);

// Whether the event shows a notification (what a screen reader says of its own).
bool IsNotificationShown(Atspi::Event const& event);

}  // namespace Main::Testing

// Starts the desktop; fails the test when it does not start.
#define QUORVANE_REQUIRE_REAL_DESKTOP(desktop) ASSERT_TRUE((desktop).ready) << (desktop).failure
