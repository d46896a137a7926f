#include "Toolkit/Window/NativeWindow.hpp"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/NativeView.hpp"
#include "Toolkit/View/ViewCore.hpp"

namespace Main::Ui {

namespace {

// The window's own widget inside which a key event first arrives: the focus
// widget, or the window itself when nothing in it has the focus. when nothing in it has the focus.
bool IsFirstKeyReceiver(QObject* receiver, QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && focus->window() == window) {
    return receiver == focus;
  }
  return receiver == window;
}

// Whether no shown, enabled control of the window has the keyboard focus.
bool IsWithoutFocusedControl(QWidget* window) {
  QWidget* const focused = window->focusWidget();
  return focused == nullptr || focused == window || !focused->isVisibleTo(window) || !focused->isEnabled();
}

// The key routed to a window at its shortcut override, whose key press is
// still to come.
struct KeyRoutedAhead {
  QPointer<QWidget> window;
  QKeyCombination combination;
};
std::optional<KeyRoutedAhead> gKeyRoutedAhead;

// Whether the key press is the one whose shortcut override was routed
// already; either way the record is used up.
bool TakeKeyRoutedAhead(QWidget* window, QKeyEvent const* press) {
  bool const same = gKeyRoutedAhead.has_value() && gKeyRoutedAhead->window == window &&
                    gKeyRoutedAhead->combination == press->keyCombination();
  gKeyRoutedAhead.reset();
  return same;
}

// The top-level widget: it sizes the root view, reports activation, closing
// and showing to its delegate, routes typed keys, keeps the Tab order and
// decides when a press elsewhere takes the focus from the focused control.
template <class Base>
class NativeWindowOf final : public Base, public NativeWindowControl {
 public:
  NativeWindowOf(NativeWindowDelegate* delegate, QWidget* parent) : Base(parent), delegate_(delegate) {
    CHECK(delegate_ != nullptr);
    QApplication::instance()->installEventFilter(this);
  }
  ~NativeWindowOf() override { QApplication::instance()->removeEventFilter(this); }

  QWidget* GetWidget() override { return this; }
  bool HasDelegate() const override { return delegate_ != nullptr; }
  NativeWindowDelegate* GetDelegate() const override {
    CHECK(delegate_ != nullptr);
    return delegate_;
  }
  void ClearDelegate() override {
    CHECK(delegate_ != nullptr);
    delegate_ = nullptr;
  }
  bool IsInHandler() const override { return handlerDepth_ > 0; }
  void SetOwnerBeingDestroyed() override {
    CHECK(!ownerBeingDestroyed_);
    ownerBeingDestroyed_ = true;
  }
  void SetOwnerPerformingShow(bool flag) override { ownerPerformingShow_ = flag; }
  bool IsOwnerBeingDestroyed() const override { return ownerBeingDestroyed_; }
  bool IsOwnerPerformingShow() const override { return ownerPerformingShow_; }

  void setVisible(bool visible) override {
    if (!visible || delegate_ == nullptr || this->isVisible()) {
      Base::setVisible(visible);
      return;
    }
    // The show bracket: from before the first paint until the window is up.
    delegate_->NativeWindow_HandleWillAppear();
    Base::setVisible(true);
    if (delegate_ != nullptr) {
      delegate_->NativeWindow_HandleDidAppear();
    }
  }

  void HandleAnyMouseDownInView(View* pressedView, QWidget* nativeView, bool leftMouse, bool leftMouseUp,
                                bool* retryOnLeftMouseUp) override {
    CHECK(retryOnLeftMouseUp != nullptr);
    // A native window whose window is gone holds no views of it any more.
    if (delegate_ == nullptr) {
      return;
    }
    *retryOnLeftMouseUp = false;
    if (leftMouse && !leftMouseUp) {
      draggedSinceLeftPress_ = false;
    }
    QWidget* focus = this->focusWidget();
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
    this->setFocus(Qt::MouseFocusReason);
  }

  void HandleMouseDragged() override { draggedSinceLeftPress_ = true; }

