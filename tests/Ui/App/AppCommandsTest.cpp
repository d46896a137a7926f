// The application's own commands and the files handed to it: the main menu as
// built, the items the application answers, and the routing of an opened file
// by its extension, with the key file's checks against the keyring.
#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../Core/Cryptor/InMemoryItemStore.hpp"
#include "AppTestSupport.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/Instance.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Toolkit/Menu/StandardMenu.hpp"
#include "Ui/About/AboutWindow.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/App/Updater.hpp"
#include "Ui/KeySetup/ImportController.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Places/PlacesController.hpp"
#include "Ui/Primary/PrimaryController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Main::Ui::App {
namespace {

namespace fs = std::filesystem;
namespace Keychain = Core::Keychain;
using Testing::AlertAnswerer;
using Testing::PrivateHomeScope;
using Testing::RunApplication;
using Testing::TestInstance;

// An updater that only keeps the flag and counts checks.
class FakeUpdater final : public Updater {
 public:
  void CheckForUpdates() override { ++checks; }
  bool AutomaticallyChecksForUpdates() override { return automatic; }
  void ToggleAutomaticallyChecksForUpdates() override { automatic = !automatic; }

  int checks = 0;
  bool automatic = false;
};

class CommandsInstance final : public TestInstance {
 public:
  FakeUpdater* updater = nullptr;
  std::vector<std::string> openedAddresses;

  CommandsInstance() {
    SetAddressOpenerForTesting([this](QString const& address) { openedAddresses.push_back(address.toStdString()); });
  }

 protected:
  std::unique_ptr<Updater> MakeAppUpdater() override {
    auto made = std::make_unique<FakeUpdater>();
    updater = made.get();
    return made;
  }
};

// The keyring item lives in memory for the whole test.
class ItemStoreScope {
 public:
  ItemStoreScope() : store(std::make_shared<Main::Testing::InMemoryItemStore>()) { Keychain::SetItemStore(store); }
  ~ItemStoreScope() { Keychain::SetItemStore(nullptr); }
  ItemStoreScope(ItemStoreScope const&) = delete;
  ItemStoreScope& operator=(ItemStoreScope const&) = delete;

  std::shared_ptr<Main::Testing::InMemoryItemStore> store;
};

Primary::ControllerImp* PrimaryOf(TestInstance& app) {
  auto* controller = dynamic_cast<Primary::ControllerImp*>(app.GetPrimaryController());
  EXPECT_NE(controller, nullptr);
  return controller;
}

FileSystem::Path PathOf(std::string const& text) { return FileSystem::MakePath(text); }

// Cancels the key import sheet when it is up; whether it was.
bool CloseKeyImportSheet(Primary::ControllerImp* primary) {
  auto* import = dynamic_cast<KeySetup::Import::ControllerImp*>(primary->GetKeyImportQ());
  if (import == nullptr || primary->GetModalSubcontrollerQ() != import) {
    return false;
  }
  EXPECT_TRUE(import->IsEngaged());
  import->SystemButtonView_HandlePressed(import->GetCancelButton());
  EXPECT_EQ(primary->GetModalSubcontrollerQ(), nullptr);
  return true;
}

// Closes the Files screen's New Item sheet when it is up; whether it was.
bool CloseNewItemSheet(Primary::ControllerImp* primary) {
  auto* places = dynamic_cast<Places::ControllerImp*>(primary->GetPlacesQ());
  if (places == nullptr || places->GetModalSubcontrollerQ() == nullptr) {
    return false;
  }
  places->NewPlaceController_Close();
  EXPECT_EQ(places->GetModalSubcontrollerQ(), nullptr);
  return true;
}

// ---------------------------------------------------------------------------
// The main menu

struct ItemRow {
  long long id;
  std::string title;
  std::optional<KeyboardInput> key;
};

KeyboardInput Ctrl(ModifiableCharKey key, bool shift = false) {
  return KeyboardInput::MakeModifiableCharKey(key, KeyboardModifiers{.cmd = true, .shift = shift});
}

// Letters count from "a" = 0, digits from "0" = 26; "," is 37.
constexpr ModifiableCharKey Letter(char c) { return c - 'a'; }
constexpr ModifiableCharKey Digit(char c) { return 26 + (c - '0'); }

std::vector<ItemRow> RowsOf(Menu* menu) {
  std::vector<ItemRow> rows;
  for (MenuImp::Item const& item : MenuImpFromMenu(menu)->GetItems()) {
    if (item.kind == MenuItemKind::Separator) {
      rows.push_back({-1, "-", std::nullopt});
    } else {
      rows.push_back({item.id, item.title.GetStdString(), item.keyEquivalent});
    }
  }
  return rows;
}

void ExpectRows(Menu* menu, std::vector<ItemRow> const& expected) {
  std::vector<ItemRow> const rows = RowsOf(menu);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(rows[i].id, expected[i].id);
    EXPECT_EQ(rows[i].title, expected[i].title);
    EXPECT_EQ(rows[i].key.has_value(), expected[i].key.has_value());
    if (rows[i].key && expected[i].key) {
      EXPECT_TRUE(*rows[i].key == *expected[i].key);
    }
  }
}

