// The stand-in body of a detail screen that has not landed yet: a top bar
// with the entry's name under it and nothing else. It counts how often it was
// engaged and refreshed, which is all the primary window asks of a screen.
// The real screens replace their stand-ins; the shell keeps calling the same
// interfaces. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/String.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"

namespace Main::Ui {

class PlaceholderDetailControllerImp : public Framer::PlainControllerImp {
 public:
  explicit PlaceholderDetailControllerImp(Main::String title);

  void PostInit() override;
  void Layout(double pixelsPerPoint) override;
  Main::String GetTitle() override { return title_; }

  int64_t GetEngageCount() const { return engageCount_; }
  int64_t GetRefreshCount() const { return refreshCount_; }

 protected:
  void CountEngage() { ++engageCount_; }
  void CountRefresh() { ++refreshCount_; }

 private:
  Main::String title_;
  std::shared_ptr<ToolbarView::Instance> topBar_;
  std::shared_ptr<LabelView::Instance> titleLabel_;
  int64_t engageCount_ = 0;
  int64_t refreshCount_ = 0;
};

// The height of the stand-in's top bar, in points.
inline constexpr double kPlaceholderTopBarHeightPt = 58;

}  // namespace Main::Ui
