#include "Ui/NewPlace/DestinationFieldCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Core/Instance/Instance.hpp"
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
    std::weak_ptr<PlaceDestinationCnodeDelegate> delegate, NodeCoreGetter getCore, PlacePathFieldHooks hooks) {
  return MakeShared<PlaceDestinationCnodeImp>(std::move(delegate), std::move(getCore), std::move(hooks));
}

PlaceDestinationCnodeImp::PlaceDestinationCnodeImp(std::weak_ptr<PlaceDestinationCnodeDelegate> delegate,
                                                   NodeCoreGetter getCore, PlacePathFieldHooks hooks)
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

  label_ = LabelView::Make();
  label_->SetText(AppendColon(Main::String("Destination")));
  delegate->PlaceDestinationCnode_AddView(label_, Main::String("DestinationLabel"));

  textField_ = TextFieldView::Make();
  textField_->SetDelegate(std::dynamic_pointer_cast<TextFieldView::Delegate>(self));
  // Return belongs to the window (the sheet's "Add").
  textField_->SetHandlesEnter(false);
  delegate->PlaceDestinationCnode_AddView(textField_, Main::String("DestinationTextField"));

  // Each check chooses the warning or the info image.
  warningImage_ = ImageView::Make();
  delegate->PlaceDestinationCnode_AddView(warningImage_, Main::String("DestinationWarningImage"));

  warningLabel_ = LabelView::Make();
  warningLabel_->SetMaxLineCountQ(std::nullopt);
  delegate->PlaceDestinationCnode_AddView(warningLabel_, Main::String("DestinationWarningLabel"));

  changeButton_ = SystemButtonView::Make();
  changeButton_->SetDelegate(std::dynamic_pointer_cast<SystemButtonView::Delegate>(self));
  changeButton_->SetTitle(AppendEllipsis(Main::String("Change")));
  delegate->PlaceDestinationCnode_AddView(changeButton_, Main::String("DestinationChangeButton"));

  showButton_ = SystemButtonView::Make();
  showButton_->SetDelegate(std::dynamic_pointer_cast<SystemButtonView::Delegate>(self));
  showButton_->SetTitle(Main::String("Show in File Manager"));
  delegate->PlaceDestinationCnode_AddView(showButton_, Main::String("DestinationShowButton"));
}

void PlaceDestinationCnodeImp::Engage() {
  Refresh();
  Core::Instance* const core = getCore_();
  CHECK(core != nullptr);
  core->GetPlacesCnode()->AddListener(shared_from_this(), Changeflow::AnySignalName());
}

void PlaceDestinationCnodeImp::Disengage() {
  Core::Instance* const core = getCore_();
  CHECK(core != nullptr);
  core->GetPlacesCnode()->RemoveListener(shared_from_this());
}

std::optional<PlaceDestinationWarning> PlaceDestinationCnodeImp::GetWarningQ() { return warning_; }

void PlaceDestinationCnodeImp::FocusTextField() { textField_->FocusIfPossible(); }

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
      ShowPath(renamed);
      Apply(renamed);
    }
  }
}

void PlaceDestinationCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                       std::shared_ptr<Changeflow::NodeBase> const& source,
                                                       Main::String const&, Main::String const& matchedKey,
                                                       Changeflow::SignalData const&) {
  if (context.GetOrigin() == shared_from_this()) {
    return;
  }
  Core::Instance* const core = getCore_();
  CHECK(core != nullptr);
  CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(core->GetPlacesCnode()));
  CHECK(matchedKey == Changeflow::AnySignalName());
  Refresh();
}

void PlaceDestinationCnodeImp::TextFieldView_HandleTextChanged(TextFieldView::Instance* field) {
  CHECK(field == textField_.get());
  ChangeText(false);
}

void PlaceDestinationCnodeImp::TextFieldView_HandleUnfocused(TextFieldView::Instance* field) {
  CHECK(field == textField_.get());
  ChangeText(true);
}

void PlaceDestinationCnodeImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  if (sender == changeButton_.get()) {
    RunChangePanel();
  } else {
    CHECK(sender == showButton_.get());
    RevealDestination();
  }
}

void PlaceDestinationCnodeImp::ShowPath(std::optional<FileSystem::Path> const& path) {
  // An existing item stores each keystroke and hears it back as a change of
  // the items node: a text that already gives the stored path stays as typed,
  // so the cursor stays and a just-typed trailing "/" survives.
  if (MakePathQFromTextField(textField_->GetText()) == path) {
    return;
  }
  textField_->SetText(path ? path->GetString() : Main::String());
}

void PlaceDestinationCnodeImp::Refresh() {
  std::shared_ptr<PlaceDestinationCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> const destination = delegate->PlaceDestinationCnode_GetDestinationPathQ();
  ShowPath(destination);
  Check(*delegate);
  UpdateShowButton(*delegate);
}

void PlaceDestinationCnodeImp::Check(PlaceDestinationCnodeDelegate& delegate) {
  warning_ = ComputePlaceDestinationWarningQ(delegate.PlaceDestinationCnode_GetDestinationPathQ(),
                                             delegate.PlaceDestinationCnode_GetSourcePathQ());
  if (warning_) {
    warningImage_->SetImageQ(IsPlaceDestinationNotice(*warning_) ? Theme::RegularInfoImage()
                                                                 : Theme::RegularWarningImage());
    warningLabel_->SetText(GetPlaceDestinationWarningText(*warning_));
  } else {
    warningLabel_->SetText(Main::String());
  }
  delegate.PlaceDestinationCnode_SetWarningFlag(warning_.has_value());
}

void PlaceDestinationCnodeImp::UpdateShowButton(PlaceDestinationCnodeDelegate& delegate) {
  showButton_->SetEnabled(delegate.PlaceDestinationCnode_GetDestinationPathQ().has_value());
}

void PlaceDestinationCnodeImp::ChangeText(bool editingEnded) {
  std::shared_ptr<PlaceDestinationCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> const path = MakePathQFromTextField(textField_->GetText());
  if (path) {
    Apply(path);
  } else if (!delegate->PlaceDestinationCnode_IsEditingExistingPlace()) {
    Apply(std::nullopt);
  } else if (editingEnded) {
    // An existing item's destination cannot be cleared: the stored one comes
    // back.
    std::optional<FileSystem::Path> const stored = delegate->PlaceDestinationCnode_GetDestinationPathQ();
    CHECK(stored.has_value());
    textField_->SetText(stored->GetString());
    Apply(stored);
  }
  if (editingEnded) {
    std::optional<FileSystem::Path> const stored = delegate->PlaceDestinationCnode_GetDestinationPathQ();
    textField_->SetText(stored ? stored->GetString() : Main::String());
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
  std::optional<FileSystem::Path> const start = MakePlaceDestinationPanelPathQ(
      delegate->PlaceDestinationCnode_GetDestinationPathQ(), delegate->PlaceDestinationCnode_GetSourcePathQ());
  std::weak_ptr<PlaceDestinationCnodeImp> const weakSelf =
      std::dynamic_pointer_cast<PlaceDestinationCnodeImp>(shared_from_this());
  hooks_.runOpenPanel(changeButton_->GetWindowQ(), kOpenPanelChooseFolders | kOpenPanelCreateFolders,
                      start ? std::optional<Main::String>(start->GetString()) : std::nullopt,
                      [weakSelf](std::optional<FileSystem::Path> chosen) {
                        std::shared_ptr<PlaceDestinationCnodeImp> const self = weakSelf.lock();
                        // Cancelled, or the screen went away meanwhile.
                        if (!chosen || !self) {
                          return;
                        }
                        self->textField_->SetText(chosen->GetString());
                        self->Apply(chosen);
                      });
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
