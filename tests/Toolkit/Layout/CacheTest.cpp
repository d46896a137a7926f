/*
 * Exercises the layout cache: compiling layout text once per set of flags, reusing results for
 * nearly equal geometry, evicting the least recently used entry past a fixed limit, and refusing
 * to share a program across attribute sets or views maps. The compiled list and the results are
 * both kept per layout text, and a hit moves an entry to the front of its list. The fixture owns
 * one fake view and a fresh cache, and goes through ProvideResultFromText for every lookup. The
 * last tests cover the text of error reports and layouts that stop the program.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "LayoutFakeViews.hpp"
#include "Toolkit/Layout/Framer.hpp"

namespace Main::Ui {
namespace {

using namespace LayoutTesting;
using Framer::Parser::Flags;

// The "wide" flag picks between two widths. With 200-point bounds, wide gives 200 - 20 = 180, and
// otherwise the width is 50; x, y and height are the same either way.
Main::String const kText(
    "VIEWS\n"
    "    a\n"
    "LAYOUT\n"
    "    a\n"
    "        .x = 10\n"
    "        .y = 20\n"
    "#if wide\n"
    "        .width = Bounds.width - 20\n"
    "#else\n"
    "        .width = 50\n"
    "#endif\n"
    "        .height = 30\n");

class LayoutCache : public ::testing::Test {
 protected:
  // By default, lays out in 200 by 100 points at scale 1.
  std::shared_ptr<Framer::Result> Provide(Flags const& flags, Rect rect = {{0, 0}, {200, 100}},
                                          Unit unit = Unit::Points, double scale = 1) {
    return Framer::ProvideResultFromText("Test.layout", kText, flags, views_, rect, unit, scale, *cache_);
  }
  // The compiled entries for this text, front first, which is the most recently used.
  std::list<Framer::CompiledEntry> const& Compiled() { return cache_->compiled[kText]; }

  AttributesOnlyView a_{MakePlainAttributes()};
  Framer::ViewsMap views_{{"a", &a_}};
  // A new cache for every test, so entry counts start at zero.
  std::shared_ptr<Framer::Cache> cache_ = Framer::MakeCache();
};

TEST_F(LayoutCache, FramesViewsFromText) {
  // Each flag value compiles its own program: wide gives width 180, not wide gives 50, and two
  // entries remain.
  Framer::FrameViewsFromText("Test.layout", kText, {{"wide", true}}, views_, *cache_, Rect{{0, 0}, {200, 100}}, 2);
  ASSERT_TRUE(a_.GetSetFrame().has_value());
  EXPECT_EQ(*a_.GetSetFrame(), (Rect{{10, 20}, {180, 30}}));
  Framer::FrameViewsFromText("Test.layout", kText, {{"wide", false}}, views_, *cache_, Rect{{0, 0}, {200, 100}}, 2);
  EXPECT_EQ(*a_.GetSetFrame(), (Rect{{10, 20}, {50, 30}}));
  EXPECT_EQ(Compiled().size(), 2u);
}

// The flag set is matched by content, so the same pairs given in another order hit the same
// program.
TEST_F(LayoutCache, CompiledLayoutsAreKeptPerFlagsByContent) {
  Flags first{{"wide", true}, {"dark", false}};
  Flags reordered;
  reordered.emplace("dark", false);
  reordered.emplace("wide", true);
  Provide(first);
  std::shared_ptr<Framer::Program> const program = Compiled().front().program;
  Provide(reordered);
  ASSERT_EQ(Compiled().size(), 1u);
  EXPECT_EQ(Compiled().front().program, program);

  // Changing one value, or adding a flag, counts as a new set, which makes three entries.
  Provide({{"wide", true}, {"dark", true}});
  Provide({{"wide", true}, {"dark", false}, {"extra", false}});
  EXPECT_EQ(Compiled().size(), 3u);
  Provide(first);  // a hit moves to the front
  EXPECT_EQ(Compiled().front().program, program);
  EXPECT_EQ(Compiled().size(), 3u);
}

// Fifty-one distinct flag sets overflow the limit, so set 0, the least recently used, is dropped.
// Asking for it again compiles a new program, and the results list is capped the same way.
TEST_F(LayoutCache, TheFiftyFirstFlagSetEvictsTheLeastRecentlyUsed) {
  auto const flagsFor = [](int i) { return Flags{{"wide", true}, {Main::String(("f" + std::to_string(i)).c_str()), true}}; };
  Provide(flagsFor(0));
  std::shared_ptr<Framer::Program> const first = Compiled().front().program;
  for (int i = 1; i <= 50; ++i) {
    Provide(flagsFor(i));
  }
  EXPECT_EQ(Compiled().size(), Framer::kCacheListLimit);
  Provide(flagsFor(0));
  EXPECT_EQ(Compiled().size(), Framer::kCacheListLimit);
  EXPECT_NE(Compiled().front().program, first);  // parsed and compiled anew
  EXPECT_EQ(cache_->results[kText].size(), Framer::kCacheListLimit);
}

// Geometry that differs by 0.001 or less reuses the result; 0.0011 does not. The unit and the
// scale also decide whether a result is reused.
TEST_F(LayoutCache, ResultsAreReusedForNearlyEqualGeometryUntilCleared) {
  Flags const flags{{"wide", true}};
  std::shared_ptr<Framer::Result> const result = Provide(flags, Rect{{0, 0}, {200, 100}});
  EXPECT_EQ(Provide(flags, Rect{{0.0005, 0.0005}, {200.0005, 100.0005}}), result);
  EXPECT_EQ(Provide(flags, Rect{{0, 0}, {200.0009, 100}}), result);
  EXPECT_NE(Provide(flags, Rect{{0, 0}, {200.0011, 100}}), result);
  EXPECT_NE(Provide(flags, Rect{{0, 0}, {200, 100}}, Unit::Pixels), result);
  EXPECT_NE(Provide(flags, Rect{{0, 0}, {200, 100}}, Unit::Points, 2), result);
  EXPECT_EQ(Provide(flags, Rect{{0, 0}, {200, 100}}), result);
  // 200 pixels at scale 2 is 100 points of bounds, so the wide width is 100 - 20 = 80.
  EXPECT_EQ(Provide(flags, Rect{{0, 0}, {200, 100}}, Unit::Pixels, 2)->frames.at("a"), (Rect{{10, 20}, {80, 30}}));

  // Clearing drops every result but keeps the compiled program, so the next call computes a new
  // result from the same program.
  Framer::ClearCacheResults(*cache_);
  EXPECT_TRUE(cache_->results.empty());
  EXPECT_EQ(Compiled().size(), 1u);
  EXPECT_NE(Provide(flags, Rect{{0, 0}, {200, 100}}), result);
}

// A freshly made attribute set, even one built the same way with the same names, gets its own
// compiled entry.
TEST_F(LayoutCache, AProgramIsNeverServedForOtherAttributeSets) {
  Flags const flags{{"wide", true}};
  std::shared_ptr<Framer::Result> const result = Provide(flags);
  std::shared_ptr<Framer::Program> const program = Compiled().front().program;
  // A view of another class: the same names, another set.
  a_.SetAttributes(MakePlainAttributes());
  EXPECT_NE(Provide(flags), result);
  EXPECT_EQ(Compiled().size(), 2u);
  EXPECT_NE(Compiled().front().program, program);

  // Another views map: one more named view.
  AttributesOnlyView b(MakePlainAttributes());
  // Adding a second named view also forces a new program, whose result frames both views.
  views_.emplace("b", &b);
  std::shared_ptr<Framer::Result> const withB = Provide(flags);
  EXPECT_EQ(Compiled().size(), 3u);
  EXPECT_EQ(withB->frames.size(), 2u);
}

// An empty result sets no frame. A name with no matching view throws out_of_range, after the views
// it names so far may already have been set.
TEST_F(LayoutCache, ApplyingAResultSetsOnlyTheViewsItNames) {
  Framer::Result result;
  Framer::ApplyResultToViews(views_, result);
  EXPECT_EQ(a_.GetSetFrameCount(), 0);
  result.frames["a"] = Rect{{1, 2}, {3, 4}};
  Framer::ApplyResultToViews(views_, result);
  EXPECT_EQ(a_.GetSetFrameCount(), 1);
  EXPECT_EQ(*a_.GetSetFrame(), (Rect{{1, 2}, {3, 4}}));
  result.frames["missing"] = Rect{};
  EXPECT_THROW(Framer::ApplyResultToViews(views_, result), std::out_of_range);
}

// Flags are listed in byte order, so "B" comes before "a" and "b". The resource name is shown when
// one is given.
TEST(LayoutErrorReport, NamesTheResourceOrNumbersTheText) {
  Flags const flags{{"b", false}, {"a", true}, {"B", true}};
  EXPECT_EQ(Framer::MakeLayoutErrorReport("Settings.layout", "VIEWS\n", flags, "Parsing failed", "Line 1: bad"),
            "RESOURCE NAME: Settings.layout\n"
            "FLAGS:\n"
            "    B: true\n"
            "    a: true\n"
            "    b: false\n"
            "ERROR: Parsing failed: Line 1: bad\n");
  // With no resource name, the text is printed with line numbers padded to the widest one: " 1:"
  // beside "12:".
  std::string text;
  for (int i = 1; i <= 12; ++i) {
    text += "l" + std::to_string(i) + (i < 12 ? "\n" : "");
  }
  std::string const report = Framer::MakeLayoutErrorReport("", Main::String(text.c_str()), {}, "Compilation failed", "m");
  EXPECT_EQ(report.substr(0, 18), "TEXT:\n 1: l1\n 2: l");
  EXPECT_NE(report.find("\n12: l12\nFLAGS:\nERROR: Compilation failed: m\n"), std::string::npos);
}

// Parse and compile errors report their line, and the parse error also its column. A flag the text
// tests for but the set lacks, "wide" here, also stops the program.
TEST_F(LayoutCache, LayoutsThatDoNotParseOrCompileStopTheProgram) {
  EXPECT_DEATH(Framer::ProvideResultFromText("Bad.layout", "VIEWS\n    a&\n", {}, views_, {}, Unit::Points, 1, *cache_),
               "ERROR: Parsing failed: Line 2, column 6");
  EXPECT_DEATH(Framer::ProvideResultFromText("Bad.layout", "VIEWS\n    a\nLAYOUT\n    a\n        .nope = 1\n", {},
                                             views_, {}, Unit::Points, 1, *cache_),
               "ERROR: Compilation failed: Line 5");
  EXPECT_DEATH(Provide({}), "Unknown flag");
}

}  // namespace
}  // namespace Main::Ui
