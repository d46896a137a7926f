/*
 * Brings up a private desktop for one test: a virtual X display, a keyring unlocked with a
 * password, an accessibility bus and a window manager, each started as a child process that logs
 * to its own file. The constructor then joins this process to that desktop, so its accessibility
 * client watches the program the way a screen reader would. The constructor runs its steps in a
 * fixed order: runtime folder, display, keyring, accessibility bus, window manager, client bus.
 * Any step that fails sets failure and returns, leaving ready false. StartProgram launches the
 * program and waits for it on the bus; the helpers then drive it with key presses and accessible
 * actions. The destructor stops the parts and removes the runtime folder.
 */
#include "Desktop/RealDesktop.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QScopeGuard>
#include <QStandardPaths>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace Main::Testing {

namespace {

namespace fs = std::filesystem;

// The line in the program's log that StartProgram waits for before it looks for the program on the
// accessibility bus.
constexpr char kWindowPainted[] = "Primary window painted";
// The log files that Logs() gathers into failure messages; these are the names that the
// constructor and StartDisplay give to StartPart.
constexpr char const* kPartLogs[] = {"display.log", "keyring.log", "accessibility.log", "window-manager.log"};

// Waits until the condition holds or the part has ended or the time is up.
bool WaitFor(std::function<bool()> const& condition, QProcess const& part,
             std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  // Polls every 20 ms. It returns false early once the part has exited, so a part that crashed
  // does not cost the whole limit; with the default 20 s, that is at most about 1000 checks.
  auto const end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (part.state() == QProcess::NotRunning || std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Gives an empty string for a file that cannot be opened, and Logs() skips such a file.
std::string ReadWholeFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reply's first argument as text; empty when the call failed.
QString CallForText(QDBusConnection& bus, QString const& service, QString const& path, QString const& interface,
                    QString const& method, QVariantList const& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  // The bus would start a service of its own by that name otherwise.
  call.setAutoStartService(false);
  // Blocks for at most 2000 ms. A timeout or error reply is not a ReplyMessage, so the caller gets
  // the empty text it treats as not ready yet.
  QDBusMessage const reply = bus.call(call, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return {};
  }
  QVariant const first = reply.arguments().first();
  // Replies that carry an object path (ReadAlias answers with one) give the path itself; any other
  // value gives its string form.
  return first.canConvert<QDBusObjectPath>() ? first.value<QDBusObjectPath>().path() : first.toString();
}

}  // namespace

RealDesktop::RealDesktop() {
  // libatspi connects to one accessibility bus for the life of the process.
  static bool started = false;
  // libatspi allows one accessibility bus per process, so a second RealDesktop in the same process
  // only sets failure and stays not ready.
  if (started) {
    failure = "one real desktop per process: run one test at a time (CTest does)";
    return;
  }
  started = true;
  if (!outside_.ready) {
    failure = outside_.failure;
    return;
  }
  // The keyring and accessibility buses put their sockets below the runtime
  // folder: a path below a deep temporary folder would be too long for one.
  char const* sockets = std::getenv("QUORVANE_TEST_SOCKETS");
  // An unset or empty variable falls back to /tmp. mkdtemp fills in the XXXXXX in place, so
  // pattern holds the real folder name afterwards.
  std::string pattern = std::string(sockets && *sockets ? sockets : "/tmp") + "/desktop-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    failure = "could not make the runtime folder";
    return;
  }
  runtimeFolder_ = pattern;
  // A desktop names its accessibility bus on the display and the session bus
  // only. (Qt given the address outright never turns accessibility on.)
  ::unsetenv("AT_SPI_BUS_ADDRESS");
  outside_.AddToEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtimeFolder_));
  outside_.AddToEnvironment(QStringLiteral("XDG_CURRENT_DESKTOP"), QString());
  if (!StartDisplay()) {
    return;
  }

  // Qt keys bus connections by name, so the counter gives each desktop a name of its own. The
  // scope guard drops the connection whenever the constructor returns, by any path.
  static std::atomic<int> connections{0};
  QString const connectionName = QStringLiteral("real-desktop-%1").arg(connections++);
  QDBusConnection bus = QDBusConnection::connectToBus(outside_.BusAddress(), connectionName);
  auto const disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(connectionName); });

  // The keyring reads its password on its standard input and creates or
  // unlocks the login collection with it.
  if (!StartPart(keyring_, QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")},
                 "keyring.log")) {
    return;
  }
  // The password goes in before the write channel is closed; closing it is what lets the daemon
  // see the end of its input.
  keyring_.write("desktop-password");
  keyring_.waitForBytesWritten(5000);
  keyring_.closeWriteChannel();
  if (!WaitFor(
          [&] {
            QString const path = CallForText(bus, QStringLiteral("org.freedesktop.secrets"),
                                             QStringLiteral("/org/freedesktop/secrets"),
                                             QStringLiteral("org.freedesktop.Secret.Service"),
                                             QStringLiteral("ReadAlias"), {QStringLiteral("default")});
            // ReadAlias answers "/" while there is no default collection, so only a real path
            // counts as the login collection being open.
            return !path.isEmpty() && path != QStringLiteral("/");
          },
          keyring_)) {
    failure = "the keyring did not open its login collection\n" + Logs();
    return;
  }

  if (!StartPart(accessibilityBus_, QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                 {QStringLiteral("--launch-immediately")}, "accessibility.log")) {
    return;
  }
  if (!WaitFor(
          [&] {
            // A non-empty address from GetAddress means the launcher has its bus up.
            return !CallForText(bus, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"))
                        .isEmpty();
          },
          accessibilityBus_)) {
    failure = "the accessibility bus did not start\n" + Logs();
    return;
  }

  if (!StartPart(windowManager_, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, "window-manager.log")) {
    return;
  }
  if (!WaitFor([&] { return display_->HasWindowManager(); }, windowManager_)) {
    failure = "the window manager did not start\n" + Logs();
    return;
  }

  // This process joins the desktop: its accessibility client finds the bus
  // through the display and the session bus, as the program does.
  ::setenv("DISPLAY", displayName_.toStdString().c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", outside_.BusAddress().toStdString().c_str(), 1);
  // The client bus is made only after DISPLAY and DBUS_SESSION_BUS_ADDRESS point at this desktop,
  // since that is how it finds the accessibility bus.
  bus_ = std::make_unique<Atspi::AccessibilityBus>();
  if (!bus_->ready) {
    failure = bus_->failure;
    return;
  }
  ready = true;
}

RealDesktop::~RealDesktop() {
  // The program and this process's handles on the bus go first, then the parts they lean on, and
  // the X server last, after the connection to it is closed.
  application_ = {};
  program_.reset();
  bus_.reset();
  Stop(windowManager_);
  Stop(accessibilityBus_);
  Stop(keyring_);
  display_.reset();
  Stop(xServer_);
  // What the parts started (the accessibility bus's own daemons) goes too.
  for (pid_t const pid : outside_.FindProcessesOfTheDesktop()) {
    ::kill(pid, SIGKILL);
  }
  // runtimeFolder_ stays empty when the constructor stopped before mkdtemp succeeded, and then
  // there is nothing to remove.
  if (!runtimeFolder_.empty()) {
    std::error_code ignored;
    fs::remove_all(runtimeFolder_, ignored);
  }
}

// The folder is created on every call, so writers can use it right away; creation errors are
// ignored.
std::string RealDesktop::DataFolder() const {
  std::string const folder = outside_.Root() + "/data/Quorvane";
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  return folder;
}

// Lists only the names (not the paths) of the folder's direct entries. A set compares regardless
// of order.
std::set<std::string> FileNames(std::string const& folder) {
  std::set<std::string> names;
  for (fs::directory_entry const& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

bool IsNotificationShown(Atspi::Event const& event) {
  return event.type == "object:state-changed:showing" && event.detail1 == 1 && event.sourceRole == "notification";
}

// Each title gets a source folder holding note.txt and a Zip entry backing up to Home()/Backups. A
// comma goes before every entry except the one that follows '['; {"Letters", "Photos"} gives
// [{…Letters…},{…Photos…}].
void RealDesktop::WriteNoteItems(std::vector<std::string> const& titles) const {
  std::string places = R"({"Version": 1, "Places": [)";
  for (std::string const& title : titles) {
    std::string const source = Home() + "/" + title;
    fs::create_directories(source);
    std::ofstream(source + "/note.txt") << "note";
    places += std::string(places.back() == '[' ? "" : ",") + R"({"Title": ")" + title + R"(", "SourcePath": ")" +
              source + R"(", "DestinationPath": ")" + Home() + R"(/Backups", "BackupKind": "Zip"})";
  }
  std::ofstream(DataFolder() + "/Places.json") << places << "]}";
}

