#include "Ui/Places/BigButtonCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"

namespace Main::Ui::Places {

std::shared_ptr<BigButtonCnode> BigButtonCnodeImp::Make(std::weak_ptr<BigButtonCnodeDelegate> delegate,
                                                        CoreGetter getCore) {
  return MakeShared<BigButtonCnodeImp>(std::move(delegate), std::move(getCore));
}

BigButtonCnodeImp::BigButtonCnodeImp(std::weak_ptr<BigButtonCnodeDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

void BigButtonCnodeImp::PostInit() {
  Initable::PostInit();
  view_ = BigButtonView::InstanceImp::Make();
  view_->SetDelegate(std::dynamic_pointer_cast<CustomButtonView::Delegate>(shared_from_this()));
  // Style and title come with the first face.
  LockWeakDelegateChecked(delegate_)->BigButtonCnode_AddView(view_, Main::String("BigButton"));
}

void BigButtonCnodeImp::Engage() {
  Core::Instance* const core = RequireCore(getCore_);
  core->GetSelectedPlacesCnode()->AddListener(shared_from_this(), Changeflow::AnySignalName());
  UpdateEnabled();
}

void BigButtonCnodeImp::Disengage() {
  Core::Instance* const core = RequireCore(getCore_);
  core->GetSelectedPlacesCnode()->RemoveListener(shared_from_this());
}

std::shared_ptr<View> BigButtonCnodeImp::GetView() {
  CHECK(view_ != nullptr);
  return view_;
}

void BigButtonCnodeImp::ShowBackUp() { ShowFace(BigButtonView::kPrimary, "Back Up", true); }

void BigButtonCnodeImp::ShowCancel() { ShowFace(BigButtonView::kSecondary, "Cancel", false); }

void BigButtonCnodeImp::ShowDone() { ShowFace(BigButtonView::kPrimary, "Done", false); }

void BigButtonCnodeImp::ShowFace(BigButtonView::Kind kind, char const* title, bool backUp) {
  view_->SetKind(kind);
  view_->SetTextQ(Main::String(title));
  backUp_ = backUp;
}

bool BigButtonCnodeImp::CanBackUp() { return backUp_ && view_->GetEnabled(); }

void BigButtonCnodeImp::Press() {
  std::shared_ptr<BigButtonCnodeDelegate> const delegate = LockWeakDelegateChecked(delegate_);
  // Every press is a change of its own.
  Changeflow::ContextPtr const context = Changeflow::MakeContext(shared_from_this());
  delegate->BigButtonCnode_HandlePressed(*context);
}

void BigButtonCnodeImp::HandleCustomButtonViewPress(CustomButtonView::Instance*) { Press(); }

void BigButtonCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                std::shared_ptr<Changeflow::NodeBase> const& source,
                                                Main::String const&, Main::String const& matchedKey,
                                                Changeflow::SignalData const&) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  Core::Instance* const core = RequireCore(getCore_);
  CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(core->GetSelectedPlacesCnode()));
  CHECK(matchedKey == Changeflow::AnySignalName());
  UpdateEnabled();
}

void BigButtonCnodeImp::UpdateEnabled() {
  Core::Instance* const core = RequireCore(getCore_);
  view_->SetEnabled(!core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().IsEmpty());
}

}  // namespace Main::Ui::Places
