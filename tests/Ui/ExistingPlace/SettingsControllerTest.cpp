// An item's "Settings" segment over a real core started on a private data
// folder and home, in a window of its own, with a stand-in for the item
// screen that passes the title being typed on to a real top node: what each
// engage shows, every edit written into the items node (and nothing written
// when nothing changed), a source rename carried to the title and the
// destination, typing into the destination, emptied paths coming back, a
// source with a blank name, and the form's height following its warnings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Support/BuiltResources.hpp"
#include "Support/EventLoop.hpp"
#include "Support/KeptEnvironment.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/Controls/DropdownView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Ui/ExistingPlace/SettingsController.hpp"
#include "Ui/ExistingPlace/TopCnode.hpp"
#include "Toolkit/Resources/ShippedLayoutCheck.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::ExistingPlace {
namespace {

namespace fs = std::filesystem;

// The form as the item screen makes it, before it is engaged (nothing reaches
// the core until then).
struct NoScreen : SettingsControllerDelegate {
  void SettingsController_SetIntermediateTitle(Main::String const&) override {}
};

// Builds the form the way the item screen does, with a core getter that yields null. The Owner is
// handed back with the tables so that the delegate and form it holds can stay alive while the
// views and flags taken from the implementation are checked.
ResourceChecks::LayoutTables SettingsLayoutTables() {
  struct Owner {
    // The form keeps only a weak reference to its delegate, so this strong one is what keeps the
    // delegate alive.
    std::shared_ptr<NoScreen> delegate = std::make_shared<NoScreen>();
    std::shared_ptr<SettingsController> form;
  };
  auto owner = std::make_shared<Owner>();
  owner->form = SettingsController::Create(owner->delegate, [] { return static_cast<Core::Instance*>(nullptr); });
  // The views and flags are read through the implementation type, so the cast must succeed for the
  // check to run.
  auto* imp = dynamic_cast<SettingsControllerImp*>(owner->form.get());
  return ResourceChecks::LayoutTables{owner, imp->GetViews(), imp->GetFlags()};
}

// The entry names the layout file, the builder of its tables and the two warning flags. The check
// returns a list of messages, and comparing it with an empty vector puts every message into the
// failure output.
TEST(ItemSettingsLayoutTest, TheShippedLayoutPlacesEveryViewOfTheFormUnderBothWarningFlags) {
  ToolbarTesting::BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  ResourceChecks::ShippedLayout const entry{FileResource::LayoutName("ExistingPlace-Settings.layout"),
                                            SettingsLayoutTables,
                                            {"SourceWarning", "DestinationWarning"},
                                            {},
                                            {}};
  // An empty optional means the built resources hold no such layout, and the assertion stops
  // before it is dereferenced.
  std::optional<Main::String> const text =
      ResourceChecks::ReadShippedLayoutText(Main::Testing::BuiltResources(), entry.layout);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(ResourceChecks::CheckShippedLayout(entry, *text), std::vector<std::string>{});
}

// The item screen as far as the segment and the toolbar title go.
class Screen final : public SettingsControllerDelegate, public TopCnodeDelegate {
 public:
  // Each title is recorded and also passed to the top node, so tests can read it back from the
  // toolbar label through TopTitle.
  void SettingsController_SetIntermediateTitle(Main::String const& title) override {
    intermediateTitles.push_back(title.GetStdString());
    top->SetIntermediateTopTitle(title);
  }
  // The top node hands over its label under the name "TopTitleLabel"; any other name fails the
  // test.
  void TopCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    EXPECT_EQ(name.GetStdString(), "TopTitleLabel");
    topLabel = view;
  }
  // Open sets placeId before it engages the top node, which asks for the id through this method.
  Core::PlaceId TopCnode_GetPlaceId() override { return placeId; }

  long long placeId = 0;
  std::shared_ptr<TopCnode> top;
  std::shared_ptr<View> topLabel;
  std::vector<std::string> intermediateTitles;
};

