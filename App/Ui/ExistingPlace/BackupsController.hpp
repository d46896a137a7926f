// The "Backups" segment of an item's screen: the item's backups as a list
// (or its empty state), a bottom toolbar with the status line (the number and
// size of the finished backups, or why they cannot be listed) and, while one
// of this item's backups is being extracted, the extraction strip in its
// place. A row's extract button leads, unless an extraction already runs,
// through a folder panel and, for an encrypted backup, the secret key to the
// extraction. The segment's machine decides what shows and when; the segment
// carries out its requests. The item screen makes the segment on first use,
// keeps it, and engages it with the item it shows. The core is reached
// through a getter, asked anew at each use. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Extractor/Error.hpp"
#include "Core/Model/Place.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/ExistingPlace/BackupListCnode.hpp"
#include "Ui/ExistingPlace/BackupsControllerHsm.hpp"
#include "Ui/KeySetup/Driver.hpp"
#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"
#include "Ui/Shared/ExtractionScreen.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"

namespace Main::Ui::ExistingPlace {

class BackupsControllerDelegate : public virtual Interface {
 public:
  // The item screen's "Prune" button, which the segment enables exactly
  // while the item has a backup listed.
  virtual std::shared_ptr<ToolbarButtonView::Holder> BackupsController_GetPruneButtonHolder() = 0;
};

class BackupsController : public virtual Framer::PlainController {
 public:
  // Made, its views and nodes made, resting disengaged. An empty delegate
  // reference stops the program; the delegate must outlive the segment.
  static std::shared_ptr<BackupsController> Create(std::weak_ptr<BackupsControllerDelegate> delegate,
                                                   CoreGetter getCore = GetCoreOfTheApp());

  // Shows the item's backups; engaging again after Disengage may name another
  // item. Asks for the item's destination to be scanned again.
  virtual void Engage(Core::PlaceId placeId) = 0;
};

// The status line for an item's monitor status (none: ""): the scan error's
// text, or the number of finished backups and, when there are any, ", " and
// their size. The backup being written counts for neither.
Main::String MakeBackupsStatusText(Core::Monitor::PlaceStatus const* statusQ);

class BackupsControllerImp final : public Framer::PlainControllerImp,
                                   public virtual BackupsController,
                                   public virtual BackupsControllerHsmDelegate,
                                   public virtual BackupListCnodeDelegate,
                                   public virtual ExtractionProgressViewsCnodeDelegate,
                                   public virtual KeySetup::DriverDelegate {
 public:
  static std::shared_ptr<BackupsController> Make(std::weak_ptr<BackupsControllerDelegate> delegate,
                                                 CoreGetter getCore = GetCoreOfTheApp());

  BackupsControllerImp(std::weak_ptr<BackupsControllerDelegate> delegate, CoreGetter getCore);

  void PostInit() override;
  void Deinit() override;
  void Layout(double pixelsPerPoint) override;
  void Disengage() override;

  // BackupsController
  void Engage(Core::PlaceId placeId) override;

  // BackupsControllerHsmDelegate
  void ExtractionHsm_PrepareSecretKey() override;
  void ExtractionHsm_ShowSecretKeyError(uint32_t kind, int64_t code) override;
  bool BackupsControllerHsm_NeedsSecretKey(Core::BackupKind kind) override;
  bool BackupsControllerHsm_IsExtracting() override;
  void BackupsControllerHsm_SetExtractionRequest(Core::BackupKind kind, std::optional<FileSystem::Path> const& backup,
                                                 std::optional<FileSystem::Path> const& destination) override;
  void ExtractionHsm_ClearExtractionRequest() override;
  void ExtractionHsm_StartExtraction() override;
  void BackupsControllerHsm_RequestPlaceStatus() override;
  void BackupsControllerHsm_MakeToolbarViews() override;
  void BackupsControllerHsm_ClearStatusText() override;
  void BackupsControllerHsm_UpdateStatusText() override;
  void ExtractionHsm_SetStatusTextVisible(bool visible) override;
  void BackupsControllerHsm_MakeNodes() override;
  void BackupsControllerHsm_EngageNodes() override;
  void BackupsControllerHsm_DisengageNodes() override;
  void ExtractionHsm_SetExtractionProgressVisible(bool visible) override;
  void ExtractionHsm_ShowKeySetup() override;
  void ExtractionHsm_ShowExtractionError(Core::Extractor::Error const& error) override;

  // BackupListCnodeDelegate
  Core::PlaceId BackupListCnode_GetPlaceId() override;
  void BackupListCnode_AddView(View* view, Main::String const& name) override;
  void BackupListCnode_HandleBackupsChanged() override;
  // The busy alert while any extraction runs; otherwise the destination
  // panel, whose chosen folder goes to the machine.
  void BackupListCnode_ExtractBackup(Core::Monitor::BackupItem const& item) override;
  std::shared_ptr<ToolbarButtonView::Holder> BackupListCnode_GetPruneButtonHolder() override;

  // ExtractionProgressViewsCnodeDelegate: the item's strip (0).
  ExtractionProgressPlacement ExtractionProgressViewsCnode_GetPlacement() override;
  void ExtractionProgressViewsCnode_AddView(View* view, Main::String const& name) override;
  void ExtractionProgressViewsCnode_HandleExtractionFinished(std::optional<Core::Extractor::Error> const& errorQ,
                                                             bool canceled) override;

  // KeySetup::DriverDelegate: the set-up before an extraction, as a sheet on
  // this segment.
  KeySetup::Purpose KeySetupDriver_GetPurpose() override;
  Ui::Controller* KeySetupDriver_GetPresentingController() override;
  void KeySetupDriver_HandleResult(KeySetup::Result result) override;

  // For tests and pictures.
  Core::PlaceId GetPlaceId() const { return placeId_; }
  BackupsControllerHsm* GetMachine() const { return machine_.get(); }
  ToolbarView::Instance* GetBottomToolbar() const { return bottomToolbar_.get(); }
  LabelView::Instance* GetStatusLabel() const { return statusLabel_.get(); }
  BackupListCnode* GetListCnode() const { return listCnode_.get(); }
  ExtractionProgressViewsCnode* GetExtractionProgressViewsCnode() const { return extractionProgressViewsCnode_.get(); }
  KeySetup::Driver* GetKeySetupDriverQ() const { return keySetupDriver_.get(); }

 private:
  std::shared_ptr<BackupsControllerImp> GetSelf();
  std::shared_ptr<BackupsControllerDelegate> LockDelegate() const;
  Core::Instance& GetCore() const;

  std::weak_ptr<BackupsControllerDelegate> delegate_;
  CoreGetter getCore_;
  std::unique_ptr<BackupsControllerHsm> machine_;
  std::shared_ptr<ToolbarView::Instance> bottomToolbar_;
  std::shared_ptr<LabelView::Instance> statusLabel_;
  std::shared_ptr<BackupListCnode> listCnode_;
  std::shared_ptr<ExtractionProgressViewsCnode> extractionProgressViewsCnode_;
  Core::PlaceId placeId_ = 0;
  History::ExtractionRequest extractionRequest_;
  std::shared_ptr<KeySetup::Driver> keySetupDriver_;
};

}  // namespace Main::Ui::ExistingPlace