  // The focused control is being hidden (its screen taken away) or disabled.
  // The focus does not go on to the window's first control (the sidebar):
  // no control holds it (nor the window, which assistive technology would
  // announce on the way), so that the screen that took the control away can
  // put it where the user's work goes on (FocusFirstControlSoon, run from the
  // event loop). What no screen placed by the turn after goes to the first
  // control near the lost one: of its closest shown ancestor that holds one,
  // unless a control of the window took the focus meanwhile.
  void HandOnFocusFromLostControl(QWidget* lost) {
    QPointer<QWidget> const parent(lost->parentWidget());
    lost->clearFocus();
    uint64_t const moves = focusMoveCount_;
    // Dropped with the window (the timers' context).
    QTimer::singleShot(0, this, [this, parent, moves] {
      QTimer::singleShot(0, this, [this, parent, moves] {
        if (moves != focusMoveCount_ || parent == nullptr || !IsWithoutFocusedControl(this)) {
          return;
        }
        for (QWidget* scope = parent.data(); scope != nullptr; scope = scope->parentWidget()) {
          if (scope->window() == this && scope->isVisibleTo(this) && FocusFirstControlIfUnfocused(scope)) {
            return;
          }
        }
      });
    });
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    Base::resizeEvent(event);
    if (delegate_ != nullptr) {
      delegate_->NativeWindow_HandleResized();
    }
  }
  void moveEvent(QMoveEvent* event) override {
    Base::moveEvent(event);
    if (delegate_ != nullptr) {
      delegate_->NativeWindow_HandleMoved();
    }
  }
  void changeEvent(QEvent* event) override {
    Base::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && delegate_ != nullptr) {
      delegate_->NativeWindow_HandleActivationChanged();
    }
  }
  // Not the dialog's own handling, which rejects instead of closing.
  void closeEvent(QCloseEvent* event) override {
    if (delegate_ == nullptr) {
      event->accept();
      return;
    }
    ++handlerDepth_;
    std::shared_ptr<Window> const keep = delegate_->NativeWindow_GetWindow()->GetSharedPtr();
    if (!delegate_->NativeWindow_HandleShouldClose()) {
      event->ignore();
    } else {
      event->accept();
      delegate_->NativeWindow_HandleWillClose();
    }
    --handlerDepth_;
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn && watched != this && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
      ++focusMoveCount_;
    }
    if (event->type() != QEvent::KeyPress || delegate_ == nullptr || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != this || !IsFirstKeyReceiver(watched, this)) {
      return false;
    }
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Routed at its shortcut override already: the window has declined it.
    if (TakeKeyRoutedAhead(this, keyEvent)) {
      return false;
    }
    return RouteKey(keyEvent);
  }

 public:
  bool RouteKey(QKeyEvent const* event) override {
    if (delegate_ == nullptr) {
      return false;
    }
    // The shortcut override stands for the key press that follows it.
    QKeyEvent const press(QEvent::KeyPress, event->key(), event->modifiers(), event->nativeScanCode(),
                          event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                          event->count());
    std::optional<KeyboardInput> const input = KeyboardInput::FromNativeEvent(&press);
    if (!input) {
      return false;
    }
    ++handlerDepth_;
    std::shared_ptr<Window> const keep = delegate_->NativeWindow_GetWindow()->GetSharedPtr();
    bool const handled =
        delegate_->NativeWindow_HandleKeyboardInput(*input, KeyboardInputExtraState::FromNativeEvent(&press));
    --handlerDepth_;
    return handled;
  }

 protected:
  // Tab and Backtab from any widget of the window end here (QWidget passes the
  // question up to the top-level widget), and so does Qt's hand-on of the
  // focus from a control it hides or disables (HandOnFocusFromLostControl).
  bool focusNextPrevChild(bool next) override {
    if (QWidget* const focus = this->focusWidget();
        focus != nullptr && focus != this && (!focus->isVisibleTo(this) || !focus->isEnabled())) {
      HandOnFocusFromLostControl(focus);
      return true;
    }
    std::vector<QWidget*> const order = TabOrderInReadingOrder(this);
    if (order.empty()) {
      return false;
    }
    auto const count = static_cast<int64_t>(order.size());
    auto const found = std::find(order.begin(), order.end(), this->focusWidget());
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
  NativeWindowDelegate* delegate_;
  int handlerDepth_ = 0;
  bool ownerBeingDestroyed_ = false;
  bool ownerPerformingShow_ = false;
  bool draggedSinceLeftPress_ = false;
  // Focus-in events of the window's controls so far.
  uint64_t focusMoveCount_ = 0;
};

