// The item's title in the middle of its screen's top toolbar: a centred
// 13-point label, truncated with an ellipsis. It shows the stored title and,
// while the title field is being typed in, the title the text would give.
// While engaged it follows every signal of the items node and shows the
// stored title again. The core is reached through a getter, asked anew at
// each use. Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Toolbar/ToolbarLabelView.hpp"

namespace Main::Ui::ExistingPlace {

// The item screen.
class TopCnodeDelegate : public virtual Interface {
 public:
  // Registers the label ("TopTitleLabel") under the name and adds it to the root view.
  virtual void TopCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
  // The item shown; asked at every refresh.
  virtual Core::PlaceId TopCnode_GetPlaceId() = 0;
};

class TopCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Hands its label to the delegate as "TopTitleLabel" before it returns. An
  // empty delegate, or one gone when it is needed, stops the program.
  static std::shared_ptr<TopCnode> Create(std::weak_ptr<TopCnodeDelegate> delegate,
                                          CoreGetter getCore = GetCoreOfTheApp());

  // Follows the items node (".Any") and shows the stored title.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  // Shows this title until the next signal of the items node (or Engage).
  virtual void SetIntermediateTopTitle(Main::String const& title) = 0;
  // For tests and pictures.
  virtual LabelView::Instance* GetLabelView() = 0;
};

class TopCnodeImp final : public Initable,
                          public virtual TopCnode,
                          public virtual ToolbarLabelView::HolderDelegate {
 public:
  TopCnodeImp(std::weak_ptr<TopCnodeDelegate> delegate, CoreGetter getCore);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  void SetIntermediateTopTitle(Main::String const& title) override;
  LabelView::Instance* GetLabelView() override;

  // Its own changes are ignored; anything but the items node's ".Any" stops
  // the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // The holder's label, handed on to the delegate.
  void ToolbarLabelViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) override;

 private:
  std::shared_ptr<TopCnodeDelegate> LockDelegate() const;
  void UpdateUI();

  std::weak_ptr<TopCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<ToolbarLabelView::Holder> labelHolder_;
};

}  // namespace Main::Ui::ExistingPlace
