// The big button: its look for each kind and window frontness, the kind's
// changes, and Ctrl+Return pressing the primary button only, ahead of a main
// menu item of the same key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Toolkit/Menu/MainMenuChain.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/BigButtonView.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::BigButtonView {
namespace {

using ToolbarTesting::SameColor;
using ToolbarTesting::SameImage;

// A delegate that only counts presses and ignores which button pressed.
class PressCounter final : public CustomButtonView::Delegate {
 public:
  void HandleCustomButtonViewPress(CustomButtonView::Instance* /*button*/) override { ++presses; }
  int presses = 0;
};

class BigButtonViewTest : public ToolbarTesting::ToolbarTest {
 protected:
  // The button gets its title, the counting delegate and a frame. It is then added to the first
  // window's root view, so it takes that window's frontness.
  void SetUp() override {
    ToolbarTest::SetUp();
    button->SetTextQ(MakeStringFromLiteral("Back Up"));
    button->SetDelegate(counter);
    button->SetFramePt(Rect{{20, 20}, {160, 40}});
    first.root->AddSubviewPtr(button.get());
  }

  // What the kind and frontness give, as the owners see it.
  void ExpectLook(Kind kind, WindowFrontness f, std::string const& step) {
    bool const primary = kind == kPrimary;
    // Any frontness other than Main gives the inactive background whatever the kind. The pressed
    // background depends on the kind only. The disabled background and both text colours depend on
    // the frontness only.
    Image const& bg = f != WindowFrontness::Main
                          ? Theme::BigButtonInactiveBgImage()
                          : (primary ? Theme::BigButtonPrimaryBgImage() : Theme::BigButtonSecondaryBgImage());
    EXPECT_TRUE(SameImage(button->GetBgImageQ(), bg)) << step;
    EXPECT_TRUE(SameImage(button->GetPressedBgImageQ(), primary ? Theme::BigButtonPrimaryPressedBgImage()
                                                                : Theme::BigButtonSecondaryPressedBgImage()))
        << step;
    EXPECT_TRUE(SameImage(button->GetDisabledBgImageQ(), Theme::BigButtonDisabledBgImage(f))) << step;
    EXPECT_TRUE(SameColor(button->GetTextColor(), Theme::BigButtonTitleColor(f))) << step;
    EXPECT_TRUE(SameColor(button->GetDisabledTextColorQ(), Theme::BigButtonDisabledTitleColor(f))) << step;
    // Only a primary button carries the primary key; a secondary one has no key at all.
    if (primary) {
      EXPECT_EQ(button->GetKeyboardInputQ(), GetPrimaryKeyboardInput()) << step;
    } else {
      EXPECT_FALSE(button->GetKeyboardInputQ().has_value()) << step;
    }
  }

