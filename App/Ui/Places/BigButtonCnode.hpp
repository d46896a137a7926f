// The big button of the Files screen: "Back Up" before a run, "Cancel" while
// it runs and "Done" once it has ended. The node makes the button, keeps it
// enabled exactly while at least one item is selected (under every face), and
// turns each press (a click or the main menu's "Back Up") into one call on its
// delegate, in a context of its own. What a press means is the screen's
// machine's business; which face shows is the screen's. Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Toolbar/BigButtonView.hpp"

namespace Main::Ui::Places {

class BigButtonCnodeDelegate : public virtual Interface {
 public:
  // Registers the view under the name in the screen's views map and adds it to
  // the root view.
  virtual void BigButtonCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
  // A press, inside a new context whose origin is the node (released when
  // this returns).
  virtual void BigButtonCnode_HandlePressed(Changeflow::Context& context) = 0;
};

class BigButtonCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Follows the selection (".Any") and brings the enabled state up to date.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  virtual std::shared_ptr<View> GetView() = 0;
  // The faces: style, title, back-up flag; none touches the enabled state.
  virtual void ShowBackUp() = 0;  // primary, "Back Up"
  virtual void ShowCancel() = 0;  // secondary, "Cancel"
  virtual void ShowDone() = 0;    // primary, "Done"
  // The "Back Up" face is shown and the button is enabled.
  virtual bool CanBackUp() = 0;
  // The main menu's "Back Up": the same as a click.
  virtual void Press() = 0;
};

class BigButtonCnodeImp final : public Initable,
                                public virtual BigButtonCnode,
                                public virtual CustomButtonView::Delegate {
 public:
  // Adds "BigButton" through the delegate before it returns. An empty
  // delegate, or one gone when the view is handed over or a press forwarded,
  // stops the program.
  static std::shared_ptr<BigButtonCnode> Make(std::weak_ptr<BigButtonCnodeDelegate> delegate,
                                              CoreGetter getCore = GetCoreOfTheApp());

  BigButtonCnodeImp(std::weak_ptr<BigButtonCnodeDelegate> delegate, CoreGetter getCore);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  std::shared_ptr<View> GetView() override;
  void ShowBackUp() override;
  void ShowCancel() override;
  void ShowDone() override;
  bool CanBackUp() override;
  void Press() override;

  // Its own changes are ignored; anything but the selection's ".Any" stops the
  // program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // A click; the sender is not examined.
  void HandleCustomButtonViewPress(CustomButtonView::Instance* button) override;

  // For tests: the button.
  BigButtonView::Instance* GetButton() const { return view_.get(); }

 private:
  void ShowFace(BigButtonView::Kind kind, char const* title, bool backUp);
  void UpdateEnabled();

  std::weak_ptr<BigButtonCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<BigButtonView::Instance> view_;
  bool backUp_ = false;
};

}  // namespace Main::Ui::Places
