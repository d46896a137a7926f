// The list of items on the Files screen: the scrolling list, the empty state
// shown in its place when there are no rows ("Welcome"), and the drop target
// through which a file or folder dragged from a file manager opens the "New
// Item" sheet. The node follows the items, the selection, the backuper, the
// monitor, the settings and the screen's filter, reloads the list on each of
// their signals, and turns clicks, checkbox toggles, details presses and drops
// into calls on the core or the screen. It holds no copy of the core's data.
// When a row of a run of several items shows its outcome, the node announces
// it to assistive technology. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Backuper/Records.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/PathsDropTarget.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Places/ListSource.hpp"
#include "Ui/Places/PlacesRowView.hpp"
#include "Ui/Places/SettingsCnode.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"

namespace Main::Ui::Places {

class ListCnodeDelegate : public virtual Interface {
 public:
  virtual std::shared_ptr<SettingsCnode> ListCnode_GetSettingsCnode() = 0;
  // Registers the view under the name in the screen's views map and appends
  // it to the root view's subviews.
  virtual void ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
  // A click or a toggle arrived while a finished run waits for "Done": the
  // screen finalises the run in this context before the selection changes.
  virtual void ListCnode_FinalizeBackingUp(Changeflow::Context& context) = 0;
  virtual void ListCnode_ShowPlaceDetails(Core::PlaceId placeId) = 0;
  // One path was dropped on the list or the empty state.
  virtual void ListCnode_AddNewPlace(FileSystem::Path const& path) = 0;
  // Enabled exactly while rows are shown.
  virtual std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() = 0;
};

class ListCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Subscribes, reloads and shows the empty state or the list.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  // Scrolls just far enough to show the item's row; an item that is not among
  // the rows (a filtered list, a run) changes nothing.
  virtual void ScrollToPlace(Core::PlaceId placeId) = 0;
  virtual void FlashScrollers() = 0;
  // Whether the rows shown (after filtering) are none.
  virtual bool IsEmpty() = 0;
  // From the event loop, once the current event is handled and the list is
  // laid out, when no control of the window has the keyboard focus: it goes
  // to the item's Edit button where the item's row shows (back from the
  // item's screen), or to the list's first control (a row's check box). When
  // the item has gone meanwhile (removed from its screen), it goes to the Edit
  // button of the row that took the item's place: the next row, or the one
  // before it when the item's was the last.
  virtual void FocusDetailsButtonSoon(Core::PlaceId placeId) = 0;
  virtual void FocusFirstControlSoon() = 0;
  // From the event loop, once the list is laid out: when the focus is still on
  // the control that the last FocusFirstControlSoon gave it to, and the list's
  // first control is another one now (a cancelled run's status that stood in
  // a row's box has given way to the box), the focus goes to that one.
  virtual void FollowFirstControlSoon() = 0;
};

// The empty state's background: a box that takes drops.
class EmptyBgView final : public BoxView::InstanceImp {
 public:
  explicit EmptyBgView(DropTarget* dropTarget) : dropTarget_(dropTarget) {}
  DropTarget* GetDropTargetQ() override { return dropTarget_; }

 private:
  DropTarget* dropTarget_;
};

// The list of items: a list view that takes drops.
class ListView final : public List::ViewImp {
 public:
  explicit ListView(DropTarget* dropTarget) : dropTarget_(dropTarget) {}
  DropTarget* GetDropTargetQ() override { return dropTarget_; }

 private:
  DropTarget* dropTarget_;
};

