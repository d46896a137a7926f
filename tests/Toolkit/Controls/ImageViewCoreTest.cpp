// The image view's core and facade: what they push to the native image view,
// the natural size they declare, the animatable template colour, and how the
// view paints in light and dark.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <memory>

#include "Toolkit/ColorCore.hpp"
#include "Toolkit/Controls/DrawnImages.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;

NativeImageView* NativeOf(std::shared_ptr<ImageView::Instance> const& view) {
  return static_cast<NativeImageView*>(Testing::WidgetOf(view.get()));
}

ImageView::CoreImp* CoreOf(std::shared_ptr<ImageView::Instance> const& view) {
  return dynamic_cast<ImageView::CoreImp*>(ViewCoreImp::FromView(view.get()));
}

double AttributeValue(ImageView::Instance& view, Name name, double pixelsPerPoint) {
  return view.GetLayoutAttributeValue(view.GetLayoutAttributes()->MakeName(name), {}, pixelsPerPoint);
}

String S(char const* text) { return MakeStringFromLiteral(text, static_cast<int64_t>(std::strlen(text))); }

// Counts the tooltip changes a widget sees.
class ToolTipCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ToolTipChange) {
      ++count;
    }
    return false;
  }
};

bool ColorsClose(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
         std::abs(a.blue() - b.blue()) <= 8 && std::abs(a.alpha() - b.alpha()) <= 8;
}

TEST(ImageViewCoreTest, NaturalSizeIsTheImagesAndZeroWithout) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ImageView::Instance> view = ImageView::Make();
  for (double const p : {1.0, 2.0}) {
    EXPECT_EQ(AttributeValue(*view, Name::ActualNw, p), 0);
    EXPECT_EQ(AttributeValue(*view, Name::ActualNh, p), 0);
  }
  view->SetImageQ(Testing::MakeDrawnImage(20, 10, [](QPainter&, int) {}));
  for (double const p : {1.0, 2.0, 3.0}) {
    EXPECT_EQ(AttributeValue(*view, Name::ActualNw, p), 20) << p;
    EXPECT_EQ(AttributeValue(*view, Name::ActualNh, p), 10) << p;
  }
}

