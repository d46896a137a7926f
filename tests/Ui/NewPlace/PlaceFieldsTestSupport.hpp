// What the tests of the item fields share: one small folder of paths (a
// folder, a file, a nested folder, links to the folder and the file, a
// dangling link), a screen stand-in that serves the source and destination
// fields either as the New Item sheet (it holds the values) or as an existing
// item's settings (it writes each edit into the items node, which hands it
// back to every field), and a shown window to type into.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/Places/PlacesViewNodesTestSupport.hpp"
#include "Ui/Shared/DestinationFieldCnode.hpp"
#include "Ui/Shared/SourceFieldCnode.hpp"
#include "Ui/Toolbar/ToolbarTestSupport.hpp"

namespace Main::Ui::PlaceFieldsTesting {

// <scratch>/folder/nested, <scratch>/file, a folder named " " and links
// beside them.
class PathFixture {
 public:
  PathFixture() {
    scratch_.MakeFolder("folder");
    scratch_.MakeFolder("folder/nested");
    scratch_.MakeFile("file");
    scratch_.MakeFolder(" ");
    scratch_.MakeLink("linkToFolder", scratch_ / "folder");
    scratch_.MakeLink("linkToFile", scratch_ / "file");
    scratch_.MakeLink("dangling", scratch_ / "missing");
  }
  // The path of a name inside the fixture ("" for the fixture itself).
  std::string operator/(std::string const& relative) const {
    return relative.empty() ? scratch_.Get() : scratch_ / relative;
  }
  FileSystem::Path Path(std::string const& relative) const { return FileSystem::MakePath(*this / relative); }

 private:
  Main::Testing::ScratchFolder scratch_;
};

inline std::optional<FileSystem::Path> PathQ(char const* text) {
  return text == nullptr ? std::nullopt : std::optional<FileSystem::Path>(FileSystem::MakePath(std::string(text)));
}

// The screen: in sheet mode it keeps the values, in existing mode it writes
// every edit into one item of the items node in a context whose origin is the
// items node, as an item's settings do, so the edit comes back to the fields
// as a signal.
class FakeScreen final : public PlaceSourceCnodeDelegate, public PlaceDestinationCnodeDelegate {
 public:
  FakeScreen(std::shared_ptr<PlacesTesting::TestCore> core, bool existing)
      : answerExisting(existing), core_(std::move(core)), existing_(existing) {
    if (existing_) {
      Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
      Core::Place place{Main::String("Photos"), FileSystem::MakePath(std::string("/a/Photos")),
                        FileSystem::MakePath(std::string("/d/Photos")), Core::BackupKind::Zip};
      id_ = core_->places->Create(*context, std::move(place), core_->places->GetPlaceCount());
    }
  }

  // The values, whichever mode.
  Main::String Title() { return existing_ ? Stored().title : title_; }
  std::optional<FileSystem::Path> Source() { return existing_ ? Stored().source : source_; }
  std::optional<FileSystem::Path> Destination() { return existing_ ? Stored().destination : destination_; }
  void Set(Main::String title, std::optional<FileSystem::Path> source, std::optional<FileSystem::Path> destination) {
    if (existing_) {
      Core::Place place = Stored();
      place.title = std::move(title);
      place.source = std::move(source);
      place.destination = std::move(destination);
      Store(std::move(place));
    } else {
      title_ = std::move(title);
      source_ = std::move(source);
      destination_ = std::move(destination);
    }
  }

  // PlaceSourceCnodeDelegate
  bool PlaceSourceCnode_IsEditingExistingPlace() override { return answerExisting; }
  Main::String PlaceSourceCnode_GetTitle() override { return Title(); }
  std::optional<FileSystem::Path> PlaceSourceCnode_GetSourcePathQ() override { return Source(); }
  void PlaceSourceCnode_Edit(Main::String const& title, std::optional<FileSystem::Path> const& oldSource,
                             std::optional<FileSystem::Path> const& newSource) override {
    EXPECT_EQ(oldSource, Source());
    sourceEdits.push_back(newSource);
    Set(title, newSource, Destination());
    if (destinationNode) {
      destinationNode->HandleSourceChanged(oldSource, newSource);
    }
  }
  void PlaceSourceCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    AddView(view, name);
  }
  void PlaceSourceCnode_SetWarningFlag(bool warning) override { sourceFlags.push_back(warning); }