class ListCnodeImp final : public Initable,
                           public virtual ListCnode,
                           public virtual ListSourceDelegate,
                           public virtual DefaultRowViewDelegate,
                           public virtual PathsDropTargetDelegate {
 public:
  // Makes the five views ("EmptyBg", "EmptyImage", "EmptyTitle",
  // "EmptySubtitle", "List") and hands them to the delegate in that order
  // before it returns; their visibility is set by the first Engage. An empty
  // delegate, or one gone when it is called, stops the program.
  static std::shared_ptr<ListCnode> Make(std::weak_ptr<ListCnodeDelegate> delegate,
                                         CoreGetter getCore = GetCoreOfTheApp());

  ListCnodeImp(std::weak_ptr<ListCnodeDelegate> delegate, CoreGetter getCore);

  void PostInit() override;
  void Deinit() override;

  // ListCnode
  void Engage() override;
  void Disengage() override;
  void ScrollToPlace(Core::PlaceId placeId) override;
  void FlashScrollers() override;
  bool IsEmpty() override;
  void FocusDetailsButtonSoon(Core::PlaceId placeId) override;
  void FocusFirstControlSoon() override;
  void FollowFirstControlSoon() override;
  // Its own changes are ignored; a source or signal it did not ask for stops
  // the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // ListSourceDelegate
  std::shared_ptr<SettingsCnode> PlacesListSource_GetSettingsCnode() override;
  std::shared_ptr<DefaultRowViewDelegate> PlacesListSource_GetDefaultRowViewDelegate() override;
  // Toggles the item's selection (during a run by the run's rule).
  void PlacesListSource_HandleRowClicked(Core::PlaceId placeId) override;

  // DefaultRowViewDelegate
  bool PlacesDefaultRowView_HandleCheckboxChanged(Core::PlaceId placeId, bool newState) override;
  void PlacesDefaultRowView_HandleDetailsPressed(Core::PlaceId placeId) override;
  double PlacesDefaultRowView_GetPermanentVscrollerWidthPt() override;

  // PathsDropTargetDelegate: the window of the list; the toolkit refuses drops
  // while it has none or a modal window or sheet stands in front of it.
  Window* GetWindowQ() override;
  // Exactly one path.
  bool ShouldAcceptPaths(std::vector<FileSystem::Path> const& paths) override;
  void HandleDroppedPaths(std::vector<FileSystem::Path> const& paths) override;

  // For the program's checks.
  ListView* GetListView() const { return listView_.get(); }
  ListSource* GetSource() const { return source_.get(); }
  View* GetEmptyBg() const { return emptyBg_.get(); }
  ImageView::Instance* GetEmptyImage() const { return emptyImage_.get(); }
  LabelView::Instance* GetEmptyTitle() const { return emptyTitle_.get(); }
  LabelView::Instance* GetEmptySubtitle() const { return emptySubtitle_.get(); }

 private:
  Core::Instance* GetCore() const;
  std::shared_ptr<ListCnodeDelegate> LockDelegate() const;
  void Reload();
  void UpdateEmptyState();
  // Says the outcome of the item the run has just finished.
  void AnnounceFinishedRow();
  // During a run: whether the user may select or deselect the item now.
  bool CanTogglePlaceWhileBackingUp(Core::PlaceId placeId);
  // The focus of FocusDetailsButtonSoon (an item, and its row then) or
  // FocusFirstControlSoon (none).
  void FocusSoon(std::optional<Core::PlaceId> placeIdQ, std::optional<int64_t> rowQ);
  // When the item's row shows and no control has the focus: to its Edit button.
  void FocusDetailsButtonOfShownRow(Core::PlaceId placeId);

  std::weak_ptr<ListCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<PathsDropTarget> dropTarget_;
  std::shared_ptr<EmptyBgView> emptyBg_;
  std::shared_ptr<ImageView::Instance> emptyImage_;
  std::shared_ptr<LabelView::Instance> emptyTitle_;
  std::shared_ptr<LabelView::Instance> emptySubtitle_;
  std::unique_ptr<ListSource> source_;
  std::shared_ptr<ListView> listView_;
  // The item whose row last showed "Backing up", until its outcome is said.
  std::optional<Core::PlaceId> archivingPlaceIdQ_;
  // The control that FocusFirstControlSoon gave the focus to, until
  // FollowFirstControlSoon or the next focus the node gives.
  QPointer<QWidget> firstControlFocusedQ_;
};

// Whether the user may select or deselect an item during a run: an
// unselected item may join; a selected one waiting (run states 1 to 3) may
// leave only when the run has more than one item; one being archived or done
// (4 to 6) stays. A selected item outside the run (selected after a cancel
// request, when the backuper no longer follows the selection) toggles freely.
bool CanTogglePlaceDuringRun(bool selected, Core::Backuper::PlaceStatus runState, int64_t runPlaceCount);

}  // namespace Main::Ui::Places
