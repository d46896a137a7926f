/*
 * Runs the shipped-layout check against fixture layout texts. SetUp packs every fixture source
 * into a test resource bundle. Each test then runs the check with hand-made tables whose views are
 * plain attribute-only views. The expectations match the check's failure texts word for word, so a
 * change to the wording in ShippedLayoutCheck.hpp must be made here too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Support/FileContents.hpp"
#include "Toolkit/Layout/LayoutFakeViews.hpp"
#include "Toolkit/Layout/LayoutPack.hpp"
#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Toolkit/TestResourceBundle.hpp"

namespace Main::Ui::ResourceChecks {
namespace {

using FileResource::LayoutName;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

// The source root is the parent folder of QUORVANE_TOOLS_DIR; the fixture folder is joined onto
// it.
std::filesystem::path SourceRoot() { return std::filesystem::path(QUORVANE_TOOLS_DIR).parent_path(); }

// A stand-in class whose views are all of one plain kind.
std::function<LayoutTables()> PlainViews(std::vector<std::string> names, Framer::Parser::Flags flags = {}) {
  // Names and flags are captured by copy, so each call of makeTables builds a fresh set of views
  // from the same description.
  return [names, flags] {
    // The views live in this vector, which becomes the tables' owner; the raw pointers stored in
    // the views map stay valid only while the returned tables are held.
    auto views = std::make_shared<std::vector<std::unique_ptr<Framer::AttributesOnlyView>>>();
    // All views of one table share this single attributes object.
    std::shared_ptr<LayoutAttributes> const attributes = LayoutTesting::MakePlainAttributes();
    LayoutTables tables{views, {}, flags};
    for (std::string const& name : names) {
      views->push_back(std::make_unique<Framer::AttributesOnlyView>(attributes));
      // The pointer is taken from the unique_ptr, so it stays valid when a later push_back moves
      // the vector's elements.
      tables.views[Main::String(name.c_str())] = views->back().get();
    }
    return tables;
  };
}

// The fixture layouts packed as the build packs them, in a Resources folder.
class FixtureLayouts : public ::testing::Test {
 protected:
  // Every file of the fixture folder is packed, not only ".layout" ones, and each keeps its file
  // name so ReadShippedLayoutText finds it by layout name.
  void SetUp() override {
    for (auto const& file : std::filesystem::directory_iterator(sources_)) {
      std::vector<uint8_t> const bytes = Framer::PackLayoutText(Main::Testing::ReadFileText(file.path().string()));
      Main::Testing::WriteFileText(resources_ / file.path().filename().string(),
                                   std::string(bytes.begin(), bytes.end()));
    }
  }

  // Reads a layout back through ReadShippedLayoutText, the same reader CheckShippedLayouts uses,
  // so a single-layout test compiles the same text the whole-table check would.
  Main::String Text(LayoutName layout) { return *ReadShippedLayoutText(resources_.GetResources(), layout); }

  // The fixture texts are read from the source tree; only their packed copies go into the resource
  // bundle.
  std::filesystem::path const sources_ = SourceRoot() / "tests/Toolkit/Resources/fixtures/Layouts";
  Testing::TestResourceBundle resources_;
};

// Row and Sheet are correct and add no failure; Row's "Compact" flag is compiled both false and
// true.
TEST_F(FixtureLayouts, EachLayoutFailsTheCheckItBreaks) {
  std::vector<ShippedLayout> const table = {
      {LayoutName("Row.layout"), PlainViews({"Icon", "Title"}, {{"Compact", false}}), {"Compact"}, {}, {}},
      {LayoutName("Partial.layout"), PlainViews({"Title", "Badge"}, {{"ShowsBadge", true}}), {"ShowsBadge"}, {}, {}},
      {LayoutName("Sheet.layout"), PlainViews({"Message", "End"}), {}, {}, 500},
      {LayoutName("FollowingSheet.layout"), PlainViews({"Message", "End"}), {}, {}, 500},
      {LayoutName("UnknownFlag.layout"), PlainViews({"Title"}), {}, {}, {}},
      {LayoutName("Gone.layout"), PlainViews({"Title"}), {}, {}, {}},
  };
  // Gone.layout gets only the missing-text failure, because entries without a source text are
  // skipped before reading. Orphan.layout exists among the fixtures but has no entry.
  EXPECT_THAT(
      CheckShippedLayouts(table, sources_, resources_.GetResources()),
      UnorderedElementsAre("Orphan.layout: no class owns this layout",
                           "Gone.layout: no such layout text in " + sources_.string(),
                           "Partial.layout with {ShowsBadge=false}: the view \"Badge\" is not placed",
                           "FollowingSheet.layout with {}: a fixed-width sheet gets no height from \"End\"",
                           AllOf(StartsWith("UnknownFlag.layout with {}: Parsing failed: "), HasSubstr("Wide"))));
}

TEST_F(FixtureLayouts, ClassesMarkViewsNeverPlacedAndNameOnlyTheirOwnFlagsAndViews) {
  ShippedLayout partial{LayoutName("Partial.layout"),
                        PlainViews({"Title", "Badge"}, {{"ShowsBadge", true}}),
                        {"ShowsBadge"},
                        {"Badge"},
                        {}};
  // With "Badge" marked as never placed, the combination ShowsBadge=false no longer fails.
  EXPECT_THAT(CheckShippedLayout(partial, Text(partial.layout)), IsEmpty());

  // A fixed flag is compiled at its value only.
  partial.changedFlags = {};
  partial.neverPlacedViews = {};
  // With no changed flags, only ShowsBadge=true is compiled, and that combination places Badge, so
  // nothing fails even though Badge is no longer marked.
  EXPECT_THAT(CheckShippedLayout(partial, Text(partial.layout)), IsEmpty());

  // A changed flag and a never-placed view that are absent from the maps make the check return
  // before compiling anything, flag failures first.
  partial.changedFlags = {"ShowsBadge", "Wide"};
  partial.neverPlacedViews = {"Icon"};
  EXPECT_THAT(CheckShippedLayout(partial, Text(partial.layout)),
              ElementsAre("Partial.layout: changes the flag \"Wide\", which its flags map lacks",
                          "Partial.layout: never places the view \"Icon\", which its views map lacks"));
}

TEST_F(FixtureLayouts, AViewTheClassDoesNotRegisterFailsToCompile) {
  // Row.layout places "Title", which these views lack, so compiling the one combination
  // (Compact=true) fails.
  ShippedLayout const row{LayoutName("Row.layout"), PlainViews({"Icon"}, {{"Compact", true}}), {}, {}, {}};
  EXPECT_THAT(CheckShippedLayout(row, Text(row.layout)),
              ElementsAre(AllOf(StartsWith("Row.layout with {Compact=true}: Compilation failed: "),
                                HasSubstr("No view attributes (or no widget) supplied for"), HasSubstr("Title"))));
}

TEST_F(FixtureLayouts, AFixedWidthSheetNeedsItsEndView) {
  // Row.layout compiles with these views but has no "End" view, so EndBottom has no value and the
  // fixed width fails.
  ShippedLayout const sheet{LayoutName("Row.layout"), PlainViews({"Icon", "Title"}, {{"Compact", true}}), {}, {}, 400};
  EXPECT_THAT(CheckShippedLayout(sheet, Text(sheet.layout)),
              ElementsAre("Row.layout with {Compact=true}: a fixed-width sheet gets no height from \"End\""));
}

}  // namespace
}  // namespace Main::Ui::ResourceChecks
