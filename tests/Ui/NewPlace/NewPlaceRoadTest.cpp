// Adding an item in the running application, over the real core on a private
// home and keyring, as the user does it: a folder dropped on the Files list
// opens the "New Item" sheet with its suggestion; a destination inside the
// source blocks "Add", a missing one is announced and allowed; "Add" appends
// the item, scrolls its row into view and records the last-used values, and
// a backup makes the folder. Escape leaves everything as it was; "Add" in the
// toolbar goes through the open panel; a folder named by a blank adds fine; a
// dropped name that is not UTF-8 opens nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/Instance.hpp"
#include "Support/EventLoop.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/NativeScrollView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/NewPlace/NewPlaceController.hpp"
#include "Ui/Places/ListCnode.hpp"
#include "Ui/Places/PlacesController.hpp"
#include "Ui/Primary/PrimaryController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

// Qt's own entry for a typed key's shortcut (what its test library calls).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, QString const& text, bool autoRepeat,
                                               ushort count);

namespace Main::Ui::NewPlace {
namespace {

namespace fs = std::filesystem;
using App::Testing::PrivateHomeScope;
using App::Testing::RunApplication;
using App::Testing::TestInstance;

class NewPlaceRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORVANE_REQUIRE_PRIVATE_KEYRING();
    Core::Keychain::DeleteSecretKey();
  }
  // The key a backup made goes with the test.
  void TearDown() override { Core::Keychain::DeleteSecretKey(); }

  Core::Instance* Core() { return App::TheInstance->GetCore(); }
  Places::ControllerImp* Screen(TestInstance* app) {
    auto* primary = dynamic_cast<Primary::ControllerImp*>(app->GetPrimaryWindowQ()->GetPrimaryController().get());
    return dynamic_cast<Places::ControllerImp*>(primary->GetPlacesQ());
  }
  // Runs the app with the Files screen up and body on it; the window closes
  // when body returns.
  void RunOnScreen(std::function<void(Places::ControllerImp* screen, Window* window)> const& body) {
    auto app = std::make_shared<TestInstance>();
    RunApplication(app, [&] {
      Places::ControllerImp* const screen = Screen(app.get());
      ASSERT_NE(screen, nullptr);
      Window* const window = app->GetPrimaryWindowQ().get();
      QuitAtEnd const quit{window};
      body(screen, window);
    });
  }
  static ControllerImp* Sheet(Places::ControllerImp* screen) {
    return dynamic_cast<ControllerImp*>(screen->GetNewPlaceControllerQ());
  }
  static bool SheetUp(Places::ControllerImp* screen) {
    return Sheet(screen) != nullptr && Sheet(screen)->IsEngaged() &&
           screen->GetModalSubcontrollerQ() == Sheet(screen);
  }
  static std::string Text(ControllerImp* sheet, char const* name) {
    View* view = sheet->FindNamedView(Main::String(name));
    if (auto* field = dynamic_cast<TextFieldView::Instance*>(view)) {
      return field->GetText().GetStdString();
    }
    return dynamic_cast<LabelView::Instance*>(view)->GetText().GetStdString();
  }
  static void Type(ControllerImp* sheet, char const* name, std::string const& text) {
    auto* field = dynamic_cast<TextFieldView::InstanceImp*>(sheet->FindNamedView(Main::String(name)));
    QLineEdit* const native = field->GetTextFieldCore()->GetNativeTextField();
    native->setFocus();
    native->selectAll();
    Testing::SendKey(native, Qt::Key_Backspace);
    for (char c : text) {
      Testing::SendKey(native, 0, Qt::NoModifier, QString(QChar(c)));
    }
    QApplication::processEvents();
  }
  // Closes the window when the test's steps end, early or not, so that the
  // application quits.
  struct QuitAtEnd {
    Window* window;
    ~QuitAtEnd() { NativeWindowFromWindow(window)->close(); }
  };
  // The key as typed into the window (the sheet's own): Qt's shortcut map
  // gets it first. A button clicks itself a moment later, as on screen.
  static void TypeShortcut(Window* window, int key) {
    QWidget* native = NativeWindowFromWindow(window);
    QApplication::setActiveWindow(native);
    QWidget* focus = QApplication::focusWidget();
    qt_sendShortcutOverrideEvent(focus != nullptr ? focus : native, 0, key, Qt::NoModifier, QString(), false, 1);
  }
  // A folder dragged from a file manager and dropped on the list, delivered
  // as Qt delivers it: to the widget under the pointer that takes drops.
  static bool DropFolder(Window* window, View* target, std::string const& folder) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder))});
    return Drop(window, target, data);
  }
  static bool Drop(Window* window, View* target, QMimeData const& data) {
    window->GetRootView()->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
    QWidget* const native = NativeWindowFromWindow(window);
    QPoint const inWindow = ViewCoreImp::FromView(target)->GetNativeView()->mapTo(native, QPoint(20, 20));
    bool const dropped = Testing::DropInWindow(native, inWindow, data);
    QApplication::processEvents();
    return dropped;
  }
  static std::string Read(std::string const& path) {
    return fs::exists(path) ? Main::Testing::ReadWholeFile(path) : std::string("(missing)");
  }

  PrivateHomeScope home;
};

