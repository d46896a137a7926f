#include "Ui/NewPlace/NewPlaceController.hpp"

#include <utility>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/Format.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::NewPlace {

// ---------------------------------------------------------------------------
// Suggestions and titles

std::optional<FileSystem::Path> SuggestDestinationQ(FileSystem::Path const& source,
                                                    std::optional<FileSystem::Path> const& lastSource,
                                                    std::optional<FileSystem::Path> const& lastDestination,
                                                    std::optional<FileSystem::Path> const& cloudFolder) {
  std::optional<FileSystem::Path> const name = FileSystem::GetPathNameQ(source);
  if (name && lastSource && lastDestination) {
    if (std::optional<FileSystem::Path> const lastSourceName = FileSystem::GetPathNameQ(*lastSource)) {
      std::optional<FileSystem::Path> const lastDestinationName = FileSystem::GetPathNameQ(*lastDestination);
      if (!lastDestinationName || lastDestinationName->GetString() != lastSourceName->GetString()) {
        return lastDestination;
      }
      // Named after the last source: the new item's folder goes beside it
      // (without a parent, the cloud folder may still serve).
      if (std::optional<FileSystem::Path> const parent = FileSystem::GetParentPathQ(*lastDestination)) {
        return FileSystem::AppendPathComponent(*parent, *name);
      }
    }
  }
  if (!cloudFolder) {
    return std::nullopt;
  }
  FileSystem::Path const base =
      FileSystem::AppendPathComponent(*cloudFolder, FileSystem::MakePathFromLiteral("EncryptedBackups"));
  return name ? FileSystem::AppendPathComponent(base, *name) : base;
}

Main::String MakeUniquePlaceTitle(Core::PlacesCnode& places, Main::String const& title) {
  CHECK(!title.IsEmpty());
  int64_t const count = places.GetPlaceCount();
  auto const isTaken = [&places, count](Main::String const& candidate) {
    for (int64_t index = 0; index < count; ++index) {
      if (places.GetPlace(places.GetPlaceIdAt(index)).title.GetStdString() == candidate.GetStdString()) {
        return true;
      }
    }
    return false;
  };
  if (!isTaken(title)) {
    return title;
  }
  for (int64_t n = 2; n <= 999; ++n) {
    Main::String candidate = Main::Format(Main::String("%*% (%*%)"), title, n);
    if (!isTaken(candidate)) {
      return candidate;
    }
  }
  return title;
}

// ---------------------------------------------------------------------------
// Making

std::shared_ptr<Controller> ControllerImp::Make(std::weak_ptr<ControllerDelegate> delegate, CoreGetter getCore,
                                                PlacePathFieldHooks hooks) {
  CHECK(!delegate.expired());
  return MakeShared<ControllerImp>(std::move(delegate), std::move(getCore), std::move(hooks));
}

ControllerImp::ControllerImp(std::weak_ptr<ControllerDelegate> delegate, CoreGetter getCore,
                             PlacePathFieldHooks hooks)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)), hooks_(std::move(hooks)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<ControllerDelegate> ControllerImp::LockDelegate() const { return LockWeakDelegateChecked(delegate_); }

Core::Instance& ControllerImp::GetCore() const {
  Core::Instance* const core = RequireCore(getCore_);
  return *core;
}

void ControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  auto self = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  CHECK(self != nullptr);
  GetRootView()->SetBgColorQ(Theme::FormBgColor());

  // Titles first: a native button's new text replaces its shortcut.
  cancelButton_ = SystemButtonView::Make();
  cancelButton_->SetDelegate(std::shared_ptr<SystemButtonView::Delegate>(self));
  cancelButton_->SetTitle(Main::String("Cancel"));
  cancelButton_->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(kNoncharKeyEscape, {}));
  AddNamedView(cancelButton_.get(), Main::String("CancelButton"));

  addButton_ = SystemButtonView::Make();
  addButton_->SetDelegate(std::shared_ptr<SystemButtonView::Delegate>(self));
  addButton_->SetTitle(Main::String("Add"));
  addButton_->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(kNoncharKeyReturn, {}));
  AddNamedView(addButton_.get(), Main::String("AddButton"));

  end_ = BoxView::Make();
  AddNamedView(end_.get(), Main::String("End"));

  sourceCnode_ = PlaceSourceCnodeImp::Make(std::weak_ptr<PlaceSourceCnodeDelegate>(self), getCore_, hooks_);
  destinationCnode_ =
      PlaceDestinationCnodeImp::Make(std::weak_ptr<PlaceDestinationCnodeDelegate>(self), getCore_, hooks_);
  backupKindCnode_ = PlaceBackupKindCnodeImp::Make(std::weak_ptr<PlaceBackupKindCnodeDelegate>(self), getCore_);

  SetFlag(Main::String("SourceWarning"), false);
  SetFlag(Main::String("DestinationWarning"), false);
  SetFlag(Main::String("CancelButtonFirst"), true);
}