// An ordinary window is a frame to assistive technology (a dialog is a
// dialog already): Qt takes a plain top-level widget for a filler.
class FrameAccessible final : public QAccessibleWidget {
 public:
  explicit FrameAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// The dialog kind of native window (sheets and application-modal windows):
// Escape reaches the window's keyboard routing, never the dialog's reject.
class NativeDialog : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override {}
};

}  // namespace

std::unique_ptr<QWidget> MakeNativeWindow(NativeWindowDelegate* delegate, bool dialog, QWidget* parentQ) {
  CHECK(delegate != nullptr);
  if (dialog) {
    return std::make_unique<NativeWindowOf<NativeDialog>>(delegate, parentQ);
  }
  InstallAccessibleFactoryOnce<NativeWindowOf<QWidget>, FrameAccessible>();
  return std::make_unique<NativeWindowOf<QWidget>>(delegate, parentQ);
}

NativeWindowControl* NativeWindowControlOfWidgetQ(QWidget* widget) {
  CHECK(widget != nullptr);
  return dynamic_cast<NativeWindowControl*>(widget);
}

// --- lookups ---------------------------------------------------------------------

Window* LiveWindowFromNativeWindowQ(QWidget* nativeWindow) {
  NativeWindowControl* control = NativeWindowControlOfWidgetQ(nativeWindow);
  return control != nullptr && control->HasDelegate() ? control->GetDelegate()->NativeWindow_GetWindow() : nullptr;
}

Window* WindowFromNativeWindowQ(QWidget* nativeWindow) {
  NativeWindowControl* control = NativeWindowControlOfWidgetQ(nativeWindow);
  if (control == nullptr) {
    return nullptr;
  }
  // A native window whose owner is gone is not to be asked about.
  return control->GetDelegate()->NativeWindow_GetWindow();
}

bool RouteKeyToProgramWindow(QObject* receiver, QKeyEvent const* event) {
  CHECK(event != nullptr);
  if (receiver == nullptr || !receiver->isWidgetType()) {
    return false;
  }
  QWidget* window = static_cast<QWidget*>(receiver)->window();
  auto* control = dynamic_cast<NativeWindowControl*>(window);
  if (control == nullptr || !IsFirstKeyReceiver(receiver, window)) {
    return false;
  }
  bool const handled = control->RouteKey(event);
  if (handled) {
    gKeyRoutedAhead.reset();
  } else {
    gKeyRoutedAhead = KeyRoutedAhead{window, event->keyCombination()};
  }
  return handled;
}

void ForgetKeyRoutedAhead() { gKeyRoutedAhead.reset(); }

