// The destination field of an item over real items nodes and a small folder
// of paths: the warnings against the source, the destination that follows a
// source it was named after, typing into an existing item's field (each
// keystroke stored once, the cursor and a trailing "/" kept), the panel and
// the file manager, and the program errors that stop it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"
#include "PlaceFieldsTestSupport.hpp"
#include "Ui/Shared/DestinationFieldCnode.hpp"
#include "Ui/Shared/SourceFieldCnode.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {
namespace {

using PlaceFieldsTesting::FakeScreen;
using PlaceFieldsTesting::FieldWindow;
using PlaceFieldsTesting::HookLog;
using PlaceFieldsTesting::PathFixture;
using PlaceFieldsTesting::PathQ;
using Paths = std::vector<std::optional<FileSystem::Path>>;

// Source and destination fields on one fake screen of either mode, not
// engaged; the screen tells the destination of each new source.
struct Fields : PlaceFieldsTesting::PathFieldActions<Fields> {
  explicit Fields(bool existing, View* root = nullptr) : screen(std::make_shared<FakeScreen>(core, existing)) {
    screen->root = root;
    source = PlaceSourceCnodeImp::Make(screen, core->Getter(), hooks.Hooks());
    destination = PlaceDestinationCnodeImp::Make(screen, core->Getter(), hooks.Hooks());
    screen->destinationNode = destination;
  }

  // The user's actions go to the destination field.
  std::shared_ptr<PlaceDestinationCnode> const& Node() const { return destination; }

  TextFieldView::Instance* Text(std::string const& name = "DestinationTextField") const {
    return screen->ViewNamed<TextFieldView::Instance>(name);
  }
  std::string Shown() const { return Text()->GetText().GetStdString(); }
  LabelView::Instance* Warning() const { return screen->ViewNamed<LabelView::Instance>("DestinationWarningLabel"); }
  ImageView::Instance* WarningImage() const {
    return screen->ViewNamed<ImageView::Instance>("DestinationWarningImage");
  }
  void Engage() const {
    source->Engage();
    destination->Engage();
  }
  void Disengage() const {
    destination->Disengage();
    source->Disengage();
  }

  ToolbarTesting::BuiltResourcesScope resources;
  std::shared_ptr<PlacesTesting::TestCore> core = PlacesTesting::TestCore::Make();
  HookLog hooks;
  std::shared_ptr<FakeScreen> screen;
  std::shared_ptr<PlaceSourceCnode> source;
  std::shared_ptr<PlaceDestinationCnode> destination;
};

TEST(PlaceDestinationCnodeTest, TheWarningOfEachDestinationAgainstItsSourceFollowsTheTable) {
  PathFixture const fixture;
  using W = PlaceDestinationWarning;
  struct Case {
    char const* name;
    std::string destination;
    std::optional<std::string> source;
    std::optional<W> warning;
    char const* line;
  };
  std::vector<Case> const cases = {
      {"a folder", fixture / "folder", fixture / "file", std::nullopt, ""},
      {"a link to a folder", fixture / "linkToFolder", fixture / "file", std::nullopt, ""},
      {"a link to a file passes too", fixture / "linkToFile", fixture / "folder", std::nullopt, ""},
      {"a dangling link", fixture / "dangling", fixture / "folder", std::nullopt, ""},
      {"a folder without a source", fixture / "folder/nested", std::nullopt, std::nullopt, ""},
      {"nothing there", fixture / "missing/deeper", fixture / "folder", W::WillBeCreated,
       "Destination folder does not exist and will be created"},
      {"a regular file", fixture / "file", fixture / "folder", W::NotDirectory, "Destination is not a directory"},
      {"the source itself", fixture / "folder", fixture / "folder", W::InsideSource,
       "Destination path is inside source path"},
      {"a folder in the source", fixture / "folder/nested", fixture / "folder", W::InsideSource,
       "Destination path is inside source path"},
      {"the source through a link", fixture / "linkToFolder", fixture / "folder", W::InsideSource,
       "Destination path is inside source path"},
      {"inside the source through a link", fixture / "linkToFolder/nested", fixture / "folder/", W::InsideSource,
       "Destination path is inside source path"},
      {"the source with a dot-dot", fixture / "folder/nested/..", fixture / "folder", W::InsideSource,
       "Destination path is inside source path"},
      {"/a/b/c inside /a/b", fixture / "a/b/c", fixture / "a/b", W::InsideSource,
       "Destination path is inside source path"},
      {"/a/bc beside /a/b", fixture / "a/bc", fixture / "a/b", W::WillBeCreated,
       "Destination folder does not exist and will be created"},
      {"relative", "backups/x", fixture / "folder", W::NotAbsolute, "Destination path is not absolute"},
      {"a missing user's home", "~qv-no-such-user/x", fixture / "folder", W::TildeExpansionFailed,
       "Tilde expansion failed"},
      {"empty", "  ", fixture / "folder", W::MissingPath, "Please specify destination directory path"},
  };
  Fields fields(false);
  fields.Engage();
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    fields.screen->Set(Main::String("T"), c.source ? PathQ(c.source->c_str()) : std::nullopt, std::nullopt);
    fields.screen->destinationFlags.clear();
    fields.Type(c.destination);
    EXPECT_EQ(fields.screen->Destination(), MakePathQFromTextField(Main::String(std::string(c.destination))));
    EXPECT_EQ(fields.destination->GetWarningQ(), c.warning);
    EXPECT_EQ(fields.Warning()->GetText().GetStdString(), c.line);
    EXPECT_EQ(fields.screen->destinationFlags, std::vector<bool>{c.warning.has_value()});
    if (c.warning) {
      Image const& image = *c.warning == W::WillBeCreated ? Theme::RegularInfoImage() : Theme::RegularWarningImage();
      ASSERT_TRUE(fields.WarningImage()->GetImageQ().has_value());
      EXPECT_EQ(fields.WarningImage()->GetImageQ()->GetCore(), image.GetCore());
    }
  }
  fields.Disengage();
}