  // PlaceDestinationCnodeDelegate
  bool PlaceDestinationCnode_IsEditingExistingPlace() override { return answerExisting; }
  std::optional<FileSystem::Path> PlaceDestinationCnode_GetSourcePathQ() override { return Source(); }
  std::optional<FileSystem::Path> PlaceDestinationCnode_GetDestinationPathQ() override { return Destination(); }
  void PlaceDestinationCnode_Edit(std::optional<FileSystem::Path> const& destination) override {
    destinationEdits.push_back(destination);
    Set(Title(), Source(), destination);
  }
  void PlaceDestinationCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) override {
    AddView(view, name);
  }
  void PlaceDestinationCnode_SetWarningFlag(bool warning) override { destinationFlags.push_back(warning); }

  // The view handed over under the name, as its own type.
  template <class T>
  T* ViewNamed(std::string const& name) const {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        T* const view = dynamic_cast<T*>(views[i].get());
        EXPECT_NE(view, nullptr) << name;
        return view;
      }
    }
    ADD_FAILURE() << "no view " << name;
    return nullptr;
  }

  // What the fields are told about the screen; the values stay where the
  // mode keeps them (a test may answer "existing" over held values).
  bool answerExisting;
  View* root = nullptr;
  std::shared_ptr<PlaceDestinationCnode> destinationNode;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<View>> views;
  std::vector<std::optional<FileSystem::Path>> sourceEdits;
  std::vector<std::optional<FileSystem::Path>> destinationEdits;
  std::vector<bool> sourceFlags;
  std::vector<bool> destinationFlags;

 private:
  Core::Place const& Stored() { return core_->places->GetPlace(id_); }
  void Store(Core::Place place) {
    Changeflow::ContextPtr const context = Changeflow::MakeContext(core_->places);
    core_->places->Update(*context, id_, std::move(place));
  }
  void AddView(std::shared_ptr<View> const& view, Main::String const& name) {
    names.push_back(name.GetStdString());
    views.push_back(view);
    if (root != nullptr) {
      root->AddSubviewPtr(view.get());
    }
  }

  std::shared_ptr<PlacesTesting::TestCore> core_;
  bool existing_;
  int64_t id_ = 0;
  Main::String title_;
  std::optional<FileSystem::Path> source_;
  std::optional<FileSystem::Path> destination_;
};

// What the panel and the file manager were asked.
struct HookLog {
  struct Panel {
    OpenPanelOptions options = 0;
    std::optional<Main::String> start;
    PanelCompletion completion;
  };
  std::vector<Panel> panels;
  std::vector<FileSystem::Path> revealed;

  PlacePathFieldHooks Hooks() {
    PlacePathFieldHooks hooks;
    hooks.runOpenPanel = [this](Window*, OpenPanelOptions options, std::optional<Main::String> const& start,
                                PanelCompletion completion) {
      panels.push_back(Panel{options, start, std::move(completion)});
    };
    hooks.reveal = [this](FileSystem::Path const& path) { revealed.push_back(path); };
    return hooks;
  }
};

// A shown, active window whose root view takes the fields' views.
class FieldWindow {
 public:
  FieldWindow() {
    root_ = Testing::MakeLoggingView("root", &log_);
    window_->SetContentSizePt({500, 300});
    window_->SetRootViewQ(root_);
    window_->GetNativeWindow()->show();
    window_->GetNativeWindow()->activateWindow();
    QApplication::processEvents();
  }
  ~FieldWindow() { window_->SetRootViewQ(nullptr); }
  View* Root() const { return root_.get(); }

 private:
  Testing::AnimatorScope animator_;
  Testing::Log log_;
  std::shared_ptr<WindowImp> window_ = WindowImp::Make();
  std::shared_ptr<View> root_;
};

// What the user does to one path field of the fake screen. Field holds the
// screen as `screen` and gives its node through Node() and its text field
// through Text(); the screen is looked up at each call, so a test can drop it.
template <class Field>
class PathFieldActions {
 public:
  SystemButtonView::Instance* Button(std::string const& name) const {
    return Self().screen->template ViewNamed<SystemButtonView::Instance>(name);
  }
  TextFieldView::Delegate* AsFieldDelegate() const {
    return dynamic_cast<TextFieldView::Delegate*>(Self().Node().get());
  }
  // A change of the text as the user makes it, and the end of editing.
  void Type(std::string const& text) const {
    Self().Text()->SetText(Main::String(std::string(text)));
    AsFieldDelegate()->TextFieldView_HandleTextChanged(Self().Text());
  }
  void EndEditing() const { AsFieldDelegate()->TextFieldView_HandleUnfocused(Self().Text()); }
  void Press(std::string const& name) const {
    dynamic_cast<SystemButtonView::Delegate*>(Self().Node().get())->SystemButtonView_HandlePressed(Button(name));
  }

 private:
  Field const& Self() const { return static_cast<Field const&>(*this); }
};

// A program error of a field and how to provoke it.
struct DeathCase {
  char const* name;
  std::function<void()> run;
};

// Each case stops the program with a failed check.
inline void ExpectEachStopsTheProgram(std::vector<DeathCase> const& cases) {
  for (DeathCase const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.run(), "Check failed");
  }
}

}  // namespace Main::Ui::PlaceFieldsTesting