TEST_F(NewPlaceRoadTest, ADroppedFolderBecomesTheLastItemThroughTheSheet) {
  std::string const files = home.Scratch() / "files";
  std::string const photos = files + "/Photos";
  std::string const backups = home.Scratch() / "backups";
  fs::create_directories(photos);
  Main::Testing::WriteWholeFile(photos + "/one.jpg", "one");
  RunOnScreen([&](Places::ControllerImp* const screen, Window* const window) {
    // Enough items for the list to scroll, and the values of a last addition.
    {
      Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
      std::shared_ptr<Core::PlacesCnode> const places = Core()->GetPlacesCnode();
      for (int n = 10; n < 40; ++n) {
        places->Create(*context,
                       Core::Place{Main::String("Item " + std::to_string(n)), FileSystem::MakePath(files),
                                   FileSystem::MakePath(backups), Core::BackupKind::Zip},
                       places->GetPlaceCount());
      }
      Core()->GetSettingsCnode()->SetLastUsedPlaceSettings(
          *context, FileSystem::MakePath(files + "/Documents"), FileSystem::MakePath(backups + "/Documents"),
          Core::BackupKind::Zip);
    }
    std::string const placesBefore = Read(home.PlacesFile());
    std::string const settingsBefore = Read(home.SettingsFile());
    auto* list = dynamic_cast<Places::ListCnodeImp*>(screen->GetListCnode());
    ASSERT_TRUE(DropFolder(window, list->GetListView(), photos));

    // The sheet with its suggestion: a sibling of the last destination.
    ASSERT_TRUE(SheetUp(screen));
    ControllerImp* const sheet = Sheet(screen);
    EXPECT_EQ(Text(sheet, "SourceTextField"), photos);
    EXPECT_EQ(Text(sheet, "DestinationTextField"), backups + "/Photos");
    EXPECT_EQ(sheet->GetBackupKind(), Core::BackupKind::Zip);

    // The focus is in a field, so that Return is left to "Add".
    auto* sourceField =
        dynamic_cast<TextFieldView::InstanceImp*>(sheet->FindNamedView(Main::String("SourceTextField")));
    EXPECT_EQ(QApplication::focusWidget(), sourceField->GetTextFieldCore()->GetNativeTextField());

    // Escape: nothing changes.
    TypeShortcut(sheet->GetRootView()->GetWindowQ(), Qt::Key_Escape);
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return !SheetUp(screen); }));
    EXPECT_FALSE(sheet->IsEngaged());
    EXPECT_EQ(Read(home.PlacesFile()), placesBefore);
    EXPECT_EQ(Read(home.SettingsFile()), settingsBefore);

    ASSERT_TRUE(DropFolder(window, list->GetListView(), photos));
    ASSERT_TRUE(SheetUp(screen));
    // Inside the source: the message, "Add" off, nothing saved.
    Type(sheet, "DestinationTextField", photos + "/Backups");
    EXPECT_EQ(Text(sheet, "DestinationWarningLabel"), "Destination path is inside source path");
    EXPECT_FALSE(sheet->GetAddButton()->IsEnabled());
    TypeShortcut(sheet->GetRootView()->GetWindowQ(), Qt::Key_Return);
    EXPECT_FALSE(TestSupport::PumpEventsUntil([&] { return !SheetUp(screen); }, std::chrono::milliseconds(300)))
        << "Return does nothing while \"Add\" is off";
    EXPECT_EQ(Read(home.PlacesFile()), placesBefore);
    // A folder still to be made: announced, and allowed.
    Type(sheet, "DestinationTextField", backups + "/Photos");
    EXPECT_EQ(Text(sheet, "DestinationWarningLabel"), "Destination folder does not exist and will be created");
    ASSERT_TRUE(sheet->GetAddButton()->IsEnabled());

    TypeShortcut(sheet->GetRootView()->GetWindowQ(), Qt::Key_Return);
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !SheetUp(screen); }));
    std::shared_ptr<Core::PlacesCnode> const places = Core()->GetPlacesCnode();
    ASSERT_EQ(places->GetPlaceCount(), 31);
    int64_t const id = places->GetPlaceIdAt(30);
    EXPECT_EQ(places->GetPlace(id).title.GetStdString(), "Photos");
    EXPECT_NE(Read(home.PlacesFile()).find(backups + "/Photos"), std::string::npos);
    std::string const settings = Read(home.SettingsFile());
    EXPECT_NE(settings.find(photos), std::string::npos);
    EXPECT_NE(settings.find(backups + "/Photos"), std::string::npos);
    EXPECT_NE(settings.find("Zip"), std::string::npos);
    // Its row, at the end of the list, was scrolled into view.
    window->GetRootView()->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
    auto* scroll = static_cast<NativeScrollView*>(ViewCoreImp::FromView(list->GetListView())->GetNativeView());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());

    // A backup of the new item makes its folder (a run holds the key, whatever the kind).
    if (!Core()->GetKeyManagerCnode()->IsKeyLoaded()) {
      ASSERT_EQ(Core()->GetKeyManagerCnode()->CreateKey().code, 0u);
    }
    {
      Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
      Core()->GetSelectedPlacesCnode()->Select(*context, id);
    }
    Core()->GetBackuperCnode()->BackUp(*Changeflow::MakeContext(nullptr));
    ASSERT_TRUE(TestSupport::PumpEventsUntil(
        [&] { return Core()->GetBackuperCnode()->GetPhase() == Core::Backuper::Phase::Finalizing; },
        std::chrono::seconds(40)));
    EXPECT_TRUE(fs::is_directory(backups + "/Photos"));
    EXPECT_EQ(Core()->GetBackuperCnode()->GetSucceededPlaceCount(), 1);
    screen->FinalizeBackingUpIfNeeded();
  });
}

