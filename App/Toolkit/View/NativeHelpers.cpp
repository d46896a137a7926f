#include "Toolkit/View/NativeHelpers.hpp"

#include <QScrollBar>

#include <cmath>

#include "CommonCpp/Check.hpp"

namespace Main::Ui {

void ScrollNativeScrollViewToInsetsOrigin(QAbstractScrollArea* scrollView, Inset insets) {
  CHECK(scrollView != nullptr);
  // Scroll bars count whole device-independent pixels; setValue keeps to the range.
  scrollView->horizontalScrollBar()->setValue(static_cast<int>(std::lround(-insets.left)));
  scrollView->verticalScrollBar()->setValue(static_cast<int>(std::lround(-insets.top)));
}

void FlashNativeScrollViewScrollers(QAbstractScrollArea* scrollView) { CHECK(scrollView != nullptr); }

}  // namespace Main::Ui
