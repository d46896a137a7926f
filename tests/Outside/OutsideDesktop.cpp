#include "OutsideDesktop.hpp"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QStandardPaths>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace Main::Testing {

namespace {

namespace fs = std::filesystem;

constexpr char kProgram[] = QUORVANE_PROGRAM;

// The folders of the desktop, below its root, each made private to the user.
constexpr char const* kFolders[] = {"home", "data", "config", "cache", "runtime", "tmp"};

std::string ReadWholeFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A TCP port nobody listens on now. Qt's display server listens on every
// address, so the port is tried there.
int FindFreePort() {
  int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return 0;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace

OutsideDesktop::OutsideDesktop() : root_(scratch_ / "desktop") {
  for (char const* folder : kFolders) {
    std::error_code error;
    fs::create_directories(root_ + "/" + folder, error);
    fs::permissions(root_ + "/" + folder, fs::perms::owner_all, error);
  }
  QString const program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (program.isEmpty()) {
    missingBusDaemon = true;
    failure = "dbus-daemon is not installed";
    return;
  }
  busDaemon_.setProgram(program);
  busDaemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  // It warns about limits it may not raise; nothing a test needs.
  busDaemon_.setStandardErrorFile(QProcess::nullDevice());
  busDaemon_.start();
  if (!busDaemon_.waitForStarted(10000)) {
    failure = "dbus-daemon did not start";
    return;
  }
  while (!busDaemon_.canReadLine() && busDaemon_.waitForReadyRead(10000)) {
  }
  busAddress_ = QString::fromUtf8(busDaemon_.readLine()).trimmed();
  if (busAddress_.isEmpty()) {
    failure = "dbus-daemon did not tell its address";
    return;
  }
  static std::atomic<int> connections{0};
  connectionName_ = QStringLiteral("outside-desktop-%1").arg(connections++);
  if (!QDBusConnection::connectToBus(busAddress_, connectionName_).isConnected()) {
    failure = "could not connect to the private session bus";
    return;
  }
  ready = true;
}

OutsideDesktop::~OutsideDesktop() {
  if (!connectionName_.isEmpty()) {
    QDBusConnection::disconnectFromBus(connectionName_);
  }
  if (busDaemon_.state() != QProcess::NotRunning) {
    busDaemon_.terminate();
    if (!busDaemon_.waitForFinished(5000)) {
      busDaemon_.kill();
      busDaemon_.waitForFinished(5000);
    }
  }
}

QProcessEnvironment OutsideDesktop::Environment(QString const& platform) const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  auto const set = [&](char const* name, std::string const& value) {
    environment.insert(QString::fromLatin1(name), QString::fromStdString(value));
  };
  set("HOME", Home());
  set("XDG_DATA_HOME", root_ + "/data");
  set("XDG_CONFIG_HOME", root_ + "/config");
  set("XDG_CACHE_HOME", root_ + "/cache");
  set("XDG_RUNTIME_DIR", root_ + "/runtime");
  set("TMPDIR", root_ + "/tmp");
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  // No other display or session manager of the machine's.
  for (char const* name : {"DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER", "QUORVANE_TEST_HOME"}) {
    environment.remove(QString::fromLatin1(name));
  }
  for (QString const& name : extraEnvironment_.keys()) {
    environment.insert(name, extraEnvironment_.value(name));
  }
  return environment;
}

std::set<std::string> OutsideDesktop::ListFiles() const {
  std::set<std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    files.insert(fs::relative(it->path(), root_).string());
  }
  return files;
}

std::set<pid_t> OutsideDesktop::FindProcessesOfTheDesktop() const {
  std::string const marker = "HOME=" + Home();
  std::set<pid_t> found;
  std::error_code error;
  for (auto const& entry : fs::directory_iterator("/proc", error)) {
    std::string const name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    pid_t const pid = static_cast<pid_t>(std::stol(name));
    if (pid == ::getpid()) {
      continue;
    }
    // Entries are NUL-separated; a process that is gone reads as empty.
    std::string const environ = ReadWholeFile("/proc/" + name + "/environ");
    size_t start = 0;
    while (start < environ.size()) {
      size_t end = environ.find('\0', start);
      if (end == std::string::npos) {
        end = environ.size();
      }
      if (environ.compare(start, end - start, marker) == 0) {
        found.insert(pid);
        break;
      }
      start = end + 1;
    }
  }
  return found;
}