TEST_F(NewPlaceRoadTest, TheToolbarAddGoesThroughThePanelABlankNameIsATitleAndBadBytesAreRefused) {
  std::string const blank = home.Scratch() / " ";
  std::string const backups = home.Scratch() / "backups";
  fs::create_directories(blank);
  RunOnScreen([&](Places::ControllerImp* const screen, Window* const window) {
    // A dropped name that is not UTF-8 is refused: no sheet.
    QMimeData notUtf8;
    notUtf8.setData(QStringLiteral("text/uri-list"),
                    QByteArray::fromStdString("file://" + home.Scratch() / "caf%E9" + "\r\n"));
    auto* list = dynamic_cast<Places::ListCnodeImp*>(screen->GetListCnode());
    EXPECT_FALSE(Drop(window, list->GetEmptyBg(), notUtf8));
    EXPECT_EQ(screen->GetNewPlaceControllerQ(), nullptr);

    screen->HandleCustomButtonViewPress(screen->GetAddHolder()->GetButtonView());
    QFileDialog* panel = nullptr;
    TestSupport::PumpEventsUntil([&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
          panel = dialog;
        }
      }
      return panel != nullptr;
    });
    ASSERT_NE(panel, nullptr);
    panel->selectFile(QString::fromStdString(blank));
    QMetaObject::invokeMethod(panel, "accept");
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return SheetUp(screen); }));
    ControllerImp* const sheet = Sheet(screen);
    EXPECT_EQ(Text(sheet, "SourceTextField"), blank);
    EXPECT_EQ(sheet->GetPlaceTitle().GetStdString(), " ");
    Type(sheet, "DestinationTextField", backups);
    sheet->SystemButtonView_HandlePressed(sheet->GetAddButton());
    EXPECT_FALSE(SheetUp(screen));
    std::shared_ptr<Core::PlacesCnode> const places = Core()->GetPlacesCnode();
    ASSERT_EQ(places->GetPlaceCount(), 1);
    EXPECT_EQ(places->GetPlace(places->GetPlaceIdAt(0)).title.GetStdString(), " ");
  });
}

}  // namespace
}  // namespace Main::Ui::NewPlace
