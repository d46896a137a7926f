#include "Toolkit/Controls/NativeDropdownView.hpp"

#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Font.hpp"

namespace Main::Ui {

NativeDropdownView::NativeDropdownView(Delegate* delegate) : delegate_(delegate) {
  CHECK(delegate != nullptr);
  setFont(Font().GetNativeFont());
  setEditable(false);
  setFocusPolicy(Qt::StrongFocus);
  // Titles are cut to the width the layout gives, not the other way round.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(1);
  // activated is the user's pick (mouse or keyboard), never the program's setCurrentIndex.
  QObject::connect(this, &QComboBox::activated, this, [this](int) { HandleActivated(); });
}

void NativeDropdownView::ApplyTitles(std::vector<String> const& titles) {
  clear();
  for (String const& title : titles) {
    addItem(MakeQString(title));
  }
}

void NativeDropdownView::SelectItemAtIndex(int64_t index) {
  CHECK(index >= -1 && index < GetNumberOfItems());
  setCurrentIndex(static_cast<int>(index));
}

int64_t NativeDropdownView::GetIndexOfSelectedItem() const { return currentIndex(); }

int64_t NativeDropdownView::GetNumberOfItems() const { return count(); }

void NativeDropdownView::ResetOldSelectedItemIndexQmo() { oldSelectedItemIndexQmo_ = GetIndexOfSelectedItem(); }

void NativeDropdownView::SetEnabled(bool enabled) { setEnabled(enabled); }

void NativeDropdownView::hidePopup() {
  Base::hidePopup();
  NotifyNativeAncestorsOfMousePressEnd(this);
}

double NativeDropdownView::ComputeIntrinsicHeightPt() { return sizeHint().height(); }

double NativeDropdownView::ComputeBaselineYPt(double heightPt, double pixelsPerPoint) {
  // The style draws the title vertically centred in the edit field.
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.rect = QRect(0, 0, qMax(width(), sizeHint().width()), qRound(heightPt));
  QRect const field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  QFontMetricsF const metrics(font());
  double const baselineY = field.y() + (field.height() - metrics.height()) * 0.5 + metrics.ascent();
  return RoundPtToPixels(baselineY, pixelsPerPoint);
}

void NativeDropdownView::initStyleOption(QStyleOptionComboBox* option) const {
  Base::initStyleOption(option);
  if (option->currentText.isEmpty()) {
    return;
  }
  QRect const field = style()->subControlRect(QStyle::CC_ComboBox, option, QStyle::SC_ComboBoxEditField, this);
  // The style draws the title one pixel in from each side of the field.
  option->currentText = option->fontMetrics.elidedText(option->currentText, Qt::ElideRight, qMax(0, field.width() - 2));
}

void NativeDropdownView::wheelEvent(QWheelEvent* event) {
  // Scrolling over a drop-down scrolls what lies behind it.
  event->ignore();
}

void NativeDropdownView::HandleActivated() {
  int64_t const index = GetIndexOfSelectedItem();
  if (index == oldSelectedItemIndexQmo_) {
    return;
  }
  oldSelectedItemIndexQmo_ = index;
  delegate_->HandleNativeSelection();
}

}  // namespace Main::Ui