TEST(AppCommandsTest, TheMainMenuHoldsTheProgramsCommandsInOrderWithTheirIdsAndShortcuts) {
  PrivateHomeScope home;
  auto app = std::make_shared<CommandsInstance>();
  RunApplication(app, [&] {
    Menu* bar = app->GetMainMenu();
    ASSERT_NE(bar, nullptr);
    std::vector<MenuImp::Item> const& top = MenuImpFromMenu(bar)->GetItems();
    std::vector<std::pair<long long, std::string>> tops;
    for (MenuImp::Item const& item : top) {
      tops.emplace_back(item.id, item.title.GetStdString());
    }
    EXPECT_EQ(tops, (std::vector<std::pair<long long, std::string>>{
                        {0, "Quorvane"}, {42, "File"}, {43, "Edit"}, {44, "View"}, {1, "Window"}, {46, "Help"}}));
    ASSERT_EQ(top.size(), 6u);
    std::string const ellipsis = "\u2026";
    ExpectRows(top[0].submenu.get(), {{2, "About Quorvane", std::nullopt},
                                      {47, "License Agreement", std::nullopt},
                                      {48, "Acknowledgements", std::nullopt},
                                      {-1, "-", std::nullopt},
                                      {49, "Check for Updates" + ellipsis, std::nullopt},
                                      {50, "Check Automatically", std::nullopt},
                                      {-1, "-", std::nullopt},
                                      {3, "Preferences" + ellipsis, Ctrl(37)},
                                      {-1, "-", std::nullopt},
                                      {8, "Quit Quorvane", Ctrl(Letter('q'))}});
    ExpectRows(top[1].submenu.get(),
               {{51, "Add File", Ctrl(Letter('n'))},
                {9, "Close Window", Ctrl(Letter('w'))},
                {-1, "-", std::nullopt},
                {52, "Back Up", KeyboardInput::MakeNoncharKey(kNoncharKeyReturn, KeyboardModifiers{.cmd = true})},
                {53, "Prune", Ctrl(Letter('p'), true)}});
    ExpectRows(top[2].submenu.get(), {{10, "Undo", Ctrl(Letter('z'))},
                                      {11, "Redo", Ctrl(Letter('z'), true)},
                                      {-1, "-", std::nullopt},
                                      {12, "Cut", Ctrl(Letter('x'))},
                                      {13, "Copy", Ctrl(Letter('c'))},
                                      {14, "Paste", Ctrl(Letter('v'))},
                                      {15, "Delete", std::nullopt},
                                      {16, "Select All", Ctrl(Letter('a'))}});
    ExpectRows(top[3].submenu.get(), {{54, "Show Files", Ctrl(Digit('1'))},
                                      {55, "Show History", Ctrl(Digit('2'))},
                                      {-1, "-", std::nullopt},
                                      {56, "Refresh", Ctrl(Letter('r'))},
                                      {57, "Toggle", Ctrl(Letter('t'))}});
    std::vector<ItemRow> const window = RowsOf(top[4].submenu.get());
    std::vector<long long> windowIds;
    for (ItemRow const& row : window) {
      windowIds.push_back(row.id);
    }
    EXPECT_EQ(windowIds, (std::vector<long long>{38, 39, 40, -1, 41}));
    ExpectRows(top[5].submenu.get(), {{59, "Quorvane Website", std::nullopt}});
    app->Terminate();
  });
}

