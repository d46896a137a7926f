// The "Settings" segment of an item's screen: a scrolling form with the
// item's title, source, destination and backup kind. The three item fields
// are the New Item sheet's, run for an existing item; this controller answers
// them from the items node and writes every accepted edit into it at once
// (an Update, which saves the items and tells every listener; nothing is
// written when nothing changed). The item screen makes it on first use and
// engages it with the item each time the segment shows. The core is reached
// through a getter, asked anew at each use. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/ExistingPlace/TitleCnode.hpp"
#include "Ui/Shared/BackupKindFieldCnode.hpp"
#include "Ui/Shared/DestinationFieldCnode.hpp"
#include "Ui/Shared/PlaceFieldParts.hpp"
#include "Ui/Shared/SourceFieldCnode.hpp"

namespace Main::Ui::ExistingPlace {

// The item screen.
class SettingsControllerDelegate : public virtual Interface {
 public:
  // The title the title field's text gives while the user types: show it in
  // the toolbar (the top node's SetIntermediateTopTitle).
  virtual void SettingsController_SetIntermediateTitle(Main::String const& title) = 0;
};

class SettingsController : public virtual Framer::ScrollController {
 public:
  // Made with its views and fields, resting disengaged. An empty delegate
  // stops the program.
  static std::shared_ptr<SettingsController> Create(std::weak_ptr<SettingsControllerDelegate> delegate,
                                                    CoreGetter getCore = GetCoreOfTheApp(),
                                                    PlacePathFieldHooks hooks = MakeDefaultPlacePathFieldHooks());

  // Shows the item and follows the items node until Disengage. The item must
  // exist while engaged.
  virtual void Engage(Core::PlaceId placeId) = 0;
};

class SettingsControllerImp final : public Framer::ScrollControllerImp,
                                    public virtual SettingsController,
                                    public virtual TitleCnodeDelegate,
                                    public virtual PlaceSourceCnodeDelegate,
                                    public virtual PlaceDestinationCnodeDelegate,
                                    public virtual PlaceBackupKindCnodeDelegate {
 public:
  SettingsControllerImp(std::weak_ptr<SettingsControllerDelegate> delegate, CoreGetter getCore,
                        PlacePathFieldHooks hooks);

  void PostInit() override;
  void LayoutDocument(double pixelsPerPoint, Rect rect) override;
  // The bottom of "End".
  double GetDocumentHeight() override;
  void Disengage() override;

  // SettingsController
  void Engage(Core::PlaceId placeId) override;

  // TitleCnodeDelegate
  void TitleCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  Core::PlaceId TitleCnode_GetPlaceId() override;
  void TitleCnode_SetIntermediateTitle(Main::String const& title) override;

  // PlaceSourceCnodeDelegate
  bool PlaceSourceCnode_IsEditingExistingPlace() override;
  Main::String PlaceSourceCnode_GetTitle() override;
  std::optional<FileSystem::Path> PlaceSourceCnode_GetSourcePathQ() override;
  // Stores the title and the source (a title that trims to empty keeps the
  // stored one), then tells the destination field.
  void PlaceSourceCnode_Edit(Main::String const& title, std::optional<FileSystem::Path> const& oldSource,
                             std::optional<FileSystem::Path> const& newSource) override;
  void PlaceSourceCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void PlaceSourceCnode_SetWarningFlag(bool warning) override;

  // PlaceDestinationCnodeDelegate
  bool PlaceDestinationCnode_IsEditingExistingPlace() override;
  std::optional<FileSystem::Path> PlaceDestinationCnode_GetSourcePathQ() override;
  std::optional<FileSystem::Path> PlaceDestinationCnode_GetDestinationPathQ() override;
  void PlaceDestinationCnode_Edit(std::optional<FileSystem::Path> const& destination) override;
  void PlaceDestinationCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;
  void PlaceDestinationCnode_SetWarningFlag(bool warning) override;

  // PlaceBackupKindCnodeDelegate
  Core::BackupKind PlaceBackupKindCnode_GetBackupKind() override;
  void PlaceBackupKindCnode_Edit(Core::BackupKind kind) override;
  void PlaceBackupKindCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override;

  // For tests and pictures.
  Core::PlaceId GetPlaceId() const { return placeId_; }
  View* GetEndBox() const { return end_.get(); }
  TitleCnode* GetTitleCnode() const { return titleCnode_.get(); }
  PlaceSourceCnode* GetSourceCnode() const { return sourceCnode_.get(); }
  PlaceDestinationCnode* GetDestinationCnode() const { return destinationCnode_.get(); }
  PlaceBackupKindCnode* GetBackupKindCnode() const { return backupKindCnode_.get(); }

 private:
  std::shared_ptr<SettingsControllerDelegate> LockDelegate() const;
  Core::Instance& GetCore() const;
  Core::Place const& GetPlace() const;
  void SetWarningFlag(char const* name, bool warning);
  // Applies the change to a copy of the item and updates the item with it, in
  // a context whose origin is the items node (so every field refreshes).
  void EditPlace(std::function<void(Core::Place& place)> const& change);

  std::weak_ptr<SettingsControllerDelegate> delegate_;
  CoreGetter getCore_;
  PlacePathFieldHooks hooks_;
  std::shared_ptr<BoxView::Instance> end_;
  std::shared_ptr<TitleCnode> titleCnode_;
  std::shared_ptr<PlaceSourceCnode> sourceCnode_;
  std::shared_ptr<PlaceDestinationCnode> destinationCnode_;
  std::shared_ptr<PlaceBackupKindCnode> backupKindCnode_;
  Core::PlaceId placeId_ = 0;
};

}  // namespace Main::Ui::ExistingPlace
