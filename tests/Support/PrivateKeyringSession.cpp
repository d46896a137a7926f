/*
 * Runs a private session bus and secrets keyring daemon for the tests, started once per process.
 * On first call, StartPrivateKeyringSession builds a function-local static Session. That Session
 * finds both daemons on PATH and gives them a scratch home, data and runtime folder. It starts the
 * bus, reads its address and starts the keyring with the test password on standard input. It then
 * polls over D-Bus until the default alias names an unlocked login collection, and only then
 * points this process's DBUS_SESSION_BUS_ADDRESS at the private bus. The lock, unlock and count
 * helpers each open a fresh connection for one call and fail when the session never became ready.
 */
#include "Support/PrivateKeyringSession.hpp"

#include <gio/gio.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Read by MakeEnvironment to copy this process's variables.
extern char** environ;

namespace Main::Testing {
namespace {

constexpr char kTestPassword[] = "quorvane-test-keyring";
constexpr char kLoginPath[] = "/org/freedesktop/secrets/collection/login";

// Searches PATH entries in order, skipping empty ones, and returns the first executable match; an
// unset or empty PATH falls back to a fixed list, and no match gives an empty string.
std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) {
      continue;
    }
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

// The environment of this process with some variables replaced.
std::vector<std::string> MakeEnvironment(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> result;
  // The match includes the '=', so overriding HOME drops "HOME=/root" but keeps "HOMEX=1".
  // Overrides are appended afterwards in their given order, and an empty value yields "NAME=".
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : overrides) {
      if (text.compare(0, name.size() + 1, name + "=") == 0) {
        replaced = true;
      }
    }
    if (!replaced) {
      result.push_back(std::move(text));
    }
  }
  for (const auto& [name, value] : overrides) {
    result.push_back(name + "=" + value);
  }
  return result;
}

// The pointers point into texts, which must stay alive and unresized until execve; the trailing
// null ends the list.
std::vector<char*> MakePointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Starts a program as a child that dies with this process. stdinFd and
// stdoutFd are handed to it (-1: /dev/null); stderr goes to the log file.
pid_t Spawn(std::vector<std::string> arguments, std::vector<std::string> environment, int stdinFd, int stdoutFd,
            const std::string& logPath) {
  std::vector<char*> argv = MakePointers(arguments);
  std::vector<char*> envp = MakePointers(environment);
  // The log is opened for appending, so both daemons add to one file. Either open failing (-1)
  // falls back to the other descriptor or to /dev/null.
  const int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
      ::_exit(127);
    }
    ::dup2(stdinFd >= 0 ? stdinFd : nullFd, 0);
    ::dup2(stdoutFd >= 0 ? stdoutFd : (logFd >= 0 ? logFd : nullFd), 1);
    ::dup2(logFd >= 0 ? logFd : nullFd, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Only the log and null descriptors are closed here; the caller closes the pipe ends it passed
  // in.
  if (logFd >= 0) {
    ::close(logFd);
  }
  if (nullFd >= 0) {
    ::close(nullFd);
  }
  return pid;
}

std::string ReadLog(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uses a 2000 ms timeout and no auto start, so only the already running daemon can answer. An
// error leaves failure set and returns null; the caller owns a non-null reply.
GVariant* CallOnBus(GDBusConnection* connection, const char* path, const char* interface, const char* method,
                    GVariant* parameters, std::string& failure) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.secrets", path, interface, method,
                                                parameters, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr,
                                                &error);
  if (error) {
    failure = error->message;
    g_error_free(error);
  }
  return reply;
}

// Whether the daemon answers with an unlocked login collection behind the
// "default" alias.
bool IsLoginReady(GDBusConnection* connection, std::string& failure) {
  // ReadAlias returns the object path that the "default" alias names.
  GVariant* alias = CallOnBus(connection, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                              g_variant_new("(s)", "default"), failure);
  if (!alias) {
    return false;
  }
  const gchar* aliasPath = nullptr;
  g_variant_get(alias, "(&o)", &aliasPath);
  const bool isLogin = std::strcmp(aliasPath, kLoginPath) == 0;
  g_variant_unref(alias);
  if (!isLogin) {
    failure = "the default collection is not the login collection";
    return false;
  }
  // Properties.Get wraps the value in a variant, which is unwrapped below.
  GVariant* locked = CallOnBus(connection, kLoginPath, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), failure);
  if (!locked) {
    return false;
  }
  GVariant* value = nullptr;
  g_variant_get(locked, "(v)", &value);
  const bool isLocked = g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(locked);
  if (isLocked) {
    failure = "the login collection is locked";
  }
  return !isLocked;
}

