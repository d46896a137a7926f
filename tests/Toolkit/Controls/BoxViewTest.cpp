// The box view (window moving, shared attributes, background, no focus) and
// the layout placeholder (its natural size as the nw and nh attributes).
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/LayoutPlaceholderView.hpp"
#include "Toolkit/Controls/ProbedControl.hpp"
#include "Toolkit/View/ViewTestViews.hpp"

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;

class ProbedNativeBox : public NativeBoxView {
 public:
  explicit ProbedNativeBox(int* pushes) : pushes_(pushes) {}
  void SetWindowMovingEnabled(bool enabled) override {
    ++*pushes_;
    NativeBoxView::SetWindowMovingEnabled(enabled);
  }

 private:
  int* pushes_;
};

NativeViewProtocol* MakeProbedNative(BoxView::CoreImp*, int* pushes) { return new ProbedNativeBox(pushes); }

using ProbedBox = Testing::ProbedControl<BoxView::InstanceImp, BoxView::CoreImp, int, MakeProbedNative>;

NativeBoxView* NativeOf(View* view) { return static_cast<NativeBoxView*>(Testing::WidgetOf(view)); }

bool PressIsTaken(QWidget* widget) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  return press.isAccepted();
}

TEST(BoxViewTest, WindowMovingIsPushedWhenItChangesAndKeepsTheLeftPress) {
  Testing::AnimatorScope animator;
  int pushes = 0;
  std::shared_ptr<ProbedBox> box = MakeShared<ProbedBox>(&pushes);
  box->SetFramePt({{0, 0}, {20, 10}});
  EXPECT_FALSE(box->GetWindowMovingEnabled());
  EXPECT_EQ(pushes, 1);  // the state push of a new native view
  EXPECT_FALSE(PressIsTaken(NativeOf(box.get())));

  box->SetWindowMovingEnabled(false);
  box->SetWindowMovingEnabled(true);
  box->SetWindowMovingEnabled(true);
  EXPECT_EQ(pushes, 2);
  EXPECT_TRUE(box->GetWindowMovingEnabled());
  EXPECT_TRUE(NativeOf(box.get())->IsWindowMovingPossibleAndEnabled());
  EXPECT_TRUE(PressIsTaken(NativeOf(box.get())));
  EXPECT_FALSE(NativeOf(box.get())->TracksMousePresses());
  EXPECT_EQ(NativeOf(box.get())->focusPolicy(), Qt::NoFocus);
}

TEST(BoxViewTest, BoxesShareTheirAttributesAndShowTheirBackground) {
  Testing::AnimatorScope animator;
  std::shared_ptr<BoxView::Instance> a = BoxView::Make();
  std::shared_ptr<BoxView::Instance> b = BoxView::Make();
  EXPECT_EQ(a->GetLayoutAttributes(), b->GetLayoutAttributes());

  a->SetFramePt({{0, 0}, {10, 10}});
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  NativeOf(a.get())->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0) << "no background: nothing drawn";
  a->SetBgColorQ(Color::MakeRgbaCached(0, 0, 1, 1));
  NativeOf(a.get())->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 255));
}

TEST(BoxViewDeathTest, APlainBoxComputesNoAttribute) {
  Testing::AnimatorScope animator;
  std::shared_ptr<BoxView::Instance> box = BoxView::Make();
  std::shared_ptr<LayoutAttributes> const attributes = box->GetLayoutAttributes();
  EXPECT_DEATH(box->GetLayoutAttributeValue(attributes->MakeName(Name::ActualX), {}, 1), "Check failed");
}

TEST(LayoutPlaceholderViewTest, OffersItsNaturalSizeAtEveryScale) {
  Testing::AnimatorScope animator;
  std::shared_ptr<LayoutPlaceholderView::Instance> placeholder = LayoutPlaceholderView::Make();
  std::shared_ptr<LayoutAttributes> const attributes = placeholder->GetLayoutAttributes();
  auto value = [&](Name name, double pixelsPerPoint) {
    return placeholder->GetLayoutAttributeValue(attributes->MakeName(name), {}, pixelsPerPoint);
  };
  EXPECT_EQ(value(Name::ActualNw, 1), 0);
  EXPECT_EQ(value(Name::ActualNh, 1), 0);
  placeholder->SetNaturalWidthPt(40);
  placeholder->SetNaturalHeightPt(12);
  EXPECT_EQ(placeholder->GetNaturalSizePt(), (Size{40, 12}));
  EXPECT_EQ(value(Name::ActualNw, 2), 40);
  EXPECT_EQ(value(Name::ActualNh, 3), 12);
  placeholder->SetNaturalSizePt(7, 8);
  EXPECT_EQ(placeholder->GetNaturalWidthPt(), 7);
  EXPECT_EQ(placeholder->GetNaturalHeightPt(), 8);
  EXPECT_NE(attributes, BoxView::Make()->GetLayoutAttributes());
  EXPECT_EQ(NativeOf(placeholder.get())->focusPolicy(), Qt::NoFocus);
}

TEST(LayoutPlaceholderViewDeathTest, AnyOtherAttributeStopsTheProgram) {
  Testing::AnimatorScope animator;
  std::shared_ptr<LayoutPlaceholderView::Instance> placeholder = LayoutPlaceholderView::Make();
  std::shared_ptr<LayoutAttributes> const attributes = placeholder->GetLayoutAttributes();
  EXPECT_DEATH(placeholder->GetLayoutAttributeValue(attributes->MakeName(Name::NPaddingLeftInt), {}, 1),
               "Check failed");
}

}  // namespace
}  // namespace Main::Ui
