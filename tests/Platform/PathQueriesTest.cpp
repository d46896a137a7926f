#include "Platform/PathQueries.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

TEST(PathQueriesTest, LongLinkTargetsAreReadWhole) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  // Longer than any fixed buffer a path query might have used, shorter than
  // the system's limit for a link target.
  for (size_t length : {1023u, 1024u, 1025u, 4095u}) {
    const std::string link = std::string(home) + "/long-link-" + std::to_string(length);
    const std::string target(length, 'x');
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << length;
    EXPECT_EQ(Main::Platform::ReadSymbolicLinkQ(link), target) << length;
    unlink(link.c_str());
  }
}

}  // namespace
