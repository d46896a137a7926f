// The source field of an item over real items nodes and a small folder of
// paths: the path a text gives, the warnings, the title it proposes or keeps,
// when a text is applied in the sheet and in an existing item's settings, the
// panel and the file manager, and the program errors that stop it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"
#include "PlaceFieldsTestSupport.hpp"
#include "Ui/Shared/SourceFieldCnode.hpp"

namespace Main::Ui {
namespace {

using PlaceFieldsTesting::FakeScreen;
using PlaceFieldsTesting::HookLog;
using PlaceFieldsTesting::PathFixture;
using PlaceFieldsTesting::PathQ;

// A source field on a fake screen of either mode, not engaged.
struct SourceField : PlaceFieldsTesting::PathFieldActions<SourceField> {
  explicit SourceField(bool existing)
      : screen(std::make_shared<FakeScreen>(core, existing)),
        node(PlaceSourceCnodeImp::Make(screen, core->Getter(), hooks.Hooks())) {}

  std::shared_ptr<PlaceSourceCnode> const& Node() const { return node; }
  TextFieldView::Instance* Text() const { return screen->ViewNamed<TextFieldView::Instance>("SourceTextField"); }
  LabelView::Instance* Warning() const { return screen->ViewNamed<LabelView::Instance>("SourceWarningLabel"); }

