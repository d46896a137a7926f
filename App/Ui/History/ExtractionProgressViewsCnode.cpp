#include "Ui/History/ExtractionProgressViewsCnode.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/ProgressBarView.hpp"
#include "Toolkit/Font.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {

void ExtractionProgressViewsCnodeDelegate::ExtractionProgressViewsCnode_HandleExtractionFinished() {}

namespace {

class PlaceholderExtractionProgressViewsCnode final : public ExtractionProgressViewsCnode {
 public:
  explicit PlaceholderExtractionProgressViewsCnode(
      std::shared_ptr<ExtractionProgressViewsCnodeDelegate> const& delegate) {
    bool const navigator = delegate->ExtractionProgressViewsCnode_GetAppearance() == 2;
    title_ = LabelView::Make();
    title_->SetFont(Font::MakeBoldSystem(navigator ? 11 : 13));
    title_->SetTextColor(navigator ? Theme::NavigatorProgressTitleColor() : Theme::ProgressTitleColor());
    title_->SetText(Main::String("Extracting"));
    bar_ = ProgressBarView::Make();
    bar_->SetStyle(ProgressBarView::Style::Indeterminate);
    subtitle_ = LabelView::Make();
    subtitle_->SetFont(Font::MakeSystem(navigator ? 10 : 11));
    subtitle_->SetTextColor(navigator ? Theme::NavigatorProgressSubtitleColor() : Theme::ProgressSubtitleColor());
    delegate->ExtractionProgressViewsCnode_AddView(title_.get(), Main::String("ExtractionProgressTitleLabel"));
    delegate->ExtractionProgressViewsCnode_AddView(bar_.get(), Main::String("ExtractionProgressBar"));
    delegate->ExtractionProgressViewsCnode_AddView(subtitle_.get(), Main::String("ExtractionProgressSubtitleLabel"));
  }

  void Engage() override {
    CHECK(!engaged_);
    engaged_ = true;
  }
  void Disengage() override {
    CHECK(engaged_);
    engaged_ = false;
  }

 private:
  std::shared_ptr<LabelView::Instance> title_;
  std::shared_ptr<ProgressBarView::Instance> bar_;
  std::shared_ptr<LabelView::Instance> subtitle_;
  bool engaged_ = false;
};

}  // namespace

std::shared_ptr<ExtractionProgressViewsCnode> ExtractionProgressViewsCnode::Create(
    std::shared_ptr<ExtractionProgressViewsCnodeDelegate> const& delegate) {
  CHECK(delegate != nullptr);
  return std::make_shared<PlaceholderExtractionProgressViewsCnode>(delegate);
}

}  // namespace Main::Ui
