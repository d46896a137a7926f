// The "New Item" sheet over a real core started on a private data folder and
// home, in a window of its own: the suggestions of each engage, "Add" enabled
// by the fields' warnings, the sheet's height following its warning lines,
// what "Add" writes, and what "Cancel", Escape and closing leave alone.
// Also the destination suggestion and the unique title on their own.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "Support/EventLoop.hpp"
#include "Support/KeptEnvironment.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/Controls/DropdownView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/NativeWindow.hpp"
#include "Ui/KeySetup/KeySetupTestSupport.hpp"
#include "Ui/NewPlace/NewPlaceController.hpp"

// Qt's own entry for a typed key's shortcut (what its test library calls):
// the shortcut map gets the key before any widget does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, QString const& text, bool autoRepeat,
                                               ushort count);

namespace Main::Ui::NewPlace {
namespace {

// The key as typed into the active window's focus widget: its shortcut, if
// any, fires.
void TypeShortcut(QWidget* window, int key) {
  QApplication::setActiveWindow(window);
  QWidget* focus = QApplication::focusWidget();
  qt_sendShortcutOverrideEvent(focus != nullptr ? focus : window, 0, key, Qt::NoModifier, QString(), false, 1);
}

namespace fs = std::filesystem;

std::optional<FileSystem::Path> PathQ(char const* text) {
  if (text == nullptr) {
    return std::nullopt;
  }
  return FileSystem::MakePath(std::string(text));
}

std::string TextOf(std::optional<FileSystem::Path> const& path) { return path ? path->GetStdString() : "(none)"; }

// ---------------------------------------------------------------------------
// The suggestion and the title on their own

TEST(NewPlaceSuggestionTest, TheDestinationFollowsTheLastUsedValuesElseACloudFolder) {
  struct Case {
    char const* source;
    char const* lastSource;
    char const* lastDestination;
    char const* cloud;
    char const* expected;
  };
  Case const cases[] = {
      // The last destination was named after the last source: a sibling named after the new one.
      {"/Users/u/Pictures", "/Users/u/Documents", "/Volumes/Disk/Backups/Documents", "/c/Dropbox",
       "/Volumes/Disk/Backups/Pictures"},
      {"/Users/u/Pictures", "/Users/u/Documents", "/Documents", nullptr, "/Pictures"},
      // Named otherwise (names are bytes: "documents" is another name), or no name: the same folder.
      {"/Users/u/Pictures", "/Users/u/Documents", "/Volumes/Disk/Backups", nullptr, "/Volumes/Disk/Backups"},
      {"/Users/u/Pictures", "/Users/u/Documents", "/Volumes/Disk/documents", nullptr, "/Volumes/Disk/documents"},
      {"/Users/u/Pictures", "/Users/u/Documents", "/", "/c/Dropbox", "/"},
      // Named after the last source but without a parent: the cloud folder, else nothing.
      {"/Users/u/Pictures", "/Users/u/Documents", "Documents", "/c/Dropbox", "/c/Dropbox/EncryptedBackups/Pictures"},
      {"/Users/u/Pictures", "/Users/u/Documents", "Documents", nullptr, nullptr},
      // A last value missing, or a last source without a name: the cloud folder.
      {"/Users/u/Pictures", nullptr, "/Volumes/Disk/Backups", "/c/Dropbox", "/c/Dropbox/EncryptedBackups/Pictures"},
      {"/Users/u/Pictures", "/Users/u/Documents", nullptr, "/c/Dropbox", "/c/Dropbox/EncryptedBackups/Pictures"},
      {"/Users/u/Pictures", "/", "/Volumes/Disk/Backups", "/c/Dropbox", "/c/Dropbox/EncryptedBackups/Pictures"},
      // A source without a name skips the last values; the cloud base alone.
      {"/", "/Users/u/Documents", "/Volumes/Disk/Backups", "/c/Dropbox", "/c/Dropbox/EncryptedBackups"},
      // Nothing to go by.
      {"/Users/u/Pictures", nullptr, nullptr, nullptr, nullptr},
  };
  for (Case const& c : cases) {
    std::optional<FileSystem::Path> const suggested =
        SuggestDestinationQ(*PathQ(c.source), PathQ(c.lastSource), PathQ(c.lastDestination), PathQ(c.cloud));
    EXPECT_EQ(TextOf(suggested), TextOf(PathQ(c.expected)))
        << c.source << " after " << (c.lastSource ? c.lastSource : "-") << " -> "
        << (c.lastDestination ? c.lastDestination : "-");
  }
}

// ---------------------------------------------------------------------------
// The sheet over a real core

class Owner final : public ControllerDelegate {
 public:
  void NewPlaceController_Close() override {
    calls.push_back("Close");
    if (sheet != nullptr && sheet->IsEngaged()) {
      sheet->Disengage();
    }
  }
  void NewPlaceController_HandlePlaceAdded(Core::PlaceId placeId) override {
    calls.push_back("Added " + std::to_string(placeId));
  }

