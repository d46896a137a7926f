#include "Ui/Shared/PlaceFieldParts.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Core/Instance/Instance.hpp"
#include "Toolkit/Panels/Reveal.hpp"
#include "Toolkit/View/Accessibility.hpp"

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

void ListenToPlacesCnode(CoreGetter const& getCore, std::shared_ptr<Changeflow::NodeBase> const& field) {
  Core::Instance* const core = getCore();
  CHECK(core != nullptr);
  core->GetPlacesCnode()->AddListener(field, Changeflow::AnySignalName());
}

void StopListeningToPlacesCnode(CoreGetter const& getCore, std::shared_ptr<Changeflow::NodeBase> const& field) {
  Core::Instance* const core = getCore();
  CHECK(core != nullptr);
  core->GetPlacesCnode()->RemoveListener(field);
}

bool IsPlacesCnodeChangeToShow(CoreGetter const& getCore, std::shared_ptr<Changeflow::NodeBase> const& field,
                               Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& matchedKey) {
  if (context.GetOrigin() == field) {
    return false;
  }
  Core::Instance* const core = getCore();
  CHECK(core != nullptr);
  CHECK(source == std::static_pointer_cast<Changeflow::NodeBase>(core->GetPlacesCnode()));
  CHECK(matchedKey == Changeflow::AnySignalName());
  return true;
}

void PlacePathFieldViews::Make(Main::String const& name, std::shared_ptr<TextFieldView::Delegate> const& textDelegate,
                               std::shared_ptr<SystemButtonView::Delegate> const& buttonDelegate,
                               AddView const& addView) {
  auto const named = [&name](char const* part) { return Main::String(name.GetStdString() + part); };

  label = LabelView::Make();
  label->SetText(AppendColon(name));
  addView(label, named("Label"));

  textField = TextFieldView::Make();
  textField->SetDelegate(textDelegate);
  // Return belongs to the window (the sheet's "Add").
  textField->SetHandlesEnter(false);
  addView(textField, named("TextField"));

  warningImage = ImageView::Make();
  addView(warningImage, named("WarningImage"));

  warningLabel = LabelView::Make();
  warningLabel->SetMaxLineCountQ(std::nullopt);
  addView(warningLabel, named("WarningLabel"));

  changeButton = SystemButtonView::Make();
  changeButton->SetDelegate(buttonDelegate);
  changeButton->SetTitle(AppendEllipsis(Main::String("Change")));
  addView(changeButton, named("ChangeButton"));

  showButton = SystemButtonView::Make();
  showButton->SetDelegate(buttonDelegate);
  showButton->SetTitle(Main::String("Show in File Manager"));
  addView(showButton, named("ShowButton"));

  // The label in front names the field; the buttons of the Source and the
  // Destination say which one they change or show.
  SetAccessibleName(textField.get(), name);
  SetAccessibleDescription(changeButton.get(), name);
  SetAccessibleDescription(showButton.get(), name);
}

std::optional<FileSystem::Path> PlacePathFieldViews::GetTextPathQ() const {
  return MakePathQFromTextField(textField->GetText());
}

void PlacePathFieldViews::ShowPath(std::optional<FileSystem::Path> const& path) {
  // A text that already gives this path stays as the user typed it (spaces, a
  // trailing "/"): setting it again would move the cursor to the end and drop
  // what the stored path cannot hold. An existing item stores each keystroke
  // and hears it back as a change of the items node, so this matters there.
  if (GetTextPathQ() == path) {
    return;
  }
  ShowStoredPath(path);
}

void PlacePathFieldViews::ShowStoredPath(std::optional<FileSystem::Path> const& path) {
  textField->SetText(path ? path->GetString() : Main::String());
}

void PlacePathFieldViews::RunChangePanel(PlacePathFieldHooks const& hooks, OpenPanelOptions options,
                                         std::optional<FileSystem::Path> const& start,
                                         std::weak_ptr<void const> owner,
                                         std::function<void(FileSystem::Path const& chosen)> apply) {
  auto completion = [this, owner = std::move(owner), apply = std::move(apply)](std::optional<FileSystem::Path> chosen) {
    std::shared_ptr<void const> const alive = owner.lock();
    // Cancelled, or the screen went away meanwhile.
    if (!chosen || !alive) {
      return;
    }
    textField->SetText(chosen->GetString());
    apply(*chosen);
  };
  hooks.runOpenPanel(changeButton->GetWindowQ(), options,
                     start ? std::optional<Main::String>(start->GetString()) : std::nullopt, std::move(completion));
}

}  // namespace Main::Ui
