#include "Ui/History/HistoryListCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Instance/Instance.hpp"
#include "Toolkit/Panels/Reveal.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::History {

std::shared_ptr<ListCnode> ListCnode::Create(std::weak_ptr<ListCnodeDelegate> delegate, CoreGetter getCore) {
  return ListCnodeImp::Make(std::move(delegate), std::move(getCore),
                            [](FileSystem::Path const& path) { RevealPathInFinder(path); });
}

std::shared_ptr<ListCnode> ListCnodeImp::Make(std::weak_ptr<ListCnodeDelegate> delegate, CoreGetter getCore,
                                              PathRevealer revealer) {
  return MakeShared<ListCnodeImp>(std::move(delegate), std::move(getCore), std::move(revealer));
}

ListCnodeImp::ListCnodeImp(std::weak_ptr<ListCnodeDelegate> delegate, CoreGetter getCore, PathRevealer revealer)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)), revealer_(std::move(revealer)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
  CHECK(revealer_ != nullptr);
}

void ListCnodeImp::PostInit() {
  Initable::PostInit();

  empty_.Make(Theme::EmptyHistoryImage(), Main::String("Existing backups will be listed here."),
              [this](std::shared_ptr<View> const& view, Main::String const& name) {
                LockDelegate()->ListCnode_AddView(view, name);
              });

  source_ = ListSource::Create(this, getCore_);

  listView_ = MakeShared<List::ViewImp>();
  listView_->SetBgColorQ(Theme::ListBgColor());
  listView_->SetHandlesKeyboardInput(true);
  SetAccessibleName(listView_.get(), Main::String("Backups"));
  listView_->SetSource(source_.get());
  LockDelegate()->ListCnode_AddView(listView_, Main::String("List"));
}

void ListCnodeImp::Deinit() {
  if (listView_ != nullptr) {
    listView_->SetSource(nullptr);
  }
  Initable::Deinit();
}

Core::Instance* ListCnodeImp::GetCore() const {
  return RequireCore(getCore_);
}

std::shared_ptr<ListCnodeDelegate> ListCnodeImp::LockDelegate() const { return LockWeakDelegateChecked(delegate_); }

void ListCnodeImp::Engage() {
  Core::Instance* const core = GetCore();
  std::shared_ptr<NodeBase> const self = shared_from_this();
  core->GetPlacesCnode()->AddListener(self, Changeflow::AnySignalName());
  std::shared_ptr<Core::History::Cnode> const history = core->GetHistoryCnode();
  history->AddListener(self, Core::History::Cnode::Signal_History());
  history->AddListener(self, Core::History::Cnode::Signal_ScanningFlag());

  // Every change reaches this node from now on: the source may keep reading
  // the history's lists as they are until it is told of the next.
  source_->SetFollowingChanges(true);
  listView_->ReloadData();
  listView_->LayoutSubtreeIfNeeded();
  listView_->FlashScrollers();
  UpdateEmptyState();
  UpdatePruneButton();
  UpdateRefreshButton();
}

void ListCnodeImp::Disengage() {
  Core::Instance* const core = GetCore();
  std::shared_ptr<NodeBase> const self = shared_from_this();
  core->GetHistoryCnode()->RemoveListener(self);
  core->GetPlacesCnode()->RemoveListener(self);
  source_->SetFollowingChanges(false);
}

void ListCnodeImp::FlashScrollers() { listView_->FlashScrollers(); }

void ListCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                           std::shared_ptr<Changeflow::NodeBase> const& source,
                                           Main::String const& signal, Main::String const& matchedKey,
                                           Changeflow::SignalData const& /*data*/) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  Core::Instance* const core = GetCore();
  if (source == core->GetPlacesCnode()) {
    CHECK(matchedKey == Changeflow::AnySignalName());
    // The history node drops a removed item's backups on its next read
    // without a signal of its own: the list must not keep asking for them.
    UpdateRefreshButton();
    ReloadAfterHistoryChange();
    return;
  }
  CHECK(source == core->GetHistoryCnode());
  if (signal == Core::History::Cnode::Signal_History()) {
    ReloadAfterHistoryChange();
  } else {
    CHECK(signal == Core::History::Cnode::Signal_ScanningFlag());
    LockDelegate()->ListCnode_HandleScanningFlagChanged();
  }
}

void ListCnodeImp::ReloadAfterHistoryChange() {
  source_->HandleHistoryMayHaveChanged();
  listView_->ReloadData();
  UpdateEmptyState();
  UpdatePruneButton();
  LockDelegate()->ListCnode_HandleHistoryChanged();
}

void ListCnodeImp::UpdateEmptyState() {
  bool const empty = source_->IsEmpty();
  empty_.SetVisible(empty);
  listView_->SetVisible(!empty);
}

void ListCnodeImp::UpdatePruneButton() {
  std::shared_ptr<ToolbarButtonView::Holder> const prune = LockDelegate()->ListCnode_GetPruneButtonHolder();
  CHECK(prune != nullptr);
  prune->SetEnabled(!source_->IsEmpty());
}

void ListCnodeImp::UpdateRefreshButton() {
  std::shared_ptr<ToolbarButtonView::Holder> const refresh = LockDelegate()->ListCnode_GetRefreshButtonHolder();
  CHECK(refresh != nullptr);
  refresh->SetEnabled(GetCore()->GetPlacesCnode()->GetPlaceCount() > 0);
}

std::shared_ptr<DefaultRowViewDelegate> ListCnodeImp::HistoryListSource_GetRowViewDelegate() {
  std::shared_ptr<NodeBase> const self = weak_from_this().lock();
  return std::dynamic_pointer_cast<DefaultRowViewDelegate>(self);
}

void ListCnodeImp::HistoryDefaultRowView_ShowBackup(Core::Monitor::BackupItem const& item) {
  CHECK(item.path.has_value());
  revealer_(*item.path);
}

void ListCnodeImp::HistoryDefaultRowView_ExtractBackup(Core::PlaceId placeId, Core::Monitor::BackupItem const& item) {
  LockDelegate()->ListCnode_ExtractBackup(placeId, item);
}

}  // namespace Main::Ui::History