  // The warning image comes from the built image catalogue.
  ToolbarTesting::BuiltResourcesScope resources;
  std::shared_ptr<PlacesTesting::TestCore> core = PlacesTesting::TestCore::Make();
  HookLog hooks;
  std::shared_ptr<FakeScreen> screen;
  std::shared_ptr<PlaceSourceCnode> node;
};

TEST(PlaceSourceCnodeTest, ATextGivesItsTrimmedPathWithoutTheTrailingSeparator) {
  struct Case {
    char const* text;
    char const* path;  // null: none
  };
  std::vector<Case> const cases = {
      {"  /Users/u/Documents/ ", "/Users/u/Documents"},
      {"\t/a b/c\r\n", "/a b/c"},
      {"/a//", "/a"},
      {"/", "/"},
      {"~/Documents", "~/Documents"},
      {"/a/./../b", "/a/./../b"},
      {"relative/", "relative"},
      {"", nullptr},
      {" \t\n ", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MakePathQFromTextField(Main::String(std::string(c.text))), PathQ(c.path));
  }
  // A NUL byte inside the text.
  EXPECT_EQ(MakePathQFromTextField(Main::String(std::string("/a\0b", 4))), std::nullopt);
}

// In the sheet every keystroke is applied: the warning, its line and flag,
// and the proposed title follow the text.
TEST(PlaceSourceCnodeTest, TheWarningAndTitleOfEachTypedSourceFollowTheTable) {
  PathFixture const fixture;
  struct Case {
    std::string text;
    std::optional<PlaceSourceWarning> warning;
    char const* line;
    std::string title;
  };
  std::vector<Case> const cases = {
      {fixture / "folder", std::nullopt, "", "folder"},
      {fixture / "file", std::nullopt, "", "file"},
      {fixture / "folder/nested/", std::nullopt, "", "nested"},
      {fixture / "linkToFolder", std::nullopt, "", "linkToFolder"},
      {fixture / "linkToFile", std::nullopt, "", "linkToFile"},
      {fixture / "dangling", std::nullopt, "", "dangling"},
      {fixture / "missing", PlaceSourceWarning::DoesNotExist, "Source file does not exist", "missing"},
      {"folder", PlaceSourceWarning::NotAbsolute, "Source path is not absolute", "folder"},
      {"/", PlaceSourceWarning::NoFileName, "No file name in source path", "/"},
      {"~qv-no-such-user/x", PlaceSourceWarning::TildeExpansionFailed, "Tilde expansion failed", "x"},
      {"   ", PlaceSourceWarning::MissingPath, "Please specify source path", ""},
  };
  SourceField field(false);
  field.node->Engage();
  EXPECT_EQ(field.node->GetWarningQ(), PlaceSourceWarning::MissingPath);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    field.screen->sourceFlags.clear();
    field.Type(c.text);
    EXPECT_EQ(field.node->GetWarningQ(), c.warning);
    EXPECT_EQ(field.Warning()->GetText().GetStdString(), c.line);
    EXPECT_EQ(field.screen->sourceFlags, std::vector<bool>{c.warning.has_value()});
    EXPECT_EQ(field.screen->Title().GetStdString(), c.title);
    EXPECT_EQ(field.screen->Source(), MakePathQFromTextField(Main::String(std::string(c.text))));
    // The typed text stays as typed while editing goes on.
    EXPECT_EQ(field.Text()->GetText().GetStdString(), c.text);
  }
  field.node->Disengage();
}

// A dropped item may be named with white space only: the field shows and
// checks it as it is, though typing could not give it.
TEST(PlaceSourceCnodeTest, ABlankNamedSourceIsShownAndCheckedAsItIs) {
  PathFixture const fixture;
  SourceField field(false);
  field.screen->Set(Main::String(" "), fixture.Path(" "), std::nullopt);
  field.node->Engage();
  EXPECT_EQ(field.Text()->GetText().GetStdString(), fixture / " ");
  EXPECT_EQ(field.node->GetWarningQ(), std::nullopt);
  EXPECT_EQ(field.screen->sourceFlags, std::vector<bool>{false});
  field.node->Disengage();
}

TEST(PlaceSourceCnodeTest, AnExistingItemTakesTheTextWhenEditingEndsAndKeepsASource) {
  SourceField field(true);
  field.node->Engage();
  EXPECT_EQ(field.Text()->GetText().GetStdString(), "/a/Photos");
  field.Type(" /b/Music/ ");
  EXPECT_TRUE(field.screen->sourceEdits.empty());
  EXPECT_EQ(field.screen->Source(), PathQ("/a/Photos"));
  field.EndEditing();
  EXPECT_EQ(field.screen->sourceEdits, (std::vector<std::optional<FileSystem::Path>>{PathQ("/b/Music")}));
  EXPECT_EQ(field.Text()->GetText().GetStdString(), "/b/Music");
  EXPECT_EQ(field.screen->Title().GetStdString(), "Music");

  // An emptied field puts the stored source back.
  field.Type("  ");
  field.EndEditing();
  EXPECT_EQ(field.screen->Source(), PathQ("/b/Music"));
  EXPECT_EQ(field.Text()->GetText().GetStdString(), "/b/Music");
  field.node->Disengage();
}

// An existing item's title follows a new source only while it is the old
// source's name.
TEST(PlaceSourceCnodeTest, AnExistingItemsTitleFollowsTheSourceOnlyWhileItIsItsName) {
  struct Case {
    char const* name;
    char const* oldSource;
    char const* title;
    char const* newSource;
    char const* newTitle;
  };
  std::vector<Case> const cases = {
      {"the name follows", "/a/Photos", "Photos", "/b/Music", "Music"},
      {"a title of the user's stays", "/a/Photos", "My photos", "/b/Music", "My photos"},
      {"names are compared byte for byte", "/a/Photos", "photos", "/b/Music", "photos"},
      {"a new source with an issue gives its whole text", "/a/Photos", "Photos", "b/Music", "b/Music"},
      {"an old source with an issue keeps the title", "a/Photos", "Photos", "/b/Music", "Photos"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    SourceField field(true);
    field.screen->Set(Main::String(c.title), PathQ(c.oldSource), PathQ("/d/Backups"));
    field.node->Engage();
    field.Type(c.newSource);
    field.EndEditing();
    EXPECT_EQ(field.screen->Title().GetStdString(), c.newTitle);
    EXPECT_EQ(field.screen->Source(), PathQ(c.newSource));
    field.node->Disengage();
  }
}

TEST(PlaceSourceCnodeTest, TheButtonsOpenThePanelAndTheFileManagerAtTheExpandedSource) {
  SourceField field(false);
  field.node->Engage();
  EXPECT_EQ(field.Button("SourceChangeButton")->GetTitle().GetStdString(), "Change\u2026");
  EXPECT_EQ(field.Button("SourceShowButton")->GetTitle().GetStdString(), "Show in File Manager");
  EXPECT_FALSE(field.Button("SourceShowButton")->IsEnabled());

  // Enabled for any source, one with a warning included.
  field.Type("~/qv-missing");
  EXPECT_EQ(field.node->GetWarningQ(), PlaceSourceWarning::DoesNotExist);
  EXPECT_TRUE(field.Button("SourceShowButton")->IsEnabled());
  std::optional<FileSystem::Path> const expanded =
      FileSystem::ExpandTildeQ(FileSystem::MakePath(std::string("~/qv-missing")));
  ASSERT_TRUE(expanded.has_value());
  field.Press("SourceShowButton");
  EXPECT_EQ(field.hooks.revealed, std::vector<FileSystem::Path>{*expanded});

  field.Press("SourceChangeButton");
  ASSERT_EQ(field.hooks.panels.size(), 1u);
  EXPECT_EQ(field.hooks.panels[0].options, kOpenPanelChooseFiles | kOpenPanelChooseFolders);
  EXPECT_EQ(field.hooks.panels[0].start, expanded->GetString());
  // Cancelling changes nothing; a choice is shown and applied.
  field.hooks.panels[0].completion(std::nullopt);
  EXPECT_EQ(field.screen->Source(), PathQ("~/qv-missing"));
  field.hooks.panels[0].completion(PathQ("/chosen/Item"));
  EXPECT_EQ(field.Text()->GetText().GetStdString(), "/chosen/Item");
  EXPECT_EQ(field.screen->Source(), PathQ("/chosen/Item"));
  EXPECT_EQ(field.screen->Title().GetStdString(), "Item");

  // Without a source the panel starts where it likes and the show button is
  // off again.
  field.Type("");
  EXPECT_FALSE(field.Button("SourceShowButton")->IsEnabled());
  field.Press("SourceChangeButton");
  ASSERT_EQ(field.hooks.panels.size(), 2u);
  EXPECT_EQ(field.hooks.panels[1].start, std::nullopt);
  field.node->Disengage();
}

TEST(PlaceSourceCnodeTest, ItShowsTheStoredSourceAfterChangesMadeElsewhereOnlyWhileEngaged) {
  SourceField field(true);
  EXPECT_EQ(field.screen->names,
            (std::vector<std::string>{"SourceLabel", "SourceTextField", "SourceWarningImage", "SourceWarningLabel",
                                      "SourceChangeButton", "SourceShowButton"}));
  EXPECT_EQ(field.screen->ViewNamed<LabelView::Instance>("SourceLabel")->GetText().GetStdString(), "Source:");
  // Nothing is checked before the first engaging.
  EXPECT_EQ(field.node->GetWarningQ(), std::nullopt);
  EXPECT_TRUE(field.screen->sourceFlags.empty());
  field.node->Engage();
  EXPECT_EQ(field.screen->sourceFlags, std::vector<bool>{true});  // /a/Photos does not exist

  field.screen->Set(Main::String("Photos"), PathQ("/c/Photos"), PathQ("/d/Photos"));
  EXPECT_EQ(field.Text()->GetText().GetStdString(), "/c/Photos");
  // A change the field made itself is not shown again.
  {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(field.node);
    Core::Place place = field.core->places->GetPlace(field.core->places->GetPlaceIdAt(0));
    place.source = PathQ("/e/Photos");
    field.core->places->Update(*context, field.core->places->GetPlaceIdAt(0), std::move(place));
  }
  EXPECT_EQ(field.Text()->GetText().GetStdString(), "/c/Photos");

  field.node->Disengage();
  field.screen->Set(Main::String("Photos"), PathQ("/f/Photos"), PathQ("/d/Photos"));
  EXPECT_EQ(field.Text()->GetText().GetStdString(), "/c/Photos");
}

TEST(PlaceSourceCnodeDeathTest, ProgramErrorsStopTheProgram) {
  PlaceFieldsTesting::ExpectEachStopsTheProgram({
      {"empty delegate",
       [] {
         auto core = PlacesTesting::TestCore::Make();
         PlaceSourceCnodeImp::Make(std::weak_ptr<PlaceSourceCnodeDelegate>(), core->Getter());
       }},
      {"delegate gone at a keystroke",
       [] {
         SourceField field(false);
         TextFieldView::Instance* const text = field.Text();
         field.screen.reset();
         field.AsFieldDelegate()->TextFieldView_HandleTextChanged(text);
       }},
      {"another text field",
       [] {
         SourceField field(false);
         std::shared_ptr<TextFieldView::Instance> const other = TextFieldView::Make();
         field.AsFieldDelegate()->TextFieldView_HandleUnfocused(other.get());
       }},
      {"another button",
       [] {
         SourceField field(false);
         std::shared_ptr<SystemButtonView::Instance> const other = SystemButtonView::Make();
         dynamic_cast<SystemButtonView::Delegate*>(field.node.get())->SystemButtonView_HandlePressed(other.get());
       }},
      {"show without a source", [] { SourceField(false).Press("SourceShowButton"); }},
      {"an existing item without a source emptied",
       [] {
         SourceField field(false);
         field.screen->answerExisting = true;
         field.Type("");
         field.EndEditing();
       }},
      {"signal from another node",
       [] {
         SourceField field(false);
         auto const other = std::make_shared<PlacesTesting::OtherNode>();
         Changeflow::ContextPtr const context = Changeflow::MakeContext(other);
         field.node->Changeflow_HandleSignal(*context, other, Changeflow::GenericSignalName(),
                                             Changeflow::AnySignalName(), {});
       }},
      {"items signal not matched by .Any",
       [] {
         SourceField field(false);
         Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
         field.node->Changeflow_HandleSignal(*context, field.core->places, Main::String("Update"),
                                             Main::String("Update"), {});
       }},
  });
}

}  // namespace
}  // namespace Main::Ui
