// What the item fields (source, destination, backup kind) share: following
// the items node while engaged, and the row of views of a path field with
// its text, panel and file-manager handling. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/Panels/FilePanels.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui {

class Window;

// The path a text field holds: the text without leading and trailing white
// space (space, tab, line feed, carriage return), then without its trailing
// separators. None for an empty text or one holding a NUL byte. Nothing else
// is tidied: "~", "." and ".." stay as typed.
std::optional<FileSystem::Path> MakePathQFromTextField(Main::String const& text);

// What the two path fields reach outside themselves. The defaults run the
// real panel (a sheet on the window) and the file manager; tests give their
// own.
struct PlacePathFieldHooks {
  // An open panel as a sheet on the window with the prompt "Select", no
  // message and no file-type filter; the completion gets the chosen path or
  // none.
  std::function<void(Window* window, OpenPanelOptions options, std::optional<Main::String> const& initialDirectory,
                     PanelCompletion completion)>
      runOpenPanel;
  // Shows the path in the file manager.
  std::function<void(FileSystem::Path const& path)> reveal;
};
PlacePathFieldHooks MakeDefaultPlacePathFieldHooks();

// The field follows every signal of the items node (".Any"), or stops.
void ListenToPlacesCnode(CoreGetter const& getCore, std::shared_ptr<Changeflow::NodeBase> const& field);
void StopListeningToPlacesCnode(CoreGetter const& getCore, std::shared_ptr<Changeflow::NodeBase> const& field);

// Whether a signal the field heard asks it to refresh: not for its own
// changes. Anything but the items node's ".Any" stops the program.
bool IsPlacesCnodeChangeToShow(CoreGetter const& getCore, std::shared_ptr<Changeflow::NodeBase> const& field,
                               Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& matchedKey);

// The views of a path field: "<name>Label", "<name>TextField",
// "<name>WarningImage", "<name>WarningLabel", "<name>ChangeButton" and
// "<name>ShowButton". The warning image starts empty.
struct PlacePathFieldViews {
  using AddView = std::function<void(std::shared_ptr<View> const& view, Main::String const& name)>;

  // Makes the views and hands each to addView, in the order above.
  void Make(Main::String const& name, std::shared_ptr<TextFieldView::Delegate> const& textDelegate,
            std::shared_ptr<SystemButtonView::Delegate> const& buttonDelegate, AddView const& addView);

  // The path the text gives (MakePathQFromTextField).
  std::optional<FileSystem::Path> GetTextPathQ() const;
  // Sets the text unless it already gives the path.
  void ShowPath(std::optional<FileSystem::Path> const& path);
  // Sets the text to the path as stored (empty for none).
  void ShowStoredPath(std::optional<FileSystem::Path> const& path);

  // Opens the panel on the change button's window at start. A chosen path
  // goes into the text and to apply, unless owner went away meanwhile (the
  // views belong to it).
  void RunChangePanel(PlacePathFieldHooks const& hooks, OpenPanelOptions options,
                      std::optional<FileSystem::Path> const& start, std::weak_ptr<void const> owner,
                      std::function<void(FileSystem::Path const& chosen)> apply);

  std::shared_ptr<LabelView::Instance> label;
  std::shared_ptr<TextFieldView::Instance> textField;
  std::shared_ptr<ImageView::Instance> warningImage;
  std::shared_ptr<LabelView::Instance> warningLabel;
  std::shared_ptr<SystemButtonView::Instance> changeButton;
  std::shared_ptr<SystemButtonView::Instance> showButton;
};

}  // namespace Main::Ui
