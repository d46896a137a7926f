#include "Ui/Places/BackupProgressViewsCnode.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/ProgressBarView.hpp"
#include "Toolkit/Font.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {
namespace {

class PlaceholderBackupProgressViewsCnode final : public BackupProgressViewsCnode {
 public:
  explicit PlaceholderBackupProgressViewsCnode(std::shared_ptr<BackupProgressViewsCnodeDelegate> const& delegate) {
    bool const navigator = delegate->BackupProgressViewsCnode_GetAppearance() == 1;
    title_ = LabelView::Make();
    title_->SetFont(Font::MakeBoldSystem(navigator ? 11 : 13));
    title_->SetTextColor(navigator ? Theme::NavigatorProgressTitleColor() : Theme::ProgressTitleColor());
    title_->SetText(Main::String("Backing Up"));
    bar_ = ProgressBarView::Make();
    bar_->SetStyle(ProgressBarView::Style::Indeterminate);
    subtitle_ = LabelView::Make();
    subtitle_->SetFont(Font::MakeSystem(navigator ? 10 : 11));
    subtitle_->SetTextColor(navigator ? Theme::NavigatorProgressSubtitleColor() : Theme::ProgressSubtitleColor());
    delegate->BackupProgressViewsCnode_AddView(title_.get(), Main::String("BackupProgressTitleLabel"));
    delegate->BackupProgressViewsCnode_AddView(bar_.get(), Main::String("BackupProgressBar"));
    delegate->BackupProgressViewsCnode_AddView(subtitle_.get(), Main::String("BackupProgressSubtitleLabel"));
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

std::shared_ptr<BackupProgressViewsCnode> BackupProgressViewsCnodeImp::Make(
    std::shared_ptr<BackupProgressViewsCnodeDelegate> const& delegate) {
  CHECK(delegate != nullptr);
  return std::make_shared<PlaceholderBackupProgressViewsCnode>(delegate);
}

}  // namespace Main::Ui