// Both hooks fail the test, so any path in these tests that would open a file panel or reveal a
// path is reported rather than carried out.
PlacePathFieldHooks NoPanels() {
  PlacePathFieldHooks hooks;
  hooks.runOpenPanel = [](Window*, OpenPanelOptions, std::optional<Main::String> const&, PanelCompletion) {
    ADD_FAILURE() << "no panel expected";
  };
  hooks.reveal = [](FileSystem::Path const&) { ADD_FAILURE() << "no reveal expected"; };
  return hooks;
}

class ItemSettingsTest : public ::testing::Test {
 public:
  // The environment is set before the core is made and started, so its data folder, and
  // "Places.json" with it, land under the scratch folder. "Photos" and "Backups" exist on disk,
  // while "Gone" and "NotYet" never do; that is what decides which items show warnings.
  ItemSettingsTest() {
    environment_.Set("XDG_DATA_HOME", scratch_ / "data");
    environment_.Set("HOME", scratch_ / "home");
    fs::create_directories(scratch_ / "home");
    fs::create_directories(Folder("Photos"));
    fs::create_directories(Folder("Backups"));
    core = Core::MakeInstance();
    // StartUp returns a value only on failure.
    EXPECT_FALSE(core->StartUp().has_value());
    // The getter reads core when it is called, not when it is made, and hands out a raw pointer
    // into the shared instance.
    CoreGetter const getter = [this] { return static_cast<Core::Instance*>(core.get()); };
    screen->top = TopCnode::Create(screen, getter);
    controller = SettingsController::Create(screen, getter, NoPanels());
    // The host window shows the form, and processing events lets it lay out before any test looks
    // at frames.
    window_ = MakeShared<KeySetup::Testing::HostWindow>(controller);
    window_->Show();
    QApplication::processEvents();
  }
  // Teardown runs in reverse: disengage the item, close the window, shut the core down, then
  // restore the environment variables.
  ~ItemSettingsTest() override {
    Close();
    window_->Close();
    core->ShutDown();
    environment_.Restore();
  }

