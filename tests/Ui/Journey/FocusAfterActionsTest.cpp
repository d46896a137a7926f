// Where the keyboard focus lands after the actions that take its control
// away, in the running program driven from the keyboard: a row's Edit opens
// the item's screen at its first control, Back returns to that row's Edit,
// Remove goes on at the row that took the item's place, and a run's Done and
// Cancel go on in the Files list, where the next items are chosen. Never on
// the sidebar.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "Core/Cryptor/Keychain.hpp"
#include "Support/FileLocks.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/ExistingPlace/ExistingPlaceController.hpp"
#include "Ui/Journey/JourneySupport.hpp"

namespace Main::Ui::Journey {
namespace {

using App::Testing::AlertAnswerer;
using App::Testing::PrivateHomeScope;
using App::Testing::TestInstance;

// What assistive technology calls the focused control: its name and role.
std::string Focused() { return DescribeForAssistiveTechnology(QApplication::focusWidget()); }

// The focus put on the control, as Tab puts it there.
void TabTo(View* control) {
  QWidget* const widget = Testing::WidgetOf(control);
  widget->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(widget->hasFocus());
}

// Space typed on the focused control: a button's press from the keyboard.
void PressSpace() {
  QWidget* const focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  Testing::SendKey(focus, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
}

// Whether the focus comes to the control of that name and role (the rows'
// views are found anew at each look: a reload may give a row another view).
bool FocusComesTo(std::string const& control) {
  return TestSupport::PumpEventsUntil([&] { return Focused() == control; }, std::chrono::seconds(5));
}

class FocusAfterActionsTest : public KeyringJourneyTest {
 protected:

  // An item of a folder with one file, backed up to `out`, selected or not.
  void AddItem(std::string const& title, Core::BackupKind kind, bool selected) {
    std::string const source = home.Scratch() / title;
    std::filesystem::create_directories(source);
    Main::Testing::WriteWholeFile(source + "/a.txt", title);
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    std::shared_ptr<Core::PlacesCnode> const places = LookAtCore()->GetPlacesCnode();
    Core::PlaceId const id = places->Create(
        *context, Core::Place{String(title.c_str()), FileSystem::MakePath(source), FileSystem::MakePath(out), kind},
        places->GetPlaceCount());
    if (selected) {
      LookAtCore()->GetSelectedPlacesCnode()->Select(*context, id);
    }
  }

  // A run of the selected item with the big button pressed from the keyboard,
  // then ended by pressing it again: "Done" once it finished, or "Cancel"
  // while the writer waits for the destination the test holds.
  void RunAndEnd(bool cancel) {
    RunScreens(std::make_shared<TestInstance>(), [&](Screens& view) {
      ASSERT_EQ(LookAtCore()->GetKeyManagerCnode()->CreateKey().code, 0u);
      std::filesystem::create_directories(out);
      AddItem("Notes", Core::BackupKind::Encrypted, true);
      AddItem("Photos", Core::BackupKind::Encrypted, false);
      Settle(view.window);
      View* const bigButton = Named(view.Files(), "BigButton");
      TabTo(bigButton);
      auto held = cancel ? std::make_unique<Main::Testing::HeldFile>(out) : nullptr;
      PressSpace();
      if (cancel) {
        ASSERT_EQ(view.BigButtonFace(), "Cancel");
      } else {
        ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Finalizing));
        ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.BigButtonFace() == "Done"; }));
      }
      EXPECT_TRUE(Testing::WidgetOf(bigButton)->hasFocus()) << Focused();

      PressSpace();
      QWidget* const list = Testing::WidgetOf(view.FilesList()->GetListView());
      auto const inList = [&] {
        QWidget* const focus = QApplication::focusWidget();
        return focus != nullptr && list->isAncestorOf(focus);
      };
      EXPECT_TRUE(TestSupport::PumpEventsUntil(inList, std::chrono::seconds(5))) << Focused();
      held.reset();
      ASSERT_TRUE(WaitForPhase(Core::Backuper::Phase::Idle));
      EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
      EXPECT_TRUE(inList()) << "kept while the list reloads: " << Focused();
      // Without a run's status in its place, the first row's box is the list's first control.
      if (!cancel) {
        EXPECT_EQ(Focused(), "Notes (CheckBox)");
      }
    });
  }

  PrivateHomeScope home;
  std::string const out = home.Scratch() / "out";
};

