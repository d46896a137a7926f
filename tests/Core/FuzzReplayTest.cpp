// Replays every seed and every kept crash or hang input of the fuzz targets
// through the same entry functions the libFuzzer programs call: each must run
// to its end, report nothing, and write nothing outside its sandbox.
#include "../../fuzz/Targets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path FuzzFolder() { return fs::path(QUORVANE_TEST_DATA) / ".." / ".." / "fuzz"; }

std::vector<fs::path> InputsOf(std::string const& target) {
  std::vector<fs::path> files;
  for (char const* kind : {"corpus", "regressions"}) {
    fs::path const folder = FuzzFolder() / kind / target;
    std::error_code ec;
    for (auto const& entry : fs::directory_iterator(folder, ec)) {
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
        files.push_back(entry.path());
      }
    }
  }
  return files;
}

class FuzzReplay : public ::testing::TestWithParam<QuorvaneFuzz::Target> {};

TEST_P(FuzzReplay, EveryCorpusAndRegressionInputRunsClean) {
  QuorvaneFuzz::Target const target = GetParam();
  std::vector<fs::path> const inputs = InputsOf(target.name);
  // Every target has seeds in the repository.
  ASSERT_FALSE(inputs.empty()) << "no inputs for " << target.name;
  QuorvaneFuzz::Sandbox sandbox;
  for (fs::path const& input : inputs) {
    std::string const bytes = QuorvaneFuzz::Sandbox::ReadFile(input.string());
    EXPECT_EQ(QuorvaneFuzz::Run(target.entry, reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size(), sandbox),
              "")
        << input;
  }
  // The empty input too.
  EXPECT_EQ(QuorvaneFuzz::Run(target.entry, nullptr, 0, sandbox), "");
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(QuorvaneFuzz::AllTargets()),
                         [](auto const& info) { return std::string(info.param.name); });

// The check itself: writes beside the work folder, into the sentinel, or onto
// the sentinel through a link are all reported.
TEST(FuzzSandbox, ReportsEveryWriteOutsideTheWorkFolder) {
  using QuorvaneFuzz::Sandbox;
  struct Case {
    char const* what;
    void (*escape)(Sandbox&);
  };
  Case const cases[] = {
      {"beside", [](Sandbox& s) { Sandbox::WriteFile(s.Work() + "/../escaped", "x", 1); }},
      {"into the sentinel folder", [](Sandbox& s) { Sandbox::MakeFolder(s.Work() + "/../sentinel/new"); }},
      {"through a link",
       [](Sandbox& s) {
         ASSERT_EQ(::symlink("../sentinel/keep", (s.Work() + "/link").c_str()), 0);
         ASSERT_EQ(::chmod((s.Work() + "/link").c_str(), 0601), 0);  // follows the link
       }},
      {"an attribute",
       [](Sandbox& s) {
         if (::setxattr(s.Sentinel().c_str(), "user.x", "1", 1, 0) != 0) {
           ::chmod(s.Sentinel().c_str(), 0601);  // no user attributes here: change the mode instead
         }
       }},
      {"the input", [](Sandbox& s) { Sandbox::WriteFile(s.Base() + "/input/in", "y", 1); }},
  };
  for (Case const& c : cases) {
    Sandbox sandbox;
    sandbox.Prepare();
    uint8_t const byte = 'x';
    sandbox.PutInput("in", &byte, 1);
    EXPECT_EQ(sandbox.FindEscape(), "") << c.what;
    Sandbox::WriteFile(sandbox.Work() + "/inside", "x", 1);  // allowed
    c.escape(sandbox);
    EXPECT_NE(sandbox.FindEscape(), "") << c.what;
  }
}

}  // namespace
