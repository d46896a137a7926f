#include "Ui/Shared/DestinationFieldCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Core/Model/Place.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {

Main::String GetPlaceDestinationWarningText(PlaceDestinationWarning warning) {
  switch (warning) {
    case PlaceDestinationWarning::MissingPath:
      return Main::String("Please specify destination directory path");
    case PlaceDestinationWarning::WillBeCreated:
      return Main::String("Destination folder does not exist and will be created");
    case PlaceDestinationWarning::NotDirectory:
      return Main::String("Destination is not a directory");
    case PlaceDestinationWarning::NotAbsolute:
      return Main::String("Destination path is not absolute");
    case PlaceDestinationWarning::TildeExpansionFailed:
      return Main::String("Tilde expansion failed");
    case PlaceDestinationWarning::InsideSource:
      return Main::String("Destination path is inside source path");
  }
  CHECK(false);
  return Main::String();
}

bool IsPlaceDestinationNotice(PlaceDestinationWarning warning) {
  return warning == PlaceDestinationWarning::WillBeCreated;
}

std::optional<PlaceDestinationWarning> ComputePlaceDestinationWarningQ(
    std::optional<FileSystem::Path> const& destination, std::optional<FileSystem::Path> const& source) {
  if (!destination) {
    return PlaceDestinationWarning::MissingPath;
  }
  Core::PlacePathsCheck const check = Core::CheckPlacePaths(*destination, source);
  if (check.issue) {
    switch (static_cast<Core::DestinationPathIssueKind>(check.issue->kind)) {
      case Core::DestinationPathIssueKind::TildeExpansionFailed:
        return PlaceDestinationWarning::TildeExpansionFailed;
      case Core::DestinationPathIssueKind::NotAbsolute:
        return PlaceDestinationWarning::NotAbsolute;
      case Core::DestinationPathIssueKind::InsideSource:
        return PlaceDestinationWarning::InsideSource;
    }
    CHECK(false);
  }
  CHECK(check.destination.has_value());
  // The item itself, not what a link names: a link is taken as the folder.
  std::optional<FileSystem::FileKind> const kind = FileSystem::GetFileKindQ(*check.destination);
  if (!kind) {
    return PlaceDestinationWarning::WillBeCreated;
  }
  switch (*kind) {
    case FileSystem::FileKind::RegularFile:
    case FileSystem::FileKind::Other:
      return PlaceDestinationWarning::NotDirectory;
    case FileSystem::FileKind::Directory:
    case FileSystem::FileKind::SymbolicLink:
    case FileSystem::FileKind::AliasFile:
      return std::nullopt;
  }
  CHECK(false);
  return std::nullopt;
}

std::optional<FileSystem::Path> MakePlaceDestinationPanelPathQ(std::optional<FileSystem::Path> const& destination,
                                                               std::optional<FileSystem::Path> const& source) {
  if (!destination) {
    return std::nullopt;
  }
  Core::PlacePathsCheck check = Core::CheckPlacePaths(*destination, source);
  if (!check.issue && check.destination) {
    return std::move(check.destination);
  }
  return destination;
}

std::shared_ptr<PlaceDestinationCnode> PlaceDestinationCnodeImp::Make(
    std::weak_ptr<PlaceDestinationCnodeDelegate> delegate, CoreGetter getCore, PlacePathFieldHooks hooks) {
  return MakeShared<PlaceDestinationCnodeImp>(std::move(delegate), std::move(getCore), std::move(hooks));
}

PlaceDestinationCnodeImp::PlaceDestinationCnodeImp(std::weak_ptr<PlaceDestinationCnodeDelegate> delegate,
                                                   CoreGetter getCore, PlacePathFieldHooks hooks)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)), hooks_(std::move(hooks)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
  CHECK(hooks_.runOpenPanel != nullptr);
  CHECK(hooks_.reveal != nullptr);
}

std::shared_ptr<PlaceDestinationCnodeDelegate> PlaceDestinationCnodeImp::LockDelegate() const {
  return LockWeakDelegateChecked(delegate_);
}

void PlaceDestinationCnodeImp::PostInit() {
  Initable::PostInit();
  std::shared_ptr<PlaceDestinationCnodeDelegate> const delegate = LockDelegate();
  auto const self = shared_from_this();
  // Each check chooses the warning or the info image.
  views_.Make(Main::String("Destination"), std::dynamic_pointer_cast<TextFieldView::Delegate>(self),
              std::dynamic_pointer_cast<SystemButtonView::Delegate>(self),
              [&delegate](std::shared_ptr<View> const& view, Main::String const& name) {
                delegate->PlaceDestinationCnode_AddView(view, name);
              });
}

void PlaceDestinationCnodeImp::Engage() {
  Refresh();
  ListenToPlacesCnode(getCore_, shared_from_this());
}

void PlaceDestinationCnodeImp::Disengage() { StopListeningToPlacesCnode(getCore_, shared_from_this()); }

std::optional<PlaceDestinationWarning> PlaceDestinationCnodeImp::GetWarningQ() { return warning_; }

void PlaceDestinationCnodeImp::FocusTextField() { views_.textField->FocusIfPossible(); }