TEST(ImageViewCoreTest, PushesEachPropertyAndSkipsUnchangedOnes) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ImageView::Instance> view = ImageView::Make();
  NativeImageView* const native = NativeOf(view);
  // Clicks fall through an image to what lies behind it.
  EXPECT_EQ(view->GetHitTestingMode(), 1u);
  EXPECT_TRUE(native->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(native->focusPolicy(), Qt::NoFocus);

  Image const image = Testing::MakeSolidImage(8, Qt::red);
  view->SetImageQ(image);
  ASSERT_TRUE(native->GetImageQ().has_value());
  view->SetImageRenderingMode(NativeImageView::kRenderingTemplate);
  EXPECT_EQ(native->GetImageRenderingMode(), NativeImageView::kRenderingTemplate);
  view->SetWindowMovingEnabled(true);
  EXPECT_TRUE(native->IsWindowMovingPossibleAndEnabled());
  view->SetBgColorQ(Color::MakeStandardBlue(1));

  ToolTipCounter counter;
  native->installEventFilter(&counter);
  view->SetToolTipQ(S("Logo"));
  view->SetToolTipQ(S("Logo"));
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(native->toolTip(), QStringLiteral("Logo"));
  view->SetToolTipQ(std::nullopt);
  view->SetToolTipQ(std::nullopt);
  EXPECT_EQ(counter.count, 2);
  EXPECT_TRUE(native->toolTip().isEmpty());
  view->SetToolTipQ(S("Again"));
  native->removeEventFilter(&counter);

  // A new widget gets every value again.
  CoreOf(view)->ReplaceNativeViewInSuperview();
  NativeImageView* const replaced = NativeOf(view);
  EXPECT_TRUE(replaced->GetImageQ().has_value());
  EXPECT_EQ(replaced->GetImageRenderingMode(), NativeImageView::kRenderingTemplate);
  EXPECT_TRUE(replaced->IsWindowMovingPossibleAndEnabled());
  EXPECT_EQ(replaced->toolTip(), QStringLiteral("Again"));
  EXPECT_TRUE(replaced->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// An image view in a window, showing a template image, with the template
// colour red: ready to animate.
struct TemplateScene {
  Testing::AnimatorScope animator;
  Testing::Log log;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<ImageView::Instance> view = ImageView::Make();

  TemplateScene() {
    std::shared_ptr<View> root = Testing::MakeLoggingView("root", &log);
    window->SetContentSizePt({40, 40});
    window->SetRootViewQ(root);
    root->AddSubviewPtr(view.get());
    view->SetFramePt({{0, 0}, {16, 16}});
    view->SetImageQ(Testing::MakeSolidImage(16, Qt::black));
    view->SetImageRenderingMode(NativeImageView::kRenderingTemplate);
    view->SetTemplateColorQ(Color::MakeRgbaCached(1, 0, 0, 1));
  }

  bool IsAnimating() {
    return Animator::GetProcessInstance().IsAnimating(dynamic_cast<Animator::Object*>(view.get()),
                                                      ImageView::TemplateColorProperty());
  }
  void ChangeInBlock(std::optional<Color> const& colorQ) {
    Animator::AnimationParams params;
    params.duration = 100;
    Animator::GetProcessInstance().Animate(params, [&] { view->SetTemplateColorQ(colorQ); });
  }
};

TEST(ImageViewCoreTest, TemplateColorIsAnimatedThroughTheNativeTemplateLayer) {
  TemplateScene scene;
  ImageView::CoreImp* const core = CoreOf(scene.view);
  String const& property = ImageView::TemplateColorProperty();
  EXPECT_EQ(core->GetNativeLayer(property), NativeOf(scene.view)->GetTemplateColorQLayer());
  EXPECT_EQ(core->GetCoreAnimationKeyPath(property), NativeImageView::TemplateColorKeyPath());
  // Other properties stay the view core's.
  EXPECT_EQ(core->GetCoreAnimationKeyPath(ViewCoreImp::OpacityProperty()), S("opacity"));
  EXPECT_NE(core->GetNativeLayer(ViewCoreImp::OpacityProperty()), core->GetNativeLayer(property));
  EXPECT_TRUE(RgbaColorsNearlyEqual(Animator::RgbaColorFromValue(core->GetModelValue(property)), {1, 0, 0, 1}));

  scene.ChangeInBlock(Color::MakeRgbaCached(0, 0, 1, 1));
  EXPECT_TRUE(scene.IsAnimating());
  // The model takes the new colour at once; frames show through the layer.
  EXPECT_TRUE(RgbaColorsNearlyEqual(Animator::RgbaColorFromValue(core->GetModelValue(property)), {0, 0, 1, 1}));
  ASSERT_TRUE(NativeOf(scene.view)->GetTemplateNativeColorQ().has_value());
  EXPECT_EQ(NativeOf(scene.view)->GetTemplateNativeColorQ()->GetNativeColor(), QColor(0, 0, 255));

  // Outside a block the change is applied at once.
  Animator::GetProcessInstance().StopValueAnimation(dynamic_cast<Animator::Object*>(scene.view.get()), property);
  scene.view->SetTemplateColorQ(Color::MakeRgbaCached(0, 1, 0, 1));
  EXPECT_FALSE(scene.IsAnimating());
  EXPECT_EQ(NativeOf(scene.view)->GetTemplateNativeColorQ()->GetNativeColor(), QColor(0, 255, 0));

  // After an animation to a colour of each appearance, the view keeps that
  // colour itself (not the components it had when it was set).
  scene.ChangeInBlock(Color::MakeCustomDynamic(
      {{Appearance::Default, Color::MakeRgbHexCached(0x112233, 1)},
       {Appearance::Dark, Color::MakeRgbHexCached(0x445566, 1)}}));
  EXPECT_TRUE(scene.IsAnimating());
  ASSERT_TRUE(NativeOf(scene.view)->GetTemplateNativeColorQ().has_value());
  EXPECT_TRUE(NativeOf(scene.view)->GetTemplateNativeColorQ()->IsCustomDynamic());
}

TEST(ImageViewCoreTest, TemplateColorChangesAtOnceWhenItCannotAnimate) {
  struct Case {
    char const* name;
    std::function<void(TemplateScene&)> prepare;
    std::optional<Color> newColorQ;
    // What the animator would start from next (black for none).
    RgbaColor value;
  };
  Color const blue = Color::MakeRgbaCached(0, 0, 1, 1);
  std::vector<Case> const cases = {
      {"no image", [](TemplateScene& s) { s.view->SetImageQ(std::nullopt); }, blue, {0, 0, 1, 1}},
      {"as drawn", [](TemplateScene& s) { s.view->SetImageRenderingMode(NativeImageView::kRenderingAsDrawn); },
       blue, {0, 0, 1, 1}},
      {"from no colour", [](TemplateScene& s) { s.view->SetTemplateColorQ(std::nullopt); }, blue, {0, 0, 1, 1}},
      {"to no colour", [](TemplateScene&) {}, std::nullopt, {0, 0, 0, 1}},
      {"to a system colour", [](TemplateScene&) {}, Color::MakeSystemLabel(1), {0, 0, 0, 1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    TemplateScene scene;
    c.prepare(scene);
    scene.ChangeInBlock(c.newColorQ);
    EXPECT_FALSE(scene.IsAnimating());
    EXPECT_EQ(NativeOf(scene.view)->GetTemplateNativeColorQ().has_value(), c.newColorQ.has_value());
    EXPECT_EQ(Color::GetNativeColorQ(NativeOf(scene.view)->GetTemplateNativeColorQ()),
              Color::GetNativeColorQ(c.newColorQ));
    EXPECT_TRUE(RgbaColorsNearlyEqual(
        Animator::RgbaColorFromValue(CoreOf(scene.view)->GetModelValue(ImageView::TemplateColorProperty())),
        c.value));
  }
}

TEST(ImageViewCoreTest, PaintsTheTemplateColourOfTheAppearanceInForce) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ImageView::Instance> view = ImageView::Make();
  view->SetFramePt({{0, 0}, {16, 16}});
  // A disc in a transparent square, filled as a template with a colour per appearance.
  view->SetImageQ(Testing::MakeDrawnImage(16, 16, [](QPainter& painter, int) {
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(2, 2, 12, 12));
  }));
  view->SetImageRenderingMode(NativeImageView::kRenderingTemplate);
  view->SetTemplateColorQ(Color::MakeCustomDynamic(
      {{Appearance::Default, Color::MakeRgbHexCached(0xCC0000, 1)},
       {Appearance::Dark, Color::MakeRgbHexCached(0xFFD60A, 1)}}));
  for (Appearance const appearance : {Appearance::Default, Appearance::Dark}) {
    SCOPED_TRACE(static_cast<int>(appearance));
    Testing::ScopedAppearancePalette const scoped(appearance);
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      NativeOf(view)->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    QColor const expected = appearance == Appearance::Dark ? QColor(0xFF, 0xD6, 0x0A) : QColor(0xCC, 0, 0);
    EXPECT_TRUE(ColorsClose(image.pixelColor(16, 16), expected)) << image.pixelColor(16, 16).name().toStdString();
    // Outside the disc the template lets nothing through.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
  }
}

TEST(ImageViewCoreDeathTest, BadAttributeOrTemplateValueStopsTheProgram) {
  Testing::AnimatorScope animator;
  std::shared_ptr<ImageView::Instance> view = ImageView::Make();
  EXPECT_DEATH(AttributeValue(*view, Name::ActualWidth, 1), "Check failed");
  EXPECT_DEATH(
      CoreOf(view)->ApplyNativeValue(ImageView::TemplateColorProperty(), *Animator::MakeFloatValue(1)),
      "Check failed");
}

}  // namespace
}  // namespace Main::Ui
