// The destination field of an item: "Destination:", a text field with the
// folder path, a warning (or notice) image and line under it, "Change…" and
// "Show in File Manager". It holds no path of its own: it asks its delegate
// for the current values and hands every accepted folder to the delegate's
// Edit, at every keystroke in both screens. It checks the folder against the
// item's source and follows the source when it was named after it. While
// engaged it follows every signal of the items node. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Shared/PlaceFieldParts.hpp"

namespace Main::Ui {

enum class PlaceDestinationWarning : uint32_t {
  MissingPath = 0,           // "Please specify destination directory path"
  WillBeCreated = 1,         // "Destination folder does not exist and will be created" (info; does not block "Add")
  NotDirectory = 2,          // "Destination is not a directory"
  NotAbsolute = 3,           // "Destination path is not absolute"
  TildeExpansionFailed = 4,  // "Tilde expansion failed"
  InsideSource = 5,          // "Destination path is inside source path"
};

// The text the warning line shows.
Main::String GetPlaceDestinationWarningText(PlaceDestinationWarning warning);
// Whether the warning shows the info image (WillBeCreated) rather than the
// warning image.
bool IsPlaceDestinationNotice(PlaceDestinationWarning warning);

// The warning of a destination checked against a source (none when it is
// fine). Resolves both paths and reads the kind of the destination without
// following a link.
std::optional<PlaceDestinationWarning> ComputePlaceDestinationWarningQ(
    std::optional<FileSystem::Path> const& destination, std::optional<FileSystem::Path> const& source);

class PlaceDestinationCnodeDelegate : public virtual Interface {
 public:
  // False in the New Item sheet, true in an existing item's settings.
  virtual bool PlaceDestinationCnode_IsEditingExistingPlace() = 0;
  // The item's source as the delegate holds it now.
  virtual std::optional<FileSystem::Path> PlaceDestinationCnode_GetSourcePathQ() = 0;
  // The destination as the delegate holds it now.
  virtual std::optional<FileSystem::Path> PlaceDestinationCnode_GetDestinationPathQ() = 0;
  // An accepted destination (in the New Item sheet also none): store it.
  virtual void PlaceDestinationCnode_Edit(std::optional<FileSystem::Path> const& destination) = 0;
  // Registers the view under the name in the screen and adds it to the root view.
  virtual void PlaceDestinationCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
  // Whether the field shows a warning or notice now (the screen's flag
  // "DestinationWarning"); told after every check.
  virtual void PlaceDestinationCnode_SetWarningFlag(bool warning) = 0;
};

class PlaceDestinationCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Shows the delegate's destination, then follows the items node (".Any").
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  // The warning of the last check (none before the first).
  virtual std::optional<PlaceDestinationWarning> GetWarningQ() = 0;
  // The keyboard focus goes to the text field when it can take it.
  virtual void FocusTextField() = 0;
  // The delegate stored a new source (called by the screen after every
  // accepted source). A destination named after the old source is renamed
  // after the new one; with all three paths named, it is checked again.
  virtual void HandleSourceChanged(std::optional<FileSystem::Path> const& oldSource,
                                   std::optional<FileSystem::Path> const& newSource) = 0;
};

class PlaceDestinationCnodeImp final : public Initable,
                                       public virtual PlaceDestinationCnode,
                                       public virtual TextFieldView::Delegate,
                                       public virtual SystemButtonView::Delegate {
 public:
  // Hands "DestinationLabel", "DestinationTextField",
  // "DestinationWarningImage", "DestinationWarningLabel",
  // "DestinationChangeButton" and "DestinationShowButton" to the delegate
  // before it returns. An empty delegate, or one gone when it is needed,
  // stops the program.
  static std::shared_ptr<PlaceDestinationCnode> Make(std::weak_ptr<PlaceDestinationCnodeDelegate> delegate,
                                                     CoreGetter getCore = GetCoreOfTheApp(),
                                                     PlacePathFieldHooks hooks = MakeDefaultPlacePathFieldHooks());

  PlaceDestinationCnodeImp(std::weak_ptr<PlaceDestinationCnodeDelegate> delegate, CoreGetter getCore,
                           PlacePathFieldHooks hooks);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  std::optional<PlaceDestinationWarning> GetWarningQ() override;
  void FocusTextField() override;
  void HandleSourceChanged(std::optional<FileSystem::Path> const& oldSource,
                           std::optional<FileSystem::Path> const& newSource) override;

  // Its own changes are ignored; anything but the items node's ".Any" stops
  // the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // A keystroke and the end of editing (losing the focus). Another field
  // stops the program.
  void TextFieldView_HandleTextChanged(TextFieldView::Instance* field) override;
  void TextFieldView_HandleUnfocused(TextFieldView::Instance* field) override;

  // "Change…" or "Show in File Manager"; another sender stops the program.
  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override;

 private:
  std::shared_ptr<PlaceDestinationCnodeDelegate> LockDelegate() const;
  void Refresh();
  void Check(PlaceDestinationCnodeDelegate& delegate);
  void UpdateShowButton(PlaceDestinationCnodeDelegate& delegate);
  void ChangeText(bool editingEnded);
  void Apply(std::optional<FileSystem::Path> const& path);
  void RunChangePanel();
  void RevealDestination();

  std::weak_ptr<PlaceDestinationCnodeDelegate> delegate_;
  CoreGetter getCore_;
  PlacePathFieldHooks hooks_;
  PlacePathFieldViews views_;
  std::optional<PlaceDestinationWarning> warning_;
};

// Where a panel opens, and what "Show in File Manager" shows, for a
// destination checked against a source: the expanded destination when the
// check finds no issue, else the destination as it is; none without one.
std::optional<FileSystem::Path> MakePlaceDestinationPanelPathQ(std::optional<FileSystem::Path> const& destination,
                                                               std::optional<FileSystem::Path> const& source);

}  // namespace Main::Ui
