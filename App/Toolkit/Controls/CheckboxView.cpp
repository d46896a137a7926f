#include "Toolkit/Controls/CheckboxView.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui::CheckboxView {

// Core

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : ViewCoreImp(coreDelegate) {}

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
  caption_.PushClickArea(container);
  PushState();
  caption_.PushLabel(container);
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

Inset CoreImp::GetClickableOutsetPt() { return caption_.GetClickableOutsetPt(); }

void CoreImp::SetClickableOutsetPt(Inset outset) { caption_.SetClickableOutsetPt(outset, GetNativeContainerQ()); }

std::shared_ptr<Delegate> CoreImp::GetDelegate() { return delegate_.GetQ(); }

void CoreImp::SetDelegate(std::shared_ptr<Delegate> delegate) { delegate_.Set(delegate); }

bool CoreImp::IsEnabled() { return caption_.IsEnabled(); }

void CoreImp::SetEnabled(bool enabled) { caption_.SetEnabled(enabled, GetNativeContainerQ()); }

Font CoreImp::GetFont() { return caption_.GetFont(); }

void CoreImp::SetFont(Font const& font) { caption_.SetFont(font, GetNativeContainerQ()); }

std::optional<int64_t> CoreImp::GetMaxLineCountQ() { return caption_.GetMaxLineCountQ(); }

void CoreImp::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) {
  caption_.SetMaxLineCountQ(maxLineCountQ, GetNativeContainerQ());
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

Inset CoreImp::GetImagePaddingPt() { return ChoiceCaption::GetImagePaddingPt(GetNativeContainerQ()); }

bool CoreImp::IsTextSet() { return caption_.HasText(); }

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
  if (std::shared_ptr<Delegate> const delegate = GetDelegate()) {
    delegate->HandleCheckboxViewStateChange(FacadeOfCoreOrDie<Instance>(*this));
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
  return ChoiceLayout::ComputeCoreLayoutAttributeValue(core, core->IsTextSet(), name, knownValues, pixelsPerPoint);
}

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return CheckboxView::MakeCore(coreDelegate);
}

Inset InstanceImp::GetClickableOutsetPt() { return CoreAs<Core>()->GetClickableOutsetPt(); }
void InstanceImp::SetClickableOutsetPt(Inset outset) { CoreAs<Core>()->SetClickableOutsetPt(outset); }
std::shared_ptr<Delegate> InstanceImp::GetDelegate() { return CoreAs<Core>()->GetDelegate(); }
void InstanceImp::SetDelegate(std::shared_ptr<Delegate> delegate) { CoreAs<Core>()->SetDelegate(std::move(delegate)); }
bool InstanceImp::IsEnabled() { return CoreAs<Core>()->IsEnabled(); }
void InstanceImp::SetEnabled(bool enabled) { CoreAs<Core>()->SetEnabled(enabled); }
Font InstanceImp::GetFont() { return CoreAs<Core>()->GetFont(); }
void InstanceImp::SetFont(Font const& font) { CoreAs<Core>()->SetFont(font); }
std::optional<int64_t> InstanceImp::GetMaxLineCountQ() { return CoreAs<Core>()->GetMaxLineCountQ(); }
void InstanceImp::SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ) {
  CoreAs<Core>()->SetMaxLineCountQ(maxLineCountQ);
}
State InstanceImp::GetState() { return CoreAs<Core>()->GetState(); }
void InstanceImp::SetState(State state) { CoreAs<Core>()->SetState(state); }
bool InstanceImp::IsOn() { return CoreAs<Core>()->IsOn(); }
void InstanceImp::SetOn(bool on) { CoreAs<Core>()->SetOn(on); }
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

UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) { return MakeViewCore<CoreImp>(coreDelegate); }

std::shared_ptr<Instance> Make() { return MakeShared<InstanceImp>(); }

}  // namespace Main::Ui::CheckboxView
