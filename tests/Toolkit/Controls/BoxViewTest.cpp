// The box view (window moving, shared attributes, background, no focus) and
// the layout placeholder (its natural size as the nw and nh attributes).
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "Toolkit/Animator/FakeAnimation.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/LayoutPlaceholderView.hpp"
#include "Toolkit/Controls/ProbedControl.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Name = StandardLayoutAttributeName;

// Counts the pushes of window moving and of the background colour.
struct BoxProbe {
  int movingPushes = 0;
  int colorPushes = 0;
};

class ProbedNativeBox : public NativeBoxView {
 public:
  ProbedNativeBox(BoxProbe* probe, NativeBoxViewDelegate* delegate) : NativeBoxView(delegate), probe_(probe) {}
  void SetWindowMovingEnabled(bool enabled) override {
    ++probe_->movingPushes;
    NativeBoxView::SetWindowMovingEnabled(enabled);
  }
  void SetBgColorQ(std::optional<Color> const& color) override {
    ++probe_->colorPushes;
    NativeBoxView::SetBgColorQ(color);
  }

 private:
  BoxProbe* probe_;
};

NativeViewProtocol* MakeProbedNative(BoxView::CoreImp* core, BoxProbe* probe) {
  return new ProbedNativeBox(probe, core);
}

using ProbedBox = Testing::ProbedControl<BoxView::InstanceImp, BoxView::CoreImp, BoxProbe, MakeProbedNative>;

NativeBoxView* NativeOf(View* view) { return static_cast<NativeBoxView*>(Testing::WidgetOf(view)); }

bool PressIsTaken(QWidget* widget) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  return press.isAccepted();
}

