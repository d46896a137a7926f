// The source field of an item: "Source:", a text field with the path, a
// warning image and line under it, "Change…" and "Show in File Manager". It
// holds no path of its own: it asks its delegate for the current values and
// hands every accepted path (with the title that goes with it) to the
// delegate's Edit. The New Item sheet applies every keystroke; an existing
// item's settings apply the text only when editing ends, and keep the title
// a user gave. While engaged the field follows every signal of the items node.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/Panels/FilePanels.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Shared/PlaceFieldParts.hpp"

namespace Main::Ui {

enum class PlaceSourceWarning : uint32_t {
  MissingPath = 0,           // "Please specify source path"
  DoesNotExist = 1,          // "Source file does not exist" (does not block "Add")
  NoFileName = 2,            // "No file name in source path"
  NotAbsolute = 3,           // "Source path is not absolute"
  TildeExpansionFailed = 4,  // "Tilde expansion failed"
};

// The text the warning line shows.
Main::String GetPlaceSourceWarningText(PlaceSourceWarning warning);

// The warning of a source path as the field computes it (none when it is
// fine). Reads the file system (lstat: a dangling link exists).
std::optional<PlaceSourceWarning> ComputePlaceSourceWarningQ(std::optional<FileSystem::Path> const& source);

class PlaceSourceCnodeDelegate : public virtual Interface {
 public:
  // False in the New Item sheet, true in an existing item's settings.
  virtual bool PlaceSourceCnode_IsEditingExistingPlace() = 0;
  // The item's current title.
  virtual Main::String PlaceSourceCnode_GetTitle() = 0;
  // The source as the delegate holds it now.
  virtual std::optional<FileSystem::Path> PlaceSourceCnode_GetSourcePathQ() = 0;
  // An accepted path: store the title and the new source. oldSource is the
  // delegate's source before the call.
  virtual void PlaceSourceCnode_Edit(Main::String const& title, std::optional<FileSystem::Path> const& oldSource,
                                     std::optional<FileSystem::Path> const& newSource) = 0;
  // Registers the view under the name in the screen and adds it to the root view.
  virtual void PlaceSourceCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
  // Whether the field shows a warning now (the screen's flag "SourceWarning");
  // told after every check, changed or not.
  virtual void PlaceSourceCnode_SetWarningFlag(bool warning) = 0;
};

class PlaceSourceCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Follows the items node (".Any") and shows the delegate's source.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  // The warning of the last check (none before the first).
  virtual std::optional<PlaceSourceWarning> GetWarningQ() = 0;
};

class PlaceSourceCnodeImp final : public Initable,
                                  public virtual PlaceSourceCnode,
                                  public virtual TextFieldView::Delegate,
                                  public virtual SystemButtonView::Delegate {
 public:
  // Hands "SourceLabel", "SourceTextField", "SourceWarningImage",
  // "SourceWarningLabel", "SourceChangeButton" and "SourceShowButton" to the
  // delegate before it returns. An empty delegate, or one gone when it is
  // needed, stops the program.
  static std::shared_ptr<PlaceSourceCnode> Make(std::weak_ptr<PlaceSourceCnodeDelegate> delegate,
                                                CoreGetter getCore = GetCoreOfTheApp(),
                                                PlacePathFieldHooks hooks = MakeDefaultPlacePathFieldHooks());

  PlaceSourceCnodeImp(std::weak_ptr<PlaceSourceCnodeDelegate> delegate, CoreGetter getCore,
                      PlacePathFieldHooks hooks);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  std::optional<PlaceSourceWarning> GetWarningQ() override;

  // Its own changes are ignored; anything but the items node's ".Any" stops
  // the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // A keystroke (applied in the New Item sheet only) and the end of editing
  // (losing the focus). Another field stops the program.
  void TextFieldView_HandleTextChanged(TextFieldView::Instance* field) override;
  void TextFieldView_HandleUnfocused(TextFieldView::Instance* field) override;

  // "Change…" or "Show in File Manager"; another sender stops the program.
  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override;

 private:
  std::shared_ptr<PlaceSourceCnodeDelegate> LockDelegate() const;
  void Refresh();
  void Check(PlaceSourceCnodeDelegate& delegate);
  void UpdateShowButton(PlaceSourceCnodeDelegate& delegate);
  void ChangeText(bool editingEnded);
  void Apply(std::optional<FileSystem::Path> const& path);
  void RunChangePanel();
  void RevealSource();

  std::weak_ptr<PlaceSourceCnodeDelegate> delegate_;
  CoreGetter getCore_;
  PlacePathFieldHooks hooks_;
  PlacePathFieldViews views_;
  std::optional<PlaceSourceWarning> warning_;
};

// Where a panel opens, and what "Show in File Manager" shows, for a source:
// the expanded path when its analysis finds no issue, else the path as it
// is; none without a path.
std::optional<FileSystem::Path> MakePlaceSourcePanelPathQ(std::optional<FileSystem::Path> const& source);

}  // namespace Main::Ui
