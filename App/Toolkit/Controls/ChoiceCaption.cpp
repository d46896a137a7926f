#include "Toolkit/Controls/ChoiceCaption.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

namespace ChoiceLayout {

std::shared_ptr<LayoutAttributes> GetLayoutAttributes(std::optional<int64_t> maxLineCountQ) {
  if (IsSingleLineQ(maxLineCountQ)) {
    static std::shared_ptr<LayoutAttributes> const uniline = MakeUnilineLayoutAttributes();
    return uniline;
  }
  static std::shared_ptr<LayoutAttributes> const multiline = MakeMultilineLayoutAttributes();
  return multiline;
}

namespace {

using Name = StandardLayoutAttributeName;

double KnownValue(std::unordered_map<LayoutAttributeName, double> const& knownValues, Name name) {
  LayoutAttributeName const key = LayoutAttributeName::MakeStandard(
      name, GetStandardLayoutAttributeNameToStringDmap(StandardLayoutAttributeNameSetVisibleMode::ActualVisible));
  auto const found = knownValues.find(key);
  CHECK(found != knownValues.end());
  return found->second;
}

}  // namespace

std::shared_ptr<LayoutAttributes> MakeUnilineLayoutAttributes() {
  return LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualVisible, [](LayoutAttributes& set) {
    set.AddProvidedAttribute(Name::ActualNw);
    set.AddProvidedAttribute(Name::ActualNh);
    set.AddPaddingAttributes();
    set.AddComputedAttribute(Name::Nw, {set.MakeName(Name::ActualNw), set.MakeName(Name::NPaddingLeftInt),
                                        set.MakeName(Name::NPaddingRightInt)});
    set.AddComputedAttribute(Name::Nh, {set.MakeName(Name::ActualNh), set.MakeName(Name::NPaddingTopInt),
                                        set.MakeName(Name::NPaddingBottomInt)});
  });
}

std::shared_ptr<LayoutAttributes> MakeMultilineLayoutAttributes() {
  return LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualVisible, [](LayoutAttributes& set) {
    set.AddComputedAttribute(Name::ActualNh, {set.MakeName(Name::ActualWidth)});
    set.AddPaddingAttributes();
    set.AddComputedAttribute(Name::Nh, {set.MakeName(Name::ActualNh), set.MakeName(Name::NPaddingTopInt),
                                        set.MakeName(Name::NPaddingBottomInt)});
  });
}

Inset ComputeInternalPaddingsPt(Inset clickableOutsetPt, Inset imagePaddingPt, bool hasText, double pixelsPerPoint) {
  Inset paddings{RoundPtToPixels(clickableOutsetPt.left, pixelsPerPoint),
                 RoundPtToPixels(clickableOutsetPt.right, pixelsPerPoint),
                 RoundPtToPixels(clickableOutsetPt.top, pixelsPerPoint),
                 RoundPtToPixels(clickableOutsetPt.bottom, pixelsPerPoint)};
  // The indicator's own padding lies outside the visible content on every
  // side it is not followed by the caption.
  paddings.left += imagePaddingPt.left;
  if (!hasText) {
    paddings.right += imagePaddingPt.right;
    paddings.top += imagePaddingPt.top;
    paddings.bottom += imagePaddingPt.bottom;
  }
  return paddings;
}

double ComputeLayoutAttributeValue(LayoutAttributeName const& name,
                                   std::unordered_map<LayoutAttributeName, double> const& knownValues, bool uniline,
                                   Inset const& paddings, std::function<Size()> const& naturalSize,
                                   std::function<double(double widthPt)> const& widthBoundedHeight) {
  auto const positive = [](double value) { return value > 0 ? value : 0.0; };
  switch (name.GetStandardOrDie()) {
    case Name::NPaddingLeftInt:
      return paddings.left;
    case Name::NPaddingRightInt:
      return paddings.right;
    case Name::NPaddingTopInt:
      return paddings.top;
    case Name::NPaddingBottomInt:
      return paddings.bottom;
    case Name::ActualNw:
      CHECK(uniline);
      return naturalSize().width;
    case Name::ActualNh:
      return uniline ? naturalSize().height : widthBoundedHeight(KnownValue(knownValues, Name::ActualWidth));
    case Name::Nw:
      CHECK(uniline);
      return positive(naturalSize().width - paddings.left - paddings.right);
    case Name::Nh: {
      double const height = uniline ? naturalSize().height : KnownValue(knownValues, Name::ActualNh);
      return positive(height - paddings.top - paddings.bottom);
    }
    default:
      CHECK(false);
      return 0;
  }
}

}  // namespace ChoiceLayout

// ChoiceCaption