// Each minute becomes one 2500-byte backup of 5 March 2024 at 10:minute; "04" gives
// Photos-20240305-1004.zip.
void RealDesktop::WritePhotosWithBackups(std::vector<std::string> const& minutes) const {
  fs::create_directories(Home() + "/Photos");
  fs::create_directories(Home() + "/Backups");
  for (std::string const& minute : minutes) {
    std::ofstream(Home() + "/Backups/Photos-20240305-10" + minute + ".zip", std::ios::binary)
        << std::string(2500, 'z');
  }
  std::ofstream(DataFolder() + "/Places.json")
      << R"({"Version": 1, "Places": [{"Title": "Photos", "SourcePath": ")" << Home()
      << R"(/Photos", "DestinationPath": ")" << Home() << R"(/Backups", "BackupKind": "Zip"}]})";
}

bool RealDesktop::StartPart(QProcess& process, QString const& program, QStringList const& arguments,
                            char const* logName) {
  // An absolute path is used as it stands, and any other name is searched for on PATH. An empty
  // result or a missing file is reported as not installed.
  QString const path = program.startsWith(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
  if (path.isEmpty() || !fs::exists(path.toStdString())) {
    failure = program.toStdString() + " is not installed (tools/install-deps.sh installs it)";
    return false;
  }
  process.setProgram(path);
  process.setArguments(arguments);
  process.setWorkingDirectory(QString::fromStdString(outside_.Home()));
  process.setProcessEnvironment(outside_.Environment(QStringLiteral("xcb")));
  // A part never outlives the test, even one that crashed.
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  std::string const log = outside_.LogPath(logName);
  // The display server tells its number on its standard output (read below).
  if (&process != &xServer_) {
    // The X server's standard output stays a pipe, because StartDisplay reads the display number
    // from it.
    process.setStandardOutputFile(QString::fromStdString(log), QIODevice::Append);
  }
  process.setStandardErrorFile(QString::fromStdString(log), QIODevice::Append);
  process.start();
  if (!process.waitForStarted(10000)) {
    failure = program.toStdString() + " did not start\n" + Logs();
    return false;
  }
  return true;
}

bool RealDesktop::StartDisplay() {
  // The server picks a free display and writes its number on the descriptor
  // given, its standard output here.
  if (!StartPart(xServer_, QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-noreset")},
                 "display.log")) {
    return false;
  }
  QString number;
  if (!WaitFor(
          [&] {
            // The number can arrive in pieces, so the reads accumulate until a newline; "99\n"
            // becomes the display ":99".
            xServer_.waitForReadyRead(50);
            number += QString::fromLatin1(xServer_.readAllStandardOutput());
            return number.endsWith(QLatin1Char('\n'));
          },
          xServer_)) {
    failure = "the X server did not tell its display\n" + Logs();
    return false;
  }
  displayName_ = QStringLiteral(":") + number.trimmed();
  display_ = std::make_unique<XDisplay>(displayName_.toStdString());
  if (!display_->IsOpen()) {
    failure = "could not connect to the X server\n" + Logs();
    return false;
  }
  // From here on, the later parts and the program get this display in their environment.
  outside_.AddToEnvironment(QStringLiteral("DISPLAY"), displayName_);
  return true;
}

bool RealDesktop::StartProgram(QStringList const& arguments) {
  // Qt turns its accessibility bridge on only when asked; without this, the program would not
  // appear on the bus.
  outside_.AddToEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  program_ = std::make_unique<ProgramRun>(outside_, "program.log");
  if (!program_->StartOnX11(arguments)) {
    failure = "the program did not start";
    return false;
  }
  if (!program_->WaitForLog(kWindowPainted)) {
    failure = "the program painted no window\n" + program_->Log();
    return false;
  }
  // The program is found on the bus by its process id, not by its name.
  std::optional<Atspi::Accessible> const application = bus_->WaitForApplicationQ(program_->Pid());
  if (!application) {
    failure = "the program is not on the accessibility bus\n" + program_->Log();
    return false;
  }
  application_ = *application;
  // The application can be on the bus before its window is; this waits until any top-level window
  // shows.
  bool const shown = bus_->WaitUntil([&] {
    for (Atspi::Accessible const& window : application_.Children()) {
      if (window.HasState(ATSPI_STATE_SHOWING)) {
        return true;
      }
    }
    return false;
  });
  if (!shown) {
    failure = "the program's window is not shown on the accessibility bus\n" + Atspi::DumpTree(application_);
    return false;
  }
  return true;
}

std::optional<Atspi::Accessible> RealDesktop::PressKeyForFocusQ(std::string const& chord,
                                                                std::chrono::milliseconds limit) {
  // The mark is taken before the key is pressed, so only focus that comes from the press counts.
  // The result is the first object to take the focus, which may be a stop on the way.
  size_t const mark = bus_->Mark();
  if (!display_->PressKey(chord)) {
    return std::nullopt;
  }
  std::optional<Atspi::Event> const focus = bus_->WaitForEventQ(
      mark, [](Atspi::Event const& event) { return event.type == "object:state-changed:focused" && event.detail1 == 1; },
      limit);
  if (!focus) {
    return std::nullopt;
  }
  return focus->source;
}

std::optional<Atspi::Accessible> RealDesktop::MoveFocusToQ(std::string const& chord, AtspiRole role,
                                                           std::string const& name) {
  // At most 25 presses; a target that is never reached gives nullopt instead of looping forever.
  for (int press = 0; press < 25; ++press) {
    std::optional<Atspi::Accessible> const focused = PressKeyForFocusQ(chord);
    if (focused && focused->Role() == role && focused->Name() == name) {
      return focused;
    }
  }
  return std::nullopt;
}

std::optional<Atspi::Accessible> RealDesktop::BackUpAllUpToTheNewKeysDoneQ() {
  // ctrl+a ticks every item and ctrl+Return starts the run. The run must bring up a sheet that
  // takes the focus.
  if (!display_->PressKey("ctrl+a") || !PressKeyForFocusQ("ctrl+Return").has_value()) {
    failure = "Back Up brought no sheet up\n" + bus_->DescribeSince(0);
    return std::nullopt;
  }
  // The sheet's first choice has the focus: a new user.
  display_->PressKey("space");
  for (char const* const button : {"Continue", "Done"}) {
    std::optional<Atspi::Accessible> const next =
        bus_->WaitForQ(application_, Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, button));
    if (!next) {
      failure = std::string("the key's set-up showed no ") + button + "\n" + Atspi::DumpTree(application_);
      return std::nullopt;
    }
    if (std::string(button) == "Done") {
      return next;
    }
    // Continue is pressed, while Done is returned unpressed, so the caller chooses when the run
    // begins.
    next->DoAction("Press");
  }
  return std::nullopt;
}

