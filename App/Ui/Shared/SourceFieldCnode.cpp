#include "Ui/Shared/SourceFieldCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Core/Model/Place.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {

Main::String GetPlaceSourceWarningText(PlaceSourceWarning warning) {
  switch (warning) {
    case PlaceSourceWarning::MissingPath:
      return Main::String("Please specify source path");
    case PlaceSourceWarning::DoesNotExist:
      return Main::String("Source file does not exist");
    case PlaceSourceWarning::NoFileName:
      return Main::String("No file name in source path");
    case PlaceSourceWarning::NotAbsolute:
      return Main::String("Source path is not absolute");
    case PlaceSourceWarning::TildeExpansionFailed:
      return Main::String("Tilde expansion failed");
  }
  CHECK(false);
  return Main::String();
}

std::optional<PlaceSourceWarning> ComputePlaceSourceWarningQ(std::optional<FileSystem::Path> const& source) {
  if (!source) {
    return PlaceSourceWarning::MissingPath;
  }
  Core::PlacePathAnalysis const analysis = Core::AnalyzePlacePath(*source);
  if (analysis.issue) {
    switch (static_cast<Core::SourcePathIssueKind>(analysis.issue->kind)) {
      case Core::SourcePathIssueKind::TildeExpansionFailed:
        return PlaceSourceWarning::TildeExpansionFailed;
      case Core::SourcePathIssueKind::NotAbsolute:
        return PlaceSourceWarning::NotAbsolute;
      case Core::SourcePathIssueKind::NoName:
        return PlaceSourceWarning::NoFileName;
    }
    CHECK(false);
  }
  CHECK(analysis.path.has_value());
  // lstat: a dangling link is something that exists.
  if (!FileSystem::Exists(*analysis.path)) {
    return PlaceSourceWarning::DoesNotExist;
  }
  return std::nullopt;
}

std::optional<FileSystem::Path> MakePlaceSourcePanelPathQ(std::optional<FileSystem::Path> const& source) {
  if (!source) {
    return std::nullopt;
  }
  Core::PlacePathAnalysis analysis = Core::AnalyzePlacePath(*source);
  if (!analysis.issue && analysis.path) {
    return std::move(analysis.path);
  }
  return source;
}

std::shared_ptr<PlaceSourceCnode> PlaceSourceCnodeImp::Make(std::weak_ptr<PlaceSourceCnodeDelegate> delegate,
                                                            CoreGetter getCore, PlacePathFieldHooks hooks) {
  return MakeShared<PlaceSourceCnodeImp>(std::move(delegate), std::move(getCore), std::move(hooks));
}

PlaceSourceCnodeImp::PlaceSourceCnodeImp(std::weak_ptr<PlaceSourceCnodeDelegate> delegate, CoreGetter getCore,
                                         PlacePathFieldHooks hooks)
    : delegate_(std::move(delegate)), getCore_(std::move(getCore)), hooks_(std::move(hooks)) {
  CHECK(!delegate_.expired());
  CHECK(getCore_ != nullptr);
  CHECK(hooks_.runOpenPanel != nullptr);
  CHECK(hooks_.reveal != nullptr);
}

std::shared_ptr<PlaceSourceCnodeDelegate> PlaceSourceCnodeImp::LockDelegate() const {
  return LockWeakDelegateChecked(delegate_);
}

void PlaceSourceCnodeImp::PostInit() {
  Initable::PostInit();
  std::shared_ptr<PlaceSourceCnodeDelegate> const delegate = LockDelegate();
  auto const self = shared_from_this();
  views_.Make(Main::String("Source"), std::dynamic_pointer_cast<TextFieldView::Delegate>(self),
              std::dynamic_pointer_cast<SystemButtonView::Delegate>(self),
              [&delegate](std::shared_ptr<View> const& view, Main::String const& name) {
                delegate->PlaceSourceCnode_AddView(view, name);
              });
  views_.warningImage->SetImageQ(Theme::RegularWarningImage());
  // Nothing is checked before the first Refresh.
}

void PlaceSourceCnodeImp::Engage() {
  ListenToPlacesCnode(getCore_, shared_from_this());
  Refresh();
}

void PlaceSourceCnodeImp::Disengage() { StopListeningToPlacesCnode(getCore_, shared_from_this()); }

std::optional<PlaceSourceWarning> PlaceSourceCnodeImp::GetWarningQ() { return warning_; }

void PlaceSourceCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                                  std::shared_ptr<Changeflow::NodeBase> const& source,
                                                  Main::String const&, Main::String const& matchedKey,
                                                  Changeflow::SignalData const&) {
  if (IsPlacesCnodeChangeToShow(getCore_, shared_from_this(), context, source, matchedKey)) {
    Refresh();
  }
}

