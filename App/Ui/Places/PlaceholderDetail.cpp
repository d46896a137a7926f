#include "Ui/Places/PlaceholderDetail.hpp"

#include <utility>

#include "Toolkit/Font.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {

PlaceholderDetailControllerImp::PlaceholderDetailControllerImp(Main::String title) : title_(std::move(title)) {}

void PlaceholderDetailControllerImp::PostInit() {
  Framer::PlainControllerImp::PostInit();
  GetRootView()->SetBgColorQ(Theme::WindowBgColor());
  topBar_ = ToolbarView::InstanceImp::Make();
  GetRootView()->AddSubviewPtr(topBar_.get());
  titleLabel_ = LabelView::Make();
  titleLabel_->SetFont(Font::MakeMediumSystem(13));
  titleLabel_->SetHalignment(Halignment::Center);
  titleLabel_->SetText(title_);
  GetRootView()->AddSubviewPtr(titleLabel_.get());
}

// Two views placed in code: a layout resource would outlive the stand-in.
void PlaceholderDetailControllerImp::Layout(double pixelsPerPoint) {
  Framer::PlainControllerImp::Layout(pixelsPerPoint);
  Rect const bounds = GetRootView()->GetBoundsPt();
  topBar_->SetFramePt(Rect{{bounds.origin.x, bounds.origin.y}, {bounds.size.width, kPlaceholderTopBarHeightPt}});
  double const labelHeight = 18;
  titleLabel_->SetFramePt(
      Rect{{bounds.origin.x + 12, bounds.origin.y + RoundPtToPixels((kPlaceholderTopBarHeightPt - labelHeight) / 2,
                                                                   pixelsPerPoint)},
           {std::max(0.0, bounds.size.width - 24), labelHeight}});
}

}  // namespace Main::Ui
