// The navigator: the primary window's column beside the detail area. A list
// of three rows over a sidebar background, a border on its right, covers at
// the top and bottom that move the window when dragged, and a strip at the
// bottom with the progress of a running backup or extraction, shown only
// while the detail on show does not show that progress itself. It keeps the
// selection and tells its delegate (the primary controller) when it changes.
// Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Interface.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/VisualEffectView.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Ui/Navigator/DetailSelection.hpp"
#include "Ui/Navigator/ExtraListenerCnode.hpp"
#include "Ui/Navigator/NavigatorList.hpp"
#include "Ui/Shared/BackupProgressViewsCnode.hpp"
#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"

namespace Main::Ui::Navigator {

class ControllerDelegate : public virtual Interface {
 public:
  // After the user picked another row or after SelectDetail.
  virtual void NavigatorController_HandleDetailSelectionChanged() = 0;
  // The user clicked the row that was selected already.
  virtual void NavigatorController_HandleDetailReselected() = 0;
  // The Files stack shows the Files screen itself (which has its own backup progress).
  virtual bool NavigatorController_IsFilesStackAtRoot() = 0;
  // The Files stack shows that item's screen on its "Backups" segment (which
  // has its own extraction progress).
  virtual bool NavigatorController_IsShowingBackupsOfPlace(Core::PlaceId placeId) = 0;
};

class Controller : public virtual Framer::PlainController {
 public:
  // Starts on Files (the delegate is not told) with the strip hidden.
  virtual void Engage() = 0;
  virtual DetailSelection GetDetailSelection() = 0;
  // The list follows; nothing at all when it is the selection already.
  virtual void SelectDetail(DetailSelection selection) = 0;
  // The Files stack pushed or popped.
  virtual void HandleFilesStackChanged() = 0;
  // The item screen on top of the Files stack switched segments.
  virtual void HandleFilesContentChanged() = 0;
};

class ControllerImp final : public Framer::PlainControllerImp,
                            public virtual Controller,
                            public virtual ListSourceDelegate,
                            public virtual BackupProgressViewsCnodeDelegate,
                            public virtual ExtractionProgressViewsCnodeDelegate,
                            public virtual ExtraListenerCnodeDelegate {
 public:
  // An empty delegate or getter stops the program.
  static std::shared_ptr<Controller> Make(std::weak_ptr<ControllerDelegate> delegate,
                                          CoreGetter getCore = GetCoreOfTheApp());

  ControllerImp(std::weak_ptr<ControllerDelegate> delegate, CoreGetter getCore);

  void PostInit() override;
  // The list lets go of the source before the source goes.
  void Deinit() override;
  void Layout(double pixelsPerPoint) override;
  void Disengage() override;
  // Up and Down in the focused list move to the entry above or below, as a click on it would.
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) override;

  // Controller
  void Engage() override;
  DetailSelection GetDetailSelection() override;
  void SelectDetail(DetailSelection selection) override;
  void HandleFilesStackChanged() override;
  void HandleFilesContentChanged() override;

  // ListSourceDelegate
  DetailSelection ListSource_GetDetailSelection() override;
  void ListSource_HandleRowClicked(DetailSelection selection, bool wasSelected) override;

  // BackupProgressViewsCnodeDelegate: the navigator's look (1).
  uint32_t BackupProgressViewsCnode_GetAppearance() override;
  void BackupProgressViewsCnode_AddView(View* view, Main::String const& name) override;

  // ExtractionProgressViewsCnodeDelegate: the navigator's look (2).
  ExtractionProgressPlacement ExtractionProgressViewsCnode_GetPlacement() override;
  void ExtractionProgressViewsCnode_AddView(View* view, Main::String const& name) override;

  // ExtraListenerCnodeDelegate
  void ExtraListenerCnode_HandleBackingUpWillBegin() override;
  void ExtraListenerCnode_HandleBackingUpDidEnd() override;
  void ExtraListenerCnode_HandleExtractionWillBegin() override;
  void ExtraListenerCnode_HandleExtractionDidEnd() override;

  // For the program's checks of what the navigator shows.
  List::View* GetListView() const { return list_.get(); }
  ExtraListenerCnode* GetExtraListener() const { return extraListener_.get(); }
  bool IsStripShown() const;

 private:
  void AddNamedSubview(View* view, Main::String const& name);
  void ChangeDetailSelection(DetailSelection selection, bool updateList);
  void UpdateActivityFlags();
  bool ResolveExtractingShown();
  std::shared_ptr<ControllerDelegate> LockDelegate() const;

  std::weak_ptr<ControllerDelegate> delegate_;
  CoreGetter getCore_;
  DetailSelection selection_ = DetailSelection::Files;
  std::shared_ptr<VisualEffectView::Instance> listBg_;
  std::unique_ptr<ListSourceImp> listSource_;
  std::shared_ptr<List::View> list_;
  std::shared_ptr<VisualEffectView::Instance> rightUnderborder_;
  std::shared_ptr<BoxView::Instance> rightBorder_;
  std::shared_ptr<VisualEffectView::Instance> topCover_;
  std::shared_ptr<VisualEffectView::Instance> bottomUndercover_;
  std::shared_ptr<BoxView::Instance> bottomCover_;
  std::shared_ptr<BackupProgressViewsCnode> backupProgressViews_;
  std::shared_ptr<ExtractionProgressViewsCnode> extractionProgressViews_;
  std::shared_ptr<ExtraListenerCnode> extraListener_;
  bool backingUp_ = false;
  bool extracting_ = false;
};

}  // namespace Main::Ui::Navigator
