#include "Ui/Places/FilterButtonCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::Places {

std::shared_ptr<FilterButtonCnode> FilterButtonCnodeImp::Make(std::weak_ptr<FilterButtonCnodeDelegate> delegate,
                                                              CoreGetter getCore) {
  return MakeShared<FilterButtonCnodeImp>(std::move(delegate), std::move(getCore));
}

FilterButtonCnodeImp::FilterButtonCnodeImp(std::weak_ptr<FilterButtonCnodeDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

void FilterButtonCnodeImp::PostInit() {
  Initable::PostInit();
  view_ = ToolbarSplitPopUpViewImp::Make();
  view_->SetDelegate(std::dynamic_pointer_cast<ToolbarSplitPopUpViewDelegate>(shared_from_this()));
  view_->SetItemTitle(0, Main::String("Show All"));
  view_->SetItemTitle(1, Main::String("Show Selected Only"));
  view_->Setup(FileResource::ImageName("ToolbarFilter"), Theme::ToolbarFilterOnImage());
  std::shared_ptr<FilterButtonCnodeDelegate> const delegate = LockWeakDelegateChecked(delegate_);
  delegate->FilterButtonCnode_AddView(view_, Main::String("FilterButton"));
  view_->SetTitle(Main::String("Filter"));
  std::shared_ptr<LabelView::Instance> const label = view_->GetLabelView();
  delegate->FilterButtonCnode_AddView(label, Main::String("FilterButtonLabel"));
}

void FilterButtonCnodeImp::Engage() {
  Core::Instance* const core = RequireCore(getCore_);
  CHECK(engagedSettings_ == nullptr);
  core->GetSelectedPlacesCnode()->AddListener(shared_from_this(), Changeflow::GenericSignalName());
  engagedSettings_ = GetSettings();
  engagedSettings_->AddListener(shared_from_this(), SettingsCnode::Signal_FilterMode());
  UpdateView();
}

void FilterButtonCnodeImp::Disengage() {
  Core::Instance* const core = RequireCore(getCore_);
  CHECK(engagedSettings_ != nullptr);
  core->GetSelectedPlacesCnode()->RemoveListener(shared_from_this());
  engagedSettings_->RemoveListener(shared_from_this());
  engagedSettings_.reset();
}

bool FilterButtonCnodeImp::IsToggleEnabled() { return view_->IsEnabled(); }

void FilterButtonCnodeImp::Toggle() {
  FilterMode const mode = GetSettings()->GetFilterMode();
  SetMode(mode == kFilterModeAll ? kFilterModeSelected : kFilterModeAll);
  UpdateView();
}

void FilterButtonCnodeImp::ToolbarSplitPopUpView_HandleModeChanged(std::shared_ptr<ToolbarSplitPopUpView> const&) {
  FilterMode const wanted = view_->GetMode() == 1 ? kFilterModeSelected : kFilterModeAll;
  // The button already shows the chosen item.
  if (wanted != GetSettings()->GetFilterMode()) {
    SetMode(wanted);
  }
}

void FilterButtonCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                   std::shared_ptr<Changeflow::NodeBase> const& source,
                                                   Main::String const& signal, Main::String const&,
                                                   Changeflow::SignalData const&) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  Core::Instance* const core = RequireCore(getCore_);
  std::shared_ptr<Core::SelectedPlacesCnode> const selection = core->GetSelectedPlacesCnode();
  if (source == std::static_pointer_cast<Changeflow::NodeBase>(selection)) {
    CHECK(signal == Changeflow::GenericSignalName());
    // "Show Selected Only" of nothing would be an empty list that cannot be
    // left: the list goes back to every item.
    if (GetSettings()->GetFilterMode() == kFilterModeSelected && selection->GetSelectedPlaceIds().IsEmpty()) {
      SetMode(kFilterModeAll);
    }
    UpdateView();
    return;
  }
  CHECK(engagedSettings_ != nullptr);
  CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(engagedSettings_));
  CHECK(signal == SettingsCnode::Signal_FilterMode());
  UpdateView();
}

std::shared_ptr<SettingsCnode> FilterButtonCnodeImp::GetSettings() {
  std::shared_ptr<SettingsCnode> settings = LockWeakDelegateChecked(delegate_)->FilterButtonCnode_GetSettingsCnode();
  CHECK(settings != nullptr);
  return settings;
}

void FilterButtonCnodeImp::SetMode(FilterMode mode) {
  std::shared_ptr<SettingsCnode> const settings = GetSettings();
  // A change of its own: the node shows it without hearing it back.
  Changeflow::ContextPtr const context = Changeflow::MakeContext(shared_from_this());
  settings->SetFilterMode(*context, mode);
}

void FilterButtonCnodeImp::UpdateView() {
  Core::Instance* const core = RequireCore(getCore_);
  view_->SetEnabled(!core->GetSelectedPlacesCnode()->GetSelectedPlaceIds().IsEmpty());
  view_->SetMode(GetSettings()->GetFilterMode() == kFilterModeSelected ? 1 : 0);
}

}  // namespace Main::Ui::Places
