// The keyboard focus ring of each kind of control that takes the focus by Tab:
// rendered focused as by Tab and unfocused, in light and dark, at 1 and 2
// pixels per point, the ring shows outside the control, at least 2 pixels
// wide on every side, every pixel of it changed by 3:1 or more, also where the
// control's parent holds it tightly and a neighbour lies beside it; focused
// by a click, the same control shows none.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/EventLoop.hpp"
#include "Support/FocusRingFinder.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/DrawnImages.hpp"
#include "Toolkit/Controls/NativeCheckboxView.hpp"
#include "Toolkit/Controls/RadioView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/List/FakeSource.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

// What a case put on the stage: the widget that takes the focus, and the
// control's rectangle in the window (points) that the ring goes round.
struct Staged {
  QWidget* focusWidget = nullptr;
  std::function<QRectF()> controlRect;
};

// A window on the window background, holding what a case builds.
struct Stage {
  Stage() {
    root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
    window->SetContentSizePt({320, 200});
    window->SetRootViewQ(root);
  }
  ~Stage() {
    for (auto const& cleanup : cleanups) {
      cleanup();
    }
    window->GetNativeWindow()->hide();
  }
  Stage(Stage const&) = delete;
  Stage& operator=(Stage const&) = delete;

  void Add(std::shared_ptr<View> const& view) {
    root->AddSubviewPtr(view.get());
    keep.push_back(view);
  }
  QWidget* Window() const { return window->GetNativeWindow(); }

  Testing::AnimatorScope animator;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  std::vector<std::shared_ptr<void>> keep;
  // Run first when the stage goes.
  std::vector<std::function<void()>> cleanups;
};

QWidget* NativeOf(View* view) { return ViewCoreImp::FromView(view)->GetNativeView(); }

QRectF RectInWindow(QWidget* widget, QRectF const& rect) {
  return rect.translated(QPointF(widget->mapTo(widget->window(), QPoint(0, 0))));
}

Staged StagePushButton(Stage& stage, bool isDefault) {
  std::shared_ptr<SystemButtonView::Instance> button = SystemButtonView::Make();
  button->SetTitle(String("Back Up"));
  if (isDefault) {
    button->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(7, {}));
  }
  button->SetFramePt({{60, 60}, button->GetNaturalSizePt(1)});
  stage.Add(button);
  auto* const native = static_cast<QPushButton*>(NativeOf(button.get()));
  return {native, [native] {
            QStyleOptionButton option;
            option.initFrom(native);
            option.features |= native->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
            return RectInWindow(native, QRectF(native->style()->subElementRect(QStyle::SE_PushButtonBevel, &option,
                                                                               native)));
          }};
}

Staged StageCustomButton(Stage& stage) {
  std::shared_ptr<CustomButtonView::Instance> button = CustomButtonView::Make();
  // An accent-filled face, as the primary big button has.
  button->SetBgImageQ(Testing::MakeSolidImage(8, QColor(0x35, 0x84, 0xE4)));
  button->SetTextQ(String("Back Up"));
  button->SetFramePt({{60, 60}, {100, 28}});
  stage.Add(button);
  QWidget* const native = NativeOf(button.get());
  return {native, [native] { return RectInWindow(native, QRectF(native->rect())); }};
}

// Two custom buttons side by side in a box no larger than the two (the halves
// of a split toolbar control), the right one stacked above the left one: the
// ring of either half lies outside the box and over the other half.
Staged StageSplitHalf(Stage& stage, bool right) {
  std::shared_ptr<View> box = BoxView::Make();
  box->SetFramePt({{60, 60}, {80, 28}});
  stage.Add(box);
  std::shared_ptr<CustomButtonView::Instance> halves[2];
  for (int i = 0; i < 2; ++i) {
    halves[i] = CustomButtonView::Make();
    // The face of a button in the appearance in force.
    halves[i]->SetBgImageQ(Testing::MakeSolidImage(8, QApplication::palette().color(QPalette::Button)));
    halves[i]->SetFramePt({{i == 0 ? 0.0 : 56.0, 0}, {i == 0 ? 56.0 : 24.0, 28}});
    box->AddSubviewPtr(halves[i].get());
    stage.keep.push_back(halves[i]);
  }
  QWidget* const native = NativeOf(halves[right ? 1 : 0].get());
  return {native, [native] { return RectInWindow(native, QRectF(native->rect())); }};
}

Staged StageChoice(Stage& stage, std::shared_ptr<View> const& view) {
  stage.Add(view);
  auto* const button = NativeOf(view.get())->findChild<QAbstractButton*>();
  auto* const choice = dynamic_cast<NativeChoiceButton*>(button);
  return {button, [button, choice] {
            Rect const box = InsetRect(choice->ComputePaddedImageRectPt(), choice->GetImagePaddingPt());
            return RectInWindow(button, QRectF(box.origin.x, box.origin.y, box.size.width, box.size.height));
          }};
}

