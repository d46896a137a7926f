// The Files screen's select button: a toolbar checkbox with a "Select All" /
// "Deselect All" menu. It shows whether none, some or all items are selected
// (during a run: how many items take part in it), selects or deselects every
// item when the user changes it, and is disabled while a run lasts and while
// there are no items. The main menu's "Select All" acts through the node.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Backuper/Records.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Toolbar/ToolbarCheckboxView.hpp"

namespace Main::Ui::Places {

class SelectButtonCnodeDelegate : public virtual Interface {
 public:
  // Registers the view under the name in the screen's views map and adds it to
  // the root view.
  virtual void SelectButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
};

class SelectButtonCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Follows the items and the selection (".Any") and the backuper
  // ("DidBecomeIdle", "BackingUpWillBegin") and brings the checkbox up to date.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  // Whether the main menu's "Select All" may run: the checkbox is enabled.
  virtual bool IsSelectAllEnabled() = 0;
  // The main menu's "Select All": every item when the checkbox is off or
  // mixed, none when it is on.
  virtual void ToggleSelectAll() = 0;
};

// The checkbox's state for n of m items: off for none, mixed for some, on
// otherwise.
CheckboxView::State SelectStateFor(int64_t n, int64_t m);

class SelectButtonCnodeImp final : public Initable,
                                   public virtual SelectButtonCnode,
                                   public virtual ToolbarCheckboxViewDelegate {
 public:
  // Adds "SelectButton" and "SelectButtonLabel" through the delegate before it
  // returns. An empty delegate, or one gone when a view is handed over, stops
  // the program.
  static std::shared_ptr<SelectButtonCnode> Make(std::weak_ptr<SelectButtonCnodeDelegate> delegate,
                                                 CoreGetter getCore = GetCoreOfTheApp());

  SelectButtonCnodeImp(std::weak_ptr<SelectButtonCnodeDelegate> delegate, CoreGetter getCore);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  bool IsSelectAllEnabled() override;
  void ToggleSelectAll() override;

  // Its own changes are ignored; a source it did not subscribe to, or an
  // items or selection signal not matched by ".Any", stops the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // The user clicked the box or chose an item of its menu; a mixed state
  // after that stops the program.
  void ToolbarCheckboxView_HandleStateChanged(ToolbarCheckboxView* control) override;

  // For tests: the checkbox.
  ToolbarCheckboxView* GetButton() const { return view_.get(); }

 private:
  Core::Instance& GetCore() const;
  void SelectAll(Changeflow::Context& context);
  void UpdateView();

  std::weak_ptr<SelectButtonCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<ToolbarCheckboxView> view_;
};

}  // namespace Main::Ui::Places