TEST(PlaceDestinationCnodeTest, ADestinationNamedAfterTheSourceFollowsItsNewName) {
  struct Case {
    char const* name;
    char const* oldSource;
    char const* newSource;
    char const* destination;
    char const* after;
    bool checked;
  };
  std::vector<Case> const cases = {
      {"named after the source", "/a/Photos", "/a/Music", "/d/Photos", "/d/Music", true},
      {"named otherwise", "/a/Photos", "/a/Music", "/d/Backups", "/d/Backups", true},
      {"no parent to rename in", "/a/Photos", "/a/Music", "Photos", "Photos", true},
      {"no old source", nullptr, "/a/Music", "/d/Photos", "/d/Photos", false},
      {"no new source", "/a/Photos", nullptr, "/d/Photos", "/d/Photos", false},
      {"an old source without a name", "/", "/a/Music", "/d/Photos", "/d/Photos", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Fields fields(false);
    fields.screen->Set(Main::String("T"), PathQ(c.newSource), PathQ(c.destination));
    fields.destination->Engage();
    fields.screen->destinationFlags.clear();
    fields.destination->HandleSourceChanged(PathQ(c.oldSource), PathQ(c.newSource));
    EXPECT_EQ(fields.screen->Destination(), PathQ(c.after));
    EXPECT_EQ(fields.Shown(), c.after);
    EXPECT_EQ(!fields.screen->destinationFlags.empty(), c.checked);
    fields.destination->Disengage();
  }

  // In the sheet the source's keystrokes carry the destination along; a
  // source typed anew after it was emptied leaves it alone.
  Fields fields(false);
  fields.screen->Set(Main::String("Photos"), PathQ("/a/Photos"), PathQ("/d/Photos"));
  fields.Engage();
  auto* const sourceField = dynamic_cast<TextFieldView::Delegate*>(fields.source.get());
  for (char const* text : {"/a/Photo", "/a/Phot", "", "/a/P"}) {
    fields.Text("SourceTextField")->SetText(Main::String(std::string(text)));
    sourceField->TextFieldView_HandleTextChanged(fields.Text("SourceTextField"));
  }
  EXPECT_EQ(fields.screen->Destination(), PathQ("/d/Phot"));
  EXPECT_EQ(fields.Shown(), "/d/Phot");
  fields.Disengage();
}

// The fault this guards against: the stored keystroke came back as a refresh
// that set the text again, moving the cursor to the end and dropping a
// trailing "/".
TEST(PlaceDestinationCnodeTest, TypingIntoAnExistingItemKeepsTheCursorAndATrailingSeparator) {
  FieldWindow window;
  Fields fields(true, window.Root());
  fields.Text()->SetFramePt({{10, 10}, {400, 24}});
  fields.Text("SourceTextField")->SetFramePt({{10, 50}, {400, 24}});
  fields.Engage();
  QLineEdit* const native =
      dynamic_cast<TextFieldView::InstanceImp*>(fields.Text())->GetTextFieldCore()->GetNativeTextField();
  auto type = [native](QString const& text) {
    for (QChar c : text) {
      Testing::SendKey(native, 0, Qt::NoModifier, QString(c));
    }
  };
  fields.destination->FocusTextField();
  ASSERT_TRUE(fields.Text()->IsFocused());

  native->selectAll();
  type("/e/Backups/");
  EXPECT_EQ(native->text().toStdString(), "/e/Backups/");
  EXPECT_EQ(fields.screen->Destination(), PathQ("/e/Backups"));
  native->setCursorPosition(3);
  type("X");
  EXPECT_EQ(native->text().toStdString(), "/e/XBackups/");
  EXPECT_EQ(native->cursorPosition(), 4);
  EXPECT_EQ(fields.screen->Destination(), PathQ("/e/XBackups"));
  // One edit per keystroke, the intermediate paths included.
  Paths expected;
  for (char const* path : {"/", "/e", "/e", "/e/B", "/e/Ba", "/e/Bac", "/e/Back", "/e/Backu", "/e/Backup", "/e/Backups",
                           "/e/Backups", "/e/XBackups"}) {
    expected.push_back(PathQ(path));
  }
  EXPECT_EQ(fields.screen->destinationEdits, expected);
  // The source field was refreshed by every stored keystroke and kept its text.
  EXPECT_EQ(fields.Text("SourceTextField")->GetText().GetStdString(), "/a/Photos");

  // The end of editing shows the stored path.
  fields.Text("SourceTextField")->FocusIfPossible();
  EXPECT_EQ(native->text().toStdString(), "/e/XBackups");
  // An emptied field gets the stored destination back.
  fields.Type("");
  EXPECT_EQ(fields.screen->Destination(), PathQ("/e/XBackups"));
  fields.EndEditing();
  EXPECT_EQ(fields.Shown(), "/e/XBackups");
  EXPECT_EQ(fields.screen->Destination(), PathQ("/e/XBackups"));
  // The focus goes while the fields still live (the window outlives them).
  fields.Text("SourceTextField")->UnfocusIfNeeded();
  fields.Disengage();
}

TEST(PlaceDestinationCnodeTest, TheSheetTakesEveryKeystrokeAndAnEmptiedField) {
  Fields fields(false);
  fields.screen->Set(Main::String("Photos"), PathQ("/a/Photos"), PathQ("/d/Photos"));
  fields.Engage();
  fields.Type(" /d/Photos/ ");
  fields.Type("");
  EXPECT_EQ(fields.screen->destinationEdits, (Paths{PathQ("/d/Photos"), std::nullopt}));
  EXPECT_EQ(fields.destination->GetWarningQ(), PlaceDestinationWarning::MissingPath);
  fields.Type("/d/New/");
  fields.EndEditing();
  EXPECT_EQ(fields.Shown(), "/d/New");
  fields.Disengage();
}

TEST(PlaceDestinationCnodeTest, TheButtonsOpenThePanelAndTheFileManagerAtTheExpandedDestination) {
  Fields fields(false);
  fields.screen->Set(Main::String("Photos"), PathQ("/a/Photos"), std::nullopt);
  fields.Engage();
  EXPECT_EQ(fields.screen->names,
            (std::vector<std::string>{"SourceLabel", "SourceTextField", "SourceWarningImage", "SourceWarningLabel",
                                      "SourceChangeButton", "SourceShowButton", "DestinationLabel",
                                      "DestinationTextField", "DestinationWarningImage", "DestinationWarningLabel",
                                      "DestinationChangeButton", "DestinationShowButton"}));
  EXPECT_EQ(fields.screen->ViewNamed<LabelView::Instance>("DestinationLabel")->GetText().GetStdString(),
            "Destination:");
  EXPECT_EQ(fields.Button("DestinationChangeButton")->GetTitle().GetStdString(), "Change\u2026");
  EXPECT_EQ(fields.Button("DestinationShowButton")->GetTitle().GetStdString(), "Show in File Manager");
  EXPECT_FALSE(fields.Button("DestinationShowButton")->IsEnabled());
  fields.Press("DestinationChangeButton");
  ASSERT_EQ(fields.hooks.panels.size(), 1u);
  // Folders only, and a new folder may be made there.
  EXPECT_EQ(fields.hooks.panels[0].options, kOpenPanelChooseFolders | kOpenPanelCreateFolders);
  EXPECT_EQ(fields.hooks.panels[0].start, std::nullopt);
  fields.hooks.panels[0].completion(PathQ("/chosen/Backups"));
  EXPECT_EQ(fields.Shown(), "/chosen/Backups");
  EXPECT_EQ(fields.screen->Destination(), PathQ("/chosen/Backups"));
  EXPECT_TRUE(fields.Button("DestinationShowButton")->IsEnabled());

  fields.Type("~/qv-backups");
  std::optional<FileSystem::Path> const expanded =
      FileSystem::ExpandTildeQ(FileSystem::MakePath(std::string("~/qv-backups")));
  ASSERT_TRUE(expanded.has_value());
  fields.Press("DestinationShowButton");
  fields.Press("DestinationChangeButton");
  EXPECT_EQ(fields.hooks.revealed, std::vector<FileSystem::Path>{*expanded});
  ASSERT_EQ(fields.hooks.panels.size(), 2u);
  EXPECT_EQ(fields.hooks.panels[1].start, expanded->GetString());
  // Cancelled: nothing changes. A checked path with an issue is shown as it is.
  fields.hooks.panels[1].completion(std::nullopt);
  EXPECT_EQ(fields.screen->Destination(), PathQ("~/qv-backups"));
  fields.Type("/a/Photos/in");
  fields.Press("DestinationShowButton");
  EXPECT_EQ(fields.hooks.revealed.back(), FileSystem::MakePath(std::string("/a/Photos/in")));
  fields.Disengage();
}

TEST(PlaceDestinationCnodeDeathTest, ProgramErrorsStopTheProgram) {
  PlaceFieldsTesting::ExpectEachStopsTheProgram({
      {"empty delegate",
       [] {
         auto core = PlacesTesting::TestCore::Make();
         PlaceDestinationCnodeImp::Make(std::weak_ptr<PlaceDestinationCnodeDelegate>(), core->Getter());
       }},
      {"another text field",
       [] {
         Fields fields(false);
         std::shared_ptr<TextFieldView::Instance> const other = TextFieldView::Make();
         fields.AsFieldDelegate()->TextFieldView_HandleTextChanged(other.get());
       }},
      {"another button",
       [] {
         Fields fields(false);
         dynamic_cast<SystemButtonView::Delegate*>(fields.destination.get())
             ->SystemButtonView_HandlePressed(fields.Button("SourceShowButton"));
       }},
      {"show without a destination", [] { Fields(false).Press("DestinationShowButton"); }},
      {"an existing item without a destination emptied",
       [] {
         Fields fields(false);
         fields.screen->answerExisting = true;
         fields.Type("");
         fields.EndEditing();
       }},
      {"delegate gone at a source change",
       [] {
         Fields fields(false);
         fields.screen.reset();
         fields.destination->HandleSourceChanged(PathQ("/a"), PathQ("/b"));
       }},
      {"signal from another node",
       [] {
         Fields fields(false);
         auto const other = std::make_shared<PlacesTesting::OtherNode>();
         Changeflow::ContextPtr const context = Changeflow::MakeContext(other);
         fields.destination->Changeflow_HandleSignal(*context, other, Changeflow::GenericSignalName(),
                                                     Changeflow::AnySignalName(), {});
       }},
  });
}

}  // namespace
}  // namespace Main::Ui
