#include "Toolkit/Controls/RadioView.hpp"

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui::RadioView {

// Group

std::shared_ptr<Group> Group::Make() { return std::make_shared<GroupImp>(); }

std::shared_ptr<Group> GroupImp::GetSharedPtr() { return shared_from_this(); }

std::shared_ptr<GroupDelegate> GroupImp::GetDelegate() { return delegate_.GetQ(); }

void GroupImp::SetDelegate(std::shared_ptr<GroupDelegate> delegate) { delegate_.Set(delegate); }

std::vector<std::shared_ptr<Instance>> GroupImp::GetRadioViews() { return members_; }

void GroupImp::SetRadioViews(std::vector<std::shared_ptr<Instance>> radioViews) {
  for (std::shared_ptr<Instance> const& member : members_) {
    InstanceInternal* const internal = InternalFromInstance(member.get());
    CHECK(internal->GetGroup() == this);
    internal->SetGroup(nullptr);
  }
  members_.clear();
  members_ = std::move(radioViews);
  for (std::shared_ptr<Instance> const& member : members_) {
    InstanceInternal* const internal = InternalFromInstance(member.get());
    CHECK(internal->GetGroup() == nullptr);
    internal->SetGroup(this);
    internal->SetSelected(false);
  }
  selected_ = nullptr;
}

Instance* GroupImp::GetSelectedRadioViewQ() { return selected_; }

bool GroupImp::IsMember(Instance* radioView) const {
  return std::any_of(members_.begin(), members_.end(),
                     [radioView](std::shared_ptr<Instance> const& member) { return member.get() == radioView; });
}

void GroupImp::SelectRadioView(Instance* radioView) {
  CHECK(radioView == nullptr || IsMember(radioView));
  selected_ = radioView;
  for (std::shared_ptr<Instance> const& member : members_) {
    InternalFromInstance(member.get())->SetSelected(member.get() == radioView);
  }
}

void GroupImp::HandleRadioViewClicked(Instance* radioView) {
  CHECK(radioView != nullptr && IsMember(radioView));
  selected_ = radioView;
  for (std::shared_ptr<Instance> const& member : members_) {
    if (member.get() != radioView) {
      InternalFromInstance(member.get())->SetSelected(false);
    }
  }
  if (std::shared_ptr<GroupDelegate> const delegate = GetDelegate()) {
    delegate->HandleSelectionChanged(this, radioView);
  }
}

InstanceInternal* InternalFromInstance(Instance* radioView) {
  CHECK(radioView != nullptr);
  auto* const internal = dynamic_cast<InstanceInternal*>(radioView);
  CHECK(internal != nullptr);
  return internal;
}

GroupInternal* GroupInternalOf(Group* group) {
  CHECK(group != nullptr);
  auto* const internal = dynamic_cast<GroupInternal*>(group);
  CHECK(internal != nullptr);
  return internal;
}

// Core

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate)
    : ViewCoreImp(coreDelegate), font_(StandardRegularFont()), textColor_(StandardLabelColor()) {}

UniquePtr<ViewCoreImp> CoreImp::Make(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeRadioContainerView(this); }

NativeViewProtocol* CoreImp::GetAuxiliaryNativeViewQ() {
  NativeRadioContainerView* const container = GetNativeContainerQ();
  return container != nullptr ? container->GetRadioView() : nullptr;
}

NativeRadioContainerView* CoreImp::GetNativeContainerQ() const {
  return dynamic_cast<NativeRadioContainerView*>(GetNativeViewProtocol());
}

NativeRadioContainerView* CoreImp::ContainerOrDie() const {
  NativeRadioContainerView* const container = GetNativeContainerQ();
  CHECK(container != nullptr);
  return container;
}

void CoreImp::ApplyNativeViewState() {
  ViewCoreImp::ApplyNativeViewState();
  NativeRadioContainerView* const container = ContainerOrDie();
  container->SetClickableOutsetPt(clickableOutsetPt_);
  container->SetEnabled(enabled_);
  container->SetSelected(selected_);
  PushLabel();
}

void CoreImp::PushLabel() {
  NativeRadioContainerView* const container = GetNativeContainerQ();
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
  if (NativeRadioContainerView* const container = GetNativeContainerQ()) {
    container->SetClickableOutsetPt(outset);
  }
  ClearSizeCaches();
}