// ---------------------------------------------------------------------------
// Base operations

void ControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  LayOutNow(pixelsPerPoint);
}

void ControllerImp::LayOutNow(double pixelsPerPoint) {
  static Framer::LayoutResource resource(FileResource::LayoutName("NewPlace.layout"));
  FrameViewsOnRootBounds(resource, pixelsPerPoint);
}

void ControllerImp::Disengage() {
  backupKindCnode_->Disengage();
  destinationCnode_->Disengage();
  sourceCnode_->Disengage();
  Framer::PlainControllerImp::Disengage();
}

String ControllerImp::GetTitle() { return Main::String("New Item"); }

void ControllerImp::HandleCloseRequest() { LockDelegate()->NewPlaceController_Close(); }

// ---------------------------------------------------------------------------
// Engaging

void ControllerImp::Engage(FileSystem::Path const& source) {
  EngageBase([this, &source] {
    Core::Instance& core = GetCore();
    std::shared_ptr<Core::Settings::Cnode> const settings = core.GetSettingsCnode();
    title_ = Core::MakeDefaultPlaceTitle(source);
    source_ = source;
    std::optional<FileSystem::Path> cloudFolder;
    std::shared_ptr<Core::ServiceDetector::Cnode> const detector = core.GetServiceDetectorCnode();
    if (std::optional<Core::ServiceDetector::Service> const service = detector->GetFirstServiceQ()) {
      cloudFolder = detector->GetServicePath(*service);
    }
    destination_ = SuggestDestinationQ(source, settings->GetLastUsedPlaceSourcePathQ(),
                                       settings->GetLastUsedPlaceDestinationDirectoryPathQ(), cloudFolder);
    backupKind_ = settings->GetLastUsedPlaceBackupKind();

    engaging_ = true;
    sourceCnode_->Engage();
    destinationCnode_->Engage();
    backupKindCnode_->Engage();
    engaging_ = false;

    View* root = GetRootView();
    double const pixelsPerPoint = root->GetPixelsPerPoint();
    Rect frame = root->GetFramePt();
    frame.size.width = RoundPtToPixels(kSheetWidthPt, pixelsPerPoint);
    root->SetFramePt(frame);
    LayOutNow(pixelsPerPoint);
    Update();
    if (source_ && !destination_) {
      destinationCnode_->FocusTextField();
    } else {
      // Qt would give the focus to the first button, which then takes Return
      // for itself: a field leaves Return to "Add".
      auto* sourceField = dynamic_cast<TextFieldView::Instance*>(FindNamedView(Main::String("SourceTextField")));
      CHECK(sourceField != nullptr);
      sourceField->FocusIfPossible();
    }
  });
}

Size ControllerImp::GetPreferredSize(double pixelsPerPoint) {
  CHECK(IsEngaged());
  Rect const endFrame = end_->GetFramePt();
  return Size{RoundPtToPixels(kSheetWidthPt, pixelsPerPoint), endFrame.origin.y + endFrame.size.height};
}

// ---------------------------------------------------------------------------
// Keeping the sheet in step with the fields

