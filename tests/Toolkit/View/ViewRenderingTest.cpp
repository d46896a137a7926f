// Renders a small view tree offscreen and reads pixels back, so that a wrong
// frame, rounding, stacking order, opacity or visibility shows as a wrong colour.
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cstdlib>

#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Testing::Log;

::testing::AssertionResult PixelIs(QImage const& image, int x, int y, QColor expected) {
  QColor const actual = image.pixelColor(x, y);
  int const tolerance = 2;
  if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
      std::abs(actual.blue() - expected.blue()) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.name().toStdString()
                                       << ", expected " << expected.name().toStdString();
}

TEST(ViewRenderingTest, OverlappingViewsShowInStackingOrderWithOpacity) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = Testing::MakeLoggingView("root", &log);
  std::shared_ptr<View> red = Testing::MakeLoggingView("red", &log);
  std::shared_ptr<View> blue = Testing::MakeLoggingView("blue", &log);
  std::shared_ptr<View> green = Testing::MakeLoggingView("green", &log);
  std::shared_ptr<View> black = Testing::MakeLoggingView("black", &log);
  root->SetBgColorQ(Color::MakeRgbaCached(1, 1, 1, 1));
  red->SetBgColorQ(Color::MakeRgbaCached(1, 0, 0, 1));
  blue->SetBgColorQ(Color::MakeRgbaCached(0, 0, 1, 1));
  green->SetBgColorQ(Color::MakeRgbaCached(0, 1, 0, 1));
  black->SetBgColorQ(Color::MakeRgbaCached(0, 0, 0, 1));
  red->SetFramePt({{0, 0}, {30, 40}});
  blue->SetFramePt({{20, 0}, {30, 40}});
  green->SetFramePt({{10, 10}, {20, 20}});
  green->SetOpacity(0.5);
  black->SetFramePt({{40.6, 30}, {10, 10}});  // its left edge rounds to pixel 41
  root->SetSubviews({red, blue, green, black});
  // The opacity of a view covers its subviews too.
  std::shared_ptr<View> yellow = Testing::MakeLoggingView("yellow", &log);
  yellow->SetBgColorQ(Color::MakeRgbaCached(1, 1, 0, 1));
  yellow->SetFramePt({{0, 0}, {5, 5}});
  green->AddSubviewPtr(yellow.get());
  window->SetContentSizePt({60, 40});
  window->SetRootViewQ(root);
  window->GetNativeWindow()->show();

  auto render = [&] { return window->GetNativeWindow()->grab().toImage(); };
  QImage image = render();
  ASSERT_EQ(image.size(), QSize(60, 40));
  QColor const white(255, 255, 255), redColor(255, 0, 0), blueColor(0, 0, 255), blackColor(0, 0, 0);
  EXPECT_TRUE(PixelIs(image, 5, 5, redColor));
  EXPECT_TRUE(PixelIs(image, 25, 5, blueColor));  // blue lies above red
  EXPECT_TRUE(PixelIs(image, 55, 5, white));
  EXPECT_TRUE(PixelIs(image, 15, 15, QColor(127, 128, 0)));  // half green over red
  EXPECT_TRUE(PixelIs(image, 11, 11, QColor(255, 128, 0)));  // half yellow over red
  EXPECT_TRUE(PixelIs(image, 25, 15, QColor(0, 128, 127)));  // half green over blue
  EXPECT_TRUE(PixelIs(image, 40, 35, blueColor));
  EXPECT_TRUE(PixelIs(image, 41, 35, blackColor));
  EXPECT_TRUE(PixelIs(image, 50, 35, blackColor));  // its right edge, 50.6, rounds to 51
  EXPECT_TRUE(PixelIs(image, 51, 35, white));

  root->MoveSubviewPtrToFront(red.get());
  green->SetOpacity(1);
  blue->SetVisible(false);
  black->SetFramePt({{0, 0}, {5, 5}});
  image = render();
  EXPECT_TRUE(PixelIs(image, 25, 5, redColor));    // red is now on top
  EXPECT_TRUE(PixelIs(image, 15, 15, redColor));   // and covers green
  EXPECT_TRUE(PixelIs(image, 35, 15, white));      // blue is hidden
  EXPECT_TRUE(PixelIs(image, 2, 2, redColor));     // black went under red
  EXPECT_TRUE(PixelIs(image, 45, 35, white));

  // Scrolling the root moves everything it shows.
  root->MoveSubviewPtrToFront(black.get());
  root->SetBoundsOriginPt(-10, 0);
  image = render();
  EXPECT_TRUE(PixelIs(image, 5, 5, white));
  EXPECT_TRUE(PixelIs(image, 12, 2, blackColor));
  EXPECT_TRUE(PixelIs(image, 36, 5, redColor));
}

}  // namespace
}  // namespace Main::Ui
