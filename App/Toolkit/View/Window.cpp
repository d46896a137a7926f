#include "Toolkit/View/Window.hpp"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/ViewCore.hpp"

namespace Main::Ui {

// The top-level widget: it sizes the root view and reports activation as frontness.
class WindowImp::NativeWindow : public QWidget {
 public:
  explicit NativeWindow(WindowImp* owner) : owner_(owner) {}
  void ClearOwner() { owner_ = nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (owner_ != nullptr) {
      owner_->HandleNativeResize();
    }
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && owner_ != nullptr) {
      owner_->NotifyFrontnessChanged();
    }
  }
  // Tab and Backtab from any widget of the window end here (QWidget passes the
  // question up to the top-level widget).
  bool focusNextPrevChild(bool next) override {
    std::vector<QWidget*> const order = TabOrderInReadingOrder(this);
    if (order.empty()) {
      return false;
    }
    auto const count = static_cast<int64_t>(order.size());
    auto const found = std::find(order.begin(), order.end(), focusWidget());
    int64_t index = 0;
    if (found == order.end()) {
      index = next ? 0 : count - 1;
    } else {
      index = ((found - order.begin()) + (next ? 1 : count - 1)) % count;
    }
    order[static_cast<size_t>(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }

 private:
  WindowImp* owner_;
};

std::shared_ptr<WindowImp> WindowImp::Make() { return MakeShared<WindowImp>(); }

WindowImp* WindowImp::InternalFromWindow(Window* window) {
  auto* imp = dynamic_cast<WindowImp*>(window);
  CHECK(imp != nullptr);
  return imp;
}

WindowImp::WindowImp() = default;

WindowImp::~WindowImp() = default;

void WindowImp::PostInit() {
  Initable::PostInit();
  nativeWindow_ = std::make_unique<NativeWindow>(this);
  stage_ = 1;
}

void WindowImp::Deinit() {
  // From here the tree no longer counts the window as its parent, so it is
  // taken down without window-change notifications (and without asking for
  // the window's shared pointer, which is gone by now).
  stage_ = 2;
  SetRootViewQ(nullptr);
  static_cast<NativeWindow*>(nativeWindow_.get())->ClearOwner();
  nativeWindow_.reset();
  frontnessListeners_.DetachAll();
  keyboardInputListeners_.DetachAll();
  Initable::Deinit();
}

std::shared_ptr<Window> WindowImp::GetSharedPtr() { return std::shared_ptr<Window>(shared_from_this(), this); }

bool WindowImp::IsMain() { return nativeWindow_ != nullptr && nativeWindow_->isActiveWindow(); }

WindowFrontness WindowImp::GetFrontness() { return IsMain() ? WindowFrontness::Main : WindowFrontness::NotMain; }

void WindowImp::AddFrontnessChangeListener(WindowFrontnessChangeListener* listener) {
  frontnessListeners_.Add(listener);
}

void WindowImp::AddKeyboardInputListener(WindowKeyboardInputListener* listener) {
  keyboardInputListeners_.Add(listener);
}

bool WindowImp::DeliverKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
  bool handled = false;
  keyboardInputListeners_.ForEachUntil([&](SimpleListener* entry, bool* stop) {
    auto* listener = dynamic_cast<WindowKeyboardInputListener*>(entry);
    CHECK(listener != nullptr);
    WindowKeyboardInputListenerOwner* owner = listener->GetOwner();
    if (!owner->CanHandleKeyboardInput()) {
      return;
    }
    if (owner->HandleKeyboardInput(input, extraState)) {
      handled = true;
      *stop = true;
    }
  });
  return handled;
}

void WindowImp::NotifyFrontnessChanged() {
  WindowFrontness const frontness = GetFrontness();
  frontnessListeners_.ForEach([frontness](SimpleListener* entry) {
    auto* listener = dynamic_cast<WindowFrontnessChangeListener*>(entry);
    CHECK(listener != nullptr);
    listener->GetOwner()->HandleWindowFrontnessChanged(frontness);
  });
}

bool WindowImp::IsVisible() { return nativeWindow_ != nullptr && nativeWindow_->isVisible(); }

bool WindowImp::IsHoveringBlocked() {
  if (!IsMain() || hoveringBlockedFirst_) {
    return true;
  }
  return hoveringBlockedSecond_;
}

void WindowImp::SetHoveringBlockedFlags(bool first, bool second) {
  hoveringBlockedFirst_ = first;
  hoveringBlockedSecond_ = second;
  if (!rootView_) {
    return;
  }
  ForEachViewInTree(true, rootView_.get(), [](View* view, bool* skipChildren, bool*) {
    if (!view->IsVisible()) {
      *skipChildren = true;
      return;
    }
    ViewCoreImp::FromView(view)->HandleWindowHoveringBlockedFlagChanged();
  });
}

void WindowImp::HandleAnyMouseDownInView(View* pressedView, QWidget* nativeView, bool leftMouse, bool leftMouseUp,
                                         bool* retryOnLeftMouseUp) {
  CHECK(retryOnLeftMouseUp != nullptr);
  *retryOnLeftMouseUp = false;
  if (leftMouse && !leftMouseUp) {
    draggedSinceLeftPress_ = false;
  }
  if (!nativeWindow_) {
    return;
  }
  QWidget* focus = nativeWindow_->focusWidget();
  NativeViewProtocol* focused = focus != nullptr ? NativeViewWithDelegateOfWidgetQ(focus) : nullptr;
  if (focused == nullptr) {
    return;
  }
  View* focusedView = focused->GetNativeViewDelegateQ()->GetView();
  if (focusedView == pressedView ||
      !ViewCoreImp::FromView(focusedView)->ShouldResignFirstResponderOnMouseDown(pressedView)) {
    return;
  }
  if (leftMouse && !leftMouseUp) {
    NativeViewProtocol* pressed = NativeViewOfWidgetQ(nativeView);
    if (pressed != nullptr && pressed->IsWindowMovingPossibleAndEnabled()) {
      // A drag may move the window: decide at the release.
      *retryOnLeftMouseUp = true;
      return;
    }
  }
  if (leftMouse && leftMouseUp && draggedSinceLeftPress_) {
    return;
  }
  focus->clearFocus();
  nativeWindow_->setFocus(Qt::MouseFocusReason);
}

void WindowImp::HandleMouseDragged() { draggedSinceLeftPress_ = true; }

void WindowImp::SetRootViewQ(std::shared_ptr<View> view) {
  if (rootView_) {
    std::shared_ptr<View> const old = std::move(rootView_);
    rootView_.reset();
    ViewCoreImp* core = ViewCoreImp::FromView(old.get());
    QWidget* widget = core->GetNativeView();
    core->ChangeParent(std::nullopt, [widget] { widget->setParent(nullptr); });
  }
  if (!view) {
    return;
  }
  ViewCoreImp* core = ViewCoreImp::FromView(view.get());
  CHECK(!core->HasParent());
  rootView_ = std::move(view);
  core->ChangeParent(ViewParentRef::MakeForWindow(this, this), [this, core] {
    core->GetNativeView()->setParent(nativeWindow_.get());
    core->ApplyNativeVisibility();
  });
  HandleNativeResize();
}

void WindowImp::SetContentSizePt(Size size) {
  nativeWindow_->resize(static_cast<int>(size.width), static_cast<int>(size.height));
  HandleNativeResize();
}

void WindowImp::HandleNativeResize() {
  if (rootView_ && nativeWindow_) {
    QSize const size = nativeWindow_->size();
    rootView_->SetFramePt(Rect{{0, 0}, {static_cast<double>(size.width()), static_cast<double>(size.height())}});
  }
}

std::vector<QWidget*> TabOrderInReadingOrder(QWidget* window) {
  CHECK(window != nullptr);
  struct Entry {
    QWidget* widget;
    QPoint place;
  };
  std::vector<Entry> entries;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // Widgets of a window of their own (a dialog made with this parent) are not this window's.
    if (widget->window() != window || !widget->isVisibleTo(window) || !widget->isEnabled() ||
        (widget->focusPolicy() & Qt::TabFocus) == 0 || widget->focusProxy() != nullptr) {
      continue;
    }
    entries.push_back({widget, widget->mapTo(window, QPoint(0, 0))});
  }
  // Top to bottom; a row gathers the widgets whose tops lie within the
  // tolerance of the row's first (highest) one; then each row left to right.
  std::stable_sort(entries.begin(), entries.end(),
                   [](Entry const& a, Entry const& b) { return a.place.y() < b.place.y(); });
  std::vector<QWidget*> order;
  order.reserve(entries.size());
  size_t rowStart = 0;
  while (rowStart < entries.size()) {
    size_t rowEnd = rowStart + 1;
    while (rowEnd < entries.size() &&
           entries[rowEnd].place.y() - entries[rowStart].place.y() <= kTabOrderRowTolerancePt) {
      ++rowEnd;
    }
    std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(rowStart),
                     entries.begin() + static_cast<std::ptrdiff_t>(rowEnd),
                     [](Entry const& a, Entry const& b) { return a.place.x() < b.place.x(); });
    for (size_t i = rowStart; i < rowEnd; ++i) {
      order.push_back(entries[i].widget);
    }
    rowStart = rowEnd;
  }
  return order;
}

}  // namespace Main::Ui