void ControllerImp::Update() {
  std::optional<PlaceSourceWarning> const sourceWarning = sourceCnode_->GetWarningQ();
  std::optional<PlaceDestinationWarning> const destinationWarning = destinationCnode_->GetWarningQ();
  bool const sourceOk = !sourceWarning || *sourceWarning == PlaceSourceWarning::DoesNotExist;
  bool const destinationOk = !destinationWarning || *destinationWarning == PlaceDestinationWarning::WillBeCreated;
  bool const enabled = source_.has_value() && destination_.has_value() && sourceOk && destinationOk;
  if (addButton_->IsEnabled() != enabled) {
    addButton_->SetEnabled(enabled);
  }
  View* root = GetRootView();
  Rect const endFrame = end_->GetFramePt();
  Rect frame = root->GetFramePt();
  double const height = endFrame.origin.y + endFrame.size.height;
  if (frame.size.height != height) {
    frame.size.height = height;
    root->SetFramePt(frame);
    FitWindowToRootView();
  }
}

void ControllerImp::HandleWarningFlagChanged() {
  GetRootView()->InvalidateLayout();
  if (engaging_) {
    return;  // Engage lays out once its fields are all engaged
  }
  LayOutNow(GetRootView()->GetPixelsPerPoint());
  Update();
}

// ---------------------------------------------------------------------------
// Buttons

void ControllerImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  if (sender == cancelButton_.get()) {
    LockDelegate()->NewPlaceController_Close();
  } else if (sender == addButton_.get()) {
    Add();
  } else {
    CHECK(false);
  }
}

void ControllerImp::Add() {
  Main::String const title = MakeUniquePlaceTitle(*GetCore().GetPlacesCnode(), title_);
  CHECK(source_.has_value());
  CHECK(destination_.has_value());
  Core::PlaceId id = 0;
  {
    std::shared_ptr<Core::PlacesCnode> const places = GetCore().GetPlacesCnode();
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    id = places->Create(*context, Core::Place{title, source_, destination_, backupKind_}, places->GetPlaceCount());
  }
  {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
    GetCore().GetSettingsCnode()->SetLastUsedPlaceSettings(*context, source_, destination_, backupKind_);
  }
  std::shared_ptr<ControllerDelegate> const delegate = LockDelegate();
  delegate->NewPlaceController_HandlePlaceAdded(id);
  delegate->NewPlaceController_Close();
}

// ---------------------------------------------------------------------------
// The fields' delegates

bool ControllerImp::PlaceSourceCnode_IsEditingExistingPlace() { return false; }

Main::String ControllerImp::PlaceSourceCnode_GetTitle() { return title_; }

std::optional<FileSystem::Path> ControllerImp::PlaceSourceCnode_GetSourcePathQ() { return source_; }

void ControllerImp::PlaceSourceCnode_Edit(Main::String const& title, std::optional<FileSystem::Path> const& oldSource,
                                          std::optional<FileSystem::Path> const& newSource) {
  title_ = title;
  source_ = newSource;
  Update();
  destinationCnode_->HandleSourceChanged(oldSource, newSource);
}

void ControllerImp::PlaceSourceCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

void ControllerImp::PlaceSourceCnode_SetWarningFlag(bool warning) {
  SetFlag(Main::String("SourceWarning"), warning);
  HandleWarningFlagChanged();
}

bool ControllerImp::PlaceDestinationCnode_IsEditingExistingPlace() { return false; }

std::optional<FileSystem::Path> ControllerImp::PlaceDestinationCnode_GetSourcePathQ() { return source_; }

std::optional<FileSystem::Path> ControllerImp::PlaceDestinationCnode_GetDestinationPathQ() { return destination_; }

void ControllerImp::PlaceDestinationCnode_Edit(std::optional<FileSystem::Path> const& destination) {
  destination_ = destination;
  Update();
}

void ControllerImp::PlaceDestinationCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

void ControllerImp::PlaceDestinationCnode_SetWarningFlag(bool warning) {
  SetFlag(Main::String("DestinationWarning"), warning);
  HandleWarningFlagChanged();
}

Core::BackupKind ControllerImp::PlaceBackupKindCnode_GetBackupKind() { return backupKind_; }

void ControllerImp::PlaceBackupKindCnode_Edit(Core::BackupKind kind) { backupKind_ = kind; }

void ControllerImp::PlaceBackupKindCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view.get(), name);
}

}  // namespace Main::Ui::NewPlace
