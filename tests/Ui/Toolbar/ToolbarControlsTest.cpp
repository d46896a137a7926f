// The split pop-up and the toolbar checkbox: what the user's clicks and menu
// choices do, what reaches the delegate, and how they look for their enabled
// flag, mode and window frontness.
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarCheckboxView.hpp"
#include "Ui/Toolbar/ToolbarImages.hpp"
#include "Ui/Toolbar/ToolbarSplitPopUpView.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui {
namespace {

using CheckboxView::State;
using FileResource::ImageName;
using ToolbarTesting::SameColor;
using ToolbarTesting::SameImage;

// Short names for the two named frontnesses used by the look tests.
constexpr WindowFrontness kFront = WindowFrontness::Main;
constexpr WindowFrontness kBack = WindowFrontness::NotMain;

// One delegate for both controls. It records each reported mode or state in order, and the control
// that sent the last report.
class Reports : public ToolbarSplitPopUpViewDelegate, public ToolbarCheckboxViewDelegate {
 public:
  void ToolbarSplitPopUpView_HandleModeChanged(std::shared_ptr<ToolbarSplitPopUpView> const& control) override {
    // The mode is read at report time, so each entry is the mode after the change.
    modes.push_back(control->GetMode());
    lastSplit = control.get();
  }
  void ToolbarCheckboxView_HandleStateChanged(ToolbarCheckboxView* control) override {
    states.push_back(control->GetState());
    lastCheckbox = control;
  }

  std::vector<uint32_t> modes;
  std::vector<State> states;
  ToolbarSplitPopUpView* lastSplit = nullptr;
  ToolbarCheckboxView* lastCheckbox = nullptr;
};

// Looks up a named part of the control and returns the Qt widget behind it.
QWidget* PartWidget(NamedSubviewsMixin const& control, char const* name) {
  return Testing::WidgetOf(control.GetNamedViews().Get(Main::String(name)));
}

// A click in the middle of the widget, on whatever child is there.
void ClickMiddle(QWidget* widget) {
  QPoint const middle = widget->rect().center();
  // `childAt` gives null where no child covers the point, and the click then goes to the widget
  // itself.
  QWidget* const child = widget->childAt(middle);
  QWidget* const receiver = child != nullptr ? child : widget;
  // The middle point is mapped into the receiver's coordinates, so a child gets the click at the
  // same screen spot.
  Testing::SendLeftClick(receiver, receiver->mapFrom(widget, QPointF(middle)));
}

// Press only, with no release. Menus that open on the press are then left open for inspection.
void PressMiddle(QWidget* widget) {
  Testing::SendLeftMouse(widget, QEvent::MouseButtonPress, QPointF(widget->rect().center()));
}

// Triggers the item's native action directly, as if the user chose it, without the menu having to
// be shown.
void Choose(Menu* menu, long long id) { MenuImpFromMenu(menu)->GetItemById(id).nativeItem->trigger(); }

QMenu* NativeMenu(Menu* menu) { return MenuImpFromMenu(menu)->GetNativeMenu(); }

class ToolbarControlsTest : public ToolbarTesting::ToolbarTest {
 protected:
  // The split pop-up gets its delegate, its two item titles and its images before it is added and
  // framed. The checkbox sits to its right. Layout passes run last so every part has its frame
  // before a test reads it.
  void SetUp() override {
    ToolbarTest::SetUp();
    split = ToolbarSplitPopUpViewImp::Make();
    splitImp = dynamic_cast<ToolbarSplitPopUpViewImp*>(split.get());
    split->SetDelegate(reports);
    split->SetItemTitle(0, Main::String("Show All"));
    split->SetItemTitle(1, Main::String("Show Selected Only"));
    split->Setup(ImageName("ToolbarFilter"), Theme::ToolbarFilterOnImage());
    first.root->AddSubviewPtr(split.get());
    split->SetFramePt(Rect{{10, 10}, {60, 28}});

    checkbox = ToolbarCheckboxViewImp::Make();
    checkboxImp = dynamic_cast<ToolbarCheckboxViewImp*>(checkbox.get());
    checkbox->SetDelegate(reports);
    first.root->AddSubviewPtr(checkbox.get());
    checkbox->SetFramePt(Rect{{80, 10}, {52, 28}});
    ToolbarTesting::RunLayoutPasses();
  }
  // Closes both menus so a menu opened by a test does not stay shown after it.
  void TearDown() override {
    NativeMenu(splitImp->GetMenu())->close();
    NativeMenu(checkboxImp->GetMenu())->close();
  }

