// The line beside the Files screen's big button while no backup runs: no
// items yet, a call to select some, or how many are selected. The node owns
// the label and keeps its text current with the items and the selection; the
// screen shows the label in its idle state only. Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui::Places {

class IdleSelectionLabelCnodeDelegate : public virtual Interface {
 public:
  // Registers the view under the name in the screen's views map and adds it to
  // the root view.
  virtual void IdleSelectionLabelCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
  // Invalidates the layout of the screen's root view.
  virtual void IdleSelectionLabelCnode_InvalidateLayout() = 0;
};

class IdleSelectionLabelCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Follows the items (".Any") and the selection (".Generic"), then updates
  // the text.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  virtual std::shared_ptr<View> GetView() = 0;
};

// The label's text for n items of which k are selected.
Main::String FormatIdleSelectionText(long long placeCount, long long selectedCount);

class IdleSelectionLabelCnodeImp final : public Initable, public virtual IdleSelectionLabelCnode {
 public:
  // Adds "IdleSelectionLabel" (empty until Engage) through the delegate
  // before it returns. An empty delegate, or one gone when it is called,
  // stops the program.
  static std::shared_ptr<IdleSelectionLabelCnode> Make(std::weak_ptr<IdleSelectionLabelCnodeDelegate> delegate,
                                                       CoreGetter getCore = GetCoreOfTheApp());

  IdleSelectionLabelCnodeImp(std::weak_ptr<IdleSelectionLabelCnodeDelegate> delegate, CoreGetter getCore);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  std::shared_ptr<View> GetView() override;

  // Its own changes are ignored; a source or name it did not ask for stops the
  // program. Every update asks for a layout pass.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // For tests: the label.
  LabelView::Instance* GetLabel() const { return label_.get(); }

 private:
  Core::Instance* GetCore() const;
  void UpdateText();

  std::weak_ptr<IdleSelectionLabelCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<LabelView::Instance> label_;
};

}  // namespace Main::Ui::Places
