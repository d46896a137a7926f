// The progress views of a running backup (a title, a bar and a subtitle),
// which the Files screen shows beside its big button and the navigator in its
// bottom strip. The node makes its views while it is made and hands each to
// its delegate, which places them by name and decides when they are visible;
// once engaged it follows the backuper and reads its progress afresh at every
// signal (it keeps no progress of its own). Each new title is announced to
// assistive technology where the views show. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/ProgressBarView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Core {
class Instance;
}
namespace Main::Core::Backuper {
class Cnode;
}

namespace Main::Ui {

class BackupProgressViewsCnodeDelegate : public virtual Interface {
 public:
  // 0 the Files screen's strip, 1 the navigator's compact one (no remaining
  // time). Asked once while the node is made and at every archiving subtitle.
  virtual uint32_t BackupProgressViewsCnode_GetAppearance() = 0;
  // The owner registers the view under the name and adds it to its root view.
  virtual void BackupProgressViewsCnode_AddView(View* view, Main::String const& name) = 0;
};

class BackupProgressViewsCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Follows the backuper and shows its current state.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  // Shows or hides the title, the bar and the subtitle, in that order.
  virtual void SetVisible(bool visible) = 0;
};

class BackupProgressViewsCnodeImp final : public Initable, public virtual BackupProgressViewsCnode {
 public:
  // Adds "BackupProgressTitleLabel", "BackupProgressBar" and
  // "BackupProgressSubtitleLabel" through the delegate before it returns. An
  // empty delegate, or one gone while the views are handed over, stops the
  // program.
  static std::shared_ptr<BackupProgressViewsCnode> Make(std::weak_ptr<BackupProgressViewsCnodeDelegate> delegate,
                                                        CoreGetter getCore = GetCoreOfTheApp());

  BackupProgressViewsCnodeImp(std::weak_ptr<BackupProgressViewsCnodeDelegate> delegate, CoreGetter getCore);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  void SetVisible(bool visible) override;
  // Its own changes are ignored; a source other than the backuper or a signal
  // it did not ask for stops the program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  // For tests: the three views.
  LabelView::Instance* GetTitleLabel() const { return title_.get(); }
  ProgressBarView::Instance* GetProgressBar() const { return bar_.get(); }
  LabelView::Instance* GetSubtitleLabel() const { return subtitle_.get(); }

 private:
  std::shared_ptr<Core::Backuper::Cnode> GetBackuper() const;
  void UpdateFromBackuper();
  void ShowMeasuringTitle();
  void ShowMeasuringSubtitle();
  void ShowArchivingTitle();
  void ShowArchivingSubtitle();

  std::weak_ptr<BackupProgressViewsCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<LabelView::Instance> title_;
  std::shared_ptr<ProgressBarView::Instance> bar_;
  std::shared_ptr<LabelView::Instance> subtitle_;
};

}  // namespace Main::Ui
