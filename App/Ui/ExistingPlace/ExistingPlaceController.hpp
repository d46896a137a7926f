// The screen of one existing item, pushed by the Files screen onto its stack:
// a top bar with "Back", the item's title, the "Settings" / "Backups"
// segmented control and the segment's buttons ("Remove" on Settings, "Prune"
// and "Refresh" on Backups), and below it the selected segment. Every engage
// starts on "Settings". "Remove" asks first and then takes the item off the
// list (its files and backups stay); it is offered only while removing cannot
// pull the item out of a backup run. The Files screen makes the screen once
// and engages it anew for each item it opens. The core is reached through a
// getter, asked anew at each use. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controller/StackController.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/SegmentorView.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/ExistingPlace/BackupsController.hpp"
#include "Ui/ExistingPlace/SettingsController.hpp"
#include "Ui/ExistingPlace/TopCnode.hpp"
#include "Ui/Pruning/PruningController.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"

namespace Main::Core {
class Instance;
}

namespace Main::Ui::ExistingPlace {

// The Files screen.
class ControllerDelegate : public virtual Interface {
 public:
  // The stack that holds the screen ("Back" and "Remove" pop it).
  virtual StackController* ExistingPlaceController_GetStackController() = 0;
  // The user switched between "Settings" and "Backups".
  virtual void ExistingPlaceController_HandleSegmentChanged() = 0;
};

class Controller : public virtual Framer::PlainController {
 public:
  // Made with its bar and title, resting disengaged; the segments and the
  // pruning sheet are made when first shown. An empty delegate stops the
  // program.
  static std::shared_ptr<Controller> Create(std::weak_ptr<ControllerDelegate> delegate,
                                            CoreGetter getCore = GetCoreOfTheApp());

  // Shows the item, on "Settings".
  virtual void Engage(Core::PlaceId placeId) = 0;
  // Both stop the program unless the screen is engaged.
  virtual Core::PlaceId GetPlaceId() = 0;
  // Its second segment, "Backups", is selected.
  virtual bool IsShowingBackups() = 0;
};

// The segments, in the control's order.
enum class Segment : uint32_t {
  Settings = 0,
  Backups = 1,
};

// Whether the item can leave the list now: always while the backuper is
// idle; during a run, or while its results wait for "Done", only when the
// item is neither part of the run nor selected (the run would report on an
// item gone from the list, and a selected item's removal would release the
// results under the Files screen).
bool CanRemovePlace(Core::Instance& core, Core::PlaceId placeId);

class RemovalListenerCnode;

class ControllerImp final : public Framer::PlainControllerImp,
                            public virtual Controller,
                            public virtual CustomButtonView::Delegate,
                            public virtual SegmentorView::Delegate,
                            public virtual ToolbarButtonView::HolderDelegate,
                            public virtual TopCnodeDelegate,
                            public virtual SettingsControllerDelegate,
                            public virtual BackupsControllerDelegate,
                            public virtual Pruning::ControllerDelegate {
 public:
  static std::shared_ptr<Controller> Make(std::weak_ptr<ExistingPlace::ControllerDelegate> delegate,
                                          CoreGetter getCore = GetCoreOfTheApp());

  ControllerImp(std::weak_ptr<ExistingPlace::ControllerDelegate> delegate, CoreGetter getCore);

  void PostInit() override;
  void Layout(double pixelsPerPoint) override;
  // "Prune" (53) while its button shows and is enabled, "Refresh" (56) while
  // its button shows; both off unless fully interactive.
  std::optional<bool> ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) override;
  bool HandleMainMenuItemSelected(long long itemId) override;
  // The shown segment goes, then the title and the "Remove" listener stop.
  void Disengage() override;

  // Controller
  void Engage(Core::PlaceId placeId) override;
  Core::PlaceId GetPlaceId() override;
  bool IsShowingBackups() override;

  // CustomButtonView::Delegate: "Back", "Remove", "Prune" and "Refresh"; any
  // other sender stops the program.
  void HandleCustomButtonViewPress(CustomButtonView::Instance* button) override;
  // SegmentorView::Delegate: the user's choice of segment.
  void HandleSegmentorViewSelectionChange(SegmentorView::Instance* segmentor) override;
  // The holders' and the title's views: each registered under its name and
  // added to the root view; a name or view registered already stops the
  // program.
  void ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void TopCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  Core::PlaceId TopCnode_GetPlaceId() override;
  void SettingsController_SetIntermediateTitle(Main::String const& title) override;
  std::shared_ptr<ToolbarButtonView::Holder> BackupsController_GetPruneButtonHolder() override;
  // Hides the sheet, then disengages it.
  void PruningController_HandleFinished() override;

  // For tests and pictures.
  SegmentorView::Instance* GetSegmentor() const { return segmentor_.get(); }
  ToolbarButtonView::Holder* GetBackHolder() const { return backHolder_.get(); }
  ToolbarButtonView::Holder* GetRemoveHolder() const { return removeHolder_.get(); }
  ToolbarButtonView::Holder* GetPruneHolder() const { return pruneHolder_.get(); }
  ToolbarButtonView::Holder* GetRefreshHolder() const { return refreshHolder_.get(); }
  TopCnode* GetTopCnode() const { return topCnode_.get(); }
  // Each made when first shown.
  SettingsController* GetSettingsControllerQ() const { return settingsController_.get(); }
  BackupsController* GetBackupsControllerQ() const { return backupsController_.get(); }
  Pruning::Controller* GetPruningControllerQ() const { return pruningController_.get(); }
  // The segment shown now, or null.
  Ui::Controller* GetShownSegmentControllerQ() const { return currentSegmentController_.get(); }
  // Asks "Remove item?" and removes the item when "Remove" is clicked.
  void ShowRemovePlaceAlert();

 private:
  std::shared_ptr<ControllerImp> GetSelf();
  std::shared_ptr<ExistingPlace::ControllerDelegate> LockDelegate() const;
  Core::Instance& GetCore() const;
  void ShowSegmentContent();
  void RemoveSegmentController();
  std::shared_ptr<SettingsController> GetOrMakeSettingsController();
  std::shared_ptr<BackupsController> GetOrMakeBackupsController();
  std::shared_ptr<Pruning::Controller> GetOrMakePruningController();
  void UpdateToolbarButtonsForSegment();
  void UpdateRemoveButton();
  void GoBack();
  void Refresh();
  void ShowPruningSheet();
  void RemovePlace(Core::PlaceId placeId);

  std::weak_ptr<ExistingPlace::ControllerDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<ToolbarView::Instance> topToolbar_;
  std::shared_ptr<ToolbarButtonView::Holder> backHolder_;
  std::shared_ptr<SegmentorView::Instance> segmentor_;
  std::shared_ptr<ToolbarButtonView::Holder> removeHolder_;
  std::shared_ptr<ToolbarButtonView::Holder> pruneHolder_;
  std::shared_ptr<ToolbarButtonView::Holder> refreshHolder_;
  std::shared_ptr<TopCnode> topCnode_;
  // Follows the backuper and the selection while engaged, for "Remove".
  std::shared_ptr<RemovalListenerCnode> removalListener_;
  Core::PlaceId placeId_ = 0;
  std::shared_ptr<SettingsController> settingsController_;
  std::shared_ptr<BackupsController> backupsController_;
  Segment selectedSegment_ = Segment::Settings;
  std::shared_ptr<Ui::Controller> currentSegmentController_;
  std::shared_ptr<Pruning::Controller> pruningController_;
};

}  // namespace Main::Ui::ExistingPlace
