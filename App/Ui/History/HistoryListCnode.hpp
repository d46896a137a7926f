// The list of the History screen: every backup of every item grouped by day,
// an empty state ("No Backups Yet") shown in its place when there is no
// backup at all, and the enabled state of the screen's "Prune" and "Refresh"
// buttons. The node follows the history node ("History", "ScanningFlag") and
// the items node (every signal): both reload the whole list, since the
// history node rebuilds its lists without a signal of its own when an item
// goes away. It also carries out the rows' "Show" and extract buttons.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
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
#include "Ui/History/HistoryListSource.hpp"
#include "Ui/Shared/BackupRowView.hpp"
#include "Ui/Shared/EmptyListViews.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"

namespace Main::Ui::History {

class ListCnodeDelegate : public virtual Interface {
 public:
  // Registers the view under the name in the screen's views map and appends
  // it to the root view's subviews.
  virtual void ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
  // The list, its empty state and "Prune" show the new history: the screen
  // renews its status line. Also after a change of the items.
  virtual void ListCnode_HandleHistoryChanged() = 0;
  virtual void ListCnode_HandleScanningFlagChanged() = 0;
  // A row's extract button.
  virtual void ListCnode_ExtractBackup(Core::PlaceId placeId, Core::Monitor::BackupItem const& item) = 0;
  // Enabled while a backup is listed.
  virtual std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetPruneButtonHolder() = 0;
  // Enabled while the items node holds an item.
  virtual std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() = 0;
};

class ListCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Makes the five views ("EmptyBg", "EmptyImage", "EmptyTitle",
  // "EmptySubtitle", "List") and hands them to the delegate in that order
  // before it returns; their visibility is set by the first Engage. An empty
  // delegate, or one gone when it is called, stops the program.
  static std::shared_ptr<ListCnode> Create(std::weak_ptr<ListCnodeDelegate> delegate,
                                           CoreGetter getCore = GetCoreOfTheApp());

  // Subscribes, reloads and shows the empty state or the list, and sets
  // "Prune" and "Refresh".
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  virtual void FlashScrollers() = 0;
};

class ListCnodeImp final : public Initable,
                           public virtual ListCnode,
                           public virtual ListSourceDelegate,
                           public virtual DefaultRowViewDelegate {
 public:
  static std::shared_ptr<ListCnode> Make(std::weak_ptr<ListCnodeDelegate> delegate, CoreGetter getCore,
                                         PathRevealer revealer);

  ListCnodeImp(std::weak_ptr<ListCnodeDelegate> delegate, CoreGetter getCore, PathRevealer revealer);

  void PostInit() override;
  // Detaches the source from the list view, which the screen's root view may
  // still hold.
  void Deinit() override;

  // ListCnode
  void Engage() override;
  void Disengage() override;
  void FlashScrollers() override;
  // Its own changes are ignored; a source or signal it did not ask for stops
  // the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // ListSourceDelegate
  std::shared_ptr<DefaultRowViewDelegate> HistoryListSource_GetRowViewDelegate() override;

  // DefaultRowViewDelegate
  void HistoryDefaultRowView_ShowBackup(Core::Monitor::BackupItem const& item) override;
  void HistoryDefaultRowView_ExtractBackup(Core::PlaceId placeId, Core::Monitor::BackupItem const& item) override;

  // For the program's checks.
  List::ViewImp* GetListView() const { return listView_.get(); }
  ListSource* GetSource() const { return source_.get(); }
  BoxView::Instance* GetEmptyBg() const { return empty_.GetBg(); }
  ImageView::Instance* GetEmptyImage() const { return empty_.GetImage(); }
  LabelView::Instance* GetEmptyTitle() const { return empty_.GetTitle(); }
  LabelView::Instance* GetEmptySubtitle() const { return empty_.GetSubtitle(); }

 private:
  Core::Instance* GetCore() const;
  std::shared_ptr<ListCnodeDelegate> LockDelegate() const;
  void ReloadAfterHistoryChange();
  void UpdateEmptyState();
  void UpdatePruneButton();
  void UpdateRefreshButton();

  std::weak_ptr<ListCnodeDelegate> delegate_;
  CoreGetter getCore_;
  PathRevealer revealer_;
  EmptyListViews empty_;
  std::unique_ptr<ListSource> source_;
  std::shared_ptr<List::ViewImp> listView_;
};

}  // namespace Main::Ui::History
