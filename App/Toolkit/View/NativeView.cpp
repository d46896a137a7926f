#include "Toolkit/View/NativeView.hpp"

#include <algorithm>
#include <cmath>

namespace Main::Ui {

NativeViewProtocol* NativeViewOfWidgetQ(QWidget* widget) { return dynamic_cast<NativeViewProtocol*>(widget); }

NativeViewProtocol* NativeSuperviewOfWidgetQ(QWidget* widget) {
  return widget != nullptr ? NativeViewOfWidgetQ(widget->parentWidget()) : nullptr;
}

QRect NativeRectFromFramePt(Rect frame, Point superviewBoundsOrigin) {
  // Widgets sit on Qt's grid of device-independent pixels: one pixel per point.
  auto edge = [](double valuePt) { return static_cast<int>(std::lround(RoundPtToPixels(valuePt, 1.0))); };
  double const x = frame.origin.x - superviewBoundsOrigin.x;
  double const y = frame.origin.y - superviewBoundsOrigin.y;
  int const left = edge(x);
  int const top = edge(y);
  int const right = edge(x + frame.size.width);
  int const bottom = edge(y + frame.size.height);
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

void ApplyNativeGeometryToSubviews(QWidget* widget) {
  for (QObject* child : widget->children()) {
    if (auto* childWidget = qobject_cast<QWidget*>(child)) {
      if (NativeViewProtocol* native = NativeViewOfWidgetQ(childWidget)) {
        native->ApplyNativeGeometry();
      }
    }
  }
}

PlainNativeView::PlainNativeView() = default;

}  // namespace Main::Ui
