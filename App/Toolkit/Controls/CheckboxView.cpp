#include "Toolkit/Controls/CheckboxView.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui {

namespace ChoiceLayout {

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

namespace CheckboxView {

// Core

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate)
    : ViewCoreImp(coreDelegate), font_(StandardRegularFont()), textColor_(StandardLabelColor()) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeCheckboxContainerView(this); }

NativeViewProtocol* CoreImp::GetAuxiliaryNativeViewQ() {
  NativeCheckboxContainerView* const container = GetNativeContainerQ();
  return container != nullptr ? container->GetCheckboxView() : nullptr;
}

NativeCheckboxContainerView* CoreImp::GetNativeContainerQ() const {
  return dynamic_cast<NativeCheckboxContainerView*>(GetNativeViewProtocol());
}

NativeCheckboxContainerView* CoreImp::ContainerOrDie() const {
  NativeCheckboxContainerView* const container = GetNativeContainerQ();
  CHECK(container != nullptr);
  return container;
}

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  NativeCheckboxContainerView* const container = ContainerOrDie();
  container->SetClickableOutsetPt(clickableOutsetPt_);
  container->SetEnabled(enabled_);
  PushState();
  PushLabel();
}

void CoreImp::PushState() {
  NativeCheckboxContainerView* const container = GetNativeContainerQ();
  if (container == nullptr) {
    return;
  }
  switch (state_) {
    case State::Off:
      container->SetState(Qt::Unchecked);
      break;
    case State::On:
      container->SetState(Qt::Checked);
      break;
    case State::Mixed:
      container->SetState(Qt::PartiallyChecked);
      break;
  }
}

void CoreImp::PushLabel() {
  NativeCheckboxContainerView* const container = GetNativeContainerQ();
  if (container == nullptr) {
    return;
  }
  if (!textQ_) {
    container->SetLabelUsed(false);
    return;
  }
  container->SetLabelUsed(true);
  container->SetText(*textQ_);
  container->SetFont(font_);
  container->SetMaxLineCountQ(maxLineCountQ_);
  container->SetTextColor(textColor_);
}

void CoreImp::ClearSizeCaches() {
  naturalSizeCacheQ_.reset();
  boundedHeightCacheQ_.reset();
}

Inset CoreImp::GetClickableOutsetPt() { return clickableOutsetPt_; }

void CoreImp::SetClickableOutsetPt(Inset outset) {
  if (IsNearlyEqual(outset, clickableOutsetPt_)) {
    return;
  }
  clickableOutsetPt_ = outset;
  if (NativeCheckboxContainerView* const container = GetNativeContainerQ()) {
    container->SetClickableOutsetPt(outset);
  }
  ClearSizeCaches();
}

std::shared_ptr<Delegate> CoreImp::GetDelegate() { return delegate_.GetQ(); }

void CoreImp::SetDelegate(std::shared_ptr<Delegate> delegate) { delegate_.Set(delegate); }

bool CoreImp::IsEnabled() { return enabled_; }

void CoreImp::SetEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  if (NativeCheckboxContainerView* const container = GetNativeContainerQ()) {
    container->SetEnabled(enabled);
  }
}

Font CoreImp::GetFont() { return font_; }

void CoreImp::SetFont(Font const& font) {
  font_ = font;
  NativeCheckboxContainerView* const container = GetNativeContainerQ();
  if (container != nullptr && textQ_) {
    container->SetFont(font);
  }
  ClearSizeCaches();
}

std::optional<int64_t> CoreImp::GetMaxLineCountQ() { return maxLineCountQ_; }

void CoreImp::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) {
  CheckMaxLineCountQ(maxLineCountQ);
  if (maxLineCountQ == maxLineCountQ_) {
    return;
  }
  maxLineCountQ_ = maxLineCountQ;
  NativeCheckboxContainerView* const container = GetNativeContainerQ();
  if (container != nullptr && textQ_) {
    container->SetMaxLineCountQ(maxLineCountQ);
  }
  boundedHeightCacheQ_.reset();
}

State CoreImp::GetState() { return state_; }

void CoreImp::SetState(State state) {
  if (state == state_) {
    return;
  }
  state_ = state;
  PushState();
}

bool CoreImp::IsOn() {
  CHECK(state_ != State::Mixed);
  return state_ == State::On;
}

void CoreImp::SetOn(bool on) { SetState(on ? State::On : State::Off); }

std::optional<String> CoreImp::GetTextQ() { return textQ_; }

void CoreImp::SetTextQ(std::optional<String> const& textQ) {
  if (OptionalStringEquals(textQ, textQ_)) {
    return;
  }
  textQ_ = textQ;
  PushLabel();
  ClearSizeCaches();
}

Color CoreImp::GetTextColor() { return textColor_; }

void CoreImp::SetTextColor(Color const& color) {
  textColor_ = color;
  NativeCheckboxContainerView* const container = GetNativeContainerQ();
  if (container != nullptr && textQ_) {
    container->SetTextColor(color);
  }
}

Size CoreImp::ComputeNaturalSizePt(double pixelsPerPoint) {
  if (naturalSizeCacheQ_ && IsNearlyEqual(naturalSizeCacheQ_->pixelsPerPoint, pixelsPerPoint)) {
    return naturalSizeCacheQ_->size;
  }
  naturalSizeCacheQ_ = NaturalSizeCache{pixelsPerPoint, Size{0, 0}};
  naturalSizeCacheQ_->size = ContainerOrDie()->ComputeNaturalSizePt(pixelsPerPoint);
  return naturalSizeCacheQ_->size;
}

