// The outcome of a backup run beside the Files screen's big button: a success
// or failure image, a line that names the item or counts the items, and after
// failures a "Show Details…" button. The node clears the views when a run
// begins and fills them when a run ends without a cancel (or at Engage while
// the run waits to be finalised), announcing the line to assistive
// technology, and asks the screen for the summary alert after failures. The
// screen shows the line while it finalises. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui::Places {

class ResultViewsCnodeDelegate : public virtual Interface {
 public:
  // Registers the view under the name in the screen's views map and adds it to
  // the root view.
  virtual void ResultViewsCnode_AddView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
  // Sets the screen's layout flag "ShowErrorsButtonVisible".
  virtual void ResultViewsCnode_SetErrorsButtonVisibleFlag(bool visible) = 0;
  // Invalidates the layout of the screen's root view.
  virtual void ResultViewsCnode_InvalidateLayout() = 0;
  // "Backing up failed." summing up the failures, with "Show Details".
  virtual void ResultViewsCnode_ShowBackingUpFinishedWithErrorsAlert() = 0;
  // "Backing up failed." listing every failed item with its error.
  virtual void ResultViewsCnode_ShowErrors() = 0;
};

class ResultViewsCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Follows the backuper ("BackingUpWillBegin", "BackingUpDidEnd"); while the
  // backuper finalises, shows the ended run's outcome at once.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  virtual std::shared_ptr<View> GetImageView() = 0;
  virtual std::shared_ptr<View> GetLabelView() = 0;
  virtual std::shared_ptr<View> GetButtonView() = 0;
};

// The result line of a run of `total` items of which `succeeded` ended
// without error; `singleTitleQ` is the title of the run's one item, none when
// the run has several or the item has gone meanwhile (the count texts stand
// in for it).
Main::String FormatBackupResultText(long long succeeded, long long total,
                                    std::optional<Main::String> const& singleTitleQ);

class ResultViewsCnodeImp final : public Initable,
                                  public virtual ResultViewsCnode,
                                  public virtual SystemButtonView::Delegate {
 public:
  // Adds "ResultImage", "ResultLabel" and "ShowErrorsButton" through the
  // delegate before it returns. An empty delegate, or one gone when it is
  // called, stops the program.
  static std::shared_ptr<ResultViewsCnode> Make(std::weak_ptr<ResultViewsCnodeDelegate> delegate,
                                                CoreGetter getCore = GetCoreOfTheApp());

  ResultViewsCnodeImp(std::weak_ptr<ResultViewsCnodeDelegate> delegate, CoreGetter getCore);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  std::shared_ptr<View> GetImageView() override;
  std::shared_ptr<View> GetLabelView() override;
  std::shared_ptr<View> GetButtonView() override;

  // Its own changes are ignored; a source other than the backuper or another
  // signal stops the program, and so does "BackingUpDidEnd" without
  // "Canceled".
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // "Show Details…": the screen's error list; the sender is not examined.
  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override;

  // For tests: the three views.
  ImageView::Instance* GetImage() const { return image_.get(); }
  LabelView::Instance* GetLabel() const { return label_.get(); }
  SystemButtonView::Instance* GetButton() const { return button_.get(); }

 private:
  Core::Instance* GetCore() const;
  void Clear();
  void ShowResults();

  std::weak_ptr<ResultViewsCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<ImageView::Instance> image_;
  std::shared_ptr<LabelView::Instance> label_;
  std::shared_ptr<SystemButtonView::Instance> button_;
};

}  // namespace Main::Ui::Places
