#include "Ui/ExistingPlace/SettingsController.hpp"

#include <utility>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::ExistingPlace {

std::shared_ptr<SettingsController> SettingsController::Create(std::weak_ptr<SettingsControllerDelegate> delegate,
                                                               CoreGetter getCore, PlacePathFieldHooks hooks) {
  return MakeShared<SettingsControllerImp>(std::move(delegate), std::move(getCore), std::move(hooks));
}

SettingsControllerImp::SettingsControllerImp(std::weak_ptr<SettingsControllerDelegate> delegate,
                                             CoreGetter getCore, PlacePathFieldHooks hooks)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)), hooks_(std::move(hooks)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
}

std::shared_ptr<SettingsControllerDelegate> SettingsControllerImp::LockDelegate() const {
  return LockWeakDelegateChecked(delegate_);
}

Core::Instance& SettingsControllerImp::GetCore() const { return *RequireCore(getCore_); }

Core::Place const& SettingsControllerImp::GetPlace() const {
  return GetCore().GetPlacesCnode()->GetPlace(placeId_);
}

void SettingsControllerImp::PostInit() {
  Framer::ScrollControllerImp::PostInit();
  auto const self = std::dynamic_pointer_cast<SettingsControllerImp>(shared_from_this());
  CHECK(self != nullptr);
  GetScrollView()->SetBgColorQ(Theme::WindowBgColor());

  end_ = BoxView::Make();
  AddNamedView(end_, Main::String("End"));

  titleCnode_ = TitleCnode::Create(std::weak_ptr<TitleCnodeDelegate>(self), getCore_);
  sourceCnode_ = PlaceSourceCnodeImp::Make(std::weak_ptr<PlaceSourceCnodeDelegate>(self), getCore_, hooks_);
  destinationCnode_ =
      PlaceDestinationCnodeImp::Make(std::weak_ptr<PlaceDestinationCnodeDelegate>(self), getCore_, hooks_);
  backupKindCnode_ = PlaceBackupKindCnodeImp::Make(std::weak_ptr<PlaceBackupKindCnodeDelegate>(self), getCore_);

  SetFlag(Main::String("SourceWarning"), false);
  SetFlag(Main::String("DestinationWarning"), false);
}

void SettingsControllerImp::LayoutDocument(double pixelsPerPoint, Rect rect) {
  Framer::ScrollControllerImp::LayoutDocument(pixelsPerPoint, rect);
  static Framer::LayoutResource resource(FileResource::LayoutName("ExistingPlace-Settings.layout"));
  FrameViewsInDocument(resource, rect, pixelsPerPoint);
}

double SettingsControllerImp::GetDocumentHeight() {
  Rect const frame = end_->GetFramePt();
  return frame.origin.y + frame.size.height;
}

void SettingsControllerImp::Disengage() {
  backupKindCnode_->Disengage();
  destinationCnode_->Disengage();
  sourceCnode_->Disengage();
  titleCnode_->Disengage();
  Framer::ScrollControllerImp::Disengage();
}

void SettingsControllerImp::Engage(Core::PlaceId placeId) {
  EngageBase([this, placeId] {
    CHECK(GetCore().GetPlacesCnode()->HasPlace(placeId));
    placeId_ = placeId;
    titleCnode_->Engage();
    sourceCnode_->Engage();
    destinationCnode_->Engage();
    backupKindCnode_->Engage();
  });
}

void SettingsControllerImp::SetWarningFlag(char const* name, bool warning) {
  SetFlag(Main::String(name), warning);
  GetRootView()->InvalidateLayout();
}

void SettingsControllerImp::EditPlace(std::function<void(Core::Place& place)> const& change) {
  CHECK(change != nullptr);
  std::shared_ptr<Core::PlacesCnode> const places = GetCore().GetPlacesCnode();
  Core::Place copy = places->GetPlace(placeId_);
  change(copy);
  // The items node as origin: every listener, this form's fields among them,
  // takes the change as coming from elsewhere and shows it.
  Changeflow::ContextPtr const context = Changeflow::MakeContext(places);
  places->Update(*context, placeId_, std::move(copy));
}

// ---------------------------------------------------------------------------
// Title

void SettingsControllerImp::TitleCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view, name);
}

Core::PlaceId SettingsControllerImp::TitleCnode_GetPlaceId() { return placeId_; }

void SettingsControllerImp::TitleCnode_SetIntermediateTitle(Main::String const& title) {
  LockDelegate()->SettingsController_SetIntermediateTitle(title);
}

// ---------------------------------------------------------------------------
// Source

bool SettingsControllerImp::PlaceSourceCnode_IsEditingExistingPlace() { return true; }

Main::String SettingsControllerImp::PlaceSourceCnode_GetTitle() { return GetPlace().title; }

std::optional<FileSystem::Path> SettingsControllerImp::PlaceSourceCnode_GetSourcePathQ() { return GetPlace().source; }

void SettingsControllerImp::PlaceSourceCnode_Edit(Main::String const& title,
                                                  std::optional<FileSystem::Path> const& oldSource,
                                                  std::optional<FileSystem::Path> const& newSource) {
  CHECK(oldSource.has_value());
  CHECK(newSource.has_value());
  // The field proposes the new source's name as the title; a name of white
  // space only ("/a/ /") is typed text, not a fault: the item keeps its title.
  bool const titleUsable = !Trim(title, true, true).GetStdString().empty();
  EditPlace([&title, &newSource, titleUsable](Core::Place& place) {
    if (titleUsable) {
      place.title = title;
    }
    place.source = newSource;
  });
  destinationCnode_->HandleSourceChanged(oldSource, newSource);
}

void SettingsControllerImp::PlaceSourceCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) {
  AddNamedView(view, name);
}

void SettingsControllerImp::PlaceSourceCnode_SetWarningFlag(bool warning) { SetWarningFlag("SourceWarning", warning); }

// ---------------------------------------------------------------------------
// Destination

bool SettingsControllerImp::PlaceDestinationCnode_IsEditingExistingPlace() { return true; }

std::optional<FileSystem::Path> SettingsControllerImp::PlaceDestinationCnode_GetSourcePathQ() {
  return GetPlace().source;
}

std::optional<FileSystem::Path> SettingsControllerImp::PlaceDestinationCnode_GetDestinationPathQ() {
  return GetPlace().destination;
}

void SettingsControllerImp::PlaceDestinationCnode_Edit(std::optional<FileSystem::Path> const& destination) {
  EditPlace([&destination](Core::Place& place) {
    CHECK(destination.has_value());
    place.destination = destination;
  });
}

void SettingsControllerImp::PlaceDestinationCnode_AddView(std::shared_ptr<View> const& view,
                                                          Main::String const& name) {
  AddNamedView(view, name);
}

void SettingsControllerImp::PlaceDestinationCnode_SetWarningFlag(bool warning) {
  SetWarningFlag("DestinationWarning", warning);
}

// ---------------------------------------------------------------------------
// Backup kind

Core::BackupKind SettingsControllerImp::PlaceBackupKindCnode_GetBackupKind() { return GetPlace().backupKind; }

void SettingsControllerImp::PlaceBackupKindCnode_Edit(Core::BackupKind kind) {
  EditPlace([kind](Core::Place& place) { place.backupKind = kind; });
}

void SettingsControllerImp::PlaceBackupKindCnode_AddView(std::shared_ptr<View> const& view,
                                                         Main::String const& name) {
  AddNamedView(view, name);
}

}  // namespace Main::Ui::ExistingPlace
