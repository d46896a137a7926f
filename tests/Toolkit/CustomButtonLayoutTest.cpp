#include "Toolkit/CustomButtonLayout.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Main::Ui::CustomButtonView {
namespace {

TEST(CustomButtonLayoutTest, StateValuesAndHovering) {
  using S = std::optional<std::string>;
  S const normal = "normal";
  S const pressed = "pressed";
  S const hovering = "hovering";
  S const disabled = "disabled";
  EXPECT_EQ(ChooseStateValueQ(normal, pressed, hovering, S{}, false, true, true), normal);
  EXPECT_EQ(ChooseStateValueQ(normal, pressed, hovering, disabled, false, true, true), disabled);
  EXPECT_EQ(ChooseStateValueQ(normal, pressed, hovering, disabled, true, true, true), pressed);
  EXPECT_EQ(ChooseStateValueQ(normal, S{}, hovering, disabled, true, true, true), hovering);
  EXPECT_EQ(ChooseStateValueQ(normal, pressed, hovering, disabled, true, false, false), normal);
  EXPECT_EQ(ChooseStateValueQ(S{}, pressed, S{}, disabled, true, false, true), S{});

  EXPECT_FALSE(MakeHandlesHoveringFlag(false, true, true, true));
  EXPECT_FALSE(MakeHandlesHoveringFlag(true, false, false, false));
  EXPECT_TRUE(MakeHandlesHoveringFlag(true, false, false, true));
  EXPECT_TRUE(MakeHandlesHoveringFlag(true, false, true, false));
}

struct Layout {
  Rect bg{{-1, -1}, {-1, -1}};
  Rect image{{-1, -1}, {-1, -1}};
  Rect text{{-1, -1}, {-1, -1}};
};

TEST(CustomButtonLayoutTest, ImageAndTitleAreCentredAsOneGroup) {
  // Image 16 x 16, space 4, a title 64 wide with 2 points of invisible text on
  // each side (visible width 60), in a content 200 wide with a margin of 10.
  Layout out;
  ComputeContentLayout(true, true, true, 0, &out.bg, &out.image, {{0, 0}, {210, 40}}, {2, 2, 1, 1}, {5, 5, 4, 4},
                       &out.text, 2, 16, 16, 64, 18, 9, 4, 10);
  EXPECT_EQ(out.bg, (Rect{{5, 4}, {200, 32}}));
  EXPECT_EQ(out.image, (Rect{{65, 12}, {16, 16}}));  // group of 80 centred in 200: starts at 5 + 60
  EXPECT_DOUBLE_EQ(out.text.origin.x, 65 + 16 + 4 - 2);  // visible text 20 points after the image's start
  EXPECT_DOUBLE_EQ(out.text.size.width, 64);
  EXPECT_DOUBLE_EQ(out.text.origin.y, 11);  // centre line on the content's middle: 4 + 16 - 9
  EXPECT_DOUBLE_EQ(out.text.size.height, 18);
}

TEST(CustomButtonLayoutTest, TitlesThatDoNotFitAreCutAndEmptyContentStaysEmpty) {
  Layout out;
  // A title of 120 in a content of 100 with no margins and no image.
  ComputeContentLayout(false, false, true, 0, &out.bg, &out.image, {{0, 0}, {100, 20}}, {}, {}, &out.text, 1, 0, 0,
                       120, 16, 8, 0, 0);
  EXPECT_EQ(out.text, (Rect{{0, 2}, {100, 16}}));
  EXPECT_EQ(out.bg, (Rect{{-1, -1}, {-1, -1}}));  // no background image: untouched
  // A title that fits within the tolerance keeps its full width.
  ComputeContentLayout(false, false, true, 0, &out.bg, &out.image, {{0, 0}, {100, 20}}, {}, {}, &out.text, 1, 0, 0,
                       100.0005, 16, 8, 0, 0);
  EXPECT_DOUBLE_EQ(out.text.size.width, 100.0005);

  // Padding larger than the bounds: an empty content at the padded origin.
  ComputeContentLayout(true, false, false, 0, &out.bg, &out.image, {{0, 0}, {10, 10}}, {}, {8, 8, 8, 8}, &out.text,
                       1, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(out.bg, (Rect{{8, 8}, {0, 0}}));

  // Another layout kind leaves the image and title frames as they were.
  Layout other;
  ComputeContentLayout(true, true, true, 1, &other.bg, &other.image, {{0, 0}, {100, 20}}, {}, {}, &other.text, 1, 16,
                       16, 40, 16, 8, 4, 0);
  EXPECT_EQ(other.bg, (Rect{{0, 0}, {100, 20}}));
  EXPECT_EQ(other.image, (Rect{{-1, -1}, {-1, -1}}));
  EXPECT_EQ(other.text, (Rect{{-1, -1}, {-1, -1}}));
}

TEST(CustomButtonLayoutDeathTest, NullOutputsStop) {
  Rect r;
  EXPECT_DEATH(ComputeContentLayout(false, false, false, 0, nullptr, &r, {}, {}, {}, &r, 1, 0, 0, 0, 0, 0, 0, 0), "");
  EXPECT_DEATH(ComputeContentLayout(false, false, false, 0, &r, nullptr, {}, {}, {}, &r, 1, 0, 0, 0, 0, 0, 0, 0), "");
  EXPECT_DEATH(ComputeContentLayout(false, false, false, 0, &r, &r, {}, {}, {}, nullptr, 1, 0, 0, 0, 0, 0, 0, 0), "");
}

}  // namespace
}  // namespace Main::Ui::CustomButtonView
