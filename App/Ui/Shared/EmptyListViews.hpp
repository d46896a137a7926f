// A backup list's empty state, shown in the list's place while it has no
// row: a background, a picture, "No Backups Yet" and a line that says what
// would be listed. The History screen's list and an item's backup list differ
// only in the picture and that line. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::History {

class EmptyListViews {
 public:
  using AddView = std::function<void(std::shared_ptr<View> const& view, Main::String const& name)>;

  // Makes the four views and hands them to `add` as "EmptyBg", "EmptyImage",
  // "EmptyTitle" and "EmptySubtitle", in that order.
  void Make(Image const& image, Main::String const& subtitle, AddView const& add);
  void SetVisible(bool visible);

  BoxView::Instance* GetBg() const { return bg_.get(); }
  ImageView::Instance* GetImage() const { return image_.get(); }
  LabelView::Instance* GetTitle() const { return title_.get(); }
  LabelView::Instance* GetSubtitle() const { return subtitle_.get(); }

 private:
  std::shared_ptr<BoxView::Instance> bg_;
  std::shared_ptr<ImageView::Instance> image_;
  std::shared_ptr<LabelView::Instance> title_;
  std::shared_ptr<LabelView::Instance> subtitle_;
};

}  // namespace Main::Ui::History
