#include "Ui/Places/SelectButtonCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"

namespace Main::Ui::Places {

CheckboxView::State SelectStateFor(int64_t n, int64_t m) {
  if (n == 0) {
    return CheckboxView::State::Off;
  }
  return n < m ? CheckboxView::State::Mixed : CheckboxView::State::On;
}

std::shared_ptr<SelectButtonCnode> SelectButtonCnodeImp::Make(std::weak_ptr<SelectButtonCnodeDelegate> delegate,
                                                              CoreGetter getCore) {
  return MakeShared<SelectButtonCnodeImp>(std::move(delegate), std::move(getCore));
}

SelectButtonCnodeImp::SelectButtonCnodeImp(std::weak_ptr<SelectButtonCnodeDelegate> delegate, CoreGetter getCore)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

void SelectButtonCnodeImp::PostInit() {
  Initable::PostInit();
  view_ = ToolbarCheckboxViewImp::Make();
  view_->SetDelegate(std::dynamic_pointer_cast<ToolbarCheckboxViewDelegate>(shared_from_this()));
  std::shared_ptr<SelectButtonCnodeDelegate> const delegate = LockWeakDelegateChecked(delegate_);
  delegate->SelectButtonCnode_AddView(view_, Main::String("SelectButton"));
  view_->SetTitle(Main::String("Select"));
  std::shared_ptr<LabelView::Instance> const label = view_->GetLabelView();
  delegate->SelectButtonCnode_AddView(label, Main::String("SelectButtonLabel"));
}

Core::Instance& SelectButtonCnodeImp::GetCore() const {
  Core::Instance* const core = RequireCore(getCore_);
  return *core;
}

void SelectButtonCnodeImp::Engage() {
  Core::Instance& core = GetCore();
  std::shared_ptr<Changeflow::NodeBase> const self = shared_from_this();
  core.GetPlacesCnode()->AddListener(self, Changeflow::AnySignalName());
  core.GetSelectedPlacesCnode()->AddListener(self, Changeflow::AnySignalName());
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core.GetBackuperCnode();
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_DidBecomeIdle());
  backuper->AddListener(self, Core::Backuper::Cnode::Signal_BackingUpWillBegin());
  UpdateView();
}

void SelectButtonCnodeImp::Disengage() {
  Core::Instance& core = GetCore();
  std::shared_ptr<Changeflow::NodeBase> const self = shared_from_this();
  core.GetPlacesCnode()->RemoveListener(self);
  core.GetSelectedPlacesCnode()->RemoveListener(self);
  core.GetBackuperCnode()->RemoveListener(self);
}

bool SelectButtonCnodeImp::IsSelectAllEnabled() { return view_->IsEnabled(); }

void SelectButtonCnodeImp::ToggleSelectAll() {
  Changeflow::ContextPtr const context = Changeflow::MakeContext(shared_from_this());
  switch (view_->GetState()) {
    case CheckboxView::State::Off:
    case CheckboxView::State::Mixed:
      SelectAll(*context);
      break;
    case CheckboxView::State::On:
      GetCore().GetSelectedPlacesCnode()->DeselectAll(*context);
      view_->SetState(CheckboxView::State::Off);
      break;
  }
}

void SelectButtonCnodeImp::ToolbarCheckboxView_HandleStateChanged(ToolbarCheckboxView*) {
  Changeflow::ContextPtr const context = Changeflow::MakeContext(shared_from_this());
  switch (view_->GetState()) {
    case CheckboxView::State::Off:
      GetCore().GetSelectedPlacesCnode()->DeselectAll(*context);
      break;
    case CheckboxView::State::On:
      SelectAll(*context);
      break;
    case CheckboxView::State::Mixed:
      // A user's change never leaves the box mixed.
      CHECK(false);
      break;
  }
}

void SelectButtonCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                   std::shared_ptr<Changeflow::NodeBase> const& source,
                                                   Main::String const&, Main::String const& matchedKey,
                                                   Changeflow::SignalData const&) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  Core::Instance& core = GetCore();
  if (source == std::static_pointer_cast<Changeflow::NodeBase>(core.GetPlacesCnode()) ||
      source == std::static_pointer_cast<Changeflow::NodeBase>(core.GetSelectedPlacesCnode())) {
    CHECK(matchedKey == Changeflow::AnySignalName());
  } else {
    // Only the two signals it subscribed to reach it from the backuper.
    CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(core.GetBackuperCnode()));
  }
  UpdateView();
}

void SelectButtonCnodeImp::SelectAll(Changeflow::Context& context) {
  std::shared_ptr<Core::SelectedPlacesCnode> const selection = GetCore().GetSelectedPlacesCnode();
  selection->SelectAll(context);
  // Without items there is nothing to select and the box stays off.
  view_->SetState(selection->GetSelectedPlaceIds().IsEmpty() ? CheckboxView::State::Off : CheckboxView::State::On);
}

void SelectButtonCnodeImp::UpdateView() {
  Core::Instance& core = GetCore();
  int64_t const itemCount = core.GetPlacesCnode()->GetPlaceCount();
  std::shared_ptr<Core::Backuper::Cnode> const backuper = core.GetBackuperCnode();
  if (backuper->GetPhase() != Core::Backuper::Phase::Idle) {
    // During a run and until it is finalized the box shows the run, which the
    // user cannot change from here.
    view_->SetEnabled(false);
    view_->SetState(SelectStateFor(backuper->GetPlaceCount(), itemCount));
  } else if (itemCount > 0) {
    view_->SetEnabled(true);
    view_->SetState(SelectStateFor(core.GetSelectedPlacesCnode()->GetSelectedPlaceIds().GetCount(), itemCount));
  } else {
    view_->SetEnabled(false);
    view_->SetState(CheckboxView::State::Off);
  }
}

}  // namespace Main::Ui::Places
