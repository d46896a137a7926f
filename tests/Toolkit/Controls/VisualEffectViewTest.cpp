// The visual-effect view: material and window-moving pushes, the flat fill
// that stands for each material in light and dark, no background colour, and
// no layout attribute.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Toolkit/ColorCore.hpp"
#include "Toolkit/Controls/ProbedControl.hpp"
#include "Toolkit/Controls/VisualEffectView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"

namespace Main::Ui {
namespace {

using Material = VisualEffectView::Material;
using NativeMaterial = NativeVisualEffectView::Material;

// Records every material and window-moving push into the test's log, then hands it on to the real
// native view.
class ProbedNativeView : public NativeVisualEffectView {
 public:
  explicit ProbedNativeView(std::vector<std::string>* pushes) : pushes_(pushes) {}
  void SetMaterial(NativeMaterial material) override {
    pushes_->push_back("material " + std::to_string(static_cast<uint32_t>(material)));
    NativeVisualEffectView::SetMaterial(material);
  }
  void SetWindowMovingEnabled(bool enabled) override {
    pushes_->push_back(enabled ? "moves" : "stays");
    NativeVisualEffectView::SetWindowMovingEnabled(enabled);
  }

 private:
  // Points at a vector on the test's stack, which outlives the view.
  std::vector<std::string>* pushes_;
};

// Factory handed to ProbedControl. It ignores the core and builds the recording native view.
NativeViewProtocol* MakeProbedNative(VisualEffectView::CoreImp*, std::vector<std::string>* pushes) {
  return new ProbedNativeView(pushes);
}

using ProbedView = Testing::ProbedControl<VisualEffectView::InstanceImp, VisualEffectView::CoreImp,
                                          std::vector<std::string>, MakeProbedNative>;

// Reaches the view's widget as the native view. The static_cast takes for granted that the widget
// is one.
NativeVisualEffectView* NativeOf(std::shared_ptr<VisualEffectView::Instance> const& view) {
  return static_cast<NativeVisualEffectView*>(Testing::WidgetOf(view.get()));
}

// On creation the defaults are pushed once: Sidebar as 7, and window moving off. After that, only
// a change is pushed. Selection goes out once as 4 and Sidebar as 7. False is already set, so it
// is not pushed, and true goes out once.
TEST(VisualEffectViewTest, MaterialAndWindowMovingArePushedWhenTheyChange) {
  Testing::AnimatorScope animator;
  std::vector<std::string> pushes;
  std::shared_ptr<ProbedView> view = MakeShared<ProbedView>(&pushes);
  EXPECT_EQ(view->GetMaterial(), Material::Sidebar);
  EXPECT_FALSE(view->IsWindowMovingEnabled());
  EXPECT_EQ(pushes, (std::vector<std::string>{"material 7", "stays"}));

  pushes.clear();
  view->SetMaterial(Material::Selection);
  view->SetMaterial(Material::Selection);
  view->SetMaterial(Material::Sidebar);
  view->SetWindowMovingEnabled(false);
  view->SetWindowMovingEnabled(true);
  view->SetWindowMovingEnabled(true);
  view->SetMaterial(static_cast<Material>(9));  // kept, shows nothing new
  EXPECT_EQ(pushes, (std::vector<std::string>{"material 4", "material 7", "moves"}));
  EXPECT_EQ(view->GetMaterial(), static_cast<Material>(9));
  EXPECT_TRUE(view->IsWindowMovingEnabled());
  // The enabled flag reaches the native view, which neither tracks presses nor takes keyboard
  // focus.
  EXPECT_TRUE(NativeOf(view)->IsWindowMovingPossibleAndEnabled());
  EXPECT_FALSE(NativeOf(view)->TracksMousePresses());
  EXPECT_EQ(NativeOf(view)->focusPolicy(), Qt::NoFocus);

  // A left press starts moving the window and so is the view's own; without
  // window moving it goes on to what lies below.
  auto pressIsTaken = [&] {
    // The point (1, 1) lies inside the 20 x 10 frame set below, so acceptance tells whether the
    // view kept the press.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(NativeOf(view), &press);
    return press.isAccepted();
  };
  // The view needs a frame before a press can land on it.
  view->SetFramePt({{0, 0}, {20, 10}});
  EXPECT_TRUE(pressIsTaken());
  view->SetWindowMovingEnabled(false);
  EXPECT_FALSE(pressIsTaken());
}

TEST(VisualEffectViewTest, MaterialsFillWithTheirSystemColourAndIgnoreTheBackgroundColour) {
  // The same checks run in light and in dark. The red background colour set below must never show.
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    ScopedForcedAppearance const forced(appearance);
    Testing::AnimatorScope animator;
    std::shared_ptr<VisualEffectView::Instance> view = VisualEffectView::Make();
    view->SetFramePt({{0, 0}, {20, 10}});
    view->SetBgColorQ(Color::MakeRgbaCached(1, 0, 0, 1));
    auto render = [&] {
      QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
      // Starting transparent means a pixel the view left unpainted would not match any material
      // colour.
      image.fill(Qt::transparent);
      // DrawChildren without DrawWindowBackground, so the colour sampled comes from the view's own
      // painting, not from a palette background.
      NativeOf(view)->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
      return image.pixelColor(10, 5);
    };
    // The sidebar must be close to the window colour (lightness within 20) yet differ from it. It
    // must be dark in dark mode and light in light mode.
    QColor const window = ColorNs::GetStandardPalette(appearance).color(QPalette::Window);
    QColor const sidebar = render();
    EXPECT_EQ(sidebar.rgb(), NativeVisualEffectView::ComputeMaterialColor(NativeMaterial::Sidebar, appearance).rgb());
    EXPECT_NE(sidebar.rgb(), window.rgb());
    EXPECT_LT(std::abs(sidebar.lightness() - window.lightness()), 20) << "a shade of the window colour";
    if (appearance == Appearance::Dark) {
      EXPECT_LT(sidebar.lightness(), 100);
    } else {
      EXPECT_GT(sidebar.lightness(), 180);
    }
    // The selection must be a grey, more than 10 lightness from the sidebar and more than 120 from
    // the window text colour.
    view->SetMaterial(Material::Selection);
    QColor const selection = render();
    EXPECT_EQ(selection.rgb(), NativeVisualEffectView::ComputeMaterialColor(NativeMaterial::Selection, appearance).rgb());
    EXPECT_EQ(selection.hslSaturation(), 0) << "a neutral shade";
    EXPECT_GT(std::abs(selection.lightness() - sidebar.lightness()), 10) << "set apart from the sidebar";
    QColor const text = ColorNs::GetStandardPalette(appearance).color(QPalette::WindowText);
    EXPECT_GT(std::abs(selection.lightness() - text.lightness()), 120) << "the label colour stays readable";
  }
}

// The view computes no layout attribute, so asking it for one, position or size alike, must fail a
// check.
TEST(VisualEffectViewDeathTest, TheViewComputesNoAttribute) {
  Testing::AnimatorScope animator;
  std::shared_ptr<VisualEffectView::Instance> view = VisualEffectView::Make();
  std::shared_ptr<LayoutAttributes> const attributes = view->GetLayoutAttributes();
  for (StandardLayoutAttributeName const name :
       {StandardLayoutAttributeName::ActualX, StandardLayoutAttributeName::ActualHeight}) {
    EXPECT_DEATH(view->GetLayoutAttributeValue(attributes->MakeName(name), {}, 1), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui
