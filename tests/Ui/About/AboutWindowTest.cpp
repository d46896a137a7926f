// The About window over a shown owner window: its content's size at several
// pixel densities, its texts, the link, Escape, its window features, and one
// window kept by the application instance for the whole run.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/About/AboutWindow.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::About {
namespace {

constexpr NoncharKey kEscape = 8;

class AboutWindowTest : public ::testing::Test {
 protected:
  AboutWindowTest() { owner->Show(); }
  ~AboutWindowTest() override {
    about.reset();
    owner->Close();
  }

  WindowImp* About() { return dynamic_cast<WindowImp*>(about.get()); }
  bool Press(KeyboardModifiers modifiers) {
    return About()->HandleKeyboardInput(KeyboardInput::MakeNoncharKey(kEscape, modifiers), {});
  }

  ToolbarTesting::BuiltResourcesScope resources;
  Ui::Testing::AnimatorScope animator;
  std::shared_ptr<Ui::WindowImp> owner = Ui::WindowImp::Make();
  std::shared_ptr<Window> about = WindowImp::Make(owner.get());
};

TEST_F(AboutWindowTest, ContentIs400PointsWideRoundedToPixelsAndAsTallAsEnd) {
  ControllerImp* controller = About()->GetController();
  for (double pixelsPerPoint : {1.0, 1.5, 2.0, 1.25, 1.75}) {
    SCOPED_TRACE(pixelsPerPoint);
    Size const size = controller->GetSizeForPixelsPerPoint(pixelsPerPoint);
    EXPECT_DOUBLE_EQ(size.width, RoundPtToPixels(400, pixelsPerPoint));
    EXPECT_DOUBLE_EQ(size.width * pixelsPerPoint, std::round(size.width * pixelsPerPoint));
    Rect const end = controller->GetEnd()->GetFramePt();
    EXPECT_DOUBLE_EQ(size.height, end.origin.y + end.size.height);
    // Every other view lies inside the content.
    for (View* view : std::vector<View*>{controller->GetLogoImage(), controller->GetTitleLabel(),
                                         controller->GetSubtitleLabel(), controller->GetLinkButton(),
                                         controller->GetCopyrightLabel()}) {
      Rect const frame = view->GetFramePt();
      EXPECT_GT(frame.size.width, 0);
      EXPECT_GT(frame.size.height, 0);
      EXPECT_LE(frame.origin.x + frame.size.width, size.width + kNearlyEqualTolerance);
      EXPECT_LE(frame.origin.y + frame.size.height, end.origin.y);
    }
  }
}

TEST_F(AboutWindowTest, ShowsNameVersionLinkWithoutSchemeAndTwoCopyrightLines) {
  ControllerImp* controller = About()->GetController();
  EXPECT_EQ(controller->GetTitleLabel()->GetText().GetStdString(), "Quorvane");
  EXPECT_EQ(controller->GetSubtitleLabel()->GetText().GetStdString(), std::string("Version ") + QUORVANE_VERSION);
  EXPECT_EQ(controller->GetLinkButton()->GetTextQ().value_or(String()).GetStdString(), "quorvane.example.org");
  EXPECT_TRUE(controller->GetLinkButton()->GetLinkLike());
  std::string const copyright = controller->GetCopyrightLabel()->GetText().GetStdString();
  EXPECT_EQ(std::count(copyright.begin(), copyright.end(), '\n'), 1) << copyright;
  // The subviews in the order the layout stacks them.
  std::vector<View*> expected{controller->GetLogoImage(),  controller->GetTitleLabel(),
                              controller->GetSubtitleLabel(), controller->GetLinkButton(),
                              controller->GetCopyrightLabel(), controller->GetEnd()};
  std::vector<View*> subviews;
  for (std::shared_ptr<View> const& view : controller->GetRootView()->GetSubviews()) {
    subviews.push_back(view.get());
  }
  EXPECT_EQ(subviews, expected);
}

TEST(AboutTextsTest, VersionAndLinkTexts) {
  EXPECT_EQ(MakeVersionText(std::nullopt).GetStdString(), "");
  EXPECT_EQ(MakeVersionText(String("2.3.4")).GetStdString(), "Version 2.3.4");
  struct Case {
    char const* address;
    char const* shown;
  };
  for (Case const& c : {Case{"https://quorvane.example.org", "quorvane.example.org"},
                        Case{"https://example.org/a/b", "example.org/a/b"}, Case{"example.org", "example.org"},
                        Case{"ftp://example.org", "ftp://example.org"}}) {
    EXPECT_EQ(MakeLinkText(String(c.address)).GetStdString(), c.shown);
  }
}

TEST_F(AboutWindowTest, TheLinkOpensTheFullSecureAddressAndLeavesTheWindowOpen) {
  about->Show();
  ControllerImp* controller = About()->GetController();
  std::vector<std::string> opened;
  controller->SetUrlOpenerForTesting([&](String const& address) { opened.push_back(address.GetStdString()); });
  controller->HandleCustomButtonViewPress(controller->GetLinkButton());
  EXPECT_EQ(opened, std::vector<std::string>{kWebsiteAddress});
  EXPECT_TRUE(about->IsVisible());
}

TEST_F(AboutWindowTest, EscapeWithoutModifiersClosesAndShowAgainReopens) {
  about->Show();
  ASSERT_TRUE(about->IsVisible());
  for (KeyboardModifiers const modifiers :
       {KeyboardModifiers{.ctrl = true}, KeyboardModifiers{.shift = true}, KeyboardModifiers{.alt = true}}) {
    EXPECT_FALSE(About()->GetController()->HandleKeyboardInput(KeyboardInput::MakeNoncharKey(kEscape, modifiers), {}));
    EXPECT_TRUE(about->IsVisible());
  }
  EXPECT_TRUE(Press({}));
  EXPECT_FALSE(about->IsVisible());
  about->Show();
  EXPECT_TRUE(about->IsVisible());
}

TEST_F(AboutWindowTest, FixedSizeWithACloseButtonOnlyCentredOnTheOwnersScreen) {
  about->Show();
  QWidget* native = NativeWindowFromWindow(about.get());
  ASSERT_NE(native, nullptr);
  Qt::WindowFlags const flags = native->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(native->minimumSize(), native->maximumSize());
  EXPECT_EQ(native->width(), 400);
  EXPECT_EQ(about->GetTitleQ().value_or(String()).GetStdString(), "Quorvane");
  QRect const area = NativeWindowFromWindow(owner.get())->screen()->availableGeometry();
  QRect const frame = native->frameGeometry();
  EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1)
      << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " in " << area.x() << ","
      << area.y() << " " << area.width() << "x" << area.height();
  EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1);
}

TEST(AboutWindowDeathTest, MisuseStops) {
  EXPECT_DEATH(WindowImp::Make(nullptr), "Check failed");
  EXPECT_DEATH(MakeController(std::weak_ptr<ControllerDelegate>()), "Check failed");
}

TEST(AboutInstanceTest, TheInstanceKeepsOneAboutWindowForTheRun) {
  App::Testing::PrivateHomeScope home;
  auto app = std::make_shared<App::Testing::TestInstance>();
  App::Testing::RunApplication(app, [&] {
    app->ShowAboutWindow();
    std::shared_ptr<Window> const first = app->GetAboutWindowQ();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsVisible());
    first->Close();
    app->ShowAboutWindow();
    app->ShowAboutWindow();
    EXPECT_EQ(app->GetAboutWindowQ(), first);
    EXPECT_TRUE(first->IsVisible());
    NativeWindowFromWindow(static_cast<Ui::Window*>(app->GetPrimaryWindowQ().get()))->close();
  });
  EXPECT_EQ(app->GetAboutWindowQ(), nullptr);
}

}  // namespace
}  // namespace Main::Ui::About
