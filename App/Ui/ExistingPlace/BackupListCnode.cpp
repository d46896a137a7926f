#include "Ui/ExistingPlace/BackupListCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Toolkit/Panels/Reveal.hpp"
#include "Toolkit/View/Accessibility.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::ExistingPlace {

std::shared_ptr<BackupListCnode> BackupListCnode::Create(std::weak_ptr<BackupListCnodeDelegate> delegate,
                                                         CoreGetter getCore) {
  return BackupListCnodeImp::Make(std::move(delegate), std::move(getCore),
                                  [](FileSystem::Path const& path) { RevealPathInFinder(path); });
}

std::shared_ptr<BackupListCnode> BackupListCnodeImp::Make(std::weak_ptr<BackupListCnodeDelegate> delegate,
                                                          CoreGetter getCore, History::PathRevealer revealer) {
  return MakeShared<BackupListCnodeImp>(std::move(delegate), std::move(getCore), std::move(revealer));
}

BackupListCnodeImp::BackupListCnodeImp(std::weak_ptr<BackupListCnodeDelegate> delegate, CoreGetter getCore,
                                       History::PathRevealer revealer)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)), revealer_(std::move(revealer)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
  CHECK(revealer_ != nullptr);
}

void BackupListCnodeImp::PostInit() {
  Initable::PostInit();

  empty_.Make(Theme::EmptyExistingPlaceBackupsImage(),
              Main::String("Existing backups for this item will be listed here."),
              [this](std::shared_ptr<View> const& view, Main::String const& name) {
                LockDelegate()->BackupListCnode_AddView(view.get(), name);
              });

  source_ = BackupListSource::Create(this, getCore_);

  listView_ = MakeShared<List::ViewImp>();
  listView_->SetBgColorQ(Theme::ListBgColor());
  listView_->SetHandlesKeyboardInput(true);
  SetAccessibleName(listView_.get(), Main::String("Backups"));
  listView_->SetSource(source_.get());
  LockDelegate()->BackupListCnode_AddView(listView_.get(), Main::String("List"));
}

void BackupListCnodeImp::Deinit() {
  if (listView_ != nullptr) {
    listView_->SetSource(nullptr);
  }
  Initable::Deinit();
}

Core::Instance* BackupListCnodeImp::GetCore() const { return RequireCore(getCore_); }

std::shared_ptr<BackupListCnodeDelegate> BackupListCnodeImp::LockDelegate() const {
  return LockWeakDelegateChecked(delegate_);
}

void BackupListCnodeImp::Engage() {
  GetCore()->GetMonitorCnode()->AddListener(shared_from_this(), Core::Monitor::Cnode::Signal_Statuses());
  listView_->ReloadData();
  listView_->LayoutSubtreeIfNeeded();
  listView_->FlashScrollers();
  UpdateEmptyState();
}

void BackupListCnodeImp::Disengage() { GetCore()->GetMonitorCnode()->RemoveListener(shared_from_this()); }

void BackupListCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                 std::shared_ptr<Changeflow::NodeBase> const& source,
                                                 Main::String const& signal, Main::String const& /*matchedKey*/,
                                                 Changeflow::SignalData const& /*data*/) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  CHECK(source == GetCore()->GetMonitorCnode());
  CHECK(signal == Core::Monitor::Cnode::Signal_Statuses());
  listView_->ReloadData();
  UpdateEmptyState();
  LockDelegate()->BackupListCnode_HandleBackupsChanged();
}

void BackupListCnodeImp::UpdateEmptyState() {
  bool const empty = source_->IsEmpty();
  empty_.SetVisible(empty);
  listView_->SetVisible(!empty);
  std::shared_ptr<ToolbarButtonView::Holder> const prune = LockDelegate()->BackupListCnode_GetPruneButtonHolder();
  CHECK(prune != nullptr);
  prune->SetEnabled(!empty);
}

// The segment engaged the node with this item; the source reads it at every
// question, so a later engage with another item shows that one.
Core::PlaceId BackupListCnodeImp::BackupListSource_GetPlaceId() { return LockDelegate()->BackupListCnode_GetPlaceId(); }

std::shared_ptr<BackupRowViewDelegate> BackupListCnodeImp::BackupListSource_GetRowViewDelegate() {
  std::shared_ptr<NodeBase> const self = weak_from_this().lock();
  return std::dynamic_pointer_cast<BackupRowViewDelegate>(self);
}

void BackupListCnodeImp::BackupRowView_ShowBackup(Core::Monitor::BackupItem const& item) {
  CHECK(item.path.has_value());
  revealer_(*item.path);
}

void BackupListCnodeImp::BackupRowView_ExtractBackup(Core::Monitor::BackupItem const& item) {
  LockDelegate()->BackupListCnode_ExtractBackup(item);
}

}  // namespace Main::Ui::ExistingPlace