  // The split pop-up's parts, found by the names their Imp gives them.
  CustomButtonView::Instance* Left() {
    return dynamic_cast<CustomButtonView::Instance*>(splitImp->GetNamedViews().Get(Main::String("LeftCustomButton")));
  }
  CustomButtonView::Instance* Right() {
    return dynamic_cast<CustomButtonView::Instance*>(splitImp->GetNamedViews().Get(Main::String("RightCustomButton")));
  }

  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
  std::shared_ptr<ToolbarSplitPopUpView> split;
  ToolbarSplitPopUpViewImp* splitImp = nullptr;
  std::shared_ptr<ToolbarCheckboxView> checkbox;
  ToolbarCheckboxViewImp* checkboxImp = nullptr;
};

TEST_F(ToolbarControlsTest, TheSplitPopUpsPartsFillItAndItsLeftPartTogglesTheMode) {
  // The 60-point-wide control is split into a 40-point left part and a 20-point right part, each
  // the full 28 points high.
  EXPECT_TRUE(RectsNearlyEqual(Left()->GetFramePt(), Rect{{0, 0}, {40, 28}}));
  EXPECT_TRUE(RectsNearlyEqual(Right()->GetFramePt(), Rect{{40, 0}, {20, 28}}));
  EXPECT_EQ(split->GetLabelView()->GetFont().GetCore(), Font::MakeSystem(11).GetCore());
  // The label view is configured but not placed inside the control.
  EXPECT_FALSE(split->GetLabelView()->HasParent());

  QWidget* left = PartWidget(*splitImp, "LeftCustomButton");
  // Each click on the left part toggles between modes 0 and 1, and each toggle is reported.
  ClickMiddle(left);
  EXPECT_EQ(split->GetMode(), 1u);
  ClickMiddle(left);
  EXPECT_EQ(split->GetMode(), 0u);
  EXPECT_EQ(reports->modes, (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(reports->lastSplit, split.get());
  // The program's own changes are silent; a disabled control takes no clicks.
  split->SetMode(1);
  split->SetEnabled(false);
  ClickMiddle(left);
  EXPECT_EQ(split->GetMode(), 1u);
  EXPECT_EQ(reports->modes.size(), 2u);
}

TEST_F(ToolbarControlsTest, TheSplitPopUpsMenuShowsTheModeCheckedAndReportsOnlyChanges) {
  Menu* menu = splitImp->GetMenu();
  // Two items with ids 0 and 1, titled as set in SetUp.
  ASSERT_EQ(MenuImpFromMenu(menu)->GetItems().size(), 2u);
  EXPECT_EQ(MenuImpFromMenu(menu)->GetItemById(1).title, Main::String("Show Selected Only"));
  QWidget* right = PartWidget(*splitImp, "RightCustomButton");
  // The menu opens as the mouse goes down.
  PressMiddle(right);
  EXPECT_TRUE(NativeMenu(menu)->isVisible());
  // The item whose id equals the current mode, 0, is the checked one.
  EXPECT_TRUE(menu->GetItemState(0));
  EXPECT_FALSE(menu->GetItemState(1));
  // Choosing the mode already in effect reports nothing; choosing the other mode reports it once.
  Choose(menu, 0);
  EXPECT_TRUE(reports->modes.empty());
  Choose(menu, 1);
  EXPECT_EQ(reports->modes, (std::vector<uint32_t>{1}));
  NativeMenu(menu)->close();
  // A mode set by the program shows when the menu opens next.
  split->SetMode(0);
  PressMiddle(right);
  EXPECT_TRUE(menu->GetItemState(0));
  EXPECT_FALSE(menu->GetItemState(1));
  // Releasing the mouse on the part chooses nothing, so the report list is still the single 1 from
  // before.
  Testing::SendLeftMouse(right, QEvent::MouseButtonRelease, QPointF(right->rect().center()));
  EXPECT_EQ(reports->modes, (std::vector<uint32_t>{1}));
}

TEST_F(ToolbarControlsTest, TheSplitPopUpsLeftImageFollowsModeEnabledFlagAndFrontness) {
  ImageName const filter("ToolbarFilter");
  // Mode 1 in front shows this image whether enabled or not. Every other case expects the tinted
  // filter image for the enabled flag and frontness, with the third argument true for mode 1
  // behind.
  Image const& on = Theme::ToolbarFilterOnImage();
  struct Case {
    bool enabled;
    uint32_t mode;
    WindowFrontness frontness;
    // Built lazily, so the expected image is made after the case's settings have been applied.
    std::function<Image()> left;
  };
  std::vector<Case> const cases = {
      {true, 0, kFront, [&] { return GetTintedToolbarImage(filter, true, false, kFront); }},
      {true, 1, kFront, [&] { return on; }},
      {false, 1, kFront, [&] { return on; }},  // its own image, not the disabled tint
      {false, 0, kFront, [&] { return GetTintedToolbarImage(filter, false, false, kFront); }},
      {false, 0, kBack, [&] { return GetTintedToolbarImage(filter, false, false, kBack); }},
      {true, 1, kBack, [&] { return GetTintedToolbarImage(filter, true, true, kBack); }},
      {false, 1, kBack, [&] { return GetTintedToolbarImage(filter, false, true, kBack); }},
      // Another mode leaves the image as it was.
      {false, 4, kBack, [&] { return GetTintedToolbarImage(filter, false, true, kBack); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.enabled << " " << c.mode << " " << static_cast<int>(c.frontness));
    // The enabled flag and the mode are set before the window change, and the look is read after
    // all three.
    split->SetEnabled(c.enabled);
    split->SetMode(c.mode);
    if (c.frontness == kFront) {
      ActivateFirst();
    } else {
      ActivateOther();
    }
    WindowFrontness const f = c.frontness;
    EXPECT_TRUE(SameImage(Left()->GetImageQ(), c.left()));
    EXPECT_TRUE(SameImage(Left()->GetBgImageQ(), Theme::ToolbarButtonBgLeftImage(f)));
    EXPECT_TRUE(SameImage(Right()->GetBgImageQ(), Theme::ToolbarButtonBgRightImage(f)));
    // The disclosure arrow is tinted by the enabled flag and the frontness only, never by the
    // mode.
    EXPECT_TRUE(SameImage(Right()->GetImageQ(), GetTintedToolbarImage(ImageName("ToolbarDisclosure"), c.enabled, f)));
    EXPECT_TRUE(SameColor(split->GetLabelView()->GetTextColor(),
                          c.enabled ? Theme::ToolbarLabelTextColor(f) : Theme::ToolbarDisabledLabelTextColor(f)));
    EXPECT_EQ(Left()->GetEnabled(), c.enabled);
    EXPECT_EQ(Right()->GetEnabled(), c.enabled);
  }
  // The pressed backgrounds take no frontness and are checked once, after the loop.
  EXPECT_TRUE(SameImage(Left()->GetPressedBgImageQ(), Theme::ToolbarButtonPressedBgLeftImage()));
  EXPECT_TRUE(SameImage(Right()->GetPressedBgImageQ(), Theme::ToolbarButtonPressedBgRightImage()));
  // Before Setup there is no glyph, in any mode.
  std::shared_ptr<ToolbarSplitPopUpView> bare = ToolbarSplitPopUpViewImp::Make();
  auto* bareLeft = dynamic_cast<CustomButtonView::Instance*>(
      dynamic_cast<ToolbarSplitPopUpViewImp*>(bare.get())->GetNamedViews().Get(Main::String("LeftCustomButton")));
  // Mode 1 without Setup still leaves the left part with no image.
  bare->SetMode(1);
  EXPECT_FALSE(bareLeft->GetImageQ().has_value());
}

TEST_F(ToolbarControlsTest, TheCheckboxMenuSetsOnOrOffAndReportsOnlyAChange) {
  Menu* menu = checkboxImp->GetMenu();
  EXPECT_EQ(MenuImpFromMenu(menu)->GetItemById(0).title, Main::String("Select All"));
  EXPECT_EQ(MenuImpFromMenu(menu)->GetItemById(1).title, Main::String("Deselect All"));
  struct Case {
    State from;
    long long item;
    State to;
    bool reported;
  };
  // Item 0 always leads to On and item 1 to Off. A report is made only when the state changes, so
  // Mixed reports either way, while On→On and Off→Off report nothing.
  std::vector<Case> const cases = {
      {State::Off, 0, State::On, true},   {State::On, 0, State::On, false}, {State::Mixed, 0, State::On, true},
      {State::Off, 1, State::Off, false}, {State::On, 1, State::Off, true}, {State::Mixed, 1, State::Off, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.from) << " item " << c.item);
    reports->states.clear();
    // Setting the state from the program reports nothing, so each choice starts from an empty
    // list.
    checkbox->SetState(c.from);
    EXPECT_TRUE(reports->states.empty());
    Choose(menu, c.item);
    EXPECT_EQ(checkbox->GetState(), c.to);
    EXPECT_EQ(reports->states, c.reported ? std::vector<State>{c.to} : std::vector<State>{});
  }
  EXPECT_EQ(reports->lastCheckbox, checkbox.get());
}

TEST_F(ToolbarControlsTest, TheCheckboxReportsTheUsersClickAndOpensItsMenuFromTheBackground) {
  checkbox->SetState(State::Off);
  // A click on the box turns Off into On and reports it once.
  ClickMiddle(PartWidget(*checkboxImp, "Checkbox"));
  EXPECT_EQ(checkbox->GetState(), State::On);
  EXPECT_EQ(reports->states, std::vector<State>{State::On});
  // The background: its right side, away from the box.
  QWidget* background = PartWidget(*checkboxImp, "CustomButton");
  // Pressed 3 points from the right edge at height 14, the middle of the 28-point frame, which
  // opens the menu.
  Testing::SendLeftMouse(background, QEvent::MouseButtonPress, QPointF(background->width() - 3, 14));
  EXPECT_TRUE(NativeMenu(checkboxImp->GetMenu())->isVisible());
  // Stacking: background, box, arrow.
  std::vector<std::shared_ptr<View>> const& parts = checkbox->GetSubviews();
  // Exactly three parts. The first and last are checked by name, and the box is the one left in
  // between.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].get(), checkboxImp->GetNamedViews().Get(Main::String("CustomButton")));
  EXPECT_EQ(parts[2].get(), checkboxImp->GetNamedViews().Get(Main::String("DisclosureImage")));
}

TEST_F(ToolbarControlsTest, TheMenuPartsReadAsExpandedWhileTheirMenuShows) {
  struct Case {
    char const* name;
    QWidget* part;
    Menu* menu;
  };
  // The split pop-up's right part and the checkbox's background are both pressed near their right
  // edge to open their menus.
  for (Case const& c : {Case{"split pop-up", PartWidget(*splitImp, "RightCustomButton"), splitImp->GetMenu()},
                        Case{"checkbox", PartWidget(*checkboxImp, "CustomButton"), checkboxImp->GetMenu()}}) {
    SCOPED_TRACE(c.name);
    // Queried once and read again after each change, so its state must follow the menu live.
    QAccessibleInterface* const access = QAccessible::queryAccessibleInterface(c.part);
    ASSERT_NE(access, nullptr);
    // Before the menu shows, the part reads as expandable and collapsed.
    EXPECT_TRUE(access->state().expandable);
    EXPECT_TRUE(access->state().collapsed);
    EXPECT_FALSE(access->state().expanded);
    Testing::SendLeftMouse(c.part, QEvent::MouseButtonPress, QPointF(c.part->width() - 3, 14));
    ASSERT_TRUE(NativeMenu(c.menu)->isVisible());
    EXPECT_TRUE(access->state().expanded);
    EXPECT_FALSE(access->state().collapsed);
    NativeMenu(c.menu)->close();
    // Closing the menu turns the part back to collapsed.
    EXPECT_TRUE(access->state().collapsed);
    EXPECT_FALSE(access->state().expanded);
  }
}

TEST_F(ToolbarControlsTest, TheCheckboxLooksDisabledAndInactive) {
  auto* background =
      dynamic_cast<CustomButtonView::Instance*>(checkboxImp->GetNamedViews().Get(Main::String("CustomButton")));
  auto* box = dynamic_cast<CheckboxView::Instance*>(checkboxImp->GetNamedViews().Get(Main::String("Checkbox")));
  auto* arrow = dynamic_cast<ImageView::Instance*>(checkboxImp->GetNamedViews().Get(Main::String("DisclosureImage")));
  // The pressed background takes no frontness, so it is checked once.
  EXPECT_TRUE(SameImage(background->GetPressedBgImageQ(), Theme::ToolbarButtonPressedBgImage()));
  // All four combinations of enabled flag and frontness, each applied to the running state left by
  // the one before.
  for (bool enabled : {false, true}) {
    for (bool front : {false, true}) {
      SCOPED_TRACE(::testing::Message() << enabled << front);
      checkbox->SetEnabled(enabled);
      if (front) {
        ActivateFirst();
      } else {
        ActivateOther();
      }
      WindowFrontness const f = front ? kFront : kBack;
      EXPECT_EQ(checkbox->IsEnabled(), enabled);
      EXPECT_EQ(background->GetEnabled(), enabled);
      EXPECT_EQ(box->IsEnabled(), enabled);
      // The background follows the frontness only; the arrow and the label follow both the enabled
      // flag and the frontness.
      EXPECT_TRUE(SameImage(background->GetBgImageQ(), Theme::ToolbarButtonBgImage(f)));
      EXPECT_TRUE(SameImage(arrow->GetImageQ(), GetTintedToolbarImage(ImageName("ToolbarDisclosure"), enabled, f)));
      EXPECT_TRUE(SameColor(checkbox->GetLabelView()->GetTextColor(),
                            enabled ? Theme::ToolbarLabelTextColor(f) : Theme::ToolbarDisabledLabelTextColor(f)));
    }
  }
}

TEST(ToolbarControlsDeathTest, ForeignPartsMenusAndGoneDelegatesStopTheProgram) {
  struct Case {
    char const* what;
    std::function<void()> run;
  };
  // Wraps an action in a fresh split pop-up that has both titles and its filter image but no on
  // image. The action runs on the Imp.
  auto withSplit = [](std::function<void(ToolbarSplitPopUpViewImp&)> act) {
    return [act] {
      auto split = ToolbarSplitPopUpViewImp::Make();
      split->SetItemTitle(0, Main::String("A"));
      split->SetItemTitle(1, Main::String("B"));
      split->Setup(ImageName("ToolbarFilter"), std::nullopt);
      act(dynamic_cast<ToolbarSplitPopUpViewImp&>(*split));
    };
  };
  // Same for a fresh checkbox, with no further setup.
  auto withCheckbox = [](std::function<void(ToolbarCheckboxViewImp&)> act) {
    return [act] {
      auto checkbox = ToolbarCheckboxViewImp::Make();
      act(dynamic_cast<ToolbarCheckboxViewImp&>(*checkbox));
    };
  };
  // Returns the only owner of a new Reports object. Once the SetDelegate statement ends, nothing
  // in this test keeps it alive.
  auto gone = [] {
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    return reports;
  };
  std::vector<Case> const cases = {
      {"split: another button's press",
       withSplit([](auto& c) { c.HandleCustomButtonViewPress(CustomButtonView::Make().get()); })},
      {"split: another menu's choice",
       withSplit([](auto& c) { c.HandleContextMenuItemSelected(Menu::Make(MenuKind::Context).get(), 1); })},
      {"split: an unknown item", withSplit([](auto& c) { c.HandleContextMenuItemSelected(c.GetMenu(), 2); })},
      {"split: a delegate gone when reporting", withSplit([&](auto& c) {
         c.SetDelegate(gone());
         c.HandleContextMenuItemSelected(c.GetMenu(), 1);
       })},
      {"checkbox: another button's press",
       withCheckbox([](auto& c) { c.HandleCustomButtonViewPress(CustomButtonView::Make().get()); })},
      {"checkbox: another checkbox's change",
       withCheckbox([](auto& c) { c.HandleCheckboxViewStateChange(CheckboxView::Make().get()); })},
      {"checkbox: another menu's choice",
       withCheckbox([](auto& c) { c.HandleContextMenuItemSelected(Menu::Make(MenuKind::Context).get(), 0); })},
      {"checkbox: an unknown item", withCheckbox([](auto& c) { c.HandleContextMenuItemSelected(c.GetMenu(), -1); })},
      {"checkbox: a delegate gone when reporting", withCheckbox([&](auto& c) {
         c.SetDelegate(gone());
         c.HandleContextMenuItemSelected(c.GetMenu(), 0);
       })},
  };
  // Each case runs in its own death-test child, with the resources and the animator set up inside
  // it so the child has them.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(
        {
          ToolbarTesting::BuiltResourcesScope resources;
          Testing::AnimatorScope animator;
          c.run();
        },
        "Check failed");
  }
  // Without a delegate the controls report nothing, and nothing stops.
  ToolbarTesting::BuiltResourcesScope resources;
  Testing::AnimatorScope animator;
  // No delegate is set, so choosing the other mode on the split pop-up or an item on the checkbox
  // must finish without reporting or stopping.
  withSplit([](auto& c) { c.HandleContextMenuItemSelected(c.GetMenu(), 1); })();
  withCheckbox([](auto& c) { c.HandleContextMenuItemSelected(c.GetMenu(), 0); })();
}

}  // namespace
}  // namespace Main::Ui
