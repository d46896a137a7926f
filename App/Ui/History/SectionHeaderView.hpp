// The header of one day in the History list: a coloured band with the day's
// name ("Today", "Yesterday" or the long date), placed by
// "History-DefaultSectionHeader.layout" (20 points high). Main thread only.
#pragma once

#include <memory>

#include "Core/History/Date.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/List/RowView.hpp"

namespace Main::Ui::History {

inline constexpr double kSectionHeaderHeightPt = 20;

class DefaultSectionHeaderView : public virtual List::SectionHeaderView {
 public:
  virtual void Configure(Core::History::Date const& date) = 0;
};

class DefaultSectionHeaderViewImp final : public List::SectionHeaderViewImp,
                                          public Framer::ViewMixin,
                                          public virtual DefaultSectionHeaderView {
 public:
  static std::shared_ptr<View> Make();

  void PostInit() override;
  void HandleLayout(double pixelsPerPoint) override;
  void Configure(Core::History::Date const& date) override;

  // For the program's checks.
  BoxView::Instance* GetBg() const { return bg_.get(); }
  LabelView::Instance* GetLabel() const { return label_.get(); }

 private:
  std::shared_ptr<BoxView::Instance> bg_;
  std::shared_ptr<LabelView::Instance> label_;
};

}  // namespace Main::Ui::History
