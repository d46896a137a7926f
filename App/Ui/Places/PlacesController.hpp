// The Files screen: the items the user selects and backs up. The root of the
// primary window's Files stack, engaged once inside the stack's engagement and
// then kept engaged while hidden. A top bar with "Select", "Filter", "Add"
// and "Refresh", the list of items, and a bottom bar with the big button and
// beside it, by the phase of the backup, the selection line, the progress of
// the run or its outcome. The screen's machine decides what shows and when
// the backup starts, is cancelled and is finalised; the screen carries out
// its requests and hands it every user action that matters. The core is
// reached through a getter, asked anew at each use. Main thread only.
//
// A row's details button pushes the item's screen onto the same stack.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controller/StackController.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Ui/ExistingPlace/ExistingPlaceController.hpp"
#include "Ui/KeySetup/Driver.hpp"
#include "Ui/NewPlace/NewPlaceController.hpp"
#include "Ui/Places/BigButtonCnode.hpp"
#include "Ui/Places/ExtraListenerCnode.hpp"
#include "Ui/Places/FilterButtonCnode.hpp"
#include "Ui/Places/IdleSelectionLabelCnode.hpp"
#include "Ui/Places/ListCnode.hpp"
#include "Ui/Places/PlacesControllerHsm.hpp"
#include "Ui/Places/ResultViewsCnode.hpp"
#include "Ui/Places/SelectButtonCnode.hpp"
#include "Ui/Places/SettingsCnode.hpp"
#include "Ui/Shared/BackupProgressViewsCnode.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"

namespace Main::Ui::Places {

class ControllerDelegate : public virtual Interface {
 public:
  // The stack the screen pushes its item and "New Item" screens onto.
  virtual StackController* PlacesController_GetFilesStackController() = 0;
  // After the current event: the alert with "OK" and "Show Details", whose
  // second button calls ShowErrors.
  virtual void PlacesController_ShowBackingUpFinishedWithErrorsAlert(Main::String const& message,
                                                                     Main::String const& informativeText) = 0;
  // The alert with "OK" alone.
  virtual void PlacesController_ShowAlert(Main::String const& message, Main::String const& informativeText) = 0;
  // The item screen on top switched between "Settings" and "Backups".
  virtual void PlacesController_UpdateNavigator() = 0;
};

class Controller : public virtual Framer::PlainController {
 public:
  virtual void Engage() = 0;
  // The screen is shown again: the list flashes its scroll bars.
  virtual void Refresh() = 0;
  // The Files detail was taken down.
  virtual void HandleHidden() = 0;
  // Finalises a run that waits for "Done"; nothing in any other phase.
  virtual void FinalizeBackingUpIfNeeded() = 0;
  // "Backing up failed." with the errors of the last run. Requires engaged.
  virtual void ShowErrors() = 0;
  // Both stop the program unless the screen is engaged.
  virtual bool IsExistingPlaceController(Ui::Controller* controller) = 0;
  virtual ExistingPlace::Controller* GetExistingPlaceController() = 0;
  // Opens the "New Item" sheet with the path as its source, finalising a
  // finished run first; false, doing nothing, while a sheet is up.
  virtual bool OpenInNewPlace(FileSystem::Path const& path) = 0;
  // "Add File" and the "Add" button: finalises a finished run, then the open
  // panel "Select a file or folder to back up".
  virtual void AddNewPlace() = 0;
};

// The text ShowErrors shows: per failed item, in the backuper's order, its
// title, ":", a line break, the error's text and a line break, with a blank
// line between items. Items gone from the list meanwhile are left out.
Main::String FormatBackupErrorsText(Core::Instance& core);
// The summary alert's text, or none when the run has no failure: the failed
// item's title when one failed and it is still listed, else the count.
std::optional<Main::String> FormatBackupFailureSummaryQ(Core::Instance& core);

class ControllerImp final : public Framer::PlainControllerImp,
                            public virtual Controller,
                            public virtual ControllerHsmDelegate,
                            public virtual CustomButtonView::Delegate,
                            public virtual ToolbarButtonView::HolderDelegate,
                            public virtual BigButtonCnodeDelegate,
                            public virtual FilterButtonCnodeDelegate,
                            public virtual IdleSelectionLabelCnodeDelegate,
                            public virtual ListCnodeDelegate,
                            public virtual BackupProgressViewsCnodeDelegate,
                            public virtual ResultViewsCnodeDelegate,
                            public virtual SelectButtonCnodeDelegate,
                            public virtual ExtraListenerCnodeDelegate,
                            public virtual NewPlace::ControllerDelegate,
                            public virtual ExistingPlace::ControllerDelegate,
                            public virtual KeySetup::DriverDelegate {
 public:
  // Made, its views and nodes made, its machine resting disengaged. A null
  // delegate or getter stops the program.
  static std::shared_ptr<Controller> Make(std::shared_ptr<Places::ControllerDelegate> const& delegate,
                                          CoreGetter getCore = GetCoreOfTheApp());

  ControllerImp(std::weak_ptr<Places::ControllerDelegate> delegate, CoreGetter getCore);

  void PostInit() override;
  void Deinit() override;
  void Layout(double pixelsPerPoint) override;
  // Back in the window from the item screen its Edit opened: the keyboard
  // focus goes back to that Edit button.
  void HandleWindowChanged(Window* newWindowOrNull) override;
  std::optional<bool> ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) override;
  bool HandleMainMenuItemSelected(long long itemId) override;
  void Disengage() override;