std::optional<Atspi::Accessible> RealDesktop::BackUpAllUpToTheFailureAlertQ(std::string const& itemTitle) {
  // The row must be showing before Back Up; the alert may take up to 60 s to come while the run
  // fails.
  if (!bus_->WaitForQ(application_, Atspi::ShowingRoleAndName(ATSPI_ROLE_CHECK_BOX, itemTitle))) {
    failure = "no row of " + itemTitle + "\n" + Atspi::DumpTree(application_);
    return std::nullopt;
  }
  std::optional<Atspi::Accessible> const done = BackUpAllUpToTheNewKeysDoneQ();
  if (!done || !done->DoAction("Press")) {
    return std::nullopt;
  }
  std::optional<Atspi::Accessible> details = bus_->WaitForQ(
      application_, Atspi::ShowingRoleAndName(ATSPI_ROLE_PUSH_BUTTON, "Show Details"), std::chrono::seconds(60));
  if (!details) {
    failure = "the run ended with no alert of its failure\n" + Atspi::DumpTree(application_) + program_->Log();
  }
  return details;
}

std::optional<RealDesktop::FolderPanel> RealDesktop::OpenExtractPanelQ(std::string const& itemTitle) {
  std::optional<Atspi::Accessible> const extract = bus_->WaitForQ(application_, [&](Atspi::Accessible const& node) {
    return node.Role() == ATSPI_ROLE_PUSH_BUTTON && node.Name().starts_with("Extract\u2026 " + itemTitle) &&
           node.HasState(ATSPI_STATE_SHOWING);
  });
  if (!extract || !extract->DoAction("Press")) {
    failure = "no Extract\u2026 of " + itemTitle + " to press\n" + Atspi::DumpTree(application_);
    return std::nullopt;
  }
  std::optional<FolderPanel> opened;
  bus_->WaitUntil([&] {
    for (Atspi::Accessible const& window : application_.Children()) {
      // The folder panel is recognised by its window title and by a text field that holds the
      // focus inside it.
      if (window.Name() == "Select destination folder" && window.HasState(ATSPI_STATE_SHOWING)) {
        std::optional<Atspi::Accessible> const field = Atspi::FocusedQ(window);
        if (field && field->Role() == ATSPI_ROLE_TEXT) {
          opened = FolderPanel{window, *field};
          return true;
        }
      }
    }
    return false;
  });
  if (!opened) {
    failure = "no folder panel with its field focused\n" + Atspi::DumpTree(application_);
  }
  return opened;
}

