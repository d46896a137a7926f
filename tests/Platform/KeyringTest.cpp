// The keyring through a private Secret Service (never the user's own).
#include "Platform/Keyring.hpp"
#include "Support/PrivateKeyringSession.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Main::Platform {
namespace {

const KeyringItemName kItem{"Keyring Test Account", "Keyring Test Service", "Keyring Test"};

struct ReadOutcome {
  KeyringResult result;
  bool called = false;
  bool hasData = false;
  std::string data;
};

ReadOutcome Read(const KeyringItemName& name) {
  ReadOutcome outcome;
  outcome.result = ReadKeyringItem(name, [&](bool hasData, const unsigned char* bytes, size_t length) {
    outcome.called = true;
    outcome.hasData = hasData;
    if (bytes) {
      outcome.data.assign(reinterpret_cast<const char*>(bytes), length);
    }
  });
  return outcome;
}

TEST(KeyringTest, WriteReplacesReadsAndDeletes) {
  QUORVANE_REQUIRE_PRIVATE_KEYRING();
  DeleteKeyringItem(kItem);

  ReadOutcome missing = Read(kItem);
  EXPECT_EQ(missing.result.status, KeyringStatus::NotFound);
  EXPECT_EQ(missing.result.detail, 0);
  EXPECT_FALSE(missing.called);

  const std::string first = "first secret";
  const std::string second(64, 'b');
  ASSERT_EQ(WriteKeyringItem(kItem, first.data(), first.size()).status, KeyringStatus::Success);
  ASSERT_EQ(WriteKeyringItem(kItem, second.data(), second.size()).status, KeyringStatus::Success);
  // The second write replaced the first item instead of adding another.
  EXPECT_EQ(Main::Testing::CountPrivateKeyringItems(kItem.account, kItem.service), 1);

  ReadOutcome found = Read(kItem);
  ASSERT_EQ(found.result.status, KeyringStatus::Success);
  EXPECT_TRUE(found.called);
  EXPECT_TRUE(found.hasData);
  EXPECT_EQ(found.data, second);

  // Another name is another item.
  const KeyringItemName other{kItem.account, "Another Service", "Another"};
  EXPECT_EQ(Read(other).result.status, KeyringStatus::NotFound);

  EXPECT_EQ(DeleteKeyringItem(kItem).status, KeyringStatus::Success);
  EXPECT_EQ(Read(kItem).result.status, KeyringStatus::NotFound);
  EXPECT_EQ(DeleteKeyringItem(kItem).status, KeyringStatus::NotFound);
}

TEST(KeyringTest, EmptySecretComesBackAsEmptyData) {
  QUORVANE_REQUIRE_PRIVATE_KEYRING();
  ASSERT_EQ(WriteKeyringItem(kItem, nullptr, 0).status, KeyringStatus::Success);
  ReadOutcome found = Read(kItem);
  ASSERT_EQ(found.result.status, KeyringStatus::Success);
  EXPECT_TRUE(found.hasData);
  EXPECT_TRUE(found.data.empty());
  EXPECT_EQ(DeleteKeyringItem(kItem).status, KeyringStatus::Success);
}

// A session bus without a Secret Service, or no bus at all, is an error with a
// detail, never a missing item. Runs in a child process: the bus connection is
// made once per process.
TEST(KeyringDeathTest, NoKeyringIsAnErrorNotAMissingItem) {
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus", 1);
        ::unsetenv("DISPLAY");
        const std::string secret = "x";
        const KeyringResult read = Read(kItem).result;
        const KeyringResult written = WriteKeyringItem(kItem, secret.data(), secret.size());
        const KeyringResult deleted = DeleteKeyringItem(kItem);
        const bool ok = read.status == KeyringStatus::Error && read.detail != 0 &&
                        written.status == KeyringStatus::Error && written.detail != 0 &&
                        deleted.status == KeyringStatus::Error && deleted.detail != 0;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A locked keyring whose unlock prompt cannot be answered (no display here) is
// reported as canceled, never as a missing item, for reading and writing. In a child process, with a
// private keyring of its own.
TEST(KeyringDeathTest, LockedKeyringIsCanceledNotMissing) {
  if (Main::Testing::StartPrivateKeyringSession().missingProgram) {
    GTEST_SKIP() << Main::Testing::StartPrivateKeyringSession().failure;
  }
  EXPECT_EXIT(
      {
        const auto& session = Main::Testing::StartPrivateKeyringSession();
        if (!session.ready) {
          std::exit(2);
        }
        const std::string secret = "locked secret";
        if (WriteKeyringItem(kItem, secret.data(), secret.size()).status != KeyringStatus::Success) {
          std::exit(3);
        }
        std::string failure;
        if (!Main::Testing::LockPrivateLoginCollection(failure)) {
          std::exit(4);
        }
        const ReadOutcome read = Read(kItem);
        if (read.result.status != KeyringStatus::Canceled || read.called) {
          std::exit(10 + static_cast<int>(read.result.status));
        }
        const KeyringResult written = WriteKeyringItem(kItem, secret.data(), secret.size());
        std::exit(written.status == KeyringStatus::Canceled ? 0 : 20 + static_cast<int>(written.status));
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Main::Platform