  // Sends a Ctrl+Return press and release to the focused widget, or to the first window when no
  // widget has focus.
  void TypeCtrlReturn() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    // Read once, so the press and the release both go to the same receiver.
    QWidget* focus = QApplication::focusWidget();
    QApplication::sendEvent(focus != nullptr ? focus : first.window->GetNativeWindow(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(focus != nullptr ? focus : first.window->GetNativeWindow(), &release);
  }

  // Each test starts from a new button in the default state.
  std::shared_ptr<Instance> button = InstanceImp::Make();
  std::shared_ptr<PressCounter> counter = std::make_shared<PressCounter>();
};

TEST_F(BigButtonViewTest, StartsAsAPrimaryButtonInTheMediumSystemFont) {
  EXPECT_EQ(button->GetKind(), kPrimary);
  // Medium system font at 14 points, compared by core and by the native weight.
  EXPECT_EQ(button->GetFont().GetCore(), Font::MakeMediumSystem(14).GetCore());
  EXPECT_EQ(button->GetFont().GetNativeFont().weight(), QFont::Medium);
  ExpectLook(kPrimary, WindowFrontness::Main, "made");
  // Without a window it is styled as in front.
  std::shared_ptr<Instance> loose = InstanceImp::Make();
  EXPECT_TRUE(SameImage(loose->GetBgImageQ(), Theme::BigButtonPrimaryBgImage()));
}

TEST_F(BigButtonViewTest, TheLookFollowsTheKindAndTheWindowsFrontness) {
  struct Step {
    std::string name;
    std::function<void()> act;
    Kind lookKind;
    WindowFrontness lookFrontness;
  };
  // Returns an action that sets kind `k` when run, so steps can be written as data.
  auto const kind = [this](Kind k) { return [this, k] { button->SetKind(k); }; };
  constexpr WindowFrontness kFront = WindowFrontness::Main;
  constexpr WindowFrontness kBack = WindowFrontness::NotMain;
  // Steps run in order and each one's look builds on the state left by the step before. A repeated
  // kind is included and must leave the look as it was.
  std::vector<Step> const steps = {
      {"secondary", kind(kSecondary), kSecondary, kFront},
      {"secondary again", kind(kSecondary), kSecondary, kFront},
      {"another window in front", [this] { ActivateOther(); }, kSecondary, kBack},
      {"primary behind", kind(kPrimary), kPrimary, kBack},
      {"back in front", [this] { ActivateFirst(); }, kPrimary, kFront},
      // An unknown kind is kept but changes nothing, not even on a frontness change.
      {"unknown kind", kind(7), kPrimary, kFront},
      {"unknown kind behind", [this] { ActivateOther(); }, kPrimary, kFront},
      {"secondary behind", kind(kSecondary), kSecondary, kBack},
      {"primary again", kind(kPrimary), kPrimary, kBack},
  };
  for (Step const& step : steps) {
    step.act();
    ExpectLook(step.lookKind, step.lookFrontness, step.name);
  }
  // The unknown kind is stored as given and read back unchanged.
  button->SetKind(7);
  EXPECT_EQ(button->GetKind(), 7u);
}

// A button put into a window behind others takes that window's look at once.
TEST_F(BigButtonViewTest, AButtonMovedIntoAWindowBehindLooksInactive) {
  // Made fresh and added to the other window, which is not the front one in this test's state.
  std::shared_ptr<Instance> moved = InstanceImp::Make();
  other.root->AddSubviewPtr(moved.get());
  EXPECT_TRUE(SameImage(moved->GetBgImageQ(), Theme::BigButtonInactiveBgImage()));
  EXPECT_TRUE(SameColor(moved->GetTextColor(), Theme::BigButtonTitleColor(WindowFrontness::NotMain)));
  // Removed again so the other window's root view is left as it was before the test.
  other.root->RemoveSubviewPtr(moved.get());
}

TEST_F(BigButtonViewTest, CtrlReturnPressesThePrimaryButtonOnly) {
  struct Step {
    std::string name;
    Kind kind;
    bool enabled;
    int pressesAfter;
  };
  // Press counts add up over the steps. A secondary kind or a disabled button adds nothing, and
  // re-enabling the button brings back the key.
  std::vector<Step> const steps = {
      {"primary", kPrimary, true, 1},
      {"secondary", kSecondary, true, 1},
      {"primary again", kPrimary, true, 2},
      {"disabled primary", kPrimary, false, 2},
      {"enabled again", kPrimary, true, 3},
  };
  for (Step const& step : steps) {
    button->SetKind(step.kind);
    button->SetEnabled(step.enabled);
    TypeCtrlReturn();
    EXPECT_EQ(counter->presses, step.pressesAfter) << step.name;
  }
  // Not from another window.
  ActivateOther();
  // Focus moves into the other window and the event goes there. The count must stay at 3 from the
  // steps above.
  other.window->GetNativeWindow()->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
  QApplication::sendEvent(other.window->GetNativeWindow(), &press);
  EXPECT_EQ(counter->presses, 3);
}

// A main menu item with the button's key: the window's views come first, so a
// press reaches the primary button or else the item, never both or neither.
TEST_F(BigButtonViewTest, CtrlReturnReachesTheButtonOrTheMenuItemOfTheSameKey) {
  // Enables only item 50, and only while `enabled` is true. Every selected item id is recorded in
  // `handled`.
  class Chain final : public MainMenuChain {
   public:
    bool ChainResolveMainMenuItemEnabledFlag(long long itemId, Menu*) override { return itemId == 50 && enabled; }
    void ChainHandleMainMenuItemSelected(long long itemId) override { handled.push_back(itemId); }
    bool enabled = true;
    std::vector<long long> handled;
  } chain;
  // The main menu has an application menu with the Services submenu, a Places menu whose item 50
  // is bound to the primary key, and a Window menu. The chain is set before the menu becomes the
  // main one.
  std::shared_ptr<Menu> root = Menu::Make(MenuKind::Main);
  {
    auto appMenu = Menu::Make(MenuKind::Main);
    appMenu->AddSystemSubmenu(4, SystemSubmenuKind::Services, MakeStringFromLiteral("Services"),
                              Menu::Make(MenuKind::Main));
    root->AddSubmenu(0, String(), appMenu);
    auto places = Menu::Make(MenuKind::Main);
    places->AddItemWithKeyEquivalent(50, MakeStringFromLiteral("Back Up"), GetPrimaryKeyboardInput());
    root->AddSubmenu(2, MakeStringFromLiteral("Places"), places);
    root->AddSubmenu(1, MakeStringFromLiteral("Window"), Menu::Make(MenuKind::Main));
    root->SetMainMenuChain(&chain);
    root->SetAsMainMenu();
  }
  struct Step {
    std::string name;
    Kind kind;
    bool itemEnabled;
    int pressesAfter;
    std::vector<long long> handledAfter;
  };
  // Counts and handled ids add up over the steps. A primary button takes the key whether the item
  // is enabled or not, and the item is chosen only once the button is secondary.
  std::vector<Step> const steps = {
      {"the primary button first", kPrimary, true, 1, {}},
      {"the button while the item is disabled", kPrimary, false, 2, {}},
      {"a secondary button leaves it to the item", kSecondary, true, 2, {50}},
  };
  for (Step const& step : steps) {
    button->SetKind(step.kind);
    chain.enabled = step.itemEnabled;
    TypeCtrlReturn();
    EXPECT_EQ(counter->presses, step.pressesAfter) << step.name;
    EXPECT_EQ(chain.handled, step.handledAfter) << step.name;
  }
}

}  // namespace
}  // namespace Main::Ui::BigButtonView
