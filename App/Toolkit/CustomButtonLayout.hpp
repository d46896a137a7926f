// The pure decisions of the program's own push button (drawn from images, a
// title and colours): which state-dependent image or colour to show, whether
// to track hovering, and where the background image, image and title go
// inside the bounds.
#pragma once

#include <cstdint>
#include <optional>

#include "Toolkit/Geometry.hpp"

namespace Main::Ui::CustomButtonView {

// Disabled: the disabled value when set, else the normal one. Enabled: the
// pressed value while pressed, else the hovering value while hovered, else
// the normal value (each only when set).
template <class T>
std::optional<T> ChooseStateValueQ(std::optional<T> const& normal, std::optional<T> const& pressed,
                                   std::optional<T> const& hovering, std::optional<T> const& disabled, bool enabled,
                                   bool pressedFlag, bool hoveringFlag) {
  if (!enabled) {
    return disabled ? disabled : normal;
  }
  if (pressedFlag && pressed) {
    return pressed;
  }
  if (hoveringFlag && hovering) {
    return hovering;
  }
  return normal;
}

// An enabled button tracks hovering only when something changes on hover.
inline bool MakeHandlesHoveringFlag(bool enabled, bool hasHoveringBgImage, bool hasHoveringImage,
                                    bool hasHoveringTextColor) {
  return enabled && (hasHoveringBgImage || hasHoveringImage || hasHoveringTextColor);
}

// Layout kind 0 centres the image and the title as one group inside the
// padded bounds (the image first, the title's first centre line on the
// middle); other kinds set only the background image frame and leave the
// other two as the caller put them. Null outputs stop the program.
void ComputeContentLayout(bool hasBgImage, bool hasImage, bool hasText, int32_t layoutKind, Rect* bgImageFrameOut,
                          Rect* imageFrameOut, Rect bounds, Inset visibleTextInset, Inset padding,
                          Rect* textFrameOut, double pixelsPerPoint, double imageWidth, double imageHeight,
                          double textWidth, double textHeight, double textCenterlineY, double imageTextSpace,
                          double contentHmargin);

}  // namespace Main::Ui::CustomButtonView