  std::string Folder(std::string const& name) const { return scratch_ / ("files/" + name); }
  std::shared_ptr<Core::PlacesCnode> Places() const { return core->GetPlacesCnode(); }
  // The new item goes in at index GetPlaceCount, that is after every existing item, and its id is
  // returned.
  long long AddItem(std::string const& title, std::string const& source, std::string const& destination,
                    Core::BackupKind kind = Core::BackupKind::Zip) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    Core::Place place{Main::String(std::string(title)), FileSystem::MakePath(source),
                      FileSystem::MakePath(destination), kind};
    return Places()->Create(*context, std::move(place), Places()->GetPlaceCount());
  }
  Core::Place const& Stored(long long id) const { return Places()->GetPlace(id); }
  // Any engaged item is closed first, so the controller and top node are never engaged twice. The
  // controller is engaged before the top node.
  void Open(long long id) {
    Close();
    screen->placeId = id;
    controller->Engage(id);
    screen->top->Engage();
    engaged_ = true;
    QApplication::processEvents();
  }
  // Disengages in the reverse of Open's order. The flag lets the destructor call this whether or
  // not the test opened an item.
  void Close() {
    if (engaged_) {
      screen->top->Disengage();
      controller->Disengage();
      engaged_ = false;
    }
  }

  SettingsControllerImp* Form() const { return dynamic_cast<SettingsControllerImp*>(controller.get()); }
  template <class T>
  T* Named(char const* name) const {
    T* const view = dynamic_cast<T*>(Form()->FindNamedView(Main::String(name)));
    EXPECT_NE(view, nullptr) << name;
    return view;
  }
  TextFieldView::Instance* Field(char const* name) const { return Named<TextFieldView::Instance>(name); }
  QLineEdit* Native(char const* name) const {
    // Reaches the QLineEdit under the text field, so keys and cursor moves go straight to Qt.
    return dynamic_cast<TextFieldView::InstanceImp*>(Field(name))->GetTextFieldCore()->GetNativeTextField();
  }
  std::string Text(char const* name) const { return Field(name)->GetText().GetStdString(); }
  std::string TopTitle() const { return screen->top->GetLabelView()->GetText().GetStdString(); }
  // The user replaces the field's text, one keystroke at a time, and stays in it.
  void Type(char const* name, std::string const& text) const {
    // Focus comes first, so the keystrokes count as an edit in progress and EndEditing can check
    // that the field held the focus.
    Field(name)->FocusIfPossible();
    QLineEdit* const native = Native(name);
    // Selecting all and pressing Backspace clears the text with a keystroke rather than by setting
    // it, so the form sees the clearing as part of the user's edit.
    native->selectAll();
    Testing::SendKey(native, Qt::Key_Backspace);
    TypeAtCursor(name, text);
  }
  // Inserts at the current cursor without clearing anything. Each char is sent as its own key
  // event, and events are processed once after the last one.
  void TypeAtCursor(char const* name, std::string const& text) const {
    QLineEdit* const native = Native(name);
    for (char c : text) {
      Testing::SendKey(native, 0, Qt::NoModifier, QString(QChar(c)));
    }
    QApplication::processEvents();
  }
  // The field loses the focus to another one.
  void EndEditing(char const* name) const {
    ASSERT_TRUE(Field(name)->IsFocused()) << name;
    // The title hands the focus to the destination field, and every other field hands it to the
    // title. Both assertions make sure the focus really moved.
    Field(std::string(name) == "TitleTextField" ? "DestinationTextField" : "TitleTextField")->FocusIfPossible();
    QApplication::processEvents();
    ASSERT_FALSE(Field(name)->IsFocused()) << name;
  }
  // The popup's index is the kind's numeric value: the first test expects index 1 for Zip and 0
  // for Encrypted. The selection handler is then called directly, as a user's choice would call
  // it.
  void ChooseKind(Core::BackupKind kind) const {
    auto* popUp = Named<DropdownView::Instance>("BackupKindPopUp");
    popUp->SetSelectedIndexQ(static_cast<int64_t>(kind));
    popUp->GetDelegate()->HandleDropdownSelectionChanged(popUp);
  }
  // Returns -1 when the scroll view has no document height, so height comparisons fail instead of
  // passing by accident.
  double FormHeight() const { return Form()->GetScrollView()->GetDocumentHeightQ().value_or(-1); }

  // "Places.json" as bytes and time: the time is set far back first, so a
  // rewrite within the same second still shows.
  struct FileState {
    std::string bytes;
    fs::file_time_type time;
    friend bool operator==(FileState const&, FileState const&) = default;
  };
  // The core writes its items here, under the XDG_DATA_HOME set in the constructor.
  std::string PlacesFile() const { return scratch_ / "data/Quorvane/Places.json"; }
  // fs::last_write_time throws if the file is missing, so an item must have been added before this
  // is called. The backdate is 400 days.
  FileState AgePlacesFile() const {
    fs::last_write_time(PlacesFile(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    return PlacesFileState();
  }
  FileState PlacesFileState() const {
    return FileState{Main::Testing::ReadWholeFile(PlacesFile()), fs::last_write_time(PlacesFile())};
  }

  // Members are built in declaration order, so the scratch folder exists before the environment
  // and the core use it. In teardown the core is destroyed before the folder it writes into.
  ToolbarTesting::BuiltResourcesScope resources_;
  Testing::AnimatorScope animator_;
  Main::Testing::ScratchFolder scratch_;
  TestSupport::KeptEnvironment environment_;
  std::shared_ptr<Core::InstanceImp> core;
  // Made at member initialisation, so the constructor body can hand it to both the top node and
  // the controller.
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  std::shared_ptr<SettingsController> controller;

 private:
  std::shared_ptr<KeySetup::Testing::HostWindow> window_;
  bool engaged_ = false;
};

TEST_F(ItemSettingsTest, EachEngageShowsThatItemsValuesInEveryNamedViewOfTheForm) {
  // Photos uses folders that exist, so it has no warnings. Music's source "/x/Music" does not
  // exist, which is why its source warning is checked below.
  long long const photos = AddItem("Photos", Folder("Photos"), Folder("Backups"), Core::BackupKind::Zip);
  long long const music = AddItem("Music", "/x/Music", "/d/Music", Core::BackupKind::Encrypted);
  auto* popUp = Named<DropdownView::Instance>("BackupKindPopUp");

  Open(photos);
  EXPECT_EQ(Text("TitleTextField"), "Photos");
  EXPECT_EQ(TopTitle(), "Photos");
  EXPECT_EQ(Text("SourceTextField"), Folder("Photos"));
  EXPECT_EQ(Text("DestinationTextField"), Folder("Backups"));
  EXPECT_EQ(popUp->GetSelectedIndexQ(), 1);
  EXPECT_EQ(Named<LabelView::Instance>("TitleLabel")->GetText().GetStdString(), "Title:");
  // Every view the layout places is one of the form's, laid out inside it.
  View* const root = Form()->GetRootView();
  for (char const* name :
       {"TitleLabel", "TitleTextField", "BackupKindLabel", "BackupKindPopUp", "SourceLabel", "SourceTextField",
        "SourceChangeButton", "SourceShowButton", "DestinationLabel", "DestinationTextField",
        "DestinationChangeButton", "DestinationShowButton"}) {
    View* const view = Form()->FindNamedView(Main::String(name));
    ASSERT_NE(view, nullptr) << name;
    EXPECT_EQ(view->GetSuperviewQ(), root) << name;
    Rect const frame = view->GetFramePt();
    EXPECT_GT(frame.size.width, 0) << name;
    EXPECT_LE(frame.origin.y + frame.size.height, FormHeight()) << name;
  }

  // Nothing of the first item stays, the warnings included.
  Open(music);
  EXPECT_EQ(Text("TitleTextField"), "Music");
  EXPECT_EQ(TopTitle(), "Music");
  EXPECT_EQ(Text("SourceTextField"), "/x/Music");
  EXPECT_EQ(Text("DestinationTextField"), "/d/Music");
  EXPECT_EQ(popUp->GetSelectedIndexQ(), 0);
  EXPECT_EQ(Named<LabelView::Instance>("SourceWarningLabel")->GetText().GetStdString(), "Source file does not exist");
  EXPECT_EQ(Form()->GetFlags().at(Main::String("SourceWarning")), true);

  // Going back to Photos must clear both the warning text and the SourceWarning flag that Music
  // set.
  Open(photos);
  EXPECT_EQ(Text("TitleTextField"), "Photos");
  EXPECT_EQ(Named<LabelView::Instance>("SourceWarningLabel")->GetText().GetStdString(), "");
  EXPECT_EQ(Form()->GetFlags().at(Main::String("SourceWarning")), false);
}

// Typing shows the title it gives in the toolbar at once and writes nothing;
// the end of editing shows and stores it.
TEST_F(ItemSettingsTest, TheTitleIsShownTrimmedWhileTypedAndStoredTrimmedOrAsTheSourceNameWhenBlank) {
  // Each case first stores "Other", so the title the case expects always differs from what is
  // stored. A blank title falls back to "Photos", the last part of the source folder.
  long long const id = AddItem("Photos", Folder("Photos"), Folder("Backups"));
  struct Case {
    char const* typed;
    char const* title;
  };
  Case const cases[] = {
      {"  My photos  ", "My photos"},
      {" Holiday 2024", "Holiday 2024"},
      {"   ", "Photos"},
      {"", "Photos"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "'");
    Open(id);
    Type("TitleTextField", "Other");
    EndEditing("TitleTextField");
    ASSERT_EQ(Stored(id).title.GetStdString(), "Other");

    // The field keeps exactly what was typed, padding included; only the toolbar shows the trimmed
    // title until editing ends.
    Type("TitleTextField", c.typed);
    EXPECT_EQ(Text("TitleTextField"), c.typed);
    EXPECT_EQ(TopTitle(), c.title);
    EXPECT_EQ(Stored(id).title.GetStdString(), "Other") << "nothing is stored while typing";
    EndEditing("TitleTextField");
    EXPECT_EQ(Stored(id).title.GetStdString(), c.title);
    EXPECT_EQ(Text("TitleTextField"), c.title);
    EXPECT_EQ(TopTitle(), c.title);
  }
}

// Every way of confirming what the item already holds.
TEST_F(ItemSettingsTest, ConfirmingWhatTheItemHoldsLeavesPlacesJsonUnwritten) {
  long long const id = AddItem("Photos", Folder("Photos"), Folder("Backups"), Core::BackupKind::Zip);
  Open(id);
  // Aged after AddItem's write, so any later write by the form changes the time and fails the
  // final comparison.
  FileState const before = AgePlacesFile();

  // Zip is the kind the item already has.
  ChooseKind(Core::BackupKind::Zip);
  // Trimmed, " Photos " equals the stored title.
  Type("TitleTextField", " Photos ");
  EndEditing("TitleTextField");
  // Entering and leaving the field without typing.
  Field("TitleTextField")->FocusIfPossible();
  EndEditing("TitleTextField");
  // A trailing "/" names the same folder as the stored source.
  Type("SourceTextField", Folder("Photos") + "/");
  EndEditing("SourceTextField");
  // The destination stores every keystroke: a trailing "/" gives the same folder.
  Field("DestinationTextField")->FocusIfPossible();
  // Moves the cursor to the end without selecting, so the "/" is appended.
  Native("DestinationTextField")->end(false);
  TypeAtCursor("DestinationTextField", "/");
  EndEditing("DestinationTextField");

  EXPECT_TRUE(PlacesFileState() == before);
  // After editing ends, the fields show the normalised values: the title trimmed and the source
  // without its "/".
  EXPECT_EQ(Text("TitleTextField"), "Photos");
  EXPECT_EQ(Text("SourceTextField"), Folder("Photos"));

  // A real change is written at once.
  ChooseKind(Core::BackupKind::Encrypted);
  EXPECT_EQ(Stored(id).backupKind, Core::BackupKind::Encrypted);
  EXPECT_FALSE(PlacesFileState() == before);
  // The stored kind appears in the file by its name, in quotes.
  EXPECT_NE(Main::Testing::ReadWholeFile(PlacesFile()).find("\"Encrypted\""), std::string::npos);
}

// The title and the destination follow a new source only while they are
// named after the old one.
TEST_F(ItemSettingsTest, ANewSourceRenamesATitleAndADestinationNamedAfterTheOldOne) {
  // The title follows only when it equals the old source's name. The destination follows only when
  // its last part equals that name, so "/d/Photos" becomes "/d/Music" while "/d/Backups" stays.
  struct Case {
    char const* title;
    char const* destination;
    char const* newTitle;
    char const* newDestination;
  };
  Case const cases[] = {
      {"Photos", "/d/Photos", "Music", "/d/Music"},
      {"My photos", "/d/Photos", "My photos", "/d/Music"},
      {"Photos", "/d/Backups", "Music", "/d/Backups"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + c.destination);
    // Every case adds a fresh item with source "/x/Photos"; earlier items remain, but each has its
    // own id.
    long long const id = AddItem(c.title, "/x/Photos", c.destination);
    Open(id);
    Type("SourceTextField", "/x/Music");
    // Unlike the destination, the source is not stored while it is being typed.
    EXPECT_EQ(Stored(id).source, FileSystem::MakePath(std::string("/x/Photos"))) << "kept until the end of editing";
    EndEditing("SourceTextField");
    Core::Place const& stored = Stored(id);
    EXPECT_EQ(stored.source, FileSystem::MakePath(std::string("/x/Music")));
    EXPECT_EQ(stored.title.GetStdString(), c.newTitle);
    EXPECT_EQ(stored.destination, FileSystem::MakePath(std::string(c.newDestination)));
    EXPECT_EQ(Text("TitleTextField"), c.newTitle);
    EXPECT_EQ(TopTitle(), c.newTitle);
    EXPECT_EQ(Text("DestinationTextField"), c.newDestination);
  }
}

// The fault this guards against: a source whose name is blank made a blank
// title, which stopped the program.
TEST_F(ItemSettingsTest, ASourceWithABlankNameKeepsTheStoredTitle) {
  // "/x/ /" is stored as "/x/ ", whose name is a single space. The title keeps "Photos", yet the
  // destination, named after the old source, still becomes "/d/ ".
  long long const id = AddItem("Photos", "/x/Photos", "/d/Photos");
  Open(id);
  Type("SourceTextField", "/x/ /");
  EndEditing("SourceTextField");
  Core::Place const& stored = Stored(id);
  EXPECT_EQ(stored.source, FileSystem::MakePath(std::string("/x/ ")));
  EXPECT_EQ(stored.title.GetStdString(), "Photos");
  EXPECT_EQ(stored.destination, FileSystem::MakePath(std::string("/d/ ")));
  EXPECT_EQ(TopTitle(), "Photos");
  // Clearing the title then gives no blank title either.
  Type("TitleTextField", "");
  EXPECT_EQ(TopTitle(), "Photos");
  EndEditing("TitleTextField");
  EXPECT_EQ(Stored(id).title.GetStdString(), "Photos");
}

// The fault this guards against: every stored keystroke came back as a
// refresh that set the text again, moving the cursor to the end and dropping
// a trailing "/".
TEST_F(ItemSettingsTest, TypingInTheMiddleOfTheDestinationStoresEachKeystrokeAndKeepsTheCursor) {
  long long const id = AddItem("Photos", "/x/Photos", "/d/Photos");
  Open(id);
  QLineEdit* const native = Native("DestinationTextField");
  Field("DestinationTextField")->FocusIfPossible();
  // Position 3 is just after "/d/", so typing "My" gives "/d/MyPhotos" and leaves the cursor at 5.
  native->setCursorPosition(3);
  TypeAtCursor("DestinationTextField", "My");
  EXPECT_EQ(native->text().toStdString(), "/d/MyPhotos");
  EXPECT_EQ(native->cursorPosition(), 5);
  EXPECT_EQ(Stored(id).destination, FileSystem::MakePath(std::string("/d/MyPhotos")));
  native->end(false);
  // The field keeps the trailing "/" while typing, but the stored path has none, since it names
  // the same folder. The field drops the "/" only once editing ends.
  TypeAtCursor("DestinationTextField", "/");
  EXPECT_EQ(native->text().toStdString(), "/d/MyPhotos/");
  EXPECT_EQ(Stored(id).destination, FileSystem::MakePath(std::string("/d/MyPhotos")));
  EndEditing("DestinationTextField");
  EXPECT_EQ(native->text().toStdString(), "/d/MyPhotos");
}

TEST_F(ItemSettingsTest, AnEmptiedSourceOrDestinationComesBackAtTheEndOfEditing) {
  long long const id = AddItem("Photos", "/x/Photos", "/d/Photos");
  Open(id);
  for (char const* name : {"SourceTextField", "DestinationTextField"}) {
    SCOPED_TRACE(name);
    // The text shown before editing is what must come back, and the stored paths below must be
    // unchanged.
    std::string const shown = Text(name);
    Type(name, "  ");
    EndEditing(name);
    EXPECT_EQ(Text(name), shown);
  }
  Core::Place const& stored = Stored(id);
  EXPECT_EQ(stored.source, FileSystem::MakePath(std::string("/x/Photos")));
  EXPECT_EQ(stored.destination, FileSystem::MakePath(std::string("/d/Photos")));
}

// Each warning line takes room at once; the form is as tall as the bottom of "End".
TEST_F(ItemSettingsTest, TheFormGrowsWithEachWarningLineAndEndsAtEnd) {
  long long const fine = AddItem("Photos", Folder("Photos"), Folder("Backups"));
  // Neither of warned's folders exists, so it shows both warnings.
  long long const warned = AddItem("Gone", Folder("Gone"), Folder("NotYet"));
  // Each measurement also checks that the form ends exactly at the bottom of the End box.
  auto height = [this] {
    QApplication::processEvents();
    Rect const end = Form()->GetEndBox()->GetFramePt();
    EXPECT_EQ(FormHeight(), end.origin.y + end.size.height);
    return FormHeight();
  };
  Open(fine);
  double const plain = height();
  EXPECT_GT(plain, 0);
  Type("SourceTextField", Folder("Gone"));
  EndEditing("SourceTextField");
  double const oneWarning = height();
  EXPECT_GT(oneWarning, plain);
  // The destination is stored with every keystroke, so its warning appears without ending the
  // edit.
  Type("DestinationTextField", Folder("NotYet"));
  double const bothWarnings = height();
  EXPECT_GT(bothWarnings, oneWarning);
  EXPECT_EQ(Form()->GetFlags().at(Main::String("DestinationWarning")), true);

  Open(warned);
  EXPECT_EQ(height(), bothWarnings);

  // fine still has the missing paths typed into it above, so it shows both warnings until its real
  // folders are typed back in.
  Open(fine);
  EXPECT_EQ(height(), bothWarnings);
  Type("SourceTextField", Folder("Photos"));
  EndEditing("SourceTextField");
  Type("DestinationTextField", Folder("Backups"));
  EXPECT_EQ(height(), plain);
}

// Every case must end in a failed check whose message contains "Check failed". EXPECT_DEATH runs
// each case in a child process, so the fixture in the test process stays as it was.
TEST_F(ItemSettingsTest, ProgramErrorsStopTheProgram) {
  long long const id = AddItem("Photos", "/x/Photos", "/d/Photos");
  Open(id);
  // A present path, so each case lacks only the one argument it names.
  std::optional<FileSystem::Path> const path = FileSystem::MakePath(std::string("/x/Other"));
  struct DeathCase {
    char const* name;
    std::function<void()> run;
  };
  DeathCase const cases[] = {
      {"no delegate", [] { SettingsController::Create(std::weak_ptr<SettingsControllerDelegate>()); }},
      {"no old source", [this, &path] { Form()->PlaceSourceCnode_Edit(Main::String("T"), std::nullopt, path); }},
      {"no new source", [this, &path] { Form()->PlaceSourceCnode_Edit(Main::String("T"), path, std::nullopt); }},
      {"no destination", [this] { Form()->PlaceDestinationCnode_Edit(std::nullopt); }},
      {"another title field",
       [this] {
         std::shared_ptr<TextFieldView::Instance> const other = TextFieldView::Make();
         // The unfocus handler is given a field that is not the form's own title field.
         dynamic_cast<TextFieldView::Delegate*>(Form()->GetTitleCnode())->TextFieldView_HandleUnfocused(other.get());
       }},
      {"the screen gone",
       [this] {
         // Drops the fixture's reference to the screen, so setting the title while typing reaches
         // the form's check on its delegate.
         screen.reset();
         Type("TitleTextField", "x");
       }},
  };
  for (DeathCase const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui::ExistingPlace
