// Replays the layout parser's seeds and kept findings through the fuzz
// target's own entry: each must run to its end and report nothing.
#include "../../../fuzz/LayoutParserTarget.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(LayoutParserFuzzReplay, EveryCorpusAndRegressionInputRunsClean) {
  fs::path const fuzz = fs::path(QUORVANE_TEST_DATA) / ".." / ".." / "fuzz";
  std::vector<fs::path> inputs;
  for (char const* kind : {"corpus", "regressions"}) {
    std::error_code ec;
    for (auto const& entry : fs::directory_iterator(fuzz / kind / "layout_parser", ec)) {
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
        inputs.push_back(entry.path());
      }
    }
  }
  ASSERT_FALSE(inputs.empty());
  QuorvaneFuzz::Sandbox sandbox;
  for (fs::path const& input : inputs) {
    std::string const bytes = QuorvaneFuzz::Sandbox::ReadFile(input.string());
    EXPECT_EQ(QuorvaneFuzz::LayoutParser(reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size(), sandbox), "")
        << input;
  }
  EXPECT_EQ(QuorvaneFuzz::LayoutParser(nullptr, 0, sandbox), "");
}

// The seeds that are meant to parse do parse (a broken seed would only test the error path).
TEST(LayoutParserFuzzReplay, ValidSeedsParse) {
  fs::path const corpus = fs::path(QUORVANE_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / "layout_parser";
  Main::Ui::Framer::Parser::Flags const flags = {{Main::String("wide"), true}, {Main::String("narrow"), false},
                                                 {Main::String("a"), true},    {Main::String("b"), false}};
  for (char const* name : {"example_layout.layout", "axes_and_local_areas.layout", "conditions_crlf.layout"}) {
    std::string const bytes = QuorvaneFuzz::Sandbox::ReadFile((corpus / name).string());
    auto const result = Main::Ui::Framer::Parser::Parse(Main::String(std::string(bytes)), flags);
    EXPECT_TRUE(result.ok) << name << ": " << result.error.GetStdString();
  }
}

}  // namespace