// Connects by address and registers as a bus client, so this works before the process's session
// bus variable points here. Returns null with failure set on error; the caller unrefs a non-null
// connection.
GDBusConnection* ConnectPrivately(const std::string& address, std::string& failure) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (error) {
    failure = std::string("cannot connect to the private bus: ") + error->message;
    g_error_free(error);
  }
  return connection;
}

class Session {
 public:
  Session() { Start(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Stops the keyring before the bus and removes the folder last; a pid of -1 is skipped.
  ~Session() {
    Stop(keyringPid_);
    Stop(busPid_);
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

  const PrivateKeyringSession& GetRecord() const { return record_; }

 private:
  // SIGTERM is followed by a blocking wait, so the child is reaped before the destructor goes on.
  static void Stop(pid_t pid) {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }

  // The daemons' shared log is appended so the reason shows what they printed.
  void Fail(std::string why) {
    record_.failure = std::move(why);
    const std::string log = ReadLog(logPath_);
    if (!log.empty()) {
      record_.failure += "\n--- daemon output ---\n" + log;
    }
  }

  void Start() {
    const std::string busProgram = FindProgram("dbus-daemon");
    const std::string keyringProgram = FindProgram("gnome-keyring-daemon");
    if (busProgram.empty() || keyringProgram.empty()) {
      // Lets callers tell missing tools apart from a start that failed.
      record_.missingProgram = true;
      record_.failure = "dbus-daemon or gnome-keyring-daemon is not installed (tools/install-deps.sh installs them)";
      return;
    }
    // The keyring daemon's control socket lies three levels below this folder, in
    // the test process's short socket folder: below a deep TMPDIR its path would be
    // cut off. A child that ends with _Exit leaves the folder to that folder's owner.
    const char* sockets = std::getenv("QUORVANE_TEST_SOCKETS");
    // Falls back to /tmp when the variable is unset or empty.
    std::string pattern = std::string(sockets && *sockets ? sockets : "/tmp") + "/keyring-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      record_.failure = std::string("cannot make a temporary folder: ") + std::strerror(errno);
      return;
    }
    folder_ = pattern;
    const std::string home = folder_ + "/home";
    const std::string data = folder_ + "/data";
    const std::string runtime = folder_ + "/runtime";
    for (const auto& dir : {home, data, runtime}) {
      ::mkdir(dir.c_str(), 0700);
    }
    logPath_ = folder_ + "/daemons.log";
    std::vector<std::pair<std::string, std::string>> overrides{
        {"HOME", home}, {"XDG_DATA_HOME", data}, {"XDG_RUNTIME_DIR", runtime}, {"XDG_CONFIG_HOME", home + "/.config"}};
    // DISPLAY and WAYLAND_DISPLAY reach the daemons as empty values.
    overrides.push_back({"DISPLAY", ""});
    overrides.push_back({"WAYLAND_DISPLAY", ""});

    // The bus prints its address on the pipe, then keeps running as our child.
    int addressPipe[2];
    if (::pipe2(addressPipe, O_CLOEXEC) != 0) {
      record_.failure = "pipe failed";
      return;
    }
    // --print-address=1 writes to descriptor 1, which Spawn wires to the pipe. Closing the
    // parent's write end right after lets read see end of file if the bus dies without printing.
    busPid_ = Spawn({busProgram, "--session", "--nofork", "--print-address=1"}, MakeEnvironment(overrides), -1,
                    addressPipe[1], logPath_);
    ::close(addressPipe[1]);
    std::string address;
    char c;
    // Reads byte by byte up to the first newline, so only the address line is taken.
    while (::read(addressPipe[0], &c, 1) == 1 && c != '\n') {
      address.push_back(c);
    }
    ::close(addressPipe[0]);
    if (busPid_ <= 0 || address.empty()) {
      Fail("dbus-daemon did not start");
      return;
    }
    record_.busAddress = address;
    // From here on, only the keyring daemon's environment carries the private bus address.
    overrides.push_back({"DBUS_SESSION_BUS_ADDRESS", address});

    // The keyring daemon reads the password on its standard input: it creates
    // the login collection with it, or unlocks the existing one.
    int passwordPipe[2];
    if (::pipe2(passwordPipe, O_CLOEXEC) != 0) {
      record_.failure = "pipe failed";
      return;
    }
    keyringPid_ = Spawn({keyringProgram, "--foreground", "--unlock", "--components=secrets"},
                        MakeEnvironment(overrides), passwordPipe[0], -1, logPath_);
    ::close(passwordPipe[0]);
    // Writes the password without its terminating NUL; closing the write end then ends the
    // daemon's input.
    const ssize_t written = ::write(passwordPipe[1], kTestPassword, sizeof kTestPassword - 1);
    ::close(passwordPipe[1]);
    if (keyringPid_ <= 0 || written != static_cast<ssize_t>(sizeof kTestPassword - 1)) {
      Fail("gnome-keyring-daemon did not start");
      return;
    }

    std::string why;
    GDBusConnection* connection = ConnectPrivately(address, why);
    if (!connection) {
      Fail(why);
      return;
    }
    // Polls every 50 ms for up to 15 s. A keyring daemon that exits ends the loop at once, and its
    // pid is set to -1 so the destructor does not signal or wait on a process already reaped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(keyringPid_, &status, WNOHANG) == keyringPid_) {
        keyringPid_ = -1;
        why = "gnome-keyring-daemon exited";
        break;
      }
      ready = IsLoginReady(connection, why);
      if (!ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    g_object_unref(connection);
    if (!ready) {
      Fail("the private keyring did not become ready: " + why);
      return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    record_.ready = true;
  }

  PrivateKeyringSession record_;
  std::string folder_;
  std::string logPath_;
  pid_t busPid_ = -1;
  pid_t keyringPid_ = -1;
};

}  // namespace

const PrivateKeyringSession& StartPrivateKeyringSession() {
  // A function-local static, so the first call starts the daemons, later calls reuse them, and
  // both stop at process exit.
  static Session session;
  return session.GetRecord();
}

bool LockPrivateLoginCollection(std::string& failure) {
  const PrivateKeyringSession& session = StartPrivateKeyringSession();
  if (!session.ready) {
    failure = "the private keyring is not running";
    return false;
  }
  GDBusConnection* connection = ConnectPrivately(session.busAddress, failure);
  if (!connection) {
    return false;
  }
  // Lock takes an array of collection paths; the null ends the one-element list.
  const gchar* paths[] = {kLoginPath, nullptr};
  GVariant* reply = CallOnBus(connection, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                              g_variant_new("(^ao)", paths), failure);
  g_object_unref(connection);
  if (!reply) {
    return false;
  }
  g_variant_unref(reply);
  return true;
}

bool UnlockPrivateLoginCollection(std::string& failure) {
  const PrivateKeyringSession& session = StartPrivateKeyringSession();
  if (!session.ready) {
    failure = "the private keyring is not running";
    return false;
  }
  GDBusConnection* connection = ConnectPrivately(session.busAddress, failure);
  if (!connection) {
    return false;
  }
  // The daemon's own unlock with the password: the Secret Service's Unlock
  // would ask through a prompt, which nobody answers here.
  GVariant* opened = CallOnBus(connection, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                               "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")), failure);
  if (!opened) {
    g_object_unref(connection);
    return false;
  }
  gchar* sessionPath = nullptr;
  // The output variant of the plain session is skipped (nullptr); the session path is copied out
  // and freed below.
  g_variant_get(opened, "(vo)", nullptr, &sessionPath);
  g_variant_unref(opened);
  // The secret is the session path, empty parameters, the password bytes without NUL, and a
  // content type.
  GVariant* password = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, kTestPassword, sizeof kTestPassword - 1, 1);
  GVariant* parameters = g_variant_new("(o(o@ay@ays))", kLoginPath, sessionPath,
                                       g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1), password,
                                       "text/plain");
  GVariant* reply = CallOnBus(connection, "/org/freedesktop/secrets",
                              "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
                              parameters, failure);
  g_free(sessionPath);
  g_object_unref(connection);
  if (!reply) {
    return false;
  }
  g_variant_unref(reply);
  return true;
}