TEST(AppCommandsTest, TheApplicationAnswersItsOwnItemsAndLeavesTheRestToTheWindows) {
  PrivateHomeScope home;
  auto app = std::make_shared<CommandsInstance>();
  RunApplication(app, [&] {
    ASSERT_NE(app->updater, nullptr);
    Menu* appMenu = MenuImpFromMenu(app->GetMainMenu())->GetItems()[0].submenu.get();
    for (long long id : {StandardMenuItemId::kAbout, MenuItemId::kLicenseAgreement, MenuItemId::kAcknowledgements,
                         MenuItemId::kCheckForUpdates, MenuItemId::kCheckAutomatically, MenuItemId::kWebsite}) {
      EXPECT_EQ(app->ResolveOwnMainMenuItemEnabledFlagQ(id, appMenu), true) << id;
    }
    for (long long id : {StandardMenuItemId::kPreferences, MenuItemId::kAddFile, MenuItemId::kPrune,
                         MenuItemId::kRefresh, StandardMenuItemId::kSelectAll}) {
      EXPECT_EQ(app->ResolveOwnMainMenuItemEnabledFlagQ(id, appMenu), std::nullopt) << id;
      EXPECT_FALSE(app->HandleOwnMainMenuItemSelected(id)) << id;
    }
    // Nothing on the Files screen answers "Prune": the chain leaves it off.
    EXPECT_FALSE(app->ChainResolveMainMenuItemEnabledFlag(MenuItemId::kPrune, appMenu));

    // The check mark follows the flag each time the item is validated.
    EXPECT_TRUE(app->ChainResolveMainMenuItemEnabledFlag(MenuItemId::kCheckAutomatically, appMenu));
    EXPECT_FALSE(appMenu->GetItemState(MenuItemId::kCheckAutomatically));
    app->ChainHandleMainMenuItemSelected(MenuItemId::kCheckAutomatically);
    EXPECT_TRUE(app->updater->automatic);
    EXPECT_TRUE(app->ChainResolveMainMenuItemEnabledFlag(MenuItemId::kCheckAutomatically, appMenu));
    EXPECT_TRUE(appMenu->GetItemState(MenuItemId::kCheckAutomatically));
    app->ChainHandleMainMenuItemSelected(MenuItemId::kCheckForUpdates);
    EXPECT_EQ(app->updater->checks, 1);

    // The two texts and the web page reach the desktop's opener.
    app->ChainHandleMainMenuItemSelected(MenuItemId::kLicenseAgreement);
    app->ChainHandleMainMenuItemSelected(MenuItemId::kAcknowledgements);
    app->ChainHandleMainMenuItemSelected(MenuItemId::kWebsite);
    ASSERT_EQ(app->openedAddresses.size(), 3u);
    EXPECT_EQ(app->openedAddresses[0].rfind("file:///", 0), 0u);
    EXPECT_TRUE(app->openedAddresses[0].ends_with("/Quorvane%20EULA.txt")) << app->openedAddresses[0];
    EXPECT_TRUE(app->openedAddresses[1].ends_with("/Quorvane%20Acknowledgements.txt")) << app->openedAddresses[1];
    EXPECT_EQ(app->openedAddresses[2].rfind("https://", 0), 0u) << app->openedAddresses[2];

    // "About" twice: one window, shown once and then only brought forward.
    app->ChainHandleMainMenuItemSelected(StandardMenuItemId::kAbout);
    std::shared_ptr<About::Window> const about = app->GetAboutWindowQ();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->IsVisible());
    app->ChainHandleMainMenuItemSelected(StandardMenuItemId::kAbout);
    EXPECT_EQ(app->GetAboutWindowQ(), about);
    EXPECT_TRUE(about->IsVisible());
    app->Terminate();
  });
}