  // Controller
  void Engage() override;
  void Refresh() override;
  void HandleHidden() override;
  void FinalizeBackingUpIfNeeded() override;
  void ShowErrors() override;
  bool IsExistingPlaceController(Ui::Controller* controller) override;
  ExistingPlace::Controller* GetExistingPlaceController() override;
  bool OpenInNewPlace(FileSystem::Path const& path) override;
  void AddNewPlace() override;

  // ControllerHsmDelegate
  void ControllerHsm_PrepareSecretKey() override;
  void ControllerHsm_ShowSecretKeyError(uint32_t kind, int64_t code) override;
  void ControllerHsm_DeselectAllPlaces() override;
  bool ControllerHsm_IsBackingUp() override;
  bool ControllerHsm_IsFinalizingBackingUp() override;
  void ControllerHsm_StartBackingUp() override;
  void ControllerHsm_CancelBackingUp(Changeflow::Context& context) override;
  void ControllerHsm_FinalizeBackingUp(Changeflow::Context& context) override;
  void ControllerHsm_MakeToolbarViews() override;
  void ControllerHsm_HideShowErrorsButton() override;
  void ControllerHsm_MakeNodes() override;
  void ControllerHsm_EngageNodes() override;
  void ControllerHsm_DisengageNodes() override;
  void ControllerHsm_ResetFilterMode(Changeflow::Context& context) override;
  void ControllerHsm_SetIdleSelectionLabelVisible(bool visible) override;
  void ControllerHsm_SetBackupProgressViewsVisible(bool visible) override;
  void ControllerHsm_SetResultViewsVisible(bool visible) override;
  void ControllerHsm_ShowBackUpButton() override;
  void ControllerHsm_ShowCancelButton() override;
  void ControllerHsm_ShowDoneButton() override;
  void ControllerHsm_ShowKeySetup() override;

  // CustomButtonView::Delegate: the two toolbar buttons; any other sender
  // stops the program.
  void HandleCustomButtonViewPress(CustomButtonView::Instance* button) override;

  // The nodes' and holders' views: each registered under its name and added
  // to the root view; a name or view registered already stops the program.
  void ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void BigButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void BigButtonCnode_HandlePressed(Changeflow::Context& context) override;
  std::shared_ptr<SettingsCnode> FilterButtonCnode_GetSettingsCnode() override;
  // The two buttons' titles sit centred under them.
  void FilterButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void IdleSelectionLabelCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void IdleSelectionLabelCnode_InvalidateLayout() override;
  std::shared_ptr<SettingsCnode> ListCnode_GetSettingsCnode() override;
  void ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void ListCnode_FinalizeBackingUp(Changeflow::Context& context) override;
  // Finalises a finished run, then pushes the item's screen engaged with
  // the item.
  void ListCnode_ShowPlaceDetails(Core::PlaceId placeId) override;
  void ListCnode_AddNewPlace(FileSystem::Path const& path) override;
  std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override;
  // The screen's strip (0).
  uint32_t BackupProgressViewsCnode_GetAppearance() override;
  void BackupProgressViewsCnode_AddView(View* view, Main::String const& name) override;
  void ResultViewsCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void ResultViewsCnode_SetErrorsButtonVisibleFlag(bool visible) override;
  void ResultViewsCnode_InvalidateLayout() override;
  void ResultViewsCnode_ShowBackingUpFinishedWithErrorsAlert() override;
  void ResultViewsCnode_ShowErrors() override;
  void SelectButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void ExtraListenerCnode_HandleBackingUpDidEnd(bool canceled) override;
  // NewPlace::ControllerDelegate: the sheet is hidden, then disengaged; an
  // added item's row is scrolled into view.
  void NewPlaceController_Close() override;
  void NewPlaceController_HandlePlaceAdded(Core::PlaceId placeId) override;
  // ExistingPlace::ControllerDelegate: the Files stack; a segment switch
  // goes on to the navigator.
  StackController* ExistingPlaceController_GetStackController() override;
  void ExistingPlaceController_HandleSegmentChanged() override;

