#include "Toolkit/Controls/NativeBoxView.hpp"

namespace Main::Ui {

NativeBoxView::NativeBoxView() { setFocusPolicy(Qt::NoFocus); }

NativeBoxView::~NativeBoxView() = default;

void NativeBoxView::SetWindowMovingEnabled(bool enabled) { windowMovingEnabled_ = enabled; }

NativeScrollDocumentView::NativeScrollDocumentView() = default;

}  // namespace Main::Ui