TEST_F(FocusAfterActionsTest, EditOpensTheItemAtItsFirstControlAndBackReturnsToTheRowsEdit) {
  RunScreens(std::make_shared<TestInstance>(), [&](Screens& view) {
    AddItem("Notes", Core::BackupKind::Zip, false);
    AddItem("Photos", Core::BackupKind::Zip, false);
    Settle(view.window);
    ASSERT_NE(view.FileRow("Photos"), nullptr);
    TabTo(view.FileRow("Photos")->GetDetailsButton());
    PressSpace();

    auto* const item =
        dynamic_cast<ExistingPlace::ControllerImp*>(view.primary->GetFilesStackQ()->GetTopController());
    ASSERT_NE(item, nullptr) << "the item's screen shows";
    QWidget* const itemScreen = Testing::WidgetOf(item->GetRootView());
    EXPECT_TRUE(TestSupport::PumpEventsUntil(
        [&] {
          QWidget* const focus = QApplication::focusWidget();
          return focus != nullptr && itemScreen->isAncestorOf(focus);
        },
        std::chrono::seconds(5)))
        << Focused();
    QWidget* firstOfItem = nullptr;
    for (QWidget* const control : TabOrderInReadingOrder(NativeWindowFromWindow(view.window))) {
      if (itemScreen->isAncestorOf(control)) {
        firstOfItem = control;
        break;
      }
    }
    EXPECT_EQ(QApplication::focusWidget(), firstOfItem) << Focused();

    TabTo(item->GetBackHolder()->GetButtonView());
    PressSpace();
    ASSERT_EQ(view.primary->GetFilesStackQ()->GetTopController(), view.Files()) << "back on Files";
    EXPECT_TRUE(FocusComesTo("Edit Photos (Button)")) << Focused();
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    EXPECT_EQ(Focused(), "Edit Photos (Button)");
  });
}

// Remove on an item's screen goes back to the list without the item: the
// focus goes to the Edit of the row that took the item's place (the next
// one, or the one before when the item's was the last), or, with no row
// left, to the screen's first control.
TEST_F(FocusAfterActionsTest, RemoveGoesOnAtTheRowThatTookTheItemsPlace) {
  RunScreens(std::make_shared<TestInstance>(), [&](Screens& view) {
    for (char const* title : {"Letters", "Notes", "Photos"}) {
      AddItem(title, Core::BackupKind::Zip, false);
    }
    Settle(view.window);
    AlertAnswerer alerts({"Remove", "Remove", "Remove"});
    struct Case {
      char const* removed;
      char const* focused;
    };
    for (Case const& c : {Case{"Notes", "Edit Photos (Button)"}, Case{"Photos", "Edit Letters (Button)"},
                          Case{"Letters", "Add (Button)"}}) {
      SCOPED_TRACE(c.removed);
      ASSERT_NE(view.FileRow(c.removed), nullptr);
      TabTo(view.FileRow(c.removed)->GetDetailsButton());
      PressSpace();
      auto* const item =
          dynamic_cast<ExistingPlace::ControllerImp*>(view.primary->GetFilesStackQ()->GetTopController());
      ASSERT_NE(item, nullptr) << "the item's screen shows";
      TabTo(item->GetRemoveHolder()->GetButtonView());
      PressSpace();
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return view.FileRow(c.removed) == nullptr; }));
      // The alert took the activation with it: the window's own focus is the
      // one it gives back when the desktop activates it again.
      QWidget* const window = NativeWindowFromWindow(view.window);
      auto const windowFocus = [&] { return DescribeForAssistiveTechnology(window->focusWidget()); };
      EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return windowFocus() == c.focused; }, std::chrono::seconds(5)))
          << windowFocus();
      EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
      EXPECT_EQ(windowFocus(), c.focused);
      QApplication::setActiveWindow(window);
    }
  });
}

// Done after a finished run and Cancel during one both leave nothing
// selected, and "Back Up" disabled: the focus goes on at the list's first
// control (the first row's box, or its Edit while the row shows the run's
// status there), and stays in the list while it reloads.
TEST_F(FocusAfterActionsTest, DoneOfAFinishedRunGoesOnInTheFilesList) { RunAndEnd(false); }

TEST_F(FocusAfterActionsTest, CancelOfARunGoesOnInTheFilesList) { RunAndEnd(true); }

}  // namespace
}  // namespace Main::Ui::Journey
