// The "Prune Backups" sheet: the user chooses how many of the most recent
// backups to keep, the sheet says how many older backups (and how many bytes)
// that choice moves to the Trash, and "Remove Old Backups" has the history
// node move them. It works for every item (mode 0, from the History screen)
// or for one item (mode 1, from the item's screen). The number kept is one
// setting for all items and both screens: read at each engage, saved as soon
// as the user picks another. While engaged, a listener node makes the summary
// and the sheet's height follow every change of the history. The core is
// reached through a getter, asked anew at each use. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/Place.hpp"
#include "Core/Settings/Modes.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/DropdownView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui::Pruning {

// The width of the sheet in points, before rounding to pixels.
inline constexpr double kSheetWidthPt = 500.0;

enum class Mode : uint32_t {
  AllPlaces = 0,
  OnePlace = 1,
};

// The pop-up's item for a pruning mode: " for each item" follows in mode 0.
Main::String MakePruningModeTitle(Core::History::PruningMode pruningMode, Mode mode);

// What the end of a prune says: how many backups went to the Trash, and of
// how many when fewer went than the summary counted.
Main::String MakeMovedToTrashText(long long movedCount, long long countedCount);

// Why backups stayed out of the Trash: how many, and the reason the system
// gave, naming the Trash folder when it was the Trash that could not be used.
Main::String MakeNotMovedToTrashText(long long unmovedCount, FileSystem::TrashFailure const& failure);

class ListenerCnodeDelegate : public virtual Interface {
 public:
  virtual void PruningListenerCnode_HandleHistoryChanged() = 0;
};

// Follows the history node's "History" while engaged.
class ListenerCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // An empty delegate stops the program.
  static std::shared_ptr<ListenerCnode> Create(std::weak_ptr<ListenerCnodeDelegate> delegate,
                                               CoreGetter getCore = GetCoreOfTheApp());
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
};

class ListenerCnodeImp final : public ListenerCnode {
 public:
  ListenerCnodeImp(std::weak_ptr<ListenerCnodeDelegate> delegate, CoreGetter getCore);

  void Engage() override;
  void Disengage() override;
  // Its own changes are ignored; another sender or signal stops the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

 private:
  std::weak_ptr<ListenerCnodeDelegate> delegate_;
  CoreGetter getCore_;
};

class ControllerDelegate : public virtual Interface {
 public:
  // The sheet is done ("Cancel", "Remove Old Backups" or its window asked to
  // close): hide it, then disengage it.
  virtual void PruningController_HandleFinished() = 0;
};

class Controller : public virtual Framer::PlainController {
 public:
  // Mode 0 takes no place id, mode 1 one; otherwise the program stops.
  virtual void Engage(Mode mode, std::optional<Core::PlaceId> placeId) = 0;
  // 500 points rounded to the pixels, as tall as the bottom of "End". Only
  // while engaged.
  virtual Size GetPreferredSize(double pixelsPerPoint) = 0;
};

// Engages the sheet for the mode (and item), sizes it to its preferred size
// and shows it as a sheet on the presenter, in whose view the sheet says what
// it did once it is gone; a sheet engaged already is left as it is.
void ShowAsSheet(Controller& pruning, Ui::Controller& presenter, Mode mode, std::optional<Core::PlaceId> placeId);

class ControllerImp final : public Framer::PlainControllerImp,
                            public virtual Controller,
                            public virtual SystemButtonView::Delegate,
                            public virtual DropdownView::Delegate,
                            public virtual ListenerCnodeDelegate {
 public:
  // Made with its views and listener. An empty delegate stops the program.
  static std::shared_ptr<Controller> Make(std::weak_ptr<ControllerDelegate> delegate,
                                          CoreGetter getCore = GetCoreOfTheApp());

  ControllerImp(std::weak_ptr<ControllerDelegate> delegate, CoreGetter getCore);

  void PostInit() override;
  void Layout(double pixelsPerPoint) override;
  void Disengage() override;
  String GetTitle() override;
  std::optional<String> GetSheetNameQ() override { return GetTitle(); }
  // As "Cancel".
  void HandleCloseRequest() override;

  // Controller
  void Engage(Mode mode, std::optional<Core::PlaceId> placeId) override;
  Size GetPreferredSize(double pixelsPerPoint) override;

  // "Cancel" and "Remove Old Backups"; another sender stops the program.
  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override;
  // The sheet's pop-up; another sender stops the program.
  void HandleDropdownSelectionChanged(DropdownView::Instance* sender) override;
  void PruningListenerCnode_HandleHistoryChanged() override;

  // Where the end of a prune is said (a view of the window the sheet is shown
  // over); none says nothing. ShowAsSheet sets the presenter's root view.
  void SetPresenterView(View* view);

  // For tests and pictures.
  LabelView::Instance* GetFirstLabel() const { return firstLabel_.get(); }
  DropdownView::Instance* GetPopUp() const { return popUp_.get(); }
  LabelView::Instance* GetSecondLabel() const { return secondLabel_.get(); }
  LabelView::Instance* GetResultLabel() const { return resultLabel_.get(); }
  SystemButtonView::Instance* GetCancelButton() const { return cancelButton_.get(); }
  SystemButtonView::Instance* GetRemoveButton() const { return removeButton_.get(); }
  View* GetEndBox() const { return end_.get(); }
  ListenerCnode* GetListenerCnode() const { return listener_.get(); }

 private:
  std::shared_ptr<ControllerDelegate> LockDelegate() const;
  Core::Instance& GetCore() const;
  void LayOutNow(double pixelsPerPoint);
  void SetUpFilterPopUp();
  void SelectCurrentPruningMode();
  void UpdateSummary();
  void FitHeight();
  void Remove();

  std::weak_ptr<ControllerDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<LabelView::Instance> firstLabel_;
  std::shared_ptr<DropdownView::Instance> popUp_;
  std::shared_ptr<LabelView::Instance> secondLabel_;
  std::shared_ptr<LabelView::Instance> resultLabel_;
  std::shared_ptr<SystemButtonView::Instance> cancelButton_;
  std::shared_ptr<SystemButtonView::Instance> removeButton_;
  std::shared_ptr<BoxView::Instance> end_;
  std::shared_ptr<ListenerCnode> listener_;
  Mode mode_ = Mode::AllPlaces;
  std::optional<Core::PlaceId> placeId_;
  std::weak_ptr<View> presenterView_;
};

}  // namespace Main::Ui::Pruning