void PlaceDestinationCnodeImp::HandleSourceChanged(std::optional<FileSystem::Path> const& oldSource,
                                                   std::optional<FileSystem::Path> const& newSource) {
  std::shared_ptr<PlaceDestinationCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> const destination = delegate->PlaceDestinationCnode_GetDestinationPathQ();
  if (!oldSource || !newSource || !destination) {
    return;
  }
  std::optional<FileSystem::Path> const oldName = FileSystem::GetPathNameQ(*oldSource);
  std::optional<FileSystem::Path> const newName = FileSystem::GetPathNameQ(*newSource);
  std::optional<FileSystem::Path> const destinationName = FileSystem::GetPathNameQ(*destination);
  if (!oldName || !newName || !destinationName) {
    return;
  }
  Check(*delegate);
  // A destination named after the source follows its new name, as the New
  // Item sheet's suggestion was made.
  if (*destinationName == *oldName) {
    if (std::optional<FileSystem::Path> const parent = FileSystem::GetParentPathQ(*destination)) {
      FileSystem::Path const renamed = FileSystem::AppendPathComponent(*parent, *newName);
      views_.ShowPath(renamed);
      Apply(renamed);
    }
  }
}

void PlaceDestinationCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                       std::shared_ptr<Changeflow::NodeBase> const& source,
                                                       Main::String const&, Main::String const& matchedKey,
                                                       Changeflow::SignalData const&) {
  if (IsPlacesCnodeChangeToShow(getCore_, shared_from_this(), context, source, matchedKey)) {
    Refresh();
  }
}

void PlaceDestinationCnodeImp::TextFieldView_HandleTextChanged(TextFieldView::Instance* field) {
  CHECK(field == views_.textField.get());
  ChangeText(false);
}

void PlaceDestinationCnodeImp::TextFieldView_HandleUnfocused(TextFieldView::Instance* field) {
  CHECK(field == views_.textField.get());
  ChangeText(true);
}

void PlaceDestinationCnodeImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  if (sender == views_.changeButton.get()) {
    RunChangePanel();
  } else {
    CHECK(sender == views_.showButton.get());
    RevealDestination();
  }
}

void PlaceDestinationCnodeImp::Refresh() {
  std::shared_ptr<PlaceDestinationCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> const destination = delegate->PlaceDestinationCnode_GetDestinationPathQ();
  views_.ShowPath(destination);
  Check(*delegate);
  UpdateShowButton(*delegate);
}

void PlaceDestinationCnodeImp::Check(PlaceDestinationCnodeDelegate& delegate) {
  warning_ = ComputePlaceDestinationWarningQ(delegate.PlaceDestinationCnode_GetDestinationPathQ(),
                                             delegate.PlaceDestinationCnode_GetSourcePathQ());
  if (warning_) {
    views_.warningImage->SetImageQ(IsPlaceDestinationNotice(*warning_) ? Theme::RegularInfoImage()
                                                                       : Theme::RegularWarningImage());
    views_.warningLabel->SetText(GetPlaceDestinationWarningText(*warning_));
  } else {
    views_.warningLabel->SetText(Main::String());
  }
  delegate.PlaceDestinationCnode_SetWarningFlag(warning_.has_value());
}

void PlaceDestinationCnodeImp::UpdateShowButton(PlaceDestinationCnodeDelegate& delegate) {
  views_.showButton->SetEnabled(delegate.PlaceDestinationCnode_GetDestinationPathQ().has_value());
}

void PlaceDestinationCnodeImp::ChangeText(bool editingEnded) {
  std::shared_ptr<PlaceDestinationCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> const path = views_.GetTextPathQ();
  if (path) {
    Apply(path);
  } else if (!delegate->PlaceDestinationCnode_IsEditingExistingPlace()) {
    Apply(std::nullopt);
  } else if (editingEnded) {
    // An existing item's destination cannot be cleared: the stored one comes
    // back.
    std::optional<FileSystem::Path> const stored = delegate->PlaceDestinationCnode_GetDestinationPathQ();
    CHECK(stored.has_value());
    views_.ShowStoredPath(stored);
    Apply(stored);
  }
  if (editingEnded) {
    views_.ShowStoredPath(delegate->PlaceDestinationCnode_GetDestinationPathQ());
  }
}

void PlaceDestinationCnodeImp::Apply(std::optional<FileSystem::Path> const& path) {
  std::shared_ptr<PlaceDestinationCnodeDelegate> const delegate = LockDelegate();
  delegate->PlaceDestinationCnode_Edit(path);
  Check(*delegate);
  UpdateShowButton(*delegate);
}

void PlaceDestinationCnodeImp::RunChangePanel() {
  std::shared_ptr<PlaceDestinationCnodeDelegate> const delegate = LockDelegate();
  views_.RunChangePanel(hooks_, kOpenPanelChooseFolders | kOpenPanelCreateFolders,
                        MakePlaceDestinationPanelPathQ(delegate->PlaceDestinationCnode_GetDestinationPathQ(),
                                                       delegate->PlaceDestinationCnode_GetSourcePathQ()),
                        shared_from_this(), [this](FileSystem::Path const& chosen) { Apply(chosen); });
}

void PlaceDestinationCnodeImp::RevealDestination() {
  std::shared_ptr<PlaceDestinationCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> const destination = delegate->PlaceDestinationCnode_GetDestinationPathQ();
  CHECK(destination.has_value());
  std::optional<FileSystem::Path> const path =
      MakePlaceDestinationPanelPathQ(destination, delegate->PlaceDestinationCnode_GetSourcePathQ());
  CHECK(path.has_value());
  hooks_.reveal(*path);
}

}  // namespace Main::Ui