TEST(AppCommandsTest, AfterAFailedStartUpTheUpdateCommandsAreOffAndFilesAreRefused) {
  PrivateHomeScope home;
  fs::create_directories(home.SettingsFile());  // the settings file cannot be read
  auto app = std::make_shared<CommandsInstance>();
  AlertAnswerer alerts;
  bool checked = false;
  alerts.onSeen = [&](Testing::SeenAlert const&) {
    if (checked) {
      return;
    }
    checked = true;
    ASSERT_TRUE(app->GetStartupErrorQ().has_value());
    EXPECT_EQ(app->updater, nullptr);
    Menu* appMenu = MenuImpFromMenu(app->GetMainMenu())->GetItems()[0].submenu.get();
    EXPECT_EQ(app->ResolveOwnMainMenuItemEnabledFlagQ(MenuItemId::kCheckForUpdates, appMenu), false);
    EXPECT_EQ(app->ResolveOwnMainMenuItemEnabledFlagQ(MenuItemId::kCheckAutomatically, appMenu), false);
    EXPECT_TRUE(app->HandleOwnMainMenuItemSelected(MenuItemId::kCheckForUpdates));
    EXPECT_TRUE(app->HandleOwnMainMenuItemSelected(MenuItemId::kCheckAutomatically));
    EXPECT_FALSE(app->HandleOpenFile(PathOf("/tmp/x.encrypted-key")));
    EXPECT_FALSE(app->HandleOpenFile(PathOf("/tmp/x.txt")));
  };
  RunApplication(app, nullptr);
  EXPECT_TRUE(checked);
  EXPECT_EQ(alerts.Texts(), std::vector<std::string>{"Startup Error"});
}

// ---------------------------------------------------------------------------
// Files handed to the program

TEST(AppCommandsTest, AnOpenedFileIsRoutedByItsExactExtension) {
  PrivateHomeScope home;
  ItemStoreScope keyring;
  fs::create_directories(home.Scratch() / "Folder.encrypted-key.d");
  // History asks whether to extract; the Files screen offers the file as a
  // new item's source; a key file opens the key import.
  struct Case {
    std::string name;
    Navigator::DetailSelection screen;
    bool keyImport;
    bool newItem;
  };
  std::string const dir = home.Scratch().Get();
  std::vector<Case> const cases = {
      {"x.encrypted", Navigator::DetailSelection::History, false, false},
      {"x.ENCRYPTED", Navigator::DetailSelection::Files, false, true},
      {"x.encrypted-key", Navigator::DetailSelection::History, true, false},
      {".encrypted-key", Navigator::DetailSelection::Files, false, true},
      {"x", Navigator::DetailSelection::Files, false, true},
      {"x.txt", Navigator::DetailSelection::Files, false, true},
      {"Folder.encrypted-key.d", Navigator::DetailSelection::Files, false, true},
  };
  auto app = std::make_shared<CommandsInstance>();
  RunApplication(app, [&] {
    Primary::ControllerImp* primary = PrimaryOf(*app);
    ASSERT_NE(primary, nullptr);
    // The extraction question is answered "Cancel".
    AlertAnswerer alerts;
    for (Case const& c : cases) {
      SCOPED_TRACE(c.name);
      // Each case starts on History, so that a file for the Files screen shows.
      primary->GetNavigator()->SelectDetail(Navigator::DetailSelection::History);
      size_t const alertsBefore = alerts.seen.size();
      EXPECT_TRUE(app->HandleOpenFile(PathOf(dir + "/" + c.name)));
      EXPECT_EQ(primary->GetNavigator()->GetDetailSelection(), c.screen);
      EXPECT_EQ(CloseKeyImportSheet(primary), c.keyImport);
      EXPECT_EQ(CloseNewItemSheet(primary), c.newItem);
      // Only the backup file asks its question.
      EXPECT_EQ(alerts.seen.size(), alertsBefore + (c.name == "x.encrypted" ? 1 : 0));
    }
    EXPECT_EQ(alerts.Texts(), std::vector<std::string>{"Would you like to extract the encrypted backup file?"});
    app->Terminate();
  });
}

