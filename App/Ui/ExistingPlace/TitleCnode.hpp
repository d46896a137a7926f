// The "Title:" row of an item's settings: a label and a text field. It shows
// the stored title; while the user types it reports the title the text would
// give (for the toolbar); when editing ends it shows and stores that title.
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
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui::ExistingPlace {

// The title a text gives for an item: the text without leading and trailing
// white space; when that is empty, the name of the item's source; when the
// source has an issue, a blank name or the item has none, the stored title.
Main::String EffectiveTitle(Core::Place const& place, Main::String const& text);

// The settings segment.
class TitleCnodeDelegate : public virtual Interface {
 public:
  // Registers the view ("TitleLabel", "TitleTextField") under the name and
  // adds it to the root view.
  virtual void TitleCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
  // The item shown; asked at every use.
  virtual Core::PlaceId TitleCnode_GetPlaceId() = 0;
  // The title the text being typed gives: show it in the toolbar.
  virtual void TitleCnode_SetIntermediateTitle(Main::String const& title) = 0;
};

class TitleCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Hands "TitleLabel" and "TitleTextField" to the delegate before it
  // returns. An empty delegate, or one gone when it is needed, stops the
  // program.
  static std::shared_ptr<TitleCnode> Create(std::weak_ptr<TitleCnodeDelegate> delegate,
                                            CoreGetter getCore = GetCoreOfTheApp());

  // Follows the items node (".Any") and shows the stored title.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  // For tests and pictures.
  virtual TextFieldView::Instance* GetTextField() = 0;
};

class TitleCnodeImp final : public Initable, public virtual TitleCnode, public virtual TextFieldView::Delegate {
 public:
  TitleCnodeImp(std::weak_ptr<TitleCnodeDelegate> delegate, CoreGetter getCore);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  TextFieldView::Instance* GetTextField() override;

  // Its own changes are ignored; anything but the items node's ".Any" stops
  // the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // A keystroke reports the title; the end of editing commits it. Another
  // field stops the program.
  void TextFieldView_HandleTextChanged(TextFieldView::Instance* field) override;
  void TextFieldView_HandleUnfocused(TextFieldView::Instance* field) override;

 private:
  std::shared_ptr<TitleCnodeDelegate> LockDelegate() const;
  void UpdateTitleField();
  void Commit();

  std::weak_ptr<TitleCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<LabelView::Instance> label_;
  std::shared_ptr<TextFieldView::Instance> textField_;
};

}  // namespace Main::Ui::ExistingPlace