namespace {

bool IsTabStop(QWidget const* widget) {
  return widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->focusProxy() == nullptr;
}

// Whether the widget is a tab stop or holds one among its shown descendants.
bool HoldsTabStop(QWidget const* widget, QWidget const* window) {
  if (IsTabStop(widget)) {
    return true;
  }
  for (QObject const* object : widget->children()) {
    auto const* const child = qobject_cast<QWidget const*>(object);
    if (child != nullptr && !child->isWindow() && child->isVisibleTo(window) && HoldsTabStop(child, window)) {
      return true;
    }
  }
  return false;
}

// A child where it is read: its own rectangle, except for a control whose face
// carries controls of its siblings (lying inside its rectangle, stacked above
// it, as the box on a toolbar button whose background opens a menu): that one
// is read where the last of them lies, just after it.
struct ReadChild {
  QWidget* widget;
  QRect place;
  bool afterItsFace;
};

// The tab stops among the parent's shown child widgets and their
// descendants: the children in reading order, each followed by its own.
void AppendTabStopsInReadingOrder(QWidget* parent, QWidget* window, std::vector<QWidget*>* order) {
  std::vector<QWidget*> shown;
  for (QObject* object : parent->children()) {
    auto* const widget = qobject_cast<QWidget*>(object);
    // Widgets of a window of their own (a dialog made with this parent) are not this window's.
    if (widget != nullptr && !widget->isWindow() && widget->isVisibleTo(window)) {
      shown.push_back(widget);
    }
  }
  std::vector<ReadChild> children;
  for (size_t i = 0; i < shown.size(); ++i) {
    ReadChild child{shown[i], shown[i]->geometry(), false};
    for (size_t above = i + 1; above < shown.size() && IsTabStop(shown[i]); ++above) {
      QRect const face = shown[above]->geometry();
      if (shown[i]->geometry().contains(face) && HoldsTabStop(shown[above], window) &&
          (!child.afterItsFace || std::pair(face.top(), face.left()) > std::pair(child.place.top(), child.place.left()))) {
        child.place = face;
        child.afterItsFace = true;
      }
    }
    children.push_back(child);
  }
  std::stable_sort(children.begin(), children.end(),
                   [](ReadChild const& a, ReadChild const& b) { return a.place.top() < b.place.top(); });
  size_t rowStart = 0;
  while (rowStart < children.size()) {
    // A row: the first (highest) widget and those whose tops lie within the
    // tolerance of its top or whose middles lie beside that one (a small
    // checkbox and a tall padded button, both centred on one line).
    QRect const first = children[rowStart].place;
    size_t rowEnd = rowStart + 1;
    while (rowEnd < children.size()) {
      QRect const next = children[rowEnd].place;
      if (next.top() - first.top() > kTabOrderRowTolerancePt && next.center().y() > first.bottom()) {
        break;
      }
      ++rowEnd;
    }
    std::stable_sort(children.begin() + static_cast<std::ptrdiff_t>(rowStart),
                     children.begin() + static_cast<std::ptrdiff_t>(rowEnd), [](ReadChild const& a, ReadChild const& b) {
                       return std::pair(a.place.left(), a.afterItsFace) < std::pair(b.place.left(), b.afterItsFace);
                     });
    for (size_t i = rowStart; i < rowEnd; ++i) {
      if (IsTabStop(children[i].widget)) {
        order->push_back(children[i].widget);
      }
      AppendTabStopsInReadingOrder(children[i].widget, window, order);
    }
    rowStart = rowEnd;
  }
}

}  // namespace

std::vector<QWidget*> TabOrderInReadingOrder(QWidget* window) {
  CHECK(window != nullptr);
  std::vector<QWidget*> order;
  AppendTabStopsInReadingOrder(window, window, &order);
  return order;
}

bool FocusFirstControlIfUnfocused(QWidget* scope) {
  CHECK(scope != nullptr);
  QWidget* const window = scope->window();
  if (LiveWindowFromNativeWindowQ(window) == nullptr || !scope->isVisibleTo(window)) {
    return false;
  }
  // A control elsewhere keeps the focus (the sidebar the user moves through
  // with the arrow keys); one inside the scope has it already.
  if (!IsWithoutFocusedControl(window)) {
    return false;
  }
  QWidget* const first = FirstControlInQ(scope);
  if (first == nullptr) {
    return false;
  }
  first->setFocus(Qt::OtherFocusReason);
  return true;
}

QWidget* FirstControlInQ(QWidget* scope) {
  CHECK(scope != nullptr);
  // Reading order needs the controls where they will show: the layout passes
  // still pending inside the scope (a control's own parts) run first.
  if (NativeViewProtocol* const view = NativeViewOfWidgetQ(scope)) {
    view->LayoutSubtreeIfNeeded();
  }
  for (QWidget* const control : TabOrderInReadingOrder(scope->window())) {
    if (control == scope || scope->isAncestorOf(control)) {
      return control;
    }
  }
  return nullptr;
}

void FocusFirstControlSoon(View* view) {
  CHECK(view != nullptr);
  QPointer<QWidget> const scope(ViewCoreImp::FromView(view)->GetNativeView());
  CHECK(scope != nullptr);
  // After the event that changed the screen (a click, whose press the window
  // handles after this) and the layout that places the new controls.
  QTimer::singleShot(0, scope.data(), [scope] {
    if (scope != nullptr) {
      FocusFirstControlIfUnfocused(scope.data());
    }
  });
}

}  // namespace Main::Ui