double CoreImp::ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) {
  if (boundedHeightCacheQ_ && IsNearlyEqual(boundedHeightCacheQ_->pixelsPerPoint, pixelsPerPoint) &&
      IsNearlyEqual(boundedHeightCacheQ_->widthPt, widthPt)) {
    return boundedHeightCacheQ_->heightPt;
  }
  boundedHeightCacheQ_ = BoundedHeightCache{pixelsPerPoint, widthPt, 0};
  boundedHeightCacheQ_->heightPt = ContainerOrDie()->ComputeWidthBoundedHeightPt(widthPt, pixelsPerPoint);
  return boundedHeightCacheQ_->heightPt;
}

Inset CoreImp::GetImagePaddingPt() {
  NativeCheckboxContainerView* const container = GetNativeContainerQ();
  return container != nullptr ? container->GetCheckboxView()->GetImagePaddingPt() : Inset{};
}

bool CoreImp::IsTextSet() { return textQ_.has_value(); }

void CoreImp::HandleStateChanged() {
  switch (ContainerOrDie()->GetState()) {
    case Qt::Unchecked:
      state_ = State::Off;
      break;
    case Qt::Checked:
      state_ = State::On;
      break;
    case Qt::PartiallyChecked:
      state_ = State::Mixed;
      break;
    default:
      CHECK(false);
  }
  std::shared_ptr<Delegate> const delegate = GetDelegate();
  if (delegate == nullptr) {
    return;
  }
  auto* const instance = dynamic_cast<Instance*>(GetCoreDelegate()->GetView());
  CHECK(instance != nullptr);
  delegate->HandleCheckboxViewStateChange(instance);
}

// Facade

std::shared_ptr<LayoutAttributes> InstanceImp::MakeUnilineLayoutAttributes() {
  return ChoiceLayout::MakeUnilineLayoutAttributes();
}

std::shared_ptr<LayoutAttributes> InstanceImp::MakeMultilineLayoutAttributes() {
  return ChoiceLayout::MakeMultilineLayoutAttributes();
}

std::shared_ptr<LayoutAttributes> InstanceImp::GetLayoutAttributes() {
  if (IsSingleLineQ(CoreOf()->GetMaxLineCountQ())) {
    static std::shared_ptr<LayoutAttributes> const uniline = MakeUnilineLayoutAttributes();
    return uniline;
  }
  static std::shared_ptr<LayoutAttributes> const multiline = MakeMultilineLayoutAttributes();
  return multiline;
}

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const& name,
                                            std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                            double pixelsPerPoint) {
  Core* const core = CoreOf();
  Inset const paddings = ChoiceLayout::ComputeInternalPaddingsPt(core->GetClickableOutsetPt(), core->GetImagePaddingPt(),
                                                                 core->IsTextSet(), pixelsPerPoint);
  return ChoiceLayout::ComputeLayoutAttributeValue(
      name, knownValues, IsSingleLineQ(core->GetMaxLineCountQ()), paddings,
      [&] { return core->ComputeNaturalSizePt(pixelsPerPoint); },
      [&](double widthPt) { return core->ComputeWidthBoundedHeightPt(widthPt, pixelsPerPoint); });
}

Core* InstanceImp::CoreOf() const {
  auto* const core = dynamic_cast<Core*>(CoreOrDie());
  CHECK(core != nullptr);
  return core;
}

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return CheckboxView::MakeCore(coreDelegate);
}

Inset InstanceImp::GetClickableOutsetPt() { return CoreOf()->GetClickableOutsetPt(); }
void InstanceImp::SetClickableOutsetPt(Inset outset) { CoreOf()->SetClickableOutsetPt(outset); }
std::shared_ptr<Delegate> InstanceImp::GetDelegate() { return CoreOf()->GetDelegate(); }
void InstanceImp::SetDelegate(std::shared_ptr<Delegate> delegate) { CoreOf()->SetDelegate(std::move(delegate)); }
bool InstanceImp::IsEnabled() { return CoreOf()->IsEnabled(); }
void InstanceImp::SetEnabled(bool enabled) { CoreOf()->SetEnabled(enabled); }
Font InstanceImp::GetFont() { return CoreOf()->GetFont(); }
void InstanceImp::SetFont(Font const& font) { CoreOf()->SetFont(font); }
std::optional<int64_t> InstanceImp::GetMaxLineCountQ() { return CoreOf()->GetMaxLineCountQ(); }
void InstanceImp::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) { CoreOf()->SetMaxLineCountQ(maxLineCountQ); }
State InstanceImp::GetState() { return CoreOf()->GetState(); }
void InstanceImp::SetState(State state) { CoreOf()->SetState(state); }
bool InstanceImp::IsOn() { return CoreOf()->IsOn(); }
void InstanceImp::SetOn(bool on) { CoreOf()->SetOn(on); }
std::optional<String> InstanceImp::GetTextQ() { return CoreOf()->GetTextQ(); }
void InstanceImp::SetTextQ(std::optional<String> const& textQ) { CoreOf()->SetTextQ(textQ); }
Color InstanceImp::GetTextColor() { return CoreOf()->GetTextColor(); }
void InstanceImp::SetTextColor(Color const& color) { CoreOf()->SetTextColor(color); }
Size InstanceImp::ComputeNaturalSizePt(double pixelsPerPoint) { return CoreOf()->ComputeNaturalSizePt(pixelsPerPoint); }
double InstanceImp::ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) {
  return CoreOf()->ComputeWidthBoundedHeightPt(widthPt, pixelsPerPoint);
}

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace CheckboxView
}  // namespace Main::Ui