bool CoreImp::IsEnabled() { return enabled_; }

void CoreImp::SetEnabled(bool enabled) {
  if (enabled == enabled_) {
    return;
  }
  enabled_ = enabled;
  if (NativeRadioContainerView* const container = GetNativeContainerQ()) {
    container->SetEnabled(enabled);
  }
}

Font CoreImp::GetFont() { return font_; }

void CoreImp::SetFont(Font const& font) {
  font_ = font;
  NativeRadioContainerView* const container = GetNativeContainerQ();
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
  NativeRadioContainerView* const container = GetNativeContainerQ();
  if (container != nullptr && textQ_) {
    container->SetMaxLineCountQ(maxLineCountQ);
  }
  boundedHeightCacheQ_.reset();
}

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
  NativeRadioContainerView* const container = GetNativeContainerQ();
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

Group* CoreImp::GetGroup() { return group_.GetQ().get(); }

void CoreImp::SetGroup(Group* group) { group_.Set(group != nullptr ? group->GetSharedPtr() : nullptr); }

bool CoreImp::IsSelected() { return selected_; }

void CoreImp::SetSelected(bool selected) {
  if (selected == selected_) {
    return;
  }
  selected_ = selected;
  if (NativeRadioContainerView* const container = GetNativeContainerQ()) {
    container->SetSelected(selected);
  }
}

Inset CoreImp::GetImagePaddingPt() {
  NativeRadioContainerView* const container = GetNativeContainerQ();
  return container != nullptr ? container->GetRadioView()->GetImagePaddingPt() : Inset{};
}

bool CoreImp::IsLabelUsed() { return textQ_.has_value(); }

void CoreImp::HandleNativeRadioViewPressed() {
  if (selected_) {
    return;
  }
  // The native button shows the selection already.
  selected_ = true;
  if (Group* const group = GetGroup()) {
    auto* const instance = dynamic_cast<Instance*>(GetCoreDelegate()->GetView());
    CHECK(instance != nullptr);
    GroupInternalOf(group)->HandleRadioViewClicked(instance);
  }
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
                                                                 core->IsLabelUsed(), pixelsPerPoint);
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
  return RadioView::MakeCore(coreDelegate);
}

Inset InstanceImp::GetClickableOutsetPt() { return CoreOf()->GetClickableOutsetPt(); }
void InstanceImp::SetClickableOutsetPt(Inset outset) { CoreOf()->SetClickableOutsetPt(outset); }
bool InstanceImp::IsEnabled() { return CoreOf()->IsEnabled(); }
void InstanceImp::SetEnabled(bool enabled) { CoreOf()->SetEnabled(enabled); }
Font InstanceImp::GetFont() { return CoreOf()->GetFont(); }
void InstanceImp::SetFont(Font const& font) { CoreOf()->SetFont(font); }
std::optional<int64_t> InstanceImp::GetMaxLineCountQ() { return CoreOf()->GetMaxLineCountQ(); }
void InstanceImp::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) { CoreOf()->SetMaxLineCountQ(maxLineCountQ); }
std::optional<String> InstanceImp::GetTextQ() { return CoreOf()->GetTextQ(); }
void InstanceImp::SetTextQ(std::optional<String> const& textQ) { CoreOf()->SetTextQ(textQ); }
Color InstanceImp::GetTextColor() { return CoreOf()->GetTextColor(); }
void InstanceImp::SetTextColor(Color const& color) { CoreOf()->SetTextColor(color); }
Size InstanceImp::ComputeNaturalSizePt(double pixelsPerPoint) { return CoreOf()->ComputeNaturalSizePt(pixelsPerPoint); }
double InstanceImp::ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) {
  return CoreOf()->ComputeWidthBoundedHeightPt(widthPt, pixelsPerPoint);
}
Group* InstanceImp::GetGroup() { return CoreOf()->GetGroup(); }
void InstanceImp::SetGroup(Group* group) { CoreOf()->SetGroup(group); }
bool InstanceImp::IsSelected() { return CoreOf()->IsSelected(); }
void InstanceImp::SetSelected(bool selected) { CoreOf()->SetSelected(selected); }

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return CoreImp::Make(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::RadioView