// Returns -1 when the session is not ready, the connection fails or the search fails.
int CountPrivateKeyringItems(const std::string& account, const std::string& service) {
  const PrivateKeyringSession& session = StartPrivateKeyringSession();
  std::string failure;
  GDBusConnection* connection = session.ready ? ConnectPrivately(session.busAddress, failure) : nullptr;
  if (!connection) {
    return -1;
  }
  GVariantBuilder attributes;
  g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
  g_variant_builder_add(&attributes, "{ss}", "account", account.c_str());
  g_variant_builder_add(&attributes, "{ss}", "service", service.c_str());
  GVariant* reply = CallOnBus(connection, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                              "SearchItems", g_variant_new("(a{ss})", &attributes), failure);
  g_object_unref(connection);
  if (!reply) {
    return -1;
  }
  // SearchItems answers with the unlocked paths first and the locked ones second; the count adds
  // both.
  GVariant* unlocked = g_variant_get_child_value(reply, 0);
  GVariant* locked = g_variant_get_child_value(reply, 1);
  const int count = static_cast<int>(g_variant_n_children(unlocked) + g_variant_n_children(locked));
  g_variant_unref(unlocked);
  g_variant_unref(locked);
  g_variant_unref(reply);
  return count;
}

}  // namespace Main::Testing
