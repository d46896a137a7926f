#include "Ui/Shared/EmptyListViews.hpp"

#include <optional>

#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::History {

void EmptyListViews::Make(Image const& image, Main::String const& subtitle, AddView const& add) {
  bg_ = BoxView::Make();
  bg_->SetBgColorQ(Theme::ListBgColor());
  add(bg_, Main::String("EmptyBg"));

  image_ = ImageView::Make();
  image_->SetImageQ(image);
  add(image_, Main::String("EmptyImage"));

  title_ = LabelView::Make();
  title_->SetFont(Theme::EmptyListTitleFont());
  title_->SetText(Main::String("No Backups Yet"));
  title_->SetTextColor(Theme::EmptyListTitleColor());
  add(title_, Main::String("EmptyTitle"));

  subtitle_ = LabelView::Make();
  subtitle_->SetFont(Theme::EmptyListSubtitleFont());
  subtitle_->SetHalignment(Halignment::Center);
  subtitle_->SetMaxLineCountQ(std::nullopt);
  subtitle_->SetText(subtitle);
  subtitle_->SetTextColor(Theme::EmptyListSubtitleColor());
  add(subtitle_, Main::String("EmptySubtitle"));
}

void EmptyListViews::SetVisible(bool visible) {
  bg_->SetVisible(visible);
  image_->SetVisible(visible);
  title_->SetVisible(visible);
  subtitle_->SetVisible(visible);
}

}  // namespace Main::Ui::History