Staged StageCheckbox(Stage& stage) {
  std::shared_ptr<CheckboxView::Instance> box = CheckboxView::Make();
  box->SetFramePt({{60, 60}, box->ComputeNaturalSizePt(1)});
  return StageChoice(stage, box);
}

Staged StageRadio(Stage& stage) {
  std::shared_ptr<RadioView::Instance> radio = RadioView::Make();
  radio->SetFramePt({{60, 60}, radio->ComputeNaturalSizePt(1)});
  return StageChoice(stage, radio);
}

// A list of three rows with the second selected: its focused row.
Staged StageList(Stage& stage) {
  auto source = std::make_shared<List::Testing::FakeSource>(List::Testing::MakeFlatMetrics(32, false),
                                                            std::vector<int64_t>{3});
  source->selectedRow = List::RowPosition{0, 1};
  std::shared_ptr<List::View> list = List::ViewImp::Make();
  list->SetFramePt({{40, 40}, {240, 120}});
  list->SetHandlesKeyboardInput(true);
  list->SetSource(source.get());
  stage.Add(list);
  stage.keep.push_back(source);
  stage.cleanups.push_back([list] { list->SetSource(nullptr); });
  auto* const imp = dynamic_cast<List::ViewImp*>(list.get());
  return {NativeOf(list.get()), [imp] {
            std::shared_ptr<List::RowView> const row = imp->GetListState().rowViews.at(List::RowPosition{0, 1}).view;
            QWidget* const native = NativeOf(row.get());
            // A plain row is ringed along its edges, inside its slot.
            Rect const rect = InsetRect(row->GetBoundsPt(), Inset{2, 2, 2, 2});
            return RectInWindow(native, QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height));
          }};
}

struct Case {
  char const* name;
  std::function<Staged(Stage&)> stage;
};

TEST(KeyboardFocusRingTest, EveryFocusableControlShowsAClearRingOutsideItWhenTabbedTo) {
  Case const cases[] = {
      {"push button", [](Stage& s) { return StagePushButton(s, false); }},
      {"default push button", [](Stage& s) { return StagePushButton(s, true); }},
      {"custom button on an accent face", StageCustomButton},
      {"left half of a split control in a box its size", [](Stage& s) { return StageSplitHalf(s, false); }},
      {"right half of a split control in a box its size", [](Stage& s) { return StageSplitHalf(s, true); }},
      {"check box", StageCheckbox},
      {"radio button", StageRadio},
      {"list's focused row", StageList},
  };
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    Testing::ScopedAppearancePalette const palette(appearance);
    for (Case const& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (appearance == Appearance::Dark ? ", dark" : ", light"));
      Stage stage;
      Staged const staged = c.stage(stage);
      QWidget* const window = stage.Window();
      window->show();
      QApplication::setActiveWindow(window);
      ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return window->isActiveWindow(); }));
      stage.root->LayoutSubtreeIfNeeded();
      QApplication::processEvents();
      ASSERT_EQ(staged.focusWidget->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

      for (double const pixelsPerPoint : {1.0, 2.0}) {
        SCOPED_TRACE(pixelsPerPoint);
        staged.focusWidget->clearFocus();
        ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !staged.focusWidget->hasFocus(); }));
        QImage const unfocused = TestSupport::RenderAtScale(window, pixelsPerPoint);
        staged.focusWidget->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return staged.focusWidget->hasFocus(); }));
        QImage const clicked = TestSupport::RenderAtScale(window, pixelsPerPoint);
        staged.focusWidget->clearFocus();
        ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return !staged.focusWidget->hasFocus(); }));
        staged.focusWidget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return staged.focusWidget->hasFocus(); }));
        QImage const focused = TestSupport::RenderAtScale(window, pixelsPerPoint);

        QRectF const control = staged.controlRect();
        QRect const controlPx = TestSupport::PixelsOfRect(control, pixelsPerPoint);
        int const reachPx = static_cast<int>(6 * pixelsPerPoint);
        TestSupport::FocusRingFinding const ring = TestSupport::FindFocusRing(focused, unfocused, controlPx, reachPx);
        EXPECT_GE(ring.widthPx, 2) << "narrowest on the " << ring.narrowestSide;
        if (ring.widthPx > 0) {
          EXPECT_GE(ring.weakestContrast, 3.0);
        }
        EXPECT_EQ(TestSupport::FindFocusRing(clicked, unfocused, controlPx, reachPx).widthPx, 0)
            << "a focus from a click shows no ring";
      }
      staged.focusWidget->clearFocus();
    }
  }
}

}  // namespace
}  // namespace Main::Ui
