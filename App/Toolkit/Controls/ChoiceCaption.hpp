// What the checkbox and radio button cores share: the captioned button's own
// state (clickable outset, enabled, caption text, font, maximum line count,
// text colour), its pushes to the native container (NativeChoiceContainerView),
// the measured sizes cached per scale, and the layout attributes of both kinds.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/NativeCheckboxView.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/LayoutAttributeName.hpp"
#include "Toolkit/LayoutAttributes.hpp"

namespace Main::Ui {

// The layout attributes of a captioned choice (checkbox or radio button).
//
// With at most one caption line, actualNw/actualNh are the whole area
// (outsets included) and nw/nh the visible content; with more lines only the
// height, for the width.
namespace ChoiceLayout {

// actualNw and actualNh from the natural size, the four paddings, nw and nh.
std::shared_ptr<LayoutAttributes> MakeUnilineLayoutAttributes();
// actualNh from actualWidth, the four paddings and nh.
std::shared_ptr<LayoutAttributes> MakeMultilineLayoutAttributes();
// The one uniline or multiline set (made once) for a maximum line count.
std::shared_ptr<LayoutAttributes> GetLayoutAttributes(std::optional<int64_t> maxLineCountQ);
// The clickable outset on the pixel grid, plus the image padding on the left,
// and on the other sides too when there is no caption.
Inset ComputeInternalPaddingsPt(Inset clickableOutsetPt, Inset imagePaddingPt, bool hasText, double pixelsPerPoint);
// The value of one declared attribute; any other name stops the program.
double ComputeLayoutAttributeValue(LayoutAttributeName const& name,
                                   std::unordered_map<LayoutAttributeName, double> const& knownValues, bool uniline,
                                   Inset const& paddings, std::function<Size()> const& naturalSize,
                                   std::function<double(double widthPt)> const& widthBoundedHeight);

// The same, from a core's own values (either kind's Core: clickable outset,
// image padding, maximum line count and the two cached measurements).
template <class ChoiceCore>
double ComputeCoreLayoutAttributeValue(ChoiceCore* core, bool hasText, LayoutAttributeName const& name,
                                       std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                       double pixelsPerPoint) {
  Inset const paddings =
      ComputeInternalPaddingsPt(core->GetClickableOutsetPt(), core->GetImagePaddingPt(), hasText, pixelsPerPoint);
  return ComputeLayoutAttributeValue(
      name, knownValues, IsSingleLineQ(core->GetMaxLineCountQ()), paddings,
      [&] { return core->ComputeNaturalSizePt(pixelsPerPoint); },
      [&](double widthPt) { return core->ComputeWidthBoundedHeightPt(widthPt, pixelsPerPoint); });
}

}  // namespace ChoiceLayout

// The caption and click-area values of one choice core. Each setter keeps the
// value, pushes it to the container when there is one (null before PostInit
// and after Deinit; caption properties only while a caption is shown) and
// drops the cached sizes it changes.
class ChoiceCaption {
 public:
  ChoiceCaption();

  Inset GetClickableOutsetPt() const { return clickableOutsetPt_; }
  // A change within the tolerance on every side does nothing.
  void SetClickableOutsetPt(Inset outset, NativeChoiceContainerView* containerQ);
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled, NativeChoiceContainerView* containerQ);
  Font GetFont() const { return font_; }
  void SetFont(Font const& font, NativeChoiceContainerView* containerQ);
  std::optional<int64_t> GetMaxLineCountQ() const { return maxLineCountQ_; }
  // A present value below 1 stops the program.
  void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ, NativeChoiceContainerView* containerQ);
  std::optional<String> GetTextQ() const { return textQ_; }
  void SetTextQ(std::optional<String> const& textQ, NativeChoiceContainerView* containerQ);
  bool HasText() const { return textQ_.has_value(); }
  Color GetTextColor() const { return textColor_; }
  void SetTextColor(Color const& color, NativeChoiceContainerView* containerQ);

  // Clickable outset and enabled, for a container just made.
  void PushClickArea(NativeChoiceContainerView* container) const;
  // The caption (or its absence) with its font, line count and colour.
  void PushLabel(NativeChoiceContainerView* containerQ) const;

  // Cached per scale (and width); a miss with a null container stops the program.
  Size ComputeNaturalSizePt(NativeChoiceContainerView* containerQ, double pixelsPerPoint);
  double ComputeWidthBoundedHeightPt(NativeChoiceContainerView* containerQ, double widthPt, double pixelsPerPoint);

  // The button's padding around its visible indicator (zero without a container).
  static Inset GetImagePaddingPt(NativeChoiceContainerView* containerQ);

 private:
  struct NaturalSizeCache {
    double pixelsPerPoint = 0;
    Size size;
  };
  struct BoundedHeightCache {
    double pixelsPerPoint = 0;
    double widthPt = 0;
    double heightPt = 0;
  };

  void ClearSizeCaches();

  Inset clickableOutsetPt_{};
  bool enabled_ = true;
  Font font_;
  std::optional<int64_t> maxLineCountQ_ = 1;
  std::optional<String> textQ_;
  Color textColor_;
  std::optional<NaturalSizeCache> naturalSizeCacheQ_;
  std::optional<BoundedHeightCache> boundedHeightCacheQ_;
};

}  // namespace Main::Ui