std::optional<Atspi::Accessible> RealDesktop::OpenPruningSheetQ() {
  std::optional<Atspi::Accessible> const history =
      bus_->WaitForQ(application_, Atspi::ShowingRoleAndName(ATSPI_ROLE_LIST_ITEM, "History"));
  if (!history || !history->DoAction("Press")) {
    failure = "no History to press\n" + Atspi::DumpTree(application_);
    return std::nullopt;
  }
  // Prune must also be sensitive, because pressing a disabled button would bring no sheet.
  std::optional<Atspi::Accessible> const prune = bus_->WaitForQ(application_, [](Atspi::Accessible const& node) {
    return node.Role() == ATSPI_ROLE_PUSH_BUTTON && node.Name() == "Prune" && node.HasState(ATSPI_STATE_SHOWING) &&
           node.HasState(ATSPI_STATE_SENSITIVE);
  });
  if (!prune || !prune->DoAction("Press")) {
    failure = "no Prune to press\n" + Atspi::DumpTree(application_);
    return std::nullopt;
  }
  std::optional<Atspi::Accessible> const keep =
      bus_->WaitForQ(application_, Atspi::ShowingRoleAndName(ATSPI_ROLE_COMBO_BOX, "Keep"));
  if (!keep) {
    failure = "the pruning sheet showed no Keep\n" + Atspi::DumpTree(application_);
    return std::nullopt;
  }
  // The sheet gives its first control the focus once it is up; Tab reaches
  // it when that came before the window had the keyboard.
  if (!bus_->WaitUntil([&] { return keep->HasState(ATSPI_STATE_FOCUSED); }, std::chrono::seconds(5)) &&
      !MoveFocusToQ("Tab", ATSPI_ROLE_COMBO_BOX, "Keep")) {
    failure = "Keep never had the focus\n" + bus_->DescribeSince(0);
    return std::nullopt;
  }
  return keep;
}

// Joins every non-empty part log under a header with its name, for failure messages.
std::string RealDesktop::Logs() const {
  std::string logs;
  for (char const* name : kPartLogs) {
    std::string const text = ReadWholeFile(outside_.LogPath(name));
    if (!text.empty()) {
      logs += std::string("--- ") + name + " ---\n" + text;
    }
  }
  return logs;
}

// A part gets 5 s to end after terminate, then it is killed and given another 5 s.
void RealDesktop::Stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) {
    return;
  }
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

}  // namespace Main::Testing