std::optional<QString> OutsideDesktop::NameOwnerQ(QString const& name) {
  QDBusConnectionInterface* bus = QDBusConnection(connectionName_).interface();
  if (bus == nullptr || !bus->isServiceRegistered(name).value()) {
    return std::nullopt;
  }
  QDBusReply<QString> const owner = bus->serviceOwner(name);
  return owner.isValid() ? std::optional<QString>(owner.value()) : std::nullopt;
}

std::optional<pid_t> OutsideDesktop::ConnectionProcessQ(QString const& connection) {
  QDBusConnectionInterface* bus = QDBusConnection(connectionName_).interface();
  if (bus == nullptr) {
    return std::nullopt;
  }
  QDBusReply<uint> const pid = bus->servicePid(connection);
  return pid.isValid() ? std::optional<pid_t>(static_cast<pid_t>(pid.value())) : std::nullopt;
}

ProgramRun::ProgramRun(OutsideDesktop& desktop, std::string const& logName)
    : desktop_(desktop), logPath_(desktop.LogPath(logName)) {}

ProgramRun::~ProgramRun() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(10000);
  }
}

bool ProgramRun::Start(QString const& platform, QStringList const& arguments) {
  process_.setProgram(QString::fromLatin1(kProgram));
  process_.setArguments(arguments);
  process_.setWorkingDirectory(QString::fromStdString(desktop_.Home()));
  process_.setProcessEnvironment(desktop_.Environment(platform));
  process_.setStandardInputFile(QProcess::nullDevice());
  // Both streams append to one fresh log, so neither writes over the other.
  std::ofstream(logPath_, std::ios::trunc);
  process_.setStandardOutputFile(QString::fromStdString(logPath_), QIODevice::Append);
  process_.setStandardErrorFile(QString::fromStdString(logPath_), QIODevice::Append);
  process_.start();
  return process_.waitForStarted(10000);
}

bool ProgramRun::StartOffscreen(QStringList const& arguments) { return Start(QStringLiteral("offscreen"), arguments); }

bool ProgramRun::StartOnX11(QStringList const& arguments) { return Start(QStringLiteral("xcb"), arguments); }

bool ProgramRun::StartOnDisplay(QStringList const& arguments) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = FindFreePort();
    if (port_ == 0 || !Start(QStringLiteral("vnc:size=1280x800:port=%1").arg(port_), arguments)) {
      return false;
    }
    // Qt's display server says whether it listens; a port taken meanwhile by
    // another process means another try.
    std::string const listening = "QVncServer created on port " + std::to_string(port_);
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end && process_.state() == QProcess::Running) {
      std::string const log = Log();
      if (log.find(listening) != std::string::npos) {
        return true;
      }
      if (log.find("QVncServer could not") != std::string::npos) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    process_.kill();
    process_.waitForFinished(10000);
  }
  return false;
}

bool ProgramRun::WaitForLog(std::string const& text, int milliseconds) const {
  auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (Log().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string ProgramRun::Log() const { return ReadWholeFile(logPath_); }

bool ProgramRun::WaitForEnd(int milliseconds) {
  return process_.state() == QProcess::NotRunning || process_.waitForFinished(milliseconds);
}

std::optional<int> ProgramRun::WaitForExitCode(int milliseconds) {
  if (!WaitForEnd(milliseconds)) {
    process_.kill();
    process_.waitForFinished(10000);
    return std::nullopt;
  }
  if (process_.exitStatus() != QProcess::NormalExit) {
    return std::nullopt;
  }
  return process_.exitCode();
}

}  // namespace Main::Testing
