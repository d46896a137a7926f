// Small helpers shared by the native views and their cores. The press-end
// notification of ancestors is declared with the native view protocol
// (NotifyNativeAncestorsOfMousePressEnd, Toolkit/View/NativeView.hpp).
#pragma once

#include <QAbstractScrollArea>

#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/NativeView.hpp"

namespace Main::Ui {

// Scrolls to the content's first point just inside the insets: each scroll bar
// to minus the leading inset (left, top), held within the bar's range. A
// null scroll area stops the program.
void ScrollNativeScrollViewToInsetsOrigin(QAbstractScrollArea* scrollView, Inset insets);

// Qt's scroll bars do not flash on request: a style with transient scroll bars
// shows them by itself while the content scrolls or resizes, and other styles
// show them whenever the content overflows. So this only checks its argument
// (a null scroll area stops the program).
void FlashNativeScrollViewScrollers(QAbstractScrollArea* scrollView);

}  // namespace Main::Ui