ChoiceCaption::ChoiceCaption() : font_(StandardRegularFont()), textColor_(StandardLabelColor()) {}

void ChoiceCaption::ClearSizeCaches() {
  naturalSizeCacheQ_.reset();
  boundedHeightCacheQ_.reset();
}

void ChoiceCaption::SetClickableOutsetPt(Inset outset, NativeChoiceContainerView* containerQ) {
  if (IsNearlyEqual(outset, clickableOutsetPt_)) {
    return;
  }
  clickableOutsetPt_ = outset;
  if (containerQ != nullptr) {
    containerQ->SetClickableOutsetPt(outset);
  }
  ClearSizeCaches();
}

void ChoiceCaption::SetEnabled(bool enabled, NativeChoiceContainerView* containerQ) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  if (containerQ != nullptr) {
    containerQ->SetEnabled(enabled);
  }
}

void ChoiceCaption::SetFont(Font const& font, NativeChoiceContainerView* containerQ) {
  font_ = font;
  if (containerQ != nullptr && textQ_) {
    containerQ->SetFont(font);
  }
  ClearSizeCaches();
}

void ChoiceCaption::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ, NativeChoiceContainerView* containerQ) {
  CheckMaxLineCountQ(maxLineCountQ);
  if (maxLineCountQ == maxLineCountQ_) {
    return;
  }
  maxLineCountQ_ = maxLineCountQ;
  if (containerQ != nullptr && textQ_) {
    containerQ->SetMaxLineCountQ(maxLineCountQ);
  }
  // One line or many does not change the natural (unbounded) size.
  boundedHeightCacheQ_.reset();
}

void ChoiceCaption::SetTextQ(std::optional<String> const& textQ, NativeChoiceContainerView* containerQ) {
  if (OptionalStringEquals(textQ, textQ_)) {
    return;
  }
  textQ_ = textQ;
  PushLabel(containerQ);
  ClearSizeCaches();
}

void ChoiceCaption::SetTextColor(Color const& color, NativeChoiceContainerView* containerQ) {
  textColor_ = color;
  if (containerQ != nullptr && textQ_) {
    containerQ->SetTextColor(color);
  }
}

void ChoiceCaption::PushClickArea(NativeChoiceContainerView* container) const {
  CHECK(container != nullptr);
  container->SetClickableOutsetPt(clickableOutsetPt_);
  container->SetEnabled(enabled_);
}

void ChoiceCaption::PushLabel(NativeChoiceContainerView* containerQ) const {
  if (containerQ == nullptr) {
    return;
  }
  if (!textQ_) {
    containerQ->SetLabelUsed(false);
    return;
  }
  containerQ->SetLabelUsed(true);
  containerQ->SetText(*textQ_);
  containerQ->SetFont(font_);
  containerQ->SetMaxLineCountQ(maxLineCountQ_);
  containerQ->SetTextColor(textColor_);
}

Size ChoiceCaption::ComputeNaturalSizePt(NativeChoiceContainerView* containerQ, double pixelsPerPoint) {
  if (naturalSizeCacheQ_ && IsNearlyEqual(naturalSizeCacheQ_->pixelsPerPoint, pixelsPerPoint)) {
    return naturalSizeCacheQ_->size;
  }
  CHECK(containerQ != nullptr);
  naturalSizeCacheQ_ = NaturalSizeCache{pixelsPerPoint, Size{0, 0}};
  naturalSizeCacheQ_->size = containerQ->ComputeNaturalSizePt(pixelsPerPoint);
  return naturalSizeCacheQ_->size;
}

double ChoiceCaption::ComputeWidthBoundedHeightPt(NativeChoiceContainerView* containerQ, double widthPt,
                                                  double pixelsPerPoint) {
  if (boundedHeightCacheQ_ && IsNearlyEqual(boundedHeightCacheQ_->pixelsPerPoint, pixelsPerPoint) &&
      IsNearlyEqual(boundedHeightCacheQ_->widthPt, widthPt)) {
    return boundedHeightCacheQ_->heightPt;
  }
  CHECK(containerQ != nullptr);
  boundedHeightCacheQ_ = BoundedHeightCache{pixelsPerPoint, widthPt, 0};
  boundedHeightCacheQ_->heightPt = containerQ->ComputeWidthBoundedHeightPt(widthPt, pixelsPerPoint);
  return boundedHeightCacheQ_->heightPt;
}

Inset ChoiceCaption::GetImagePaddingPt(NativeChoiceContainerView* containerQ) {
  return containerQ != nullptr ? containerQ->GetChoiceButton()->GetImagePaddingPt() : Inset{};
}

}  // namespace Main::Ui
