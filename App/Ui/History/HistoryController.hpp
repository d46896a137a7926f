// The History screen: every backup of every item, by day, from which the user
// extracts a backup into a folder of their choice. A top bar with "Prune" and
// "Refresh", the list, and a bottom bar with the status line (the number and
// size of the backups) or, while an extraction runs, the extraction strip.
// The screen's machine decides what shows and when an extraction starts; the
// screen carries out its requests and hands it every user action that
// matters. Made and engaged on its first display, kept engaged while hidden,
// told each time it is shown again. The core is reached through a getter,
// asked anew at each use. Main thread only.
//
// "Prune" shows the pruning sheet for every item over the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Extractor/Error.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/History/HistoryControllerHsm.hpp"
#include "Ui/History/HistoryListCnode.hpp"
#include "Ui/KeySetup/Driver.hpp"
#include "Ui/Pruning/PruningController.hpp"
#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"
#include "Ui/Shared/ExtractionScreen.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"

namespace Main::Ui::History {

// Nothing is asked of the primary window.
class ControllerDelegate : public virtual Interface {};

class Controller : public virtual Framer::PlainController {
 public:
  // Made, its views and nodes made, resting disengaged. A null delegate
  // stops the program.
  static std::shared_ptr<Controller> Create(std::shared_ptr<ControllerDelegate> const& delegate,
                                            CoreGetter getCore = GetCoreOfTheApp());

  virtual void Engage() = 0;
  // The screen is shown again: the list flashes its scroll bars and the
  // screen catches up with an extraction that started or ended meanwhile.
  virtual void FlashListScrollers() = 0;
  // A backup file opened from outside: asks whether to extract it, then
  // extracts it into a folder the user chooses.
  virtual void TryToExtractBackup(Core::BackupKind kind, FileSystem::Path const& path) = 0;
};

class ControllerImp final : public Framer::PlainControllerImp,
                            public virtual Controller,
                            public virtual ControllerHsmDelegate,
                            public virtual CustomButtonView::Delegate,
                            public virtual ToolbarButtonView::HolderDelegate,
                            public virtual ListCnodeDelegate,
                            public virtual ExtractionProgressViewsCnodeDelegate,
                            public virtual KeySetup::DriverDelegate,
                            public virtual Pruning::ControllerDelegate {
 public:
  // Made, its views and nodes made, its machine resting disengaged. A null
  // delegate or getter stops the program.
  static std::shared_ptr<Controller> Make(std::shared_ptr<History::ControllerDelegate> const& delegate,
                                          CoreGetter getCore = GetCoreOfTheApp());

  ControllerImp(std::weak_ptr<History::ControllerDelegate> delegate, CoreGetter getCore);

  void PostInit() override;
  void Deinit() override;
  void Layout(double pixelsPerPoint) override;
  std::optional<bool> ResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) override;
  bool HandleMainMenuItemSelected(long long itemId) override;
  void Disengage() override;

  // Controller
  void Engage() override;
  void FlashListScrollers() override;
  void TryToExtractBackup(Core::BackupKind kind, FileSystem::Path const& path) override;

  // The busy alert while any extraction runs; otherwise the destination
  // panel, whose chosen folder goes to the machine.
  void ExtractIfPossible(std::optional<Core::PlaceId> placeId, Core::BackupKind kind, FileSystem::Path const& backup);

  // ControllerHsmDelegate
  void ExtractionHsm_PrepareSecretKey() override;
  void ExtractionHsm_ShowSecretKeyError(uint32_t kind, int64_t code) override;
  bool ControllerHsm_NeedsSecretKey(Core::BackupKind kind) override;
  bool ControllerHsm_IsExtracting() override;
  void ControllerHsm_SetExtractionRequest(std::optional<Core::PlaceId> placeId, Core::BackupKind kind,
                                          std::optional<FileSystem::Path> const& backup,
                                          std::optional<FileSystem::Path> const& destination) override;
  void ExtractionHsm_ClearExtractionRequest() override;
  void ExtractionHsm_StartExtraction() override;
  void ControllerHsm_MakeToolbarViews() override;
  void ControllerHsm_ClearStatusText() override;
  void ControllerHsm_UpdateStatusText() override;
  void ExtractionHsm_SetStatusTextVisible(bool visible) override;
  void ControllerHsm_MakeNodes() override;
  void ControllerHsm_EngageNodes() override;
  void ControllerHsm_DisengageNodes() override;
  void ControllerHsm_FlashListScrollers() override;
  void ExtractionHsm_SetExtractionProgressVisible(bool visible) override;
  void ExtractionHsm_ShowKeySetup() override;
  void ExtractionHsm_ShowExtractionError(Core::Extractor::Error const& error) override;

