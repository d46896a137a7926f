/*
 * Checks the address builders used before anything reaches the desktop. A text yields a web
 * address only when it is a well-formed https address. A file path yields an escaped file address,
 * made absolute against the current folder.
 */
#include "Platform/Desktop.hpp"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(DesktopTest, OnlyWellFormedHttpsAddressesAreOpened) {
  const struct {
    const char* text;
    const char* address;  // null: refused
  } cases[] = {
      {"https://example.com/download?v=1.0", "https://example.com/download?v=1.0"},
      {"HTTPS://Example.COM/Path", "https://example.com/Path"},
      {"https://example.com/a%20b", "https://example.com/a%20b"},
      {"https://example.com/a b", nullptr},  // a space: not an address
      {"http://example.com/", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"--help", nullptr},
      {"https:///no-host", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<QString> address = Main::Platform::MakeWebAddressToOpenQ(QString::fromUtf8(c.text));
    if (c.address == nullptr) {
      EXPECT_FALSE(address);
    } else {
      ASSERT_TRUE(address);
      // Scheme and host come back lower-cased while the path keeps its case, as the second case
      // shows.
      EXPECT_EQ(address->toStdString(), c.address);
    }
  }
}

TEST(DesktopTest, FilesAreOpenedByTheirFileAddress) {
  // A space, '#' and '?' become %20, %23 and %3F, so they stay part of the file name and are not
  // read as a fragment or query.
  EXPECT_EQ(Main::Platform::MakeFileAddressToOpenQ("/tmp/a b#c?d"), QString("file:///tmp/a%20b%23c%3Fd"));
  EXPECT_EQ(Main::Platform::MakeFileAddressToOpenQ("-rf"),
            QString("file://") + QDir::currentPath() + QString("/-rf"));
  EXPECT_FALSE(Main::Platform::MakeFileAddressToOpenQ(""));
  // Anything that is not such an address is never handed to the desktop.
  EXPECT_FALSE(Main::Platform::OpenAddressWithDesktop(QString("--help")));
}

}  // namespace
