// A private keyring for tests: its own D-Bus session bus and a
// gnome-keyring-daemon whose "login" collection is created and unlocked with a
// test password, all under a temporary folder. The user's own session bus and
// keyring are never touched. Started at most once per process (libsecret and
// GDBus keep their bus connection for the life of the process) and stopped
// when the process exits.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace Main::Testing {

struct PrivateKeyringSession {
  bool ready = false;
  // Set when dbus-daemon or gnome-keyring-daemon is not installed.
  bool missingProgram = false;
  // Why the session could not start (with the daemon's output when it has any).
  std::string failure;
  std::string busAddress;
};

// Starts the session on the first call and points this process's
// DBUS_SESSION_BUS_ADDRESS at it; later calls return the same record.
const PrivateKeyringSession& StartPrivateKeyringSession();

// Locks the "login" collection of the running private session, as the desktop
// does when the user locks it. False when the call fails.
bool LockPrivateLoginCollection(std::string& failure);

// Unlocks the "login" collection of the running private session with its
// password. False when the call fails.
bool UnlockPrivateLoginCollection(std::string& failure);

// How many items of the private session carry both attributes; -1 when the
// search fails.
int CountPrivateKeyringItems(const std::string& account, const std::string& service);

}  // namespace Main::Testing

// Starts the private keyring; skips the test when the daemons are not installed
// and fails it when they are but cannot be started.
#define QUORVANE_REQUIRE_PRIVATE_KEYRING()                                                  \
  do {                                                                                      \
    const auto& quorvaneKeyring = ::Main::Testing::StartPrivateKeyringSession();            \
    if (quorvaneKeyring.missingProgram) {                                                   \
      GTEST_SKIP() << quorvaneKeyring.failure;                                              \
    }                                                                                       \
    ASSERT_TRUE(quorvaneKeyring.ready) << "private keyring: " << quorvaneKeyring.failure;   \
  } while (false)
