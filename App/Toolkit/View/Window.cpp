#include "Toolkit/View/Window.hpp"

#include <QWidget>

#include "CommonCpp/Check.hpp"

namespace Main::Ui {

WindowInternal* WindowInternalFromWindow(Window* window) {
  CHECK(window != nullptr);
  auto* internal = dynamic_cast<WindowInternal*>(window);
  CHECK(internal != nullptr);
  return internal;
}

NativeWindowFirstResponderSupport* NativeWindowFirstResponderSupportOfWidgetQ(QWidget* widget) {
  if (widget == nullptr) {
    return nullptr;
  }
  return dynamic_cast<NativeWindowFirstResponderSupport*>(widget->window());
}

}  // namespace Main::Ui
