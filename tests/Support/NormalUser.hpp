// Tests of what permissions stop must run as an ordinary user: permissions do
// not stop root, and the suite runs as root in CI. A test that starts with
//
//   QUORVANE_RUN_AS_NORMAL_USER();
//
// runs as it is when the suite runs as an ordinary user. As root, it runs
// again in a child process of the same test binary as the user "nobody" (uid
// and gid 65534), with its own temporary folder and home; the child's failures
// become this test's failures, and a skip in the child skips this test. When
// the build folder is closed to others, the child runs a copy of the test
// binary and reads a copy of the build's Resources folder (BuiltResources.hpp).
#pragma once

#include <gtest/gtest.h>

namespace Main::Testing {

enum class NormalUserRun {
  RunHere,     // not root: the test goes on in this process
  RanElsewhere,  // the child ran the test; its failures are reported here
  Skipped,     // the child skipped the test
};

NormalUserRun RunAsNormalUser();

}  // namespace Main::Testing

#define QUORVANE_RUN_AS_NORMAL_USER()                                      \
  switch (::Main::Testing::RunAsNormalUser()) {                            \
    case ::Main::Testing::NormalUserRun::RunHere:                          \
      break;                                                               \
    case ::Main::Testing::NormalUserRun::Skipped:                          \
      GTEST_SKIP() << "skipped when run as the user nobody";               \
    case ::Main::Testing::NormalUserRun::RanElsewhere:                     \
      return;                                                              \
  }
