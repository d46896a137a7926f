#include "Ui/Places/IdleSelectionLabelCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/Font.hpp"

namespace Main::Ui::Places {

Main::String FormatIdleSelectionText(long long placeCount, long long selectedCount) {
  if (placeCount == 0) {
    return Main::String("No items yet");
  }
  if (selectedCount == 0) {
    return Main::String("Select the items you would like to back up");
  }
  return Core::FormatSelectionCountText(selectedCount);
}

std::shared_ptr<IdleSelectionLabelCnode> IdleSelectionLabelCnodeImp::Make(
    std::weak_ptr<IdleSelectionLabelCnodeDelegate> delegate, CoreGetter getCore) {
  return MakeShared<IdleSelectionLabelCnodeImp>(std::move(delegate), std::move(getCore));
}

IdleSelectionLabelCnodeImp::IdleSelectionLabelCnodeImp(std::weak_ptr<IdleSelectionLabelCnodeDelegate> delegate,
                                                       CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

void IdleSelectionLabelCnodeImp::PostInit() {
  Initable::PostInit();
  label_ = LabelView::Make();
  label_->SetFont(Font::MakeMonospacedDigitSystem(Font::GetSystemFontSizePt()));
  LockWeakDelegateChecked(delegate_)->IdleSelectionLabelCnode_AddView(label_, Main::String("IdleSelectionLabel"));
}

Core::Instance* IdleSelectionLabelCnodeImp::GetCore() const {
  return RequireCore(getCore_);
}

void IdleSelectionLabelCnodeImp::Engage() {
  Core::Instance* const core = GetCore();
  std::shared_ptr<NodeBase> const self = shared_from_this();
  core->GetPlacesCnode()->AddListener(self, Changeflow::AnySignalName());
  core->GetSelectedPlacesCnode()->AddListener(self, Changeflow::GenericSignalName());
  UpdateText();
}

void IdleSelectionLabelCnodeImp::Disengage() {
  Core::Instance* const core = GetCore();
  std::shared_ptr<NodeBase> const self = shared_from_this();
  core->GetPlacesCnode()->RemoveListener(self);
  core->GetSelectedPlacesCnode()->RemoveListener(self);
}

std::shared_ptr<View> IdleSelectionLabelCnodeImp::GetView() {
  CHECK(label_ != nullptr);
  return label_;
}

void IdleSelectionLabelCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                         std::shared_ptr<Changeflow::NodeBase> const& source,
                                                         Main::String const& signal, Main::String const& matchedKey,
                                                         Changeflow::SignalData const&) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  Core::Instance* const core = GetCore();
  if (source == std::static_pointer_cast<Changeflow::NodeBase>(core->GetPlacesCnode())) {
    CHECK(matchedKey == Changeflow::AnySignalName());
  } else {
    CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(core->GetSelectedPlacesCnode()));
    CHECK(signal == Changeflow::GenericSignalName());
  }
  UpdateText();
}

void IdleSelectionLabelCnodeImp::UpdateText() {
  Core::Instance* const core = GetCore();
  label_->SetText(FormatIdleSelectionText(core->GetPlacesCnode()->GetPlaceCount(),
                                          core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().GetCount()));
  // Also when the text stays: the screen lays the line out anew either way.
  LockWeakDelegateChecked(delegate_)->IdleSelectionLabelCnode_InvalidateLayout();
}

}  // namespace Main::Ui::Places
