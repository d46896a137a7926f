// The list of one item's backups in the item's "Backups" segment, with an
// empty state ("No Backups Yet") in its place while the item has no backup, no
// status yet or a scan error. The node follows the monitor's "Statuses" while
// engaged and reloads the whole list at each; it enables the screen's "Prune"
// exactly while rows exist (the backup being written counts) and carries out
// the rows' "Show" and extract buttons. Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/Place.hpp"
#include "Core/Monitor/Scanner.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/ExistingPlace/BackupListSource.hpp"
#include "Ui/Shared/BackupRowView.hpp"
#include "Ui/Shared/EmptyListViews.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"

namespace Main::Ui::ExistingPlace {

class BackupListCnodeDelegate : public virtual Interface {
 public:
  // The item shown; read at every engage and every query of the source.
  virtual Core::PlaceId BackupListCnode_GetPlaceId() = 0;
  // Registers the view under the name in the segment's views map and appends
  // it to the root view's subviews.
  virtual void BackupListCnode_AddView(View* view, Main::String const& name) = 0;
  // The list shows new statuses: the segment renews its status line.
  virtual void BackupListCnode_HandleBackupsChanged() = 0;
  // A row's extract button.
  virtual void BackupListCnode_ExtractBackup(Core::Monitor::BackupItem const& item) = 0;
  // The item screen's "Prune", enabled while rows exist.
  virtual std::shared_ptr<ToolbarButtonView::Holder> BackupListCnode_GetPruneButtonHolder() = 0;
};

class BackupListCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Makes "EmptyBg", "EmptyImage", "EmptyTitle", "EmptySubtitle" and "List"
  // and hands them to the delegate in that order before it returns; their
  // visibility is set by the first Engage. An empty delegate, or one gone
  // when it is called, stops the program.
  static std::shared_ptr<BackupListCnode> Create(std::weak_ptr<BackupListCnodeDelegate> delegate,
                                                 CoreGetter getCore = GetCoreOfTheApp());

  // Takes the place id, subscribes to "Statuses", reloads, shows the list or
  // the empty state and sets "Prune".
  virtual void Engage() = 0;
  // The list keeps what it showed last.
  virtual void Disengage() = 0;
};

class BackupListCnodeImp final : public Initable,
                                 public virtual BackupListCnode,
                                 public virtual BackupListSourceDelegate,
                                 public virtual BackupRowViewDelegate {
 public:
  static std::shared_ptr<BackupListCnode> Make(std::weak_ptr<BackupListCnodeDelegate> delegate,
                                               CoreGetter getCore, History::PathRevealer revealer);

  BackupListCnodeImp(std::weak_ptr<BackupListCnodeDelegate> delegate, CoreGetter getCore,
                     History::PathRevealer revealer);

  void PostInit() override;
  // Detaches the source from the list view, which the segment's root view
  // may still hold.
  void Deinit() override;

  // BackupListCnode
  void Engage() override;
  void Disengage() override;
  // Its own changes are ignored; a source or signal it did not ask for stops
  // the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // BackupListSourceDelegate
  Core::PlaceId BackupListSource_GetPlaceId() override;
  std::shared_ptr<BackupRowViewDelegate> BackupListSource_GetRowViewDelegate() override;

  // BackupRowViewDelegate
  void BackupRowView_ShowBackup(Core::Monitor::BackupItem const& item) override;
  void BackupRowView_ExtractBackup(Core::Monitor::BackupItem const& item) override;

  // For the program's checks.
  List::ViewImp* GetListView() const { return listView_.get(); }
  BackupListSource* GetSource() const { return source_.get(); }
  BoxView::Instance* GetEmptyBg() const { return empty_.GetBg(); }
  ImageView::Instance* GetEmptyImage() const { return empty_.GetImage(); }
  LabelView::Instance* GetEmptyTitle() const { return empty_.GetTitle(); }
  LabelView::Instance* GetEmptySubtitle() const { return empty_.GetSubtitle(); }

 private:
  Core::Instance* GetCore() const;
  std::shared_ptr<BackupListCnodeDelegate> LockDelegate() const;
  void UpdateEmptyState();

  std::weak_ptr<BackupListCnodeDelegate> delegate_;
  CoreGetter getCore_;
  History::PathRevealer revealer_;
  History::EmptyListViews empty_;
  std::unique_ptr<BackupListSource> source_;
  std::shared_ptr<List::ViewImp> listView_;
};

}  // namespace Main::Ui::ExistingPlace