TEST(AppCommandsTest, AKeyFileIsImportedOnlyWhenNoKeyExists) {
  struct Case {
    char const* name;
    // Prepares the keyring and the key manager.
    std::function<void(Main::Testing::InMemoryItemStore&, Core::KeyManager::Cnode&)> arrange;
    bool taken;
    std::optional<Testing::SeenAlert> alert;
    int reads;  // of the keyring, by the open itself
  };
  std::string const existing =
      "To import a secret key, please remove the old key (\"Quorvane Secret Key\") via Passwords and Keys first, and "
      "then restart the app.";
  std::string const keep = "Make sure to have a copy of the existing key if you have any backups encrypted with it.";
  std::string const access = "Please check that Quorvane can access the keyring and try again.";
  std::vector<Case> const cases = {
      {"a key is loaded",
       [](auto&, Core::KeyManager::Cnode& keys) { ASSERT_EQ(keys.CreateKey().code, Keychain::Success); }, false,
       Testing::SeenAlert{existing, keep, {"OK"}, QMessageBox::Information}, 0},
      {"a key is stored but not loaded",
       [](auto&, Core::KeyManager::Cnode& keys) {
         ASSERT_EQ(keys.CreateKey().code, Keychain::Success);
         keys.UnloadKey();
       },
       false, Testing::SeenAlert{existing, keep, {"OK"}, QMessageBox::Information}, 1},
      {"no key", [](auto&, Core::KeyManager::Cnode&) {}, true, std::nullopt, 1},
      {"a keyring error",
       [](Main::Testing::InMemoryItemStore& store, auto&) { store.failure = Keychain::Result{Keychain::Error, -25293}; },
       false,
       Testing::SeenAlert{"Could not access existing secret key (error code: -25293).", access, {"OK"},
                          QMessageBox::Critical},
       1},
      {"the unlock prompt dismissed",
       [](Main::Testing::InMemoryItemStore& store, auto&) { store.failure = Keychain::Result{Keychain::Canceled, 0}; },
       false, Testing::SeenAlert{"Could not access existing secret key.", access, {"OK"}, QMessageBox::Critical}, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateHomeScope home;
    ItemStoreScope keyring;
    auto app = std::make_shared<CommandsInstance>();
    RunApplication(app, [&] {
      Primary::ControllerImp* primary = PrimaryOf(*app);
      ASSERT_NE(primary, nullptr);
      std::shared_ptr<Core::KeyManager::Cnode> const keys = app->GetCore()->GetKeyManagerCnode();
      c.arrange(*keyring.store, *keys);
      int const readsBefore = keyring.store->reads;
      AlertAnswerer alerts;
      FileSystem::Path const file = PathOf(home.Scratch().Get() + "/Key.encrypted-key");
      EXPECT_EQ(app->HandleOpenFile(file), c.taken);
      EXPECT_EQ(keyring.store->reads - readsBefore, c.reads);
      if (c.alert) {
        ASSERT_EQ(alerts.seen.size(), 1u);
        EXPECT_EQ(alerts.seen[0].text, c.alert->text);
        EXPECT_EQ(alerts.seen[0].informativeText, c.alert->informativeText);
        EXPECT_EQ(alerts.seen[0].buttons, c.alert->buttons);
        EXPECT_EQ(alerts.seen[0].icon, c.alert->icon);
      } else {
        EXPECT_TRUE(alerts.seen.empty());
      }
      // A key found in the keyring stays loaded.
      if (c.taken || !c.alert || c.alert->icon != QMessageBox::Information) {
        EXPECT_FALSE(keys->IsKeyLoaded());
      } else {
        EXPECT_TRUE(keys->IsKeyLoaded());
      }
      auto* import = dynamic_cast<KeySetup::Import::ControllerImp*>(primary->GetKeyImportQ());
      if (c.taken) {
        // The import sheet of an opened file: no way back to a choice.
        ASSERT_NE(import, nullptr);
        EXPECT_EQ(import->GetModeQ(), KeySetup::Import::Mode::OpenedKeyFile);
        EXPECT_EQ(import->GetPathQ(), std::optional<FileSystem::Path>(file));
        // With the sheet up, a second file is refused without a word.
        int const readsWithSheet = keyring.store->reads;
        EXPECT_FALSE(app->HandleOpenFile(file));
        EXPECT_EQ(keyring.store->reads, readsWithSheet);
        EXPECT_EQ(alerts.seen.size(), 0u);
        EXPECT_TRUE(CloseKeyImportSheet(primary));
      } else {
        EXPECT_FALSE(CloseKeyImportSheet(primary));
      }
      app->Terminate();
    });
  }
}

}  // namespace
}  // namespace Main::Ui::App
