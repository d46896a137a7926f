#include "Toolkit/Controls/RadioView.hpp"

#include <algorithm>

#include "CommonCpp/Check.hpp"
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

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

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
  caption_.PushClickArea(container);
  container->SetSelected(selected_);
  caption_.PushLabel(container);
}

Inset CoreImp::GetClickableOutsetPt() { return caption_.GetClickableOutsetPt(); }

void CoreImp::SetClickableOutsetPt(Inset outset) { caption_.SetClickableOutsetPt(outset, GetNativeContainerQ()); }

bool CoreImp::IsEnabled() { return caption_.IsEnabled(); }

void CoreImp::SetEnabled(bool enabled) { caption_.SetEnabled(enabled, GetNativeContainerQ()); }

Font CoreImp::GetFont() { return caption_.GetFont(); }

void CoreImp::SetFont(Font const& font) { caption_.SetFont(font, GetNativeContainerQ()); }

std::optional<int64_t> CoreImp::GetMaxLineCountQ() { return caption_.GetMaxLineCountQ(); }

void CoreImp::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) {
  caption_.SetMaxLineCountQ(maxLineCountQ, GetNativeContainerQ());
}

std::optional<String> CoreImp::GetTextQ() { return caption_.GetTextQ(); }

void CoreImp::SetTextQ(std::optional<String> const& textQ) { caption_.SetTextQ(textQ, GetNativeContainerQ()); }

Color CoreImp::GetTextColor() { return caption_.GetTextColor(); }

void CoreImp::SetTextColor(Color const& color) { caption_.SetTextColor(color, GetNativeContainerQ()); }

Size CoreImp::ComputeNaturalSizePt(double pixelsPerPoint) {
  return caption_.ComputeNaturalSizePt(GetNativeContainerQ(), pixelsPerPoint);
}

double CoreImp::ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) {
  return caption_.ComputeWidthBoundedHeightPt(GetNativeContainerQ(), widthPt, pixelsPerPoint);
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

Inset CoreImp::GetImagePaddingPt() { return ChoiceCaption::GetImagePaddingPt(GetNativeContainerQ()); }

bool CoreImp::IsLabelUsed() { return caption_.HasText(); }

void CoreImp::HandleNativeRadioViewPressed() {
  if (selected_) {
    return;
  }
  // The native button shows the selection already.
  selected_ = true;
  if (Group* const group = GetGroup()) {
    GroupInternalOf(group)->HandleRadioViewClicked(FacadeOfCoreOrDie<Instance>(*this));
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
  return ChoiceLayout::GetLayoutAttributes(CoreAs<Core>()->GetMaxLineCountQ());
}

double InstanceImp::GetLayoutAttributeValue(LayoutAttributeName const& name,
                                            std::unordered_map<LayoutAttributeName, double> const& knownValues,
                                            double pixelsPerPoint) {
  Core* const core = CoreAs<Core>();
  return ChoiceLayout::ComputeCoreLayoutAttributeValue(core, core->IsLabelUsed(), name, knownValues, pixelsPerPoint);
}

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return RadioView::MakeCore(coreDelegate);
}

Inset InstanceImp::GetClickableOutsetPt() { return CoreAs<Core>()->GetClickableOutsetPt(); }
void InstanceImp::SetClickableOutsetPt(Inset outset) { CoreAs<Core>()->SetClickableOutsetPt(outset); }
bool InstanceImp::IsEnabled() { return CoreAs<Core>()->IsEnabled(); }
void InstanceImp::SetEnabled(bool enabled) { CoreAs<Core>()->SetEnabled(enabled); }
Font InstanceImp::GetFont() { return CoreAs<Core>()->GetFont(); }
void InstanceImp::SetFont(Font const& font) { CoreAs<Core>()->SetFont(font); }
std::optional<int64_t> InstanceImp::GetMaxLineCountQ() { return CoreAs<Core>()->GetMaxLineCountQ(); }
void InstanceImp::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) {
  CoreAs<Core>()->SetMaxLineCountQ(maxLineCountQ);
}
std::optional<String> InstanceImp::GetTextQ() { return CoreAs<Core>()->GetTextQ(); }
void InstanceImp::SetTextQ(std::optional<String> const& textQ) { CoreAs<Core>()->SetTextQ(textQ); }
Color InstanceImp::GetTextColor() { return CoreAs<Core>()->GetTextColor(); }
void InstanceImp::SetTextColor(Color const& color) { CoreAs<Core>()->SetTextColor(color); }
Size InstanceImp::ComputeNaturalSizePt(double pixelsPerPoint) {
  return CoreAs<Core>()->ComputeNaturalSizePt(pixelsPerPoint);
}
double InstanceImp::ComputeWidthBoundedHeightPt(double widthPt, double pixelsPerPoint) {
  return CoreAs<Core>()->ComputeWidthBoundedHeightPt(widthPt, pixelsPerPoint);
}
Group* InstanceImp::GetGroup() { return CoreAs<Core>()->GetGroup(); }
void InstanceImp::SetGroup(Group* group) { CoreAs<Core>()->SetGroup(group); }
bool InstanceImp::IsSelected() { return CoreAs<Core>()->IsSelected(); }
void InstanceImp::SetSelected(bool selected) { CoreAs<Core>()->SetSelected(selected); }

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return CoreImp::Make(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::RadioView
