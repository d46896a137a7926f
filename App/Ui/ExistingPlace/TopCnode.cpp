#include "Ui/ExistingPlace/TopCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Font.hpp"
#include "Ui/Shared/PlaceFieldParts.hpp"

namespace Main::Ui::ExistingPlace {

std::shared_ptr<TopCnode> TopCnode::Create(std::weak_ptr<TopCnodeDelegate> delegate, CoreGetter getCore) {
  return MakeShared<TopCnodeImp>(std::move(delegate), std::move(getCore));
}

TopCnodeImp::TopCnodeImp(std::weak_ptr<TopCnodeDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<TopCnodeDelegate> TopCnodeImp::LockDelegate() const { return LockWeakDelegateChecked(delegate_); }

void TopCnodeImp::PostInit() {
  Initable::PostInit();
  labelHolder_ = ToolbarLabelView::HolderImp::Make(
      std::dynamic_pointer_cast<ToolbarLabelView::HolderDelegate>(shared_from_this()), Main::String("TopTitleLabel"));
  labelHolder_->Configure([](std::shared_ptr<LabelView::Instance> const& label) {
    label->SetEllipsisize(true);
    label->SetFont(Font::MakeSystem(13));
    label->SetHalignment(Halignment::Center);
  });
}

void TopCnodeImp::Engage() {
  ListenToPlacesCnode(getCore_, shared_from_this());
  UpdateUI();
}

void TopCnodeImp::Disengage() { StopListeningToPlacesCnode(getCore_, shared_from_this()); }

void TopCnodeImp::SetIntermediateTopTitle(Main::String const& title) { labelHolder_->GetLabelView()->SetText(title); }

LabelView::Instance* TopCnodeImp::GetLabelView() { return labelHolder_->GetLabelView().get(); }

void TopCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                          std::shared_ptr<Changeflow::NodeBase> const& source, Main::String const&,
                                          Main::String const& matchedKey, Changeflow::SignalData const&) {
  if (IsPlacesCnodeChangeToShow(getCore_, shared_from_this(), context, source, matchedKey)) {
    UpdateUI();
  }
}

void TopCnodeImp::ToolbarLabelViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) {
  LockDelegate()->TopCnode_AddView(view, name);
}

void TopCnodeImp::UpdateUI() {
  Core::PlaceId const placeId = LockDelegate()->TopCnode_GetPlaceId();
  labelHolder_->GetLabelView()->SetText(RequireCore(getCore_)->GetPlacesCnode()->GetPlace(placeId).title);
}

}  // namespace Main::Ui::ExistingPlace
