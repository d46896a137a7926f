// The backup-kind field of an item: "Back up as:" and a pop-up with
// "Encrypted" and "Zip Archive" (an entry's index is the kind's value). It
// shows the kind its delegate holds and hands every choice the user makes,
// the one already shown included, to the delegate's Edit. While engaged it
// follows every signal of the items node. Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/Place.hpp"
#include "Toolkit/Controls/DropdownView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui {

class PlaceBackupKindCnodeDelegate : public virtual Interface {
 public:
  // The kind the delegate holds now.
  virtual Core::BackupKind PlaceBackupKindCnode_GetBackupKind() = 0;
  // The user chose a kind: store it.
  virtual void PlaceBackupKindCnode_Edit(Core::BackupKind kind) = 0;
  // Registers the view under the name in the screen and adds it to the root view.
  virtual void PlaceBackupKindCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
};

class PlaceBackupKindCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Follows the items node (".Any") and selects the delegate's kind.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
};

class PlaceBackupKindCnodeImp final : public Initable,
                                      public virtual PlaceBackupKindCnode,
                                      public virtual DropdownView::Delegate {
 public:
  // Hands "BackupKindLabel" and "BackupKindPopUp" to the delegate before it
  // returns. An empty delegate, or one gone when it is needed, stops the
  // program.
  static std::shared_ptr<PlaceBackupKindCnode> Make(std::weak_ptr<PlaceBackupKindCnodeDelegate> delegate,
                                                    CoreGetter getCore = GetCoreOfTheApp());

  PlaceBackupKindCnodeImp(std::weak_ptr<PlaceBackupKindCnodeDelegate> delegate, CoreGetter getCore);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;

  // Its own changes are ignored; anything but the items node's ".Any" stops
  // the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // A choice of the user (never the program's own selection). Another
  // pop-up, no selection or an index outside the kinds stops the program.
  void HandleDropdownSelectionChanged(DropdownView::Instance* sender) override;

 private:
  std::shared_ptr<PlaceBackupKindCnodeDelegate> LockDelegate() const;
  void Refresh();

  std::weak_ptr<PlaceBackupKindCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<LabelView::Instance> label_;
  std::shared_ptr<DropdownView::Instance> popUp_;
};

}  // namespace Main::Ui