void PlaceSourceCnodeImp::TextFieldView_HandleTextChanged(TextFieldView::Instance* field) {
  CHECK(field == views_.textField.get());
  // An existing item keeps its source until the user is done with the text.
  if (!LockDelegate()->PlaceSourceCnode_IsEditingExistingPlace()) {
    ChangeText(false);
  }
}

void PlaceSourceCnodeImp::TextFieldView_HandleUnfocused(TextFieldView::Instance* field) {
  CHECK(field == views_.textField.get());
  ChangeText(true);
}

void PlaceSourceCnodeImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  if (sender == views_.changeButton.get()) {
    RunChangePanel();
  } else {
    CHECK(sender == views_.showButton.get());
    RevealSource();
  }
}

void PlaceSourceCnodeImp::Refresh() {
  std::shared_ptr<PlaceSourceCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> const source = delegate->PlaceSourceCnode_GetSourcePathQ();
  views_.ShowPath(source);
  Check(*delegate);
  UpdateShowButton(*delegate);
}

void PlaceSourceCnodeImp::Check(PlaceSourceCnodeDelegate& delegate) {
  warning_ = ComputePlaceSourceWarningQ(delegate.PlaceSourceCnode_GetSourcePathQ());
  views_.warningLabel->SetText(warning_ ? GetPlaceSourceWarningText(*warning_) : Main::String());
  delegate.PlaceSourceCnode_SetWarningFlag(warning_.has_value());
}

void PlaceSourceCnodeImp::UpdateShowButton(PlaceSourceCnodeDelegate& delegate) {
  views_.showButton->SetEnabled(delegate.PlaceSourceCnode_GetSourcePathQ().has_value());
}

void PlaceSourceCnodeImp::ChangeText(bool editingEnded) {
  std::shared_ptr<PlaceSourceCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> path = views_.GetTextPathQ();
  if (!path && editingEnded && delegate->PlaceSourceCnode_IsEditingExistingPlace()) {
    // An existing item's source cannot be cleared: the stored one comes back.
    path = delegate->PlaceSourceCnode_GetSourcePathQ();
    CHECK(path.has_value());
    views_.ShowStoredPath(path);
  }
  Apply(path);
  if (editingEnded) {
    // The tidied path (trimmed, without a trailing separator).
    views_.ShowStoredPath(delegate->PlaceSourceCnode_GetSourcePathQ());
  }
}

void PlaceSourceCnodeImp::Apply(std::optional<FileSystem::Path> const& path) {
  std::shared_ptr<PlaceSourceCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> const oldSource = delegate->PlaceSourceCnode_GetSourcePathQ();
  Main::String title;
  if (!delegate->PlaceSourceCnode_IsEditingExistingPlace()) {
    title = path ? Core::MakeDefaultPlaceTitle(*path) : Main::String();
  } else {
    CHECK(path.has_value());
    CHECK(oldSource.has_value());
    title = delegate->PlaceSourceCnode_GetTitle();
    // The title follows the path only while it still is the old path's name:
    // a title the user chose stays.
    Core::PlacePathAnalysis const oldAnalysis = Core::AnalyzePlacePath(*oldSource);
    if (!oldAnalysis.issue && oldAnalysis.name && oldAnalysis.name->GetString() == title) {
      Core::PlacePathAnalysis const newAnalysis = Core::AnalyzePlacePath(*path);
      title = !newAnalysis.issue && newAnalysis.name ? newAnalysis.name->GetString() : path->GetString();
    }
  }
  delegate->PlaceSourceCnode_Edit(title, oldSource, path);
  Check(*delegate);
  UpdateShowButton(*delegate);
}

void PlaceSourceCnodeImp::RunChangePanel() {
  views_.RunChangePanel(hooks_, kOpenPanelChooseFiles | kOpenPanelChooseFolders,
                        MakePlaceSourcePanelPathQ(LockDelegate()->PlaceSourceCnode_GetSourcePathQ()),
                        shared_from_this(), [this](FileSystem::Path const& chosen) { Apply(chosen); });
}

void PlaceSourceCnodeImp::RevealSource() {
  std::optional<FileSystem::Path> const source = LockDelegate()->PlaceSourceCnode_GetSourcePathQ();
  CHECK(source.has_value());
  std::optional<FileSystem::Path> const path = MakePlaceSourcePanelPathQ(source);
  CHECK(path.has_value());
  hooks_.reveal(*path);
}

}  // namespace Main::Ui