  Controller* sheet = nullptr;
  std::vector<std::string> calls;
};

class NewPlaceSheetTest : public ::testing::Test {
 public:
  NewPlaceSheetTest() {
    environment_.Set("XDG_DATA_HOME", scratch_ / "data");
    environment_.Set("HOME", scratch_ / "home");
    fs::create_directories(scratch_ / "home");
    fs::create_directories(Folder("Pictures"));
    Main::Testing::WriteWholeFile(Folder("Pictures") + "/a.jpg", "a");
    Main::Testing::WriteWholeFile(Folder("file.txt"), "f");
  }
  ~NewPlaceSheetTest() override {
    if (shown_) {
      window_->Close();
    }
    if (sheet && sheet->IsEngaged()) {
      sheet->Disengage();
    }
    if (core) {
      core->ShutDown();
    }
    environment_.Restore();
  }

  std::string Folder(std::string const& name) const { return scratch_ / ("files/" + name); }
  // A Dropbox client's settings in the home folder (read when the core starts).
  void AddCloudFolder() {
    fs::create_directories(scratch_ / "home/.dropbox");
    Main::Testing::WriteWholeFile(scratch_ / "home/.dropbox/info.json",
                                  "{\"personal\": {\"path\": \"" + (scratch_ / "home/Dropbox") + "\"}}");
  }
  void Start() {
    core = Core::MakeInstance();
    ASSERT_FALSE(core->StartUp().has_value());
    sheet = ControllerImp::Make(owner, [this] { return static_cast<Core::Instance*>(core.get()); });
    owner->sheet = sheet.get();
    window_ = MakeShared<KeySetup::Testing::HostWindow>(sheet);
  }
  void SetLastUsed(char const* source, char const* destination, Core::BackupKind kind) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    core->GetSettingsCnode()->SetLastUsedPlaceSettings(*context, PathQ(source), PathQ(destination), kind);
  }
  void Show(std::string const& source) {
    sheet->Engage(FileSystem::MakePath(source));
    if (!shown_) {
      window_->Show();
      shown_ = true;
    }
    QApplication::processEvents();
  }

  ControllerImp* Sheet() const { return dynamic_cast<ControllerImp*>(sheet.get()); }
  TextFieldView::Instance* Field(char const* name) const {
    auto* field = dynamic_cast<TextFieldView::Instance*>(Sheet()->FindNamedView(Main::String(name)));
    EXPECT_NE(field, nullptr) << name;
    return field;
  }
  std::string Text(char const* name) const { return Field(name)->GetText().GetStdString(); }
  std::string Warning(char const* name) const {
    auto* label = dynamic_cast<LabelView::Instance*>(Sheet()->FindNamedView(Main::String(name)));
    return label->GetText().GetStdString();
  }
  bool AddEnabled() const { return Sheet()->GetAddButton()->IsEnabled(); }
  // The user replaces the field's text, one keystroke at a time.
  void Type(char const* name, std::string const& text) const {
    QLineEdit* const native =
        dynamic_cast<TextFieldView::InstanceImp*>(Field(name))->GetTextFieldCore()->GetNativeTextField();
    native->selectAll();
    Testing::SendKey(native, Qt::Key_Backspace);
    for (char c : text) {
      Testing::SendKey(native, 0, Qt::NoModifier, QString(QChar(c)));
    }
    QApplication::processEvents();
  }
  void ChooseKind(int64_t index) const {
    auto* popUp = dynamic_cast<DropdownView::Instance*>(Sheet()->FindNamedView(Main::String("BackupKindPopUp")));
    popUp->SetSelectedIndexQ(index);
    popUp->GetDelegate()->HandleDropdownSelectionChanged(popUp);
  }
  double Height() const { return Sheet()->GetRootView()->GetFramePt().size.height; }
  std::string ReadFile(std::string const& path) const {
    return fs::exists(path) ? Main::Testing::ReadWholeFile(path) : std::string("(missing)");
  }
  std::string PlacesFile() const { return scratch_ / "data/Quorvane/Places.json"; }
  std::string SettingsFile() const { return scratch_ / "data/Quorvane/Settings.json"; }

