// The bar, the button and label holders, the tinted images they share, and
// the two-way views table every layout-owning view registers its parts in.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Appearance.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Font.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/NamedSubviews.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"
#include "Ui/Toolbar/ToolbarImages.hpp"
#include "Ui/Toolbar/ToolbarLabelView.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui {
namespace {

using FileResource::ImageName;
using ToolbarTesting::SameColor;
using ToolbarTesting::SameImage;

// Shorthands for the two frontness values the theme is keyed on: the active window's views use
// kFront and every other window's use kBack.
constexpr WindowFrontness kFront = WindowFrontness::Main;
constexpr WindowFrontness kBack = WindowFrontness::NotMain;

// --- the views table ----------------------------------------------------------

// A layout-owning box that registers parts on request.
class PartsOwner : public BoxView::InstanceImp, public NamedSubviewsMixin {
 public:
  // Registers the part under the name in the owner's two-way table; the next test shows it also
  // becomes a subview, stacked in the order of registration.
  void Add(char const* name, View* part) { AddNamedSubview(this, Main::String(name), part); }
};

// The table a failed registration leaves behind, written as the program stops.
NamedViews const* gWatchedViews = nullptr;
// Installed as the terminate handler just before the failing registration, so when the check stops
// the program it prints the sizes of both directions of the table and then aborts; gWatchedViews
// must be set before this can run.
void ReportWatchedViews() {
  std::fprintf(stderr, "names %zu, views %zu\n", gWatchedViews->GetForward().size(),
               gWatchedViews->GetBackward().size());
  std::abort();
}

// The later registration ends up at index 1, above the earlier one, and the table answers both
// ways: by name to the view, and by view back to its name.
TEST(NamedSubviewsTest, RegistrationOrderIsStackingOrder) {
  Testing::AnimatorScope animator;
  auto owner = MakeShared<PartsOwner>();
  auto back = BoxView::Make();
  auto front = BoxView::Make();
  owner->Add("Back", back.get());
  owner->Add("Front", front.get());
  ASSERT_EQ(owner->GetSubviews().size(), 2u);
  EXPECT_EQ(owner->GetSubviews()[0].get(), back.get());
  EXPECT_EQ(owner->GetSubviews()[1].get(), front.get());
  EXPECT_EQ(owner->GetNamedViews().Get(Main::String("Front")), front.get());
  EXPECT_EQ(*owner->GetNamedViews().FindBackwardQ(back.get()), Main::String("Back"));
}

// Each case first registers "Part" once and then breaks the one-name-one-view rule in one of three
// ways; each must stop at a check and leave the table at exactly one name and one view, which
// shows the table is checked before it is written.
TEST(NamedSubviewsDeathTest, ANameOrAViewRegisteredTwiceStopsBeforeTheTableChanges) {
  struct Case {
    char const* what;
    std::function<void(PartsOwner&, View* registered, View* fresh)> add;
  };
  std::vector<Case> const cases = {
      {"the same name for another view", [](PartsOwner& o, View*, View* fresh) { o.Add("Part", fresh); }},
      {"the same view under another name", [](PartsOwner& o, View* registered, View*) { o.Add("Other", registered); }},
      {"the same pair again", [](PartsOwner& o, View* registered, View*) { o.Add("Part", registered); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // Each death statement runs in a child process, so the terminate handler and gWatchedViews set
    // inside it do not carry over to the next case; the (.|\n)* lets the match span the lines
    // between the check message and the report.
    EXPECT_DEATH(
        {
          Testing::AnimatorScope animator;
          auto owner = MakeShared<PartsOwner>();
          auto registered = BoxView::Make();
          auto fresh = BoxView::Make();
          owner->Add("Part", registered.get());
          gWatchedViews = &owner->GetNamedViews();
          std::set_terminate(ReportWatchedViews);
          c.add(*owner, registered.get(), fresh.get());
        },
        "Check failed(.|\n)*names 1, views 1\n");
  }
}

// --- the bar ------------------------------------------------------------------

class ToolbarViewTest : public ToolbarTesting::ToolbarTest {};

// A bar starts as Top with window moving enabled on its Main part. Each kind then decides whether
// the one-pixel Border lies at the bottom or the top edge of the bar, and only Top lets Main move
// the window.
TEST_F(ToolbarViewTest, EachKindPlacesItsBackgroundAndBorderAndOnlyTheTopMovesTheWindow) {
  std::shared_ptr<ToolbarView::Instance> bar = ToolbarView::InstanceImp::Make();
  // The named-views table lives on the implementation, so the instance is cast down to reach Main
  // and Border.
  auto* imp = dynamic_cast<ToolbarView::InstanceImp*>(bar.get());
  View* main = imp->GetNamedViews().Get(Main::String("Main"));
  View* border = imp->GetNamedViews().Get(Main::String("Border"));
  auto* mainBox = dynamic_cast<BoxView::Instance*>(main);
  first.root->AddSubviewPtr(bar.get());
  bar->SetFramePt(Rect{{0, 0}, {400, 38}});
  // One device pixel expressed in points: at 2 pixels per point this is 0.5, so a Top bar 38
  // points high gets Main at 400 by 37.5 and Border at y 37.5 with a height of 0.5.
  double const pixel = 1 / bar->GetPixelsPerPoint();
  EXPECT_EQ(bar->GetKind(), ToolbarView::Kind::Top);
  EXPECT_TRUE(mainBox->GetWindowMovingEnabled());

  struct Case {
    ToolbarView::Kind kind;
    bool moving;
    Rect main;
    Rect border;
  };
  // The order of the cases matters: the unknown kind expects the Top frames only because it
  // follows the Top case and runs no layout of its own.
  std::vector<Case> const cases = {
      {ToolbarView::Kind::Bottom, false, {{0, pixel}, {400, 38 - pixel}}, {{0, 0}, {400, pixel}}},
      {ToolbarView::Kind::Top, true, {{0, 0}, {400, 38 - pixel}}, {{0, 38 - pixel}, {400, pixel}}},
      // Another kind is kept; nothing else changes, and no layout of its own
      // moves the parts when the bar is resized.
      {static_cast<ToolbarView::Kind>(7), true, {{0, 0}, {400, 38 - pixel}}, {{0, 38 - pixel}, {400, pixel}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    bar->SetKind(c.kind);
    // Moving to 30 points and back to 38 changes the frame even when it ends where it started,
    // which requests a layout under the new kind.
    bar->SetFramePt(Rect{{0, 0}, {400, 30}});
    bar->SetFramePt(Rect{{0, 0}, {400, 38}});
    // The layout requests are posted events, so they have to be delivered before the parts' frames
    // can be read.
    ToolbarTesting::RunLayoutPasses();
    EXPECT_EQ(bar->GetKind(), c.kind);
    EXPECT_EQ(mainBox->GetWindowMovingEnabled(), c.moving);
    // Compared nearly, not exactly, because the pixel fraction can leave rounding error in the
    // frames.
    EXPECT_TRUE(RectsNearlyEqual(main->GetFramePt(), c.main));
    EXPECT_TRUE(RectsNearlyEqual(border->GetFramePt(), c.border));
  }
}

TEST_F(ToolbarViewTest, ColoursFollowTheWindowsFrontness) {
  std::shared_ptr<ToolbarView::Instance> bar = ToolbarView::InstanceImp::Make();
  auto* imp = dynamic_cast<ToolbarView::InstanceImp*>(bar.get());
  View* main = imp->GetNamedViews().Get(Main::String("Main"));
  View* border = imp->GetNamedViews().Get(Main::String("Border"));
  // Outside any window: the front colours.
  EXPECT_TRUE(SameColor(main->GetBgColorQ(), Theme::ToolbarBgColor(kFront)));
  // Put into a window that is not in front, it takes that window's colours at once.
  other.root->AddSubviewPtr(bar.get());
  // SetUp made the first window active, so the second one counts as not main and the bar switches
  // to the back colours as soon as it is added, with no layout pass in between.
  EXPECT_TRUE(SameColor(main->GetBgColorQ(), Theme::ToolbarBgColor(kBack)));
  EXPECT_TRUE(SameColor(border->GetBgColorQ(), Theme::ToolbarBorderColor(kBack)));
  // Activation alone restyles both parts; the test runs no layout pass here.
  ActivateOther();
  EXPECT_TRUE(SameColor(main->GetBgColorQ(), Theme::ToolbarBgColor(kFront)));
  EXPECT_TRUE(SameColor(border->GetBgColorQ(), Theme::ToolbarBorderColor(kFront)));
  ActivateFirst();
  EXPECT_TRUE(SameColor(main->GetBgColorQ(), Theme::ToolbarBgColor(kBack)));
  EXPECT_TRUE(SameColor(border->GetBgColorQ(), Theme::ToolbarBorderColor(kBack)));
}

// --- the holders --------------------------------------------------------------

// A screen: registers what the holders hand it and adds it to its root view.
class Screen : public ToolbarButtonView::HolderDelegate, public ToolbarLabelView::HolderDelegate {
 public:
  // The root receives every view the holders hand over; in the death cases it can be null, because
  // the screen is dropped or the check fails before any view is added.
  explicit Screen(View* root) : root_(root) {}
  void ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) override {
    Add(view, name);
  }
  void ToolbarLabelViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) override {
    Add(view, name);
  }

  // A table of the screen's own, separate from any layout owner's, so duplicate names across
  // holders would fail here as well.
  NamedViews views;
  std::vector<std::string> order;

 private:
  // Records the name in the table, keeps the arrival order, and then adds the view under the root,
  // in that order.
  void Add(std::shared_ptr<View> const& view, Main::String const& name) {
    views.Insert(name, view.get());
    order.push_back(name.GetStdString());
    root_->AddSubviewPtr(view.get());
  }
  View* root_;
};

// Stands in as the button's press delegate so the test can check that the holder passes it on to
// the button unchanged.
class PressCounter : public CustomButtonView::Delegate {
 public:
  void HandleCustomButtonViewPress(CustomButtonView::Instance*) override { ++presses; }
  int presses = 0;
};

// Making the holder hands its views to the screen straight away: first the button under its name,
// then the label under the label name.
TEST_F(ToolbarViewTest, AButtonHolderHandsItsViewsToTheScreenAndStylesThem) {
  auto screen = std::make_shared<Screen>(first.root.get());
  std::shared_ptr<ToolbarButtonView::Holder> holder =
      ToolbarButtonView::HolderImp::Make(screen, Main::String("RefreshButton"), Main::String("RefreshButtonLabel"));
  CustomButtonView::Instance* button = holder->GetButtonView();
  std::shared_ptr<LabelView::Instance> label = holder->GetLabelView();
  EXPECT_EQ(screen->order, (std::vector<std::string>{"RefreshButton", "RefreshButtonLabel"}));
  EXPECT_EQ(screen->views.Get(Main::String("RefreshButton")), button);
  EXPECT_EQ(screen->views.Get(Main::String("RefreshButtonLabel")), label.get());
  Inset const padding = button->GetPaddingRoughPt();
  // Only the bottom gets padding, 20 points; left, right and top stay at zero.
  EXPECT_EQ((std::vector<double>{padding.left, padding.right, padding.top, padding.bottom}),
            (std::vector<double>{0, 0, 0, 20}));
  EXPECT_EQ(label->GetFont().GetCore(), Font::MakeSystem(11).GetCore());
  // The pressed background takes no frontness argument, while the normal background is chosen for
  // the front here because the first window is active.
  EXPECT_TRUE(SameImage(button->GetPressedBgImageQ(), Theme::ToolbarButtonPressedBgImage()));
  EXPECT_TRUE(SameImage(button->GetBgImageQ(), Theme::ToolbarButtonBgImage(kFront)));

  // Never configured: no image and an empty label.
  EXPECT_FALSE(button->GetImageQ().has_value());
  EXPECT_EQ(label->GetText(), Main::String(""));

  auto presses = std::make_shared<PressCounter>();
  std::shared_ptr<CustomButtonView::Instance> configured;
  // Configure sets the glyph, the label text and the delegate, and then calls the configurer with
  // the holder's own button so the screen can add settings such as a tool tip.
  holder->Configure(ImageName("ToolbarRefresh"), Main::String("Refresh"), presses,
                    [&](std::shared_ptr<CustomButtonView::Instance> const& b) {
                      configured = b;
                      b->SetToolTipQ(Main::String("Look again"));
                    });
  EXPECT_EQ(configured.get(), button);
  EXPECT_EQ(button->GetDelegate(), presses);
  EXPECT_EQ(label->GetText(), Main::String("Refresh"));
  // SameImage compares core identity, so this passes only if the holder got its image from the
  // shared cache under the keys enabled and front.
  EXPECT_TRUE(SameImage(button->GetImageQ(), GetTintedToolbarImage(ImageName("ToolbarRefresh"), true, kFront)));

  // Visibility set on the holder reaches the label as well.
  holder->SetVisible(false);
  EXPECT_FALSE(holder->IsVisible());
  EXPECT_FALSE(label->IsVisible());
  holder->SetVisible(true);
  EXPECT_TRUE(label->IsVisible());
}

// The steps share one holder and each builds on the one before: the last step brings the window
// back to the front while the holder stays disabled from the fourth.
TEST_F(ToolbarViewTest, AButtonHolderFollowsItsEnabledFlagAndFrontnessReusingItsTintedImages) {
  auto screen = std::make_shared<Screen>(first.root.get());
  std::shared_ptr<ToolbarButtonView::Holder> holder =
      ToolbarButtonView::HolderImp::Make(screen, Main::String("AddButton"), Main::String("AddButtonLabel"));
  // Unlike the label holder, whose null configurer is a checked error in the death test below, a
  // button holder accepts a null delegate and a null configurer.
  holder->Configure(ImageName("ToolbarAdd"), Main::String("Add"), nullptr, nullptr);
  CustomButtonView::Instance* button = holder->GetButtonView();
  std::shared_ptr<LabelView::Instance> label = holder->GetLabelView();

  struct Step {
    char const* what;
    std::function<void()> act;
    bool enabled;
    WindowFrontness frontness;
  };
  std::vector<Step> const steps = {
      {"disabled", [&] { holder->SetEnabled(false); }, false, kFront},
      {"enabled again", [&] { holder->SetEnabled(true); }, true, kFront},
      {"another window in front", [&] { ActivateOther(); }, true, kBack},
      {"disabled behind", [&] { holder->SetEnabled(false); }, false, kBack},
      {"in front again", [&] { ActivateFirst(); }, false, kFront},
  };
  for (Step const& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    WindowFrontness const f = step.frontness;
    EXPECT_EQ(holder->IsEnabled(), step.enabled);
    EXPECT_TRUE(SameImage(button->GetBgImageQ(), Theme::ToolbarButtonBgImage(f)));
    // The glyph is looked up again under the step's enabled flag and frontness, and it has to be
    // the very same cached image.
    EXPECT_TRUE(SameImage(button->GetImageQ(), GetTintedToolbarImage(ImageName("ToolbarAdd"), step.enabled, f)));
    if (step.enabled) {
      EXPECT_TRUE(SameColor(button->GetTextColor(), Theme::ToolbarButtonTitleColor(f)));
      EXPECT_TRUE(SameColor(label->GetTextColor(), Theme::ToolbarLabelTextColor(f)));
    } else {
      EXPECT_TRUE(SameColor(button->GetTextColor(), Theme::ToolbarButtonDisabledTitleColor(f)));
      EXPECT_TRUE(SameColor(label->GetTextColor(), Theme::ToolbarDisabledLabelTextColor(f)));
    }
  }
}

// Tinted images are cached by name, enabled flag, on flag, frontness and appearance; asking again
// for the same keys returns the same core and adds no entry.
TEST_F(ToolbarViewTest, TintedImagesAreMadeOncePerKeyAndAppearance) {
  // The count starts from none, whatever other tests of the process made.
  ScopedFreshTintedToolbarImagesForTesting fresh;
  // The light palette is pinned so the first entries are made under Appearance::Default no matter
  // what the process last used.
  Testing::ScopedAppearancePalette light(Appearance::Default);
  ImageName const name("ToolbarRemove");
  Image const enabled = GetTintedToolbarImage(name, true, kFront);
  size_t const afterFirst = CountTintedToolbarImages();
  EXPECT_EQ(afterFirst, 1u);
  // The first disabling makes an entry; flipping back and forth reuses the two.
  Image const disabled = GetTintedToolbarImage(name, false, kFront);
  EXPECT_EQ(CountTintedToolbarImages(), afterFirst + 1);
  for (int flip = 0; flip < 3; ++flip) {
    EXPECT_EQ(GetTintedToolbarImage(name, true, kFront).GetCore(), enabled.GetCore());
    EXPECT_EQ(GetTintedToolbarImage(name, false, kFront).GetCore(), disabled.GetCore());
  }
  EXPECT_EQ(CountTintedToolbarImages(), afterFirst + 1);
  // The on flag and the frontness are keys of their own; the short form is "not on".
  EXPECT_EQ(GetTintedToolbarImage(name, true, false, kFront).GetCore(), enabled.GetCore());
  EXPECT_NE(GetTintedToolbarImage(name, true, true, kFront).GetCore(), enabled.GetCore());
  EXPECT_NE(GetTintedToolbarImage(name, true, kBack).GetCore(), enabled.GetCore());
  size_t const lightEntries = CountTintedToolbarImages();
  // The four entries are enabled-front, disabled-front, on-front and enabled-back: 1 + 3.
  EXPECT_EQ(lightEntries, afterFirst + 3);
  {
    // Another appearance adds entries of its own and keeps the old ones.
    Testing::ScopedAppearancePalette dark(Appearance::Dark);
    // Under the dark palette the enabled-front and disabled-front requests make two new entries,
    // giving lightEntries + 2, which is 6.
    EXPECT_NE(GetTintedToolbarImage(name, true, kFront).GetCore(), enabled.GetCore());
    GetTintedToolbarImage(name, false, kFront);
    EXPECT_EQ(CountTintedToolbarImages(), lightEntries + 2);
  }
  // Once the dark scope ends, the light entry comes back from the cache as the same core and the
  // count stays at 6.
  EXPECT_EQ(GetTintedToolbarImage(name, true, kFront).GetCore(), enabled.GetCore());
  EXPECT_EQ(CountTintedToolbarImages(), lightEntries + 2);
  // Each is the glyph in the theme's tint for its keys, in either appearance.
  struct Tint {
    bool enabled;
    bool on;
    WindowFrontness frontness;
    Color const& color;
  };
  std::vector<Tint> const tints = {
      {true, false, kFront, Theme::ToolbarImageTintColor(kFront)},
      {true, false, kBack, Theme::ToolbarImageTintColor(kBack)},
      {false, false, kFront, Theme::ToolbarDisabledImageTintColor(kFront)},
      {false, true, kBack, Theme::ToolbarDisabledImageTintColor(kBack)},
      {true, true, kBack, Theme::ToolbarOnImageTintColor()},
  };
  // Each image's tint is resolved per appearance and compared as the native colour the theme
  // colour gives in that appearance, not by identity, for both light and dark.
  for (Tint const& t : tints) {
    Image const& image = GetTintedToolbarImage(name, t.enabled, t.on, t.frontness);
    for (Appearance appearance : {Appearance::Default, Appearance::Dark}) {
      std::optional<Color> const tint = image.BasicImageFor(appearance).tintColor;
      ASSERT_TRUE(tint.has_value());
      EXPECT_EQ(tint->GetNativeColorForAppearance(appearance), t.color.GetNativeColorForAppearance(appearance));
    }
  }
}

// The holder restyles the label after its configurer runs, so the configurer's text stays but its
// red colour is replaced by the theme's label colour, which then follows the frontness.
TEST_F(ToolbarViewTest, ALabelHolderKeepsTheToolbarLabelColour) {
  auto screen = std::make_shared<Screen>(first.root.get());
  std::shared_ptr<ToolbarLabelView::Holder> holder =
      ToolbarLabelView::HolderImp::Make(screen, Main::String("TopTitleLabel"));
  std::shared_ptr<LabelView::Instance> label = holder->GetLabelView();
  EXPECT_EQ(screen->views.Get(Main::String("TopTitleLabel")), label.get());
  EXPECT_TRUE(SameColor(label->GetTextColor(), Theme::ToolbarLabelTextColor(kFront)));
  holder->Configure([](std::shared_ptr<LabelView::Instance> const& l) {
    l->SetText(Main::String("Documents"));
    l->SetTextColor(Color::MakeStandardRed(1));
  });
  EXPECT_EQ(label->GetText(), Main::String("Documents"));
  EXPECT_TRUE(SameColor(label->GetTextColor(), Theme::ToolbarLabelTextColor(kFront)));
  ActivateOther();
  EXPECT_TRUE(SameColor(label->GetTextColor(), Theme::ToolbarLabelTextColor(kBack)));
  ActivateFirst();
  EXPECT_TRUE(SameColor(label->GetTextColor(), Theme::ToolbarLabelTextColor(kFront)));
}

// The holders set themselves as their views' delegates; once a holder is released, its views keep
// a null delegate while the screen keeps the views.
TEST_F(ToolbarViewTest, AHolderGoneFirstLeavesItsViewsWithoutDelegate) {
  auto screen = std::make_shared<Screen>(first.root.get());
  std::shared_ptr<ToolbarButtonView::Holder> buttonHolder =
      ToolbarButtonView::HolderImp::Make(screen, Main::String("B"), Main::String("BL"));
  std::shared_ptr<ToolbarLabelView::Holder> labelHolder = ToolbarLabelView::HolderImp::Make(screen, Main::String("L"));
  View* button = buttonHolder->GetButtonView();
  View* label = labelHolder->GetLabelView().get();
  EXPECT_NE(button->GetDelegateQ(), nullptr);
  EXPECT_NE(label->GetDelegateQ(), nullptr);
  buttonHolder.reset();
  labelHolder.reset();
  EXPECT_EQ(button->GetDelegateQ(), nullptr);
  EXPECT_EQ(label->GetDelegateQ(), nullptr);
  // The views stay with the screen and still restyle safely.
  ActivateOther();
}

// A plain test with no fixture, so each child process sets up its own resources and animator
// before running its case.
TEST(ToolbarHolderDeathTest, ProgrammingErrorsStopTheProgram) {
  struct Case {
    char const* what;
    std::function<void()> run;
  };
  std::vector<Case> const cases = {
      {"a button holder without delegate",
       [] { ToolbarButtonView::HolderImp::Make({}, Main::String("B"), Main::String("BL")); }},
      {"a button holder whose delegate is gone",
       [] {
         // The screen is released at the end of the inner block, so the weak pointer has expired
         // by the time the holder is made.
         std::weak_ptr<ToolbarButtonView::HolderDelegate> gone;
         {
           auto screen = std::make_shared<Screen>(nullptr);
           gone = screen;
         }
         ToolbarButtonView::HolderImp::Make(gone, Main::String("B"), Main::String("BL"));
       }},
      {"a label holder without delegate", [] { ToolbarLabelView::HolderImp::Make({}, Main::String("L")); }},
      {"an empty label configurer",
       [] {
         // This case needs a real root, since the holder must hand its label to the screen before
         // Configure(nullptr) can reach its check.
         ToolbarTesting::ShownWindow window;
         auto screen = std::make_shared<Screen>(window.root.get());
         ToolbarLabelView::HolderImp::Make(screen, Main::String("L"))->Configure(nullptr);
       }},
  };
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
}

}  // namespace
}  // namespace Main::Ui
