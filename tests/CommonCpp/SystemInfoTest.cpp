/*
 * Tests how an executable's display name is derived from a path, and what the running test binary
 * reports about itself. The table expects the last path component with only its last extension
 * dropped. It covers nested extensions, dotfiles, trailing dots, empty and root paths, and
 * non-UTF-8 bytes, where no name is given.
 */
#include "CommonCpp/SystemInfo.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SystemInfoTest, ExecutableNameIsTheLastComponentWithoutExtension) {
  const struct {
    std::string path;
    const char* name;  // null: none
  } cases[] = {
      {"/Applications/Example.app/Contents/MacOS/Example", "Example"},
      {"/usr/bin/quorvane", "quorvane"},
      {"/opt/tools/backup.bin", "backup"},
      {"/opt/tools/archive.tar.gz", "archive.tar"},
      {"/opt/tools/.hidden", ".hidden"},
      {"relative/name.", "name"},
      {"/", nullptr},
      {"", nullptr},
      {"/opt/\xff\xfe", nullptr},  // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<Main::String> name = Main::System::MakeExecutableNameQ(c.path);
    if (c.name == nullptr) {
      EXPECT_FALSE(name);
    } else {
      ASSERT_TRUE(name);
      EXPECT_EQ(name->GetStdString(), c.name);
    }
  }
}

TEST(SystemInfoTest, AnswersOfTheRunningProgram) {
  const std::optional<Main::String> name = Main::System::GetExecutableNameQ();
  ASSERT_TRUE(name);
  // Holds only when the test binary is built under this name and the build defines the version
  // macro used below.
  EXPECT_EQ(name->GetStdString(), "common_tests");
  EXPECT_TRUE(name->SharesCoreWith(*Main::System::GetExecutableNameQ()));  // asked once

  const std::optional<Main::String> version = Main::System::GetBundleShortVersionStringQ();
  ASSERT_TRUE(version);
  EXPECT_EQ(version->GetStdString(), QUORVANE_VERSION);
  // The test expects to run on OS version 11 or later.
  EXPECT_FALSE(Main::System::IsOsVersionBelow11());
}

}  // namespace
