// The Files screen's filter button: a toolbar split pop-up ("Show All",
// "Show Selected Only") over the screen's filter mode, which the settings node
// keeps. The button is enabled exactly while at least one item is selected,
// and emptying the selection while "Show Selected Only" is on sets the mode
// back to "Show All". The main menu's "Toggle" flips the mode through the
// node. Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Places/SettingsCnode.hpp"
#include "Ui/Toolbar/ToolbarSplitPopUpView.hpp"

namespace Main::Ui::Places {

class FilterButtonCnodeDelegate : public virtual Interface {
 public:
  // The screen's settings node, which keeps the filter mode.
  virtual std::shared_ptr<SettingsCnode> FilterButtonCnode_GetSettingsCnode() = 0;
  // Registers the view under the name in the screen's views map and adds it to
  // the root view.
  virtual void FilterButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
};

class FilterButtonCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Follows the selection (".Generic") and the filter mode ("FilterMode") and
  // brings the button up to date.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  // Whether the main menu's "Toggle" may run: the button is enabled.
  virtual bool IsToggleEnabled() = 0;
  // The main menu's "Toggle": the other mode.
  virtual void Toggle() = 0;
};

class FilterButtonCnodeImp final : public Initable,
                                   public virtual FilterButtonCnode,
                                   public virtual ToolbarSplitPopUpViewDelegate {
 public:
  // Adds "FilterButton" and "FilterButtonLabel" through the delegate before it
  // returns. An empty delegate, or one gone when a view is handed over or the
  // settings node is needed, stops the program.
  static std::shared_ptr<FilterButtonCnode> Make(std::weak_ptr<FilterButtonCnodeDelegate> delegate,
                                                 CoreGetter getCore = GetCoreOfTheApp());

  FilterButtonCnodeImp(std::weak_ptr<FilterButtonCnodeDelegate> delegate, CoreGetter getCore);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  bool IsToggleEnabled() override;
  void Toggle() override;

  // Its own changes are ignored; a source or a name it did not subscribe to
  // stops the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // The user chose a mode with either part of the button.
  void ToolbarSplitPopUpView_HandleModeChanged(std::shared_ptr<ToolbarSplitPopUpView> const& control) override;

  // For tests: the button.
  ToolbarSplitPopUpView* GetButton() const { return view_.get(); }

 private:
  std::shared_ptr<SettingsCnode> GetSettings();
  void SetMode(FilterMode mode);
  void UpdateView();

  std::weak_ptr<FilterButtonCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<ToolbarSplitPopUpView> view_;
  // The settings node subscribed to at Engage, to take the subscription off
  // the same node at Disengage.
  std::shared_ptr<SettingsCnode> engagedSettings_;
};

}  // namespace Main::Ui::Places