TEST(BoxViewTest, WindowMovingIsPushedWhenItChangesAndKeepsTheLeftPress) {
  Testing::AnimatorScope animator;
  BoxProbe probe;
  int& pushes = probe.movingPushes;
  std::shared_ptr<ProbedBox> box = MakeShared<ProbedBox>(&probe);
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

// A box in a window, under an animator on the fake engine whose clock the
// test moves, with a red background.
struct BgColorScene {
  std::shared_ptr<Animator::Testing::FakeBackend> backend = std::make_shared<Animator::Testing::FakeBackend>();
  std::unique_ptr<Animator::Instance> animator = Animator::MakeInstanceWithBackend(backend);
  std::shared_ptr<WindowImp> window;
  std::shared_ptr<BoxView::Instance> box;

  BgColorScene() {
    Animator::SetProcessInstance(animator.get());
    window = WindowImp::Make();
    box = BoxView::Make();
    window->SetContentSizePt({40, 40});
    window->SetRootViewQ(box);
    box->SetBgColorQ(Color::MakeRgbaCached(1, 0, 0, 1));
  }
  ~BgColorScene() {
    window.reset();
    box.reset();
    Animator::SetProcessInstance(nullptr);
  }

  BoxView::CoreImp* Core() { return dynamic_cast<BoxView::CoreImp*>(ViewCoreImp::FromView(box.get())); }
  NativeBoxView* Native() { return NativeOf(box.get()); }
  bool IsAnimating() { return Core()->IsBgColorAnimating(); }
  void ChangeInBlock(std::optional<Color> const& colorQ) {
    Animator::AnimationParams params;
    params.duration = 0.25;
    animator->Animate(params, [&] { box->SetBgColorQ(colorQ); });
  }
  RgbaColor AnimatedValue() { return Animator::RgbaColorFromValue(Core()->GetModelValue(BoxView::BgColorProperty())); }
  QColor NativeColor() { return Color::GetNativeColorQ(Native()->GetBgColorQ()); }
};

TEST(BoxViewTest, ABackgroundChangeInsideABlockIsAnimatedAndOutsideOneIsImmediate) {
  BgColorScene scene;
  BoxView::CoreImp* const core = scene.Core();
  String const& property = BoxView::BgColorProperty();
  EXPECT_EQ(core->GetNativeLayer(property), scene.Native()->GetBgColorLayer());
  EXPECT_EQ(core->GetCoreAnimationKeyPath(property), NativeBoxView::BgColorKeyPath());
  EXPECT_EQ(core->GetCoreAnimationKeyPath(ViewCoreImp::OpacityProperty()), MakeStringFromLiteral("opacity"));

  scene.ChangeInBlock(Color::MakeRgbaCached(0, 0, 1, 1));
  EXPECT_TRUE(scene.IsAnimating());
  std::shared_ptr<Animator::BasicAnimation const> const animation =
      scene.backend->OnlyAnimationOf(scene.Native()->GetBgColorLayer().get(), NativeBoxView::BgColorKeyPath());
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->fromValue->value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(animation->toValue->value<QColor>(), QColor(0, 0, 255));
  // The model and the native view take the new colour at once; frames show through the layer.
  EXPECT_TRUE(RgbaColorsNearlyEqual(scene.AnimatedValue(), {0, 0, 1, 1}));
  EXPECT_EQ(scene.NativeColor(), QColor(0, 0, 255));
  scene.Native()->GetBgColorLayer()->ShowPresentationValue(NativeBoxView::BgColorKeyPath(),
                                                           QVariant(QColor(128, 0, 128)));
  EXPECT_EQ(scene.Native()->ComputeShownBgColorQ(), QColor(128, 0, 128));

  scene.backend->Advance(0.25);
  EXPECT_FALSE(scene.IsAnimating());
  EXPECT_EQ(scene.Native()->ComputeShownBgColorQ(), QColor(0, 0, 255));

  scene.box->SetBgColorQ(Color::MakeRgbaCached(0, 1, 0, 1));
  EXPECT_FALSE(scene.IsAnimating());
  EXPECT_TRUE(scene.backend->entries.empty());
  EXPECT_EQ(scene.NativeColor(), QColor(0, 255, 0));
  EXPECT_TRUE(RgbaColorsNearlyEqual(scene.AnimatedValue(), {0, 1, 0, 1}));
}

TEST(BoxViewTest, AChangeToOrFromNoRgbaColourIsImmediateAndEndsARunningAnimation) {
  struct Case {
    char const* name;
    std::optional<Color> colorQ;
    // What the animator would start from next (opaque black without components).
    RgbaColor value;
  };
  std::vector<Case> const cases = {
      {"to no colour", std::nullopt, {0, 0, 0, 1}},
      {"to a system colour", Color::MakeSystemWindowBackground(1), {0, 0, 0, 1}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    BgColorScene scene;
    scene.ChangeInBlock(Color::MakeRgbaCached(0, 0, 1, 1));
    ASSERT_TRUE(scene.IsAnimating());
    scene.ChangeInBlock(c.colorQ);
    EXPECT_FALSE(scene.IsAnimating());
    EXPECT_TRUE(scene.backend->entries.empty());
    EXPECT_EQ(Color::GetNativeColorQ(scene.Native()->GetBgColorQ()), Color::GetNativeColorQ(c.colorQ));
    EXPECT_TRUE(RgbaColorsNearlyEqual(scene.AnimatedValue(), c.value));

    // And back from it to a colour: at once too.
    scene.ChangeInBlock(Color::MakeRgbaCached(0, 1, 0, 1));
    EXPECT_FALSE(scene.IsAnimating());
    EXPECT_EQ(scene.NativeColor(), QColor(0, 255, 0));
  }
}

Color LightAndDarkGrey() {
  return Color::MakeCustomDynamic({{Appearance::Default, Color::MakeRgbHexCached(0xEEEEEE, 1)},
                                   {Appearance::Dark, Color::MakeRgbHexCached(0x222222, 1)}});
}

TEST(BoxViewTest, ADynamicBackgroundIsAppliedAgainOnceAfterTheAppearanceChanged) {
  Testing::AnimatorScope animator;
  BoxProbe probe;
  std::shared_ptr<ProbedBox> box = MakeShared<ProbedBox>(&probe);
  NativeBoxView* const native = NativeOf(box.get());
  std::optional<Testing::ScopedAppearancePalette> appearance;
  appearance.emplace(Appearance::Default);
  box->SetBgColorQ(LightAndDarkGrey());
  int const pushes = probe.colorPushes;
  EXPECT_EQ(native->ComputeShownBgColorQ(), QColor(0xEE, 0xEE, 0xEE));
  EXPECT_EQ(probe.colorPushes, pushes);

  appearance.reset();
  appearance.emplace(Appearance::Dark);
  EXPECT_EQ(native->ComputeShownBgColorQ(), QColor(0x22, 0x22, 0x22));
  EXPECT_EQ(probe.colorPushes, pushes + 1);
  EXPECT_EQ(native->ComputeShownBgColorQ(), QColor(0x22, 0x22, 0x22));
  EXPECT_EQ(probe.colorPushes, pushes + 1) << "the same appearance: nothing more";

  // A native box of its own (no core) resolves the colour at each paint.
  NativeBoxView plain;
  plain.SetBgColorQ(LightAndDarkGrey());
  EXPECT_EQ(plain.ComputeShownBgColorQ(), QColor(0x22, 0x22, 0x22));
  appearance.reset();
  appearance.emplace(Appearance::Default);
  EXPECT_EQ(plain.ComputeShownBgColorQ(), QColor(0xEE, 0xEE, 0xEE));
}

TEST(BoxViewTest, AnAnimatedBackgroundFollowsTheAppearanceOnlyOnceTheAnimationEnded) {
  std::optional<Testing::ScopedAppearancePalette> appearance;
  appearance.emplace(Appearance::Default);
  BgColorScene scene;
  scene.ChangeInBlock(LightAndDarkGrey());
  ASSERT_TRUE(scene.IsAnimating());
  appearance.reset();
  appearance.emplace(Appearance::Dark);
  // The animation's end value is the light one: it stays while the animation runs.
  EXPECT_EQ(scene.Native()->ComputeShownBgColorQ(), QColor(0xEE, 0xEE, 0xEE));
  scene.backend->Advance(0.25);
  ASSERT_FALSE(scene.IsAnimating());
  EXPECT_EQ(scene.Native()->ComputeShownBgColorQ(), QColor(0x22, 0x22, 0x22));
  EXPECT_TRUE(RgbaColorsNearlyEqual(scene.AnimatedValue(), {0x22 / 255.0, 0x22 / 255.0, 0x22 / 255.0, 1}));
}

TEST(BoxViewTest, ABackgroundIsOpaqueOnlyWhenItsAlphaReachesOne) {
  Testing::AnimatorScope animator;
  std::shared_ptr<BoxView::Instance> box = BoxView::Make();
  EXPECT_FALSE(NativeOf(box.get())->IsOpaque());
  for (auto [alpha, opaque] : {std::pair{0.9995, true}, {1.0, true}, {0.99, false}, {0.0, false}}) {
    box->SetBgColorQ(Color::MakeRgbaCached(0, 0, 0, alpha));
    EXPECT_EQ(NativeOf(box.get())->IsOpaque(), opaque) << alpha;
  }
}

TEST(BoxViewDeathTest, ABackgroundValueThatIsNotAColourStopsTheProgram) {
  BgColorScene scene;
  EXPECT_DEATH(scene.Core()->ApplyNativeValue(BoxView::BgColorProperty(), *Animator::MakeFloatValue(1)),
               "Check failed");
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
