// The progress views of a running extraction (a title, a bar, a subtitle
// and, on the screens, "Cancel"), which the History screen, an item's backups
// and the navigator's bottom strip show. The node makes its views while it is
// made and hands each to its delegate, which places them by name and decides
// when they are visible; once engaged it follows the extractor, reads its
// progress afresh at every signal, shows the extracted items in the file
// manager after a successful extraction and reports every end to its
// delegate. Each new title, and the end with the names the items got, is
// announced to assistive technology where the strip shows. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Extractor/Error.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/ProgressBarView.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Toolbar/BigButtonView.hpp"

namespace Main::Core::Extractor {
class Cnode;
}

namespace Main::Ui {

// Where a strip is shown: an item's backups segment, the History screen
// (both with "Cancel" and the remaining time) or the navigator's compact one.
using ExtractionProgressPlacement = uint32_t;
inline constexpr ExtractionProgressPlacement kExtractionProgressInItem = 0;
inline constexpr ExtractionProgressPlacement kExtractionProgressInHistory = 1;
inline constexpr ExtractionProgressPlacement kExtractionProgressInNavigator = 2;

class ExtractionProgressViewsCnodeDelegate : public virtual Interface {
 public:
  // Asked twice while the node is made and at every unarchiving subtitle.
  virtual ExtractionProgressPlacement ExtractionProgressViewsCnode_GetPlacement() = 0;
  // The owner registers the view under the name and adds it to its root view.
  virtual void ExtractionProgressViewsCnode_AddView(View* view, Main::String const& name) = 0;
  // Every end the node hears ("ExtractionDidEnd"); nothing by default.
  virtual void ExtractionProgressViewsCnode_HandleExtractionFinished(std::optional<Core::Extractor::Error> const& errorQ,
                                                                     bool canceled);
};

class ExtractionProgressViewsCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Adds "ExtractionProgressTitleLabel", "ExtractionProgressBar",
  // "ExtractionProgressSubtitleLabel" and, except in the navigator,
  // "CancelButton" through the delegate before it returns. An empty delegate
  // stops the program.
  static std::shared_ptr<ExtractionProgressViewsCnode> Create(
      std::weak_ptr<ExtractionProgressViewsCnodeDelegate> delegate, CoreGetter getCore = GetCoreOfTheApp());

  // Follows the extractor and shows its current state.
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
  // The title, the bar, the subtitle and the button if any, in that order.
  virtual void SetVisible(bool visible) = 0;
};

// Shows extracted items in the file manager. Every engaged strip asks at the
// end of a successful extraction; identical requests made within one pass of
// the event loop reach the file manager once, since each opens a window.
using ExtractionRevealer = std::function<void(std::vector<FileSystem::Path> const& paths)>;
// Replaces the revealer (RevealPathsInFinder); an empty one restores it. For
// tests, which record the requests instead of opening windows.
void SetExtractionRevealer(ExtractionRevealer revealer);

class ExtractionProgressViewsCnodeImp final : public Initable,
                                              public virtual ExtractionProgressViewsCnode,
                                              public virtual CustomButtonView::Delegate {
 public:
  ExtractionProgressViewsCnodeImp(std::weak_ptr<ExtractionProgressViewsCnodeDelegate> delegate,
                                  CoreGetter getCore);

  void PostInit() override;

  void Engage() override;
  void Disengage() override;
  void SetVisible(bool visible) override;
  // Its own changes are ignored; a source other than the extractor, a signal
  // it did not ask for or an end without its three data keys stops the
  // program.
  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;
  // "Cancel": asks a running extraction to stop; nothing when none runs.
  // Another sender stops the program.
  void HandleCustomButtonViewPress(CustomButtonView::Instance* button) override;

  // For tests and pictures.
  LabelView::Instance* GetTitleLabel() const { return title_.get(); }
  ProgressBarView::Instance* GetProgressBar() const { return bar_.get(); }
  LabelView::Instance* GetSubtitleLabel() const { return subtitle_.get(); }
  BigButtonView::Instance* GetCancelButtonQ() const { return cancel_.get(); }

 private:
  std::shared_ptr<Core::Extractor::Cnode> GetExtractor() const;
  void UpdateFromExtractor();
  void UpdateBarMode();
  void HandleUnarchivingProgress();
  void ShowPreparingTitle();
  void ShowExtractingTitle();
  void ShowMeasuringSubtitle();
  void ShowUnarchivingSubtitle();
  void AnnounceEnd(bool failed, bool canceled, std::vector<FileSystem::Path> const& paths);

  std::weak_ptr<ExtractionProgressViewsCnodeDelegate> delegate_;
  CoreGetter getCore_;
  std::shared_ptr<LabelView::Instance> title_;
  std::shared_ptr<ProgressBarView::Instance> bar_;
  std::shared_ptr<LabelView::Instance> subtitle_;
  std::shared_ptr<BigButtonView::Instance> cancel_;
  // Set by an engage or a begin until the first unarchiving report has
  // switched title and bar: the switch has no signal of its own.
  bool phaseStale_ = false;
};

}  // namespace Main::Ui
