#include "Ui/NewPlace/SourceFieldCnode.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Panels/Reveal.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {

std::optional<FileSystem::Path> MakePathQFromTextField(Main::String const& text) {
  std::optional<FileSystem::Path> path = FileSystem::MakePathQ(Trim(text, true, true));
  if (!path) {
    return std::nullopt;
  }
  return FileSystem::MakePathWithoutTrailingSeparator(*path);
}

PlacePathFieldHooks MakeDefaultPlacePathFieldHooks() {
  PlacePathFieldHooks hooks;
  hooks.runOpenPanel = [](Window* window, OpenPanelOptions options, std::optional<Main::String> const& initialDirectory,
                          PanelCompletion completion) {
    // The dialog opens folders only: a start that is a file (or nothing yet)
    // opens the folder that holds it.
    std::optional<Main::String> directory = initialDirectory;
    if (std::optional<FileSystem::Path> const start = directory ? FileSystem::MakePathQ(*directory) : std::nullopt) {
      std::optional<FileSystem::StatusRecord> const status = FileSystem::StatQ(*start);
      if (!status || FileSystem::GetFileKindQ(*start, *status) != FileSystem::FileKind::Directory) {
        std::optional<FileSystem::Path> const parent = FileSystem::GetParentPathQ(*start);
        directory = parent ? std::optional<Main::String>(parent->GetString()) : std::nullopt;
      }
    }
    RunOpenPanel(window != nullptr ? kPanelSheet : kPanelApplicationModal, window, options, std::nullopt, std::nullopt,
                 Main::String("Select"), directory, std::move(completion));
  };
  hooks.reveal = [](FileSystem::Path const& path) { RevealPathInFinder(path); };
  return hooks;
}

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
                                                            NodeCoreGetter getCore, PlacePathFieldHooks hooks) {
  return MakeShared<PlaceSourceCnodeImp>(std::move(delegate), std::move(getCore), std::move(hooks));
}

PlaceSourceCnodeImp::PlaceSourceCnodeImp(std::weak_ptr<PlaceSourceCnodeDelegate> delegate, NodeCoreGetter getCore,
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

  label_ = LabelView::Make();
  label_->SetText(AppendColon(Main::String("Source")));
  delegate->PlaceSourceCnode_AddView(label_, Main::String("SourceLabel"));

  textField_ = TextFieldView::Make();
  textField_->SetDelegate(std::dynamic_pointer_cast<TextFieldView::Delegate>(self));
  // Return belongs to the window (the sheet's "Add").
  textField_->SetHandlesEnter(false);
  delegate->PlaceSourceCnode_AddView(textField_, Main::String("SourceTextField"));

  warningImage_ = ImageView::Make();
  warningImage_->SetImageQ(Theme::RegularWarningImage());
  delegate->PlaceSourceCnode_AddView(warningImage_, Main::String("SourceWarningImage"));

  warningLabel_ = LabelView::Make();
  warningLabel_->SetMaxLineCountQ(std::nullopt);
  delegate->PlaceSourceCnode_AddView(warningLabel_, Main::String("SourceWarningLabel"));

  changeButton_ = SystemButtonView::Make();
  changeButton_->SetDelegate(std::dynamic_pointer_cast<SystemButtonView::Delegate>(self));
  changeButton_->SetTitle(AppendEllipsis(Main::String("Change")));
  delegate->PlaceSourceCnode_AddView(changeButton_, Main::String("SourceChangeButton"));

  showButton_ = SystemButtonView::Make();
  showButton_->SetDelegate(std::dynamic_pointer_cast<SystemButtonView::Delegate>(self));
  showButton_->SetTitle(Main::String("Show in File Manager"));
  delegate->PlaceSourceCnode_AddView(showButton_, Main::String("SourceShowButton"));
  // Nothing is checked before the first Refresh.
}

void PlaceSourceCnodeImp::Engage() {
  Core::Instance* const core = getCore_();
  CHECK(core != nullptr);
  core->GetPlacesCnode()->AddListener(shared_from_this(), Changeflow::AnySignalName());
  Refresh();
}

void PlaceSourceCnodeImp::Disengage() {
  Core::Instance* const core = getCore_();
  CHECK(core != nullptr);
  core->GetPlacesCnode()->RemoveListener(shared_from_this());
}

std::optional<PlaceSourceWarning> PlaceSourceCnodeImp::GetWarningQ() { return warning_; }

void PlaceSourceCnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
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

void PlaceSourceCnodeImp::TextFieldView_HandleTextChanged(TextFieldView::Instance* field) {
  CHECK(field == textField_.get());
  // An existing item keeps its source until the user is done with the text.
  if (!LockDelegate()->PlaceSourceCnode_IsEditingExistingPlace()) {
    ChangeText(false);
  }
}

void PlaceSourceCnodeImp::TextFieldView_HandleUnfocused(TextFieldView::Instance* field) {
  CHECK(field == textField_.get());
  ChangeText(true);
}

void PlaceSourceCnodeImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  if (sender == changeButton_.get()) {
    RunChangePanel();
  } else {
    CHECK(sender == showButton_.get());
    RevealSource();
  }
}

void PlaceSourceCnodeImp::ShowPath(std::optional<FileSystem::Path> const& path) {
  // A text that already gives this path stays as the user typed it (spaces, a
  // trailing "/"): setting it again would move the cursor to the end and drop
  // what the stored path cannot hold.
  if (MakePathQFromTextField(textField_->GetText()) == path) {
    return;
  }
  textField_->SetText(path ? path->GetString() : Main::String());
}

void PlaceSourceCnodeImp::Refresh() {
  std::shared_ptr<PlaceSourceCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> const source = delegate->PlaceSourceCnode_GetSourcePathQ();
  ShowPath(source);
  Check(*delegate);
  UpdateShowButton(*delegate);
}

void PlaceSourceCnodeImp::Check(PlaceSourceCnodeDelegate& delegate) {
  warning_ = ComputePlaceSourceWarningQ(delegate.PlaceSourceCnode_GetSourcePathQ());
  warningLabel_->SetText(warning_ ? GetPlaceSourceWarningText(*warning_) : Main::String());
  delegate.PlaceSourceCnode_SetWarningFlag(warning_.has_value());
}

void PlaceSourceCnodeImp::UpdateShowButton(PlaceSourceCnodeDelegate& delegate) {
  showButton_->SetEnabled(delegate.PlaceSourceCnode_GetSourcePathQ().has_value());
}

void PlaceSourceCnodeImp::ChangeText(bool editingEnded) {
  std::shared_ptr<PlaceSourceCnodeDelegate> const delegate = LockDelegate();
  std::optional<FileSystem::Path> path = MakePathQFromTextField(textField_->GetText());
  if (!path && editingEnded && delegate->PlaceSourceCnode_IsEditingExistingPlace()) {
    // An existing item's source cannot be cleared: the stored one comes back.
    path = delegate->PlaceSourceCnode_GetSourcePathQ();
    CHECK(path.has_value());
    textField_->SetText(path->GetString());
  }
  Apply(path);
  if (editingEnded) {
    // The tidied path (trimmed, without a trailing separator).
    std::optional<FileSystem::Path> const stored = delegate->PlaceSourceCnode_GetSourcePathQ();
    textField_->SetText(stored ? stored->GetString() : Main::String());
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
  std::optional<FileSystem::Path> const start =
      MakePlaceSourcePanelPathQ(LockDelegate()->PlaceSourceCnode_GetSourcePathQ());
  std::weak_ptr<PlaceSourceCnodeImp> const weakSelf =
      std::dynamic_pointer_cast<PlaceSourceCnodeImp>(shared_from_this());
  hooks_.runOpenPanel(changeButton_->GetWindowQ(), kOpenPanelChooseFiles | kOpenPanelChooseFolders,
                      start ? std::optional<Main::String>(start->GetString()) : std::nullopt,
                      [weakSelf](std::optional<FileSystem::Path> chosen) {
                        std::shared_ptr<PlaceSourceCnodeImp> const self = weakSelf.lock();
                        // Cancelled, or the screen went away meanwhile.
                        if (!chosen || !self) {
                          return;
                        }
                        self->textField_->SetText(chosen->GetString());
                        self->Apply(chosen);
                      });
}

void PlaceSourceCnodeImp::RevealSource() {
  std::optional<FileSystem::Path> const source = LockDelegate()->PlaceSourceCnode_GetSourcePathQ();
  CHECK(source.has_value());
  std::optional<FileSystem::Path> const path = MakePlaceSourcePanelPathQ(source);
  CHECK(path.has_value());
  hooks_.reveal(*path);
}

}  // namespace Main::Ui
