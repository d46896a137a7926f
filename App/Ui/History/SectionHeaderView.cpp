/*
 * Builds the History list's day header. PostInit creates a themed background box and a label that
 * ellipsizes, and registers each under a name. HandleLayout frames both views from a layout
 * resource. Configure puts the formatted day into the label and invalidates the layout.
 */
#include "Ui/History/SectionHeaderView.hpp"

#include "CommonCpp/Check.hpp"
#include "Core/Texts/CoreTexts.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Font.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::History {
namespace {

constexpr int64_t kLabelFontSizePt = 13;

}  // namespace

std::shared_ptr<View> DefaultSectionHeaderViewImp::Make() { return MakeShared<DefaultSectionHeaderViewImp>(); }

void DefaultSectionHeaderViewImp::PostInit() {
  List::SectionHeaderViewImp::PostInit();

  bg_ = BoxView::Make();
  bg_->SetBgColorQ(Theme::SectionHeaderBgColor());
  // The name given here is how the layout resource finds this view; the label below is registered
  // the same way.
  SetView(Main::String("Bg"), bg_.get());
  AddSubviewPtr(bg_.get());

  label_ = LabelView::Make();
  label_->SetEllipsisize(true);
  label_->SetFont(Font::MakeMediumSystem(kLabelFontSizePt));
  label_->SetTextColor(Theme::SectionHeaderTextColor());
  SetView(Main::String("Label"), label_.get());
  AddSubviewPtr(label_.get());
}

void DefaultSectionHeaderViewImp::HandleLayout(double pixelsPerPoint) {
  List::SectionHeaderViewImp::HandleLayout(pixelsPerPoint);
  // The resource is loaded on the first layout and then shared by every header.
  static Framer::LayoutResource resource(FileResource::LayoutName("History-DefaultSectionHeader.layout"));
  FrameSubviews(this, resource, pixelsPerPoint);
}

void DefaultSectionHeaderViewImp::Configure(Core::History::Date const& date) {
  label_->SetText(Core::FormatDayText(date));
  // New text can change how wide the label wants to be, so the layout is marked for redoing.
  InvalidateLayout();
}

}  // namespace Main::Ui::History
