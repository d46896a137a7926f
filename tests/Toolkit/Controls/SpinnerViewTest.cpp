// The spinner: its size kind and what the core pushes, its natural size as
// layout attributes, turning only while shown, accessibility, and an unknown
// attribute stopping the program.
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Toolkit/Controls/ProbedControl.hpp"
#include "Toolkit/Controls/SpinnerView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;
using Testing::Log;

class ProbedNativeSpinner : public NativeSpinnerView {
 public:
  explicit ProbedNativeSpinner(std::vector<std::string>* pushes) : pushes_(pushes) {}
  void SetControlSize(ControlSize size) override {
    pushes_->push_back(size == ControlSize::Small ? "small" : "regular");
    NativeSpinnerView::SetControlSize(size);
  }

 private:
  std::vector<std::string>* pushes_;
};

NativeViewProtocol* MakeProbedNative(SpinnerView::CoreImp*, std::vector<std::string>* pushes) {
  return new ProbedNativeSpinner(pushes);
}

using ProbedSpinner =
    Testing::ProbedControl<SpinnerView::InstanceImp, SpinnerView::CoreImp, std::vector<std::string>, MakeProbedNative>;

double AttributeValue(SpinnerView::Instance& spinner, Name name, double pixelsPerPoint) {
  return spinner.GetLayoutAttributeValue(spinner.GetLayoutAttributes()->MakeName(name), {}, pixelsPerPoint);
}

NativeSpinnerView* NativeOf(std::shared_ptr<SpinnerView::Instance> const& spinner) {
  return static_cast<NativeSpinnerView*>(Testing::WidgetOf(spinner.get()));
}

TEST(SpinnerViewTest, SizeKindIsPushedOnceAndGivesTheNaturalSizeAtEveryScale) {
  Testing::AnimatorScope animator;
  std::vector<std::string> pushes;
  std::shared_ptr<ProbedSpinner> spinner = MakeShared<ProbedSpinner>(&pushes);
  EXPECT_EQ(spinner->GetSizeKind(), SpinnerView::SizeKind::Regular);
  EXPECT_EQ(pushes, (std::vector<std::string>{"regular"}));
  spinner->SetSizeKind(SpinnerView::SizeKind::Regular);
  EXPECT_EQ(pushes.size(), 1u);
  for (double const p : {1.0, 2.0}) {
    EXPECT_EQ(AttributeValue(*spinner, Name::ActualNw, p), NativeSpinnerView::kRegularSizePt);
    EXPECT_EQ(AttributeValue(*spinner, Name::ActualNh, p), NativeSpinnerView::kRegularSizePt);
  }

  spinner->SetSizeKind(SpinnerView::SizeKind::Small);
  spinner->SetSizeKind(SpinnerView::SizeKind::Small);
  EXPECT_EQ(pushes, (std::vector<std::string>{"regular", "small"}));
  EXPECT_EQ(spinner->GetSizeKind(), SpinnerView::SizeKind::Small);
  for (double const p : {1.0, 2.0, 3.0}) {
    EXPECT_EQ(AttributeValue(*spinner, Name::ActualNw, p), NativeSpinnerView::kSmallSizePt);
    EXPECT_EQ(AttributeValue(*spinner, Name::ActualNh, p), NativeSpinnerView::kSmallSizePt);
  }
  EXPECT_EQ(spinner->GetNaturalSizePt(), Size(NativeSpinnerView::kSmallSizePt, NativeSpinnerView::kSmallSizePt));

  // A value outside the two kinds is kept and pushes nothing.
  spinner->SetSizeKind(static_cast<SpinnerView::SizeKind>(5));
  EXPECT_EQ(pushes.size(), 2u);
  EXPECT_EQ(spinner->GetSizeKind(), static_cast<SpinnerView::SizeKind>(5));
}

TEST(SpinnerViewTest, TurnsWhileShownInAWindowAndRestsWhenHidden) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<SpinnerView::Instance> spinner = SpinnerView::Make();
  NativeSpinnerView* const native = NativeOf(spinner);
  EXPECT_FALSE(native->IsAnimating());

  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Testing::MakeLoggingView("root", &log);
  spinner->SetFramePt({{4, 4}, spinner->GetNaturalSizePt()});
  root->AddSubviewPtr(spinner.get());
  window->SetContentSizePt({40, 40});
  window->SetRootViewQ(root);
  window->GetNativeWindow()->show();
  QApplication::processEvents();
  EXPECT_TRUE(native->IsAnimating());
  int const startPhase = native->GetPhase();
  QElapsedTimer elapsed;
  elapsed.start();
  while (native->GetPhase() == startPhase && elapsed.elapsed() < 2000) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_NE(native->GetPhase(), startPhase);

  spinner->SetVisible(false);
  QApplication::processEvents();
  EXPECT_FALSE(native->IsAnimating());
  spinner->SetVisible(true);
  QApplication::processEvents();
  EXPECT_TRUE(native->IsAnimating());
  window->GetNativeWindow()->hide();
  EXPECT_FALSE(native->IsAnimating());
}

TEST(SpinnerViewTest, IsABusyIndicatorThatNeverTakesTheFocus) {
  Testing::AnimatorScope animator;
  std::shared_ptr<SpinnerView::Instance> spinner = SpinnerView::Make();
  EXPECT_EQ(NativeOf(spinner)->focusPolicy(), Qt::NoFocus);
  QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(NativeOf(spinner));
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
  EXPECT_TRUE(accessible->state().busy);
  EXPECT_FALSE(accessible->state().focusable);
}

TEST(SpinnerViewTest, SpokesShowInBothAppearances) {
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    ScopedForcedAppearance const forced(appearance);
    Testing::AnimatorScope animator;
    std::shared_ptr<SpinnerView::Instance> spinner = SpinnerView::Make();
    spinner->SetFramePt({{0, 0}, spinner->GetNaturalSizePt()});
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    NativeOf(spinner)->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The top spoke (the brightest at phase 0) is drawn in the label colour; the centre is empty.
    QColor const spoke = image.pixelColor(32, 10);
    QColor const label = Color::MakeSystemLabel(1).GetNativeColor();
    EXPECT_GT(spoke.alpha(), 150);
    EXPECT_NEAR(spoke.lightness(), label.lightness(), 40);
    EXPECT_EQ(image.pixelColor(32, 32).alpha(), 0);
  }
}

TEST(SpinnerViewDeathTest, AnAttributeOtherThanTheNaturalSizeStopsTheProgram) {
  Testing::AnimatorScope animator;
  std::shared_ptr<SpinnerView::Instance> spinner = SpinnerView::Make();
  for (Name const name : {Name::ActualX, Name::ActualWidth}) {
    EXPECT_DEATH(AttributeValue(*spinner, name, 1), "Check failed") << static_cast<int>(name);
  }
}

}  // namespace
}  // namespace Main::Ui