  // CustomButtonView::Delegate: the two toolbar buttons; any other sender
  // stops the program.
  void HandleCustomButtonViewPress(CustomButtonView::Instance* button) override;

  // The nodes' and holders' views: each registered under its name and added
  // to the root view; a name or view registered already stops the program.
  void ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) override;

  // ListCnodeDelegate
  void ListCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void ListCnode_HandleHistoryChanged() override;
  void ListCnode_HandleScanningFlagChanged() override;
  void ListCnode_ExtractBackup(Core::PlaceId placeId, Core::Monitor::BackupItem const& item) override;
  std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetPruneButtonHolder() override;
  std::shared_ptr<ToolbarButtonView::Holder> ListCnode_GetRefreshButtonHolder() override;

  // ExtractionProgressViewsCnodeDelegate: the screen's strip (1).
  ExtractionProgressPlacement ExtractionProgressViewsCnode_GetPlacement() override;
  void ExtractionProgressViewsCnode_AddView(View* view, Main::String const& name) override;
  void ExtractionProgressViewsCnode_HandleExtractionFinished(std::optional<Core::Extractor::Error> const& errorQ,
                                                             bool canceled) override;

  // KeySetup::DriverDelegate: the set-up before an extraction, as a sheet on
  // this screen.
  KeySetup::Purpose KeySetupDriver_GetPurpose() override;
  Ui::Controller* KeySetupDriver_GetPresentingController() override;
  void KeySetupDriver_HandleResult(KeySetup::Result result) override;

  // Pruning::ControllerDelegate: hides the sheet, then disengages it.
  void PruningController_HandleFinished() override;

  // For tests and pictures.
  ControllerHsm* GetMachine() const { return machine_.get(); }
  ToolbarButtonView::Holder* GetPruneHolder() const { return pruneHolder_.get(); }
  ToolbarButtonView::Holder* GetRefreshHolder() const { return refreshHolder_.get(); }
  LabelView::Instance* GetStatusLabel() const { return statusLabel_.get(); }
  ListCnode* GetListCnode() const { return listCnode_.get(); }
  ExtractionProgressViewsCnode* GetExtractionProgressViewsCnode() const { return extractionProgressViewsCnode_.get(); }
  KeySetup::Driver* GetKeySetupDriverQ() const { return keySetupDriver_.get(); }
  // Made on the first "Prune".
  Pruning::Controller* GetPruningControllerQ() const { return pruningController_.get(); }
  // How often the screen was engaged and shown again; the primary window's
  // checks count them.
  int64_t GetEngageCount() const { return engageCount_; }
  int64_t GetFlashCount() const { return flashCount_; }

 private:
  std::shared_ptr<ControllerImp> GetSelf();
  Core::Instance& GetCore() const;
  void ShowPruningSheet();
  void RefreshItemStatuses();

  std::weak_ptr<History::ControllerDelegate> delegate_;
  CoreGetter getCore_;
  std::unique_ptr<ControllerHsm> machine_;
  std::shared_ptr<ToolbarView::Instance> topToolbar_;
  std::shared_ptr<ToolbarButtonView::Holder> pruneHolder_;
  std::shared_ptr<ToolbarButtonView::Holder> refreshHolder_;
  std::shared_ptr<ToolbarView::Instance> bottomToolbar_;
  std::shared_ptr<LabelView::Instance> statusLabel_;
  std::shared_ptr<ListCnode> listCnode_;
  std::shared_ptr<ExtractionProgressViewsCnode> extractionProgressViewsCnode_;
  ExtractionRequest extractionRequest_;
  std::shared_ptr<KeySetup::Driver> keySetupDriver_;
  std::shared_ptr<Pruning::Controller> pruningController_;
  int64_t engageCount_ = 0;
  int64_t flashCount_ = 0;
};

}  // namespace Main::Ui::History