  // KeySetup::DriverDelegate: the set-up before a backup, as a sheet on this
  // screen.
  KeySetup::Purpose KeySetupDriver_GetPurpose() override;
  Ui::Controller* KeySetupDriver_GetPresentingController() override;
  void KeySetupDriver_HandleResult(KeySetup::Result result) override;

  // For tests and pictures.
  ControllerHsm* GetMachine() const { return machine_.get(); }
  ToolbarButtonView::Holder* GetRefreshHolder() const { return refreshHolder_.get(); }
  ToolbarButtonView::Holder* GetAddHolder() const { return addHolder_.get(); }
  SettingsCnode* GetSettingsCnode() const { return settingsCnode_.get(); }
  BigButtonCnode* GetBigButtonCnode() const { return bigButtonCnode_.get(); }
  FilterButtonCnode* GetFilterButtonCnode() const { return filterButtonCnode_.get(); }
  IdleSelectionLabelCnode* GetIdleSelectionLabelCnode() const { return idleSelectionLabelCnode_.get(); }
  ListCnode* GetListCnode() const { return listCnode_.get(); }
  BackupProgressViewsCnode* GetBackupProgressViewsCnode() const { return backupProgressViewsCnode_.get(); }
  ResultViewsCnode* GetResultViewsCnode() const { return resultViewsCnode_.get(); }
  SelectButtonCnode* GetSelectButtonCnode() const { return selectButtonCnode_.get(); }
  KeySetup::Driver* GetKeySetupDriverQ() const { return keySetupDriver_.get(); }
  NewPlace::Controller* GetNewPlaceControllerQ() const { return newPlaceController_.get(); }
  // Made when an item is first opened.
  ExistingPlace::Controller* GetExistingPlaceControllerQ() const { return existingPlaceController_.get(); }
  // How often the screen was engaged, shown again (Refresh) and taken down
  // (HandleHidden); the primary window's checks count them.
  int64_t GetEngageCount() const { return engageCount_; }
  int64_t GetRefreshCount() const { return refreshCount_; }
  int64_t GetHiddenCount() const { return hiddenCount_; }

 private:
  std::shared_ptr<ControllerImp> GetSelf();
  std::shared_ptr<Places::ControllerDelegate> LockDelegate() const;
  Core::Instance& GetCore() const;
  void InvalidateRootLayout();
  void RefreshItemStatuses();
  // The "New Item" sheet with the source, made on first use, sized to its
  // content and shown as this screen's sheet.
  void ShowNewPlaceSheet(FileSystem::Path const& source);
  void AddCentredLabelView(std::shared_ptr<View> const& view, Main::String const& name);

  std::weak_ptr<Places::ControllerDelegate> delegate_;
  CoreGetter getCore_;
  std::unique_ptr<ControllerHsm> machine_;
  std::shared_ptr<ToolbarView::Instance> topToolbar_;
  std::shared_ptr<ToolbarButtonView::Holder> refreshHolder_;
  std::shared_ptr<ToolbarButtonView::Holder> addHolder_;
  std::shared_ptr<ToolbarView::Instance> bottomToolbar_;
  std::shared_ptr<SettingsCnode> settingsCnode_;
  std::shared_ptr<BigButtonCnode> bigButtonCnode_;
  std::shared_ptr<FilterButtonCnode> filterButtonCnode_;
  std::shared_ptr<IdleSelectionLabelCnode> idleSelectionLabelCnode_;
  std::shared_ptr<ListCnode> listCnode_;
  std::shared_ptr<BackupProgressViewsCnode> backupProgressViewsCnode_;
  std::shared_ptr<ResultViewsCnode> resultViewsCnode_;
  std::shared_ptr<SelectButtonCnode> selectButtonCnode_;
  std::shared_ptr<ExtraListenerCnode> extraListenerCnode_;
  std::shared_ptr<NewPlace::Controller> newPlaceController_;
  std::shared_ptr<ExistingPlace::Controller> existingPlaceController_;
  std::shared_ptr<KeySetup::Driver> keySetupDriver_;
  int64_t engageCount_ = 0;
  int64_t refreshCount_ = 0;
  int64_t hiddenCount_ = 0;
  // The item whose screen the list's Edit opened, until the Files screen shows again.
  std::optional<Core::PlaceId> detailsShownPlaceIdQ_;
};

}  // namespace Main::Ui::Places