  ToolbarTesting::BuiltResourcesScope resources_;
  Testing::AnimatorScope animator_;
  Main::Testing::ScratchFolder scratch_;
  TestSupport::KeptEnvironment environment_;
  std::shared_ptr<KeySetup::Testing::HostWindow> window_;
  bool shown_ = false;
  std::shared_ptr<Core::InstanceImp> core;
  std::shared_ptr<Owner> owner = std::make_shared<Owner>();
  std::shared_ptr<Controller> sheet;
};

TEST_F(NewPlaceSheetTest, EachEngageSuggestsFromTheLastUsedValuesTheCloudOrNothing) {
  AddCloudFolder();
  Start();
  std::string const backups = Folder("Backups");

  // First run, with a cloud drive: its folder, "EncryptedBackups", the name; the kind Encrypted.
  Show(Folder("Pictures"));
  EXPECT_EQ(Sheet()->GetPlaceTitle().GetStdString(), "Pictures");
  EXPECT_EQ(Text("SourceTextField"), Folder("Pictures"));
  EXPECT_EQ(Text("DestinationTextField"), scratch_ / "home/Dropbox/EncryptedBackups/Pictures");
  EXPECT_EQ(Sheet()->GetBackupKind(), Core::BackupKind::Encrypted);
  EXPECT_EQ(Warning("DestinationWarningLabel"), "Destination folder does not exist and will be created");
  EXPECT_TRUE(AddEnabled()) << "a folder still to be made does not block";
  Sheet()->SystemButtonView_HandlePressed(Sheet()->GetCancelButton());

  // The last destination named after the last source: its sibling; the last kind.
  SetLastUsed("/Users/u/Documents", (backups + "/Documents").c_str(), Core::BackupKind::Zip);
  Show(Folder("file.txt"));
  EXPECT_EQ(Sheet()->GetPlaceTitle().GetStdString(), "file.txt");
  EXPECT_EQ(Text("DestinationTextField"), backups + "/file.txt");
  EXPECT_EQ(Sheet()->GetBackupKind(), Core::BackupKind::Zip);
  auto* popUp = dynamic_cast<DropdownView::Instance*>(Sheet()->FindNamedView(Main::String("BackupKindPopUp")));
  EXPECT_EQ(popUp->GetSelectedIndexQ(), 1);
  Sheet()->SystemButtonView_HandlePressed(Sheet()->GetCancelButton());
}

TEST_F(NewPlaceSheetTest, WithNothingToSuggestTheDestinationIsEmptyBlocksAddAndHasTheFocus) {
  Start();
  Show(Folder("Pictures"));
  EXPECT_EQ(Text("DestinationTextField"), "");
  EXPECT_EQ(Warning("DestinationWarningLabel"), "Please specify destination directory path");
  EXPECT_FALSE(AddEnabled());
  EXPECT_TRUE(Field("DestinationTextField")->IsFocused());
}

// "Add" is enabled exactly when both paths are there, the source is fine or
// merely missing, and the destination is fine or still to be made.
TEST_F(NewPlaceSheetTest, AddFollowsTheWarningsOfBothFields) {
  Start();
  Show(Folder("Pictures"));
  struct Case {
    std::string source;
    std::string destination;
    bool enabled;
    char const* sourceWarning;
    char const* destinationWarning;
  };
  std::string const pictures = Folder("Pictures");
  Case const cases[] = {
      {pictures, Folder("Backups"), true, "", "Destination folder does not exist and will be created"},
      {pictures, Folder(""), true, "", ""},
      {Folder("Gone"), Folder("Backups"), true, "Source file does not exist",
       "Destination folder does not exist and will be created"},
      {pictures, pictures + "/Inner", false, "", "Destination path is inside source path"},
      {pictures, pictures, false, "", "Destination path is inside source path"},
      {pictures, Folder("file.txt"), false, "", "Destination is not a directory"},
      {pictures, "Backups", false, "", "Destination path is not absolute"},
      {pictures, "", false, "", "Please specify destination directory path"},
      {"Pictures", Folder("Backups"), false, "Source path is not absolute",
       "Destination folder does not exist and will be created"},
      {"/", Folder("Backups"), false, "No file name in source path", "Destination path is inside source path"},
      {"  ", Folder("Backups"), false, "Please specify source path",
       "Destination folder does not exist and will be created"},
  };
  for (Case const& c : cases) {
    Type("SourceTextField", c.source);
    Type("DestinationTextField", c.destination);
    EXPECT_EQ(AddEnabled(), c.enabled) << "'" << c.source << "' -> '" << c.destination << "'";
    EXPECT_EQ(Warning("SourceWarningLabel"), c.sourceWarning) << c.source;
    EXPECT_EQ(Warning("DestinationWarningLabel"), c.destinationWarning) << c.destination;
  }
}

TEST_F(NewPlaceSheetTest, AssistiveTechnologyNamesEveryControlAndActsAsTheUser) {
  Start();
  Show(Folder("Pictures"));
  QWidget* const native = NativeWindowFromWindow(window_.get());
  std::vector<QWidget*> const controls = TabOrderInReadingOrder(native);
  ASSERT_GE(controls.size(), 6u);
  std::vector<std::string> names;
  for (QWidget* const control : controls) {
    QAccessibleInterface* const access = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(access, nullptr);
    std::string const name = access->text(QAccessible::Name).toStdString();
    EXPECT_FALSE(name.empty()) << control->metaObject()->className();
    EXPECT_NE(access->role(), QAccessible::Client) << name;
    names.push_back(name + " " + access->text(QAccessible::Description).toStdString());
  }
  // No two controls read the same ("Change…" of the Source and of the Destination).
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

  // Text set through accessibility (dictation, voice control) counts as typed.
  QLineEdit* const destination = dynamic_cast<TextFieldView::InstanceImp*>(Field("DestinationTextField"))
                                     ->GetTextFieldCore()
                                     ->GetNativeTextField();
  QAccessibleInterface* const field = QAccessible::queryAccessibleInterface(destination);
  EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Destination"));
  field->editableTextInterface()->replaceText(0, field->textInterface()->characterCount(),
                                              QString::fromStdString(Folder("Backups")));
  QApplication::processEvents();
  EXPECT_EQ(Text("DestinationTextField"), Folder("Backups"));
  EXPECT_EQ(Warning("DestinationWarningLabel"), "Destination folder does not exist and will be created");
  EXPECT_TRUE(AddEnabled());
}

TEST_F(NewPlaceSheetTest, TheSheetIsAsTallAsItsContentAndGrowsWithAWarningLine) {
  Start();
  Show(Folder("Pictures"));
  Type("DestinationTextField", Folder(""));
  double const plain = Height();
  Size const preferred = Sheet()->GetPreferredSize(1.0);
  EXPECT_EQ(preferred.width, 500.0);
  Rect const end = Sheet()->GetEndBox()->GetFramePt();
  EXPECT_EQ(preferred.height, end.origin.y + end.size.height);
  EXPECT_EQ(plain, preferred.height);
  EXPECT_EQ(Sheet()->GetPreferredSize(1.5).width, RoundPtToPixels(500.0, 1.5));

  Type("DestinationTextField", Folder("Backups"));
  double const withNotice = Height();
  EXPECT_GT(withNotice, plain);
  Type("SourceTextField", Folder("Gone"));
  EXPECT_GT(Height(), withNotice);
  Type("SourceTextField", Folder("Pictures"));
  Type("DestinationTextField", Folder(""));
  EXPECT_EQ(Height(), plain);
}

TEST_F(NewPlaceSheetTest, AddAppendsTheItemWithAUniqueTitleAndRecordsTheLastUsedValues) {
  Start();
  fs::create_directories(Folder("other/Pictures"));
  {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    core->GetPlacesCnode()->Create(*context,
                                   Core::Place{Main::String("Pictures"), PathQ("/x/Pictures"), PathQ("/y"),
                                               Core::BackupKind::Encrypted},
                                   0);
  }
  Show(Folder("other/Pictures"));
  Type("DestinationTextField", Folder("Backups"));
  ChooseKind(1);
  ASSERT_TRUE(AddEnabled());
  Sheet()->SystemButtonView_HandlePressed(Sheet()->GetAddButton());

  std::shared_ptr<Core::PlacesCnode> const places = core->GetPlacesCnode();
  ASSERT_EQ(places->GetPlaceCount(), 2);
  int64_t const id = places->GetPlaceIdAt(1);
  EXPECT_EQ(places->GetPlace(id), (Core::Place{Main::String("Pictures (2)"), PathQ(Folder("other/Pictures").c_str()),
                                               PathQ(Folder("Backups").c_str()), Core::BackupKind::Zip}));
  EXPECT_EQ(owner->calls, (std::vector<std::string>{"Added " + std::to_string(id), "Close"}));
  EXPECT_FALSE(sheet->IsEngaged());
  EXPECT_NE(ReadFile(PlacesFile()).find("Pictures (2)"), std::string::npos) << "saved at once";
  std::shared_ptr<Core::Settings::Cnode> const settings = core->GetSettingsCnode();
  EXPECT_EQ(TextOf(settings->GetLastUsedPlaceSourcePathQ()), Folder("other/Pictures"));
  EXPECT_EQ(TextOf(settings->GetLastUsedPlaceDestinationDirectoryPathQ()), Folder("Backups"));
  EXPECT_EQ(settings->GetLastUsedPlaceBackupKind(), Core::BackupKind::Zip);
  EXPECT_NE(ReadFile(SettingsFile()).find("Zip"), std::string::npos);

  // The next showing starts afresh from the new last-used values (the last
  // destination is not named after the last source: the same folder).
  fs::create_directories(Folder("third/Pictures"));
  Show(Folder("third/Pictures"));
  EXPECT_EQ(Text("DestinationTextField"), Folder("Backups"));
  EXPECT_EQ(Sheet()->GetBackupKind(), Core::BackupKind::Zip);
  // Return is "Add" (the fields leave it to the window).
  TypeShortcut(NativeWindowFromWindow(window_.get()), Qt::Key_Return);
  TestSupport::PumpEventsUntil([this] { return core->GetPlacesCnode()->GetPlaceCount() == 3; });
  ASSERT_EQ(places->GetPlaceCount(), 3);
  EXPECT_EQ(places->GetPlace(places->GetPlaceIdAt(2)).title.GetStdString(), "Pictures (3)");
}

TEST_F(NewPlaceSheetTest, UniqueTitlesCompareBytesAndGiveUpAfter999) {
  Start();
  std::shared_ptr<Core::PlacesCnode> const places = core->GetPlacesCnode();
  // The items are read from a written list: adding 999 one by one would write the file 999 times.
  auto const with = [&](std::vector<std::string> const& titles) {
    std::string json = "{\"Version\": 1, \"Places\": [";
    for (std::string const& title : titles) {
      json += (json.back() == '[' ? "" : ",");
      json += "{\"Title\": \"" + title +
              "\", \"SourcePath\": \"/s\", \"DestinationPath\": \"/d\", \"BackupKind\": \"Zip\"}";
    }
    Main::Testing::WriteWholeFile(PlacesFile(), json + "]}");
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    EXPECT_FALSE(places->Load(*context).has_value());
    EXPECT_EQ(places->GetPlaceCount(), static_cast<int64_t>(titles.size()));
    return MakeUniquePlaceTitle(*places, Main::String("Name")).GetStdString();
  };
  EXPECT_EQ(with({}), "Name");
  EXPECT_EQ(with({"name", "Name "}), "Name");
  EXPECT_EQ(with({"Name"}), "Name (2)");
  EXPECT_EQ(with({"Name", "Name (2)"}), "Name (3)");
  EXPECT_EQ(with({"Name (2)", "Name"}), "Name (3)");
  EXPECT_EQ(with({"Name", "Name (3)"}), "Name (2)");
  std::vector<std::string> all{"Name"};
  for (int n = 2; n <= 999; ++n) {
    all.push_back("Name (" + std::to_string(n) + ")");
  }
  EXPECT_EQ(with(all), "Name") << "every candidate taken: the title itself";
}

// "Cancel", Escape and a close request all close the sheet, and no file of
// the data folder changes.
TEST_F(NewPlaceSheetTest, CancelEscapeAndClosingTouchNothing) {
  Start();
  SetLastUsed("/Users/u/Documents", "/Volumes/Disk/Backups", Core::BackupKind::Zip);
  std::string const places = ReadFile(PlacesFile());
  std::string const settings = ReadFile(SettingsFile());
  struct Way {
    char const* name;
    std::function<void(NewPlaceSheetTest&)> close;
  };
  Way const ways[] = {
      {"Cancel", [](NewPlaceSheetTest& t) { t.Sheet()->SystemButtonView_HandlePressed(t.Sheet()->GetCancelButton()); }},
      {"Escape",
       [](NewPlaceSheetTest& t) {
         TypeShortcut(NativeWindowFromWindow(t.window_.get()), Qt::Key_Escape);
         TestSupport::PumpEventsUntil([&t] { return !t.owner->calls.empty(); });
       }},
      {"close request", [](NewPlaceSheetTest& t) { t.Sheet()->HandleCloseRequest(); }},
  };
  for (Way const& way : ways) {
    owner->calls.clear();
    Show(Folder("Pictures"));
    Type("DestinationTextField", Folder("Backups"));
    ChooseKind(0);
    way.close(*this);
    EXPECT_EQ(owner->calls, std::vector<std::string>{"Close"}) << way.name;
    EXPECT_FALSE(sheet->IsEngaged()) << way.name;
    EXPECT_EQ(core->GetPlacesCnode()->GetPlaceCount(), 0) << way.name;
    EXPECT_EQ(ReadFile(PlacesFile()), places) << way.name;
    EXPECT_EQ(ReadFile(SettingsFile()), settings) << way.name;
    EXPECT_EQ(core->GetSettingsCnode()->GetLastUsedPlaceBackupKind(), Core::BackupKind::Zip) << way.name;
  }
}

TEST_F(NewPlaceSheetTest, ProgramFaultsStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Start();
  struct Case {
    char const* name;
    std::function<void(NewPlaceSheetTest&)> fault;
  };
  Case const cases[] = {
      {"an empty delegate", [](NewPlaceSheetTest&) { ControllerImp::Make(std::weak_ptr<ControllerDelegate>()); }},
      {"the size while not engaged", [](NewPlaceSheetTest& t) { t.Sheet()->GetPreferredSize(1.0); }},
      {"a press from another button",
       [](NewPlaceSheetTest& t) {
         std::shared_ptr<SystemButtonView::Instance> other = SystemButtonView::Make();
         t.Sheet()->SystemButtonView_HandlePressed(other.get());
       }},
      {"Add without a destination",
       [](NewPlaceSheetTest& t) {
         t.Show(t.Folder("Pictures"));
         t.Sheet()->SystemButtonView_HandlePressed(t.Sheet()->GetAddButton());
       }},
      {"an empty title", [](NewPlaceSheetTest& t) { MakeUniquePlaceTitle(*t.core->GetPlacesCnode(), Main::String()); }},
  };
  for (Case const& c : cases) {
    EXPECT_DEATH(c.fault(*this), "Check failed") << c.name;
  }
}

}  // namespace
}  // namespace Main::Ui::NewPlace
