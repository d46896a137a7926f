#include "Toolkit/CustomButtonLayout.hpp"

#include <algorithm>

#include "CommonCpp/Check.hpp"

namespace Main::Ui::CustomButtonView {

void ComputeContentLayout(bool hasBgImage, bool hasImage, bool hasText, int32_t layoutKind, Rect* bgImageFrameOut,
                          Rect* imageFrameOut, Rect bounds, Inset visibleTextInset, Inset padding,
                          Rect* textFrameOut, double pixelsPerPoint, double imageWidth, double imageHeight,
                          double textWidth, double textHeight, double textCenterlineY, double imageTextSpace,
                          double contentHmargin) {
  CHECK(bgImageFrameOut != nullptr);
  CHECK(imageFrameOut != nullptr);
  CHECK(textFrameOut != nullptr);

  Rect const content = InsetRect(bounds, padding);
  if (hasBgImage) {
    *bgImageFrameOut = content;
  }
  if (layoutKind != 0) {
    return;
  }

  Size visibleText;
  if (hasText) {
    visibleText = {std::max(0.0, textWidth - visibleTextInset.left - visibleTextInset.right),
                   std::max(0.0, textHeight - visibleTextInset.top - visibleTextInset.bottom)};
  }
  Size group;
  if (hasImage && hasText) {
    group = {imageWidth + imageTextSpace + visibleText.width, std::max(visibleText.height, imageHeight)};
  } else if (hasImage) {
    group = {imageWidth, imageHeight};
  } else if (hasText) {
    group = visibleText;
  }
  double const availableWidth = std::max(content.size.width - 2 * contentHmargin, 0.0);
  group = {std::min(group.width, availableWidth), std::min(group.height, content.size.height)};
  Rect const groupFrame = CenterSizeInRectOnPixels(content, group.width, group.height, pixelsPerPoint);

  if (hasImage) {
    double const width = std::min(imageWidth, group.width);
    double const height = std::min(imageHeight, group.height);
    double const y = CenterSizeInRectOnPixels(content, width, height, pixelsPerPoint).origin.y;
    *imageFrameOut = {{groupFrame.origin.x, y}, {width, height}};
  }
  if (hasText) {
    double const x =
        (hasImage ? imageFrameOut->origin.x + imageFrameOut->size.width + imageTextSpace : groupFrame.origin.x) -
        visibleTextInset.left;
    double const room = groupFrame.origin.x + groupFrame.size.width + visibleTextInset.right - x;
    double const width =
        room + kNearlyEqualTolerance > textWidth ? textWidth : std::max(room - visibleTextInset.right, 0.0);
    double y = RoundPtToPixels(content.origin.y + 0.5 * content.size.height - textCenterlineY, pixelsPerPoint);
    if (y < content.origin.y) {
      y = content.origin.y;
    } else if (y > content.origin.y + content.size.height) {
      y = content.origin.y + content.size.height;
    }
    *textFrameOut = {{x, y}, {width, textHeight}};
  }
}

}  // namespace Main::Ui::CustomButtonView
