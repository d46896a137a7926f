// The "New Item" sheet: turns a file or folder into a new item. The Files
// screen makes it once and engages it for every showing with the source
// already chosen (picked in the open panel or dropped on the list). It shows
// the source, destination and backup-kind fields, fills them with suggestions
// at each engage, keeps what the fields report, enables "Add" only while the
// values can make an item, and on "Add" appends the item (with a title made
// unique among the items) and records the values as the last-used ones.
// "Cancel", Escape and closing the sheet touch nothing. The core is reached
// through a getter, asked anew at each use. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Shared/BackupKindFieldCnode.hpp"
#include "Ui/Shared/DestinationFieldCnode.hpp"
#include "Ui/Shared/SourceFieldCnode.hpp"

namespace Main::Core {
class PlacesCnode;
}

namespace Main::Ui::NewPlace {

// The width of the sheet in points, before rounding to pixels.
inline constexpr double kSheetWidthPt = 500.0;

class ControllerDelegate : public virtual Interface {
 public:
  // The sheet is done: hide it, then disengage the controller.
  virtual void NewPlaceController_Close() = 0;
  // An item was added under this id (before the sheet asks to close).
  virtual void NewPlaceController_HandlePlaceAdded(Core::PlaceId placeId) = 0;
};

class Controller : public virtual Framer::PlainController {
 public:
  // Fills the fields from the source and the suggestions. Engaging an engaged
  // sheet stops the program.
  virtual void Engage(FileSystem::Path const& source) = 0;
  // 500 points rounded to the pixels, as tall as the bottom of "End". Only
  // while engaged.
  virtual Size GetPreferredSize(double pixelsPerPoint) = 0;
};

// The destination suggested for a new item from the source S:
// - with S named, the last-used source and destination both present and the
//   last source named: the last destination itself when it has no name or
//   is named otherwise than the last source; a sibling of it named after S
//   when it bears the last source's name and has a parent;
// - else, with a cloud folder: its "EncryptedBackups" folder, with S's name
//   appended when S has one;
// - else none.
std::optional<FileSystem::Path> SuggestDestinationQ(FileSystem::Path const& source,
                                                    std::optional<FileSystem::Path> const& lastSource,
                                                    std::optional<FileSystem::Path> const& lastDestination,
                                                    std::optional<FileSystem::Path> const& cloudFolder);

// The title itself when no item has it (bytes compared), else the first free
// of "T (2)" … "T (999)", else the title itself. An empty title stops the
// program.
Main::String MakeUniquePlaceTitle(Core::PlacesCnode& places, Main::String const& title);

class ControllerImp final : public Framer::PlainControllerImp,
                            public virtual Controller,
                            public virtual SystemButtonView::Delegate,
                            public virtual PlaceSourceCnodeDelegate,
                            public virtual PlaceDestinationCnodeDelegate,
                            public virtual PlaceBackupKindCnodeDelegate {
 public:
  // Made with its views and fields. An empty delegate stops the program.
  static std::shared_ptr<Controller> Make(std::weak_ptr<ControllerDelegate> delegate,
                                          CoreGetter getCore = GetCoreOfTheApp(),
                                          PlacePathFieldHooks hooks = MakeDefaultPlacePathFieldHooks());

  ControllerImp(std::weak_ptr<ControllerDelegate> delegate, CoreGetter getCore, PlacePathFieldHooks hooks);

  void PostInit() override;
  void Layout(double pixelsPerPoint) override;
  void Disengage() override;
  String GetTitle() override;
  std::optional<String> GetSheetNameQ() override { return GetTitle(); }
  // The user closed the sheet's window: as "Cancel".
  void HandleCloseRequest() override;

  // Controller
  void Engage(FileSystem::Path const& source) override;
  Size GetPreferredSize(double pixelsPerPoint) override;

  // "Cancel" and "Add"; another sender stops the program.
  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override;

  // PlaceSourceCnodeDelegate: the sheet only keeps the values until "Add".
  bool PlaceSourceCnode_IsEditingExistingPlace() override;
  Main::String PlaceSourceCnode_GetTitle() override;
  std::optional<FileSystem::Path> PlaceSourceCnode_GetSourcePathQ() override;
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
  SystemButtonView::Instance* GetCancelButton() const { return cancelButton_.get(); }
  SystemButtonView::Instance* GetAddButton() const { return addButton_.get(); }
  View* GetEndBox() const { return end_.get(); }
  PlaceSourceCnode* GetSourceCnode() const { return sourceCnode_.get(); }
  PlaceDestinationCnode* GetDestinationCnode() const { return destinationCnode_.get(); }
  PlaceBackupKindCnode* GetBackupKindCnode() const { return backupKindCnode_.get(); }
  Main::String const& GetPlaceTitle() const { return title_; }
  std::optional<FileSystem::Path> const& GetSourceQ() const { return source_; }
  std::optional<FileSystem::Path> const& GetDestinationQ() const { return destination_; }
  Core::BackupKind GetBackupKind() const { return backupKind_; }

 private:
  std::shared_ptr<ControllerDelegate> LockDelegate() const;
  Core::Instance& GetCore() const;
  void LayOutNow(double pixelsPerPoint);
  void Update();
  void HandleWarningFlagChanged();
  void Add();

  std::weak_ptr<ControllerDelegate> delegate_;
  CoreGetter getCore_;
  PlacePathFieldHooks hooks_;
  std::shared_ptr<SystemButtonView::Instance> cancelButton_;
  std::shared_ptr<SystemButtonView::Instance> addButton_;
  std::shared_ptr<BoxView::Instance> end_;
  std::shared_ptr<PlaceSourceCnode> sourceCnode_;
  std::shared_ptr<PlaceDestinationCnode> destinationCnode_;
  std::shared_ptr<PlaceBackupKindCnode> backupKindCnode_;
  Main::String title_;
  std::optional<FileSystem::Path> source_;
  std::optional<FileSystem::Path> destination_;
  Core::BackupKind backupKind_ = Core::BackupKind::Encrypted;
  // Set only while Engage engages the fields: their warning flags then wait
  // for the one layout pass at the end.
  bool engaging_ = false;
};

}  // namespace Main::Ui::NewPlace
