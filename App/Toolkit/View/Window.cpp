#include "Toolkit/View/Window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "Platform/ProgramSettings.hpp"
#include "Toolkit/Controller/Controller.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/Menu/MainMenuChain.hpp"
#include "Toolkit/View/ViewCore.hpp"

namespace Main::Ui {

namespace {

// The services used while the application frame has installed none: a
// modal-window stack of the windows' own.
class BuiltInWindowAppServices final : public WindowAppServices {
 public:
  void PushModalWindow(Window* window) override {
    CHECK(window == nullptr || std::find(stack_.begin(), stack_.end(), window) == stack_.end());
    stack_.push_back(window);
  }
  void RemoveModalWindow(Window* window) override {
    auto const found = std::find(stack_.rbegin(), stack_.rend(), window);
    CHECK(found != stack_.rend());
    stack_.erase(std::next(found).base());
  }
  bool HasModalWindows() override { return !stack_.empty(); }
  Window* GetTopModalWindowQ() override { return stack_.empty() ? nullptr : stack_.back(); }
  bool IsTerminating() override { return false; }
  void Terminate() override { QCoreApplication::quit(); }
  void HandleTerminatingWindowClosureConfirmed() override {}

 private:
  std::vector<Window*> stack_;
};

BuiltInWindowAppServices& BuiltInServices() {
  static BuiltInWindowAppServices services;
  return services;
}

WindowAppServices* gInstalledServices = nullptr;

// Window frames live in the program's settings file, one group for all windows.
QString FrameSettingsKey(Main::String const& name) {
  return QStringLiteral("WindowFrames/") + Main::MakeQString(name);
}

QRect ToQRect(Rect const& rect) {
  return QRect(static_cast<int>(std::lround(rect.origin.x)), static_cast<int>(std::lround(rect.origin.y)),
               static_cast<int>(std::lround(rect.size.width)), static_cast<int>(std::lround(rect.size.height)));
}

Rect FromQRect(QRect const& rect) {
  return Rect{{static_cast<double>(rect.x()), static_cast<double>(rect.y())},
              {static_cast<double>(rect.width()), static_cast<double>(rect.height())}};
}

// The window's own widget inside which a key event first arrives: the focus
// widget, or the window itself when nothing in it has the focus.
bool IsFirstKeyReceiver(QObject* receiver, QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && focus->window() == window) {
    return receiver == focus;
  }
  return receiver == window;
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

}  // namespace

void SetWindowAppServicesQ(WindowAppServices* services) { gInstalledServices = services; }

WindowAppServices* GetWindowAppServices() {
  return gInstalledServices != nullptr ? gInstalledServices : &BuiltInServices();
}

// The top-level widget: it sizes the root view, reports activation, closing
// and showing to its owner, routes typed keys, and keeps the Tab order.
template <class Base>
class WindowImp::NativeWindowOf final : public Base, public WindowImp::NativeWindowControl {
 public:
  explicit NativeWindowOf(WindowImp* owner, QWidget* parent) : Base(parent), owner_(owner) {
    QApplication::instance()->installEventFilter(this);
  }
  ~NativeWindowOf() override { QApplication::instance()->removeEventFilter(this); }

  void ClearOwner() override { owner_ = nullptr; }
  bool IsInHandler() const override { return handlerDepth_ > 0; }
  void SetOwnerBeingDestroyed() override {
    CHECK(!ownerBeingDestroyed_);
    ownerBeingDestroyed_ = true;
  }
  void SetOwnerPerformingShow(bool flag) override { ownerPerformingShow_ = flag; }
  bool IsOwnerBeingDestroyed() const override { return ownerBeingDestroyed_; }
  bool IsOwnerPerformingShow() const override { return ownerPerformingShow_; }
  WindowImp* GetOwnerQ() const override { return owner_; }

  void setVisible(bool visible) override {
    if (!visible || owner_ == nullptr || this->isVisible()) {
      Base::setVisible(visible);
      return;
    }
    // The show bracket: from before the first paint until the window is up.
    owner_->HandleNativeWillAppear();
    Base::setVisible(true);
    if (owner_ != nullptr) {
      owner_->HandleNativeDidAppear();
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    Base::resizeEvent(event);
    if (owner_ != nullptr) {
      owner_->HandleNativeResize();
      owner_->SaveFrameIfNamed();
    }
  }
  void moveEvent(QMoveEvent* event) override {
    Base::moveEvent(event);
    if (owner_ != nullptr) {
      owner_->SaveFrameIfNamed();
    }
  }
  void changeEvent(QEvent* event) override {
    Base::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && owner_ != nullptr) {
      owner_->NativeWindow_HandleActivationChanged();
    }
  }
  // Not the dialog's own handling, which rejects instead of closing.
  void closeEvent(QCloseEvent* event) override {
    if (owner_ == nullptr) {
      event->accept();
      return;
    }
    ++handlerDepth_;
    std::shared_ptr<Window> const keep = owner_->GetSharedPtr();
    if (!owner_->NativeWindow_HandleShouldClose()) {
      event->ignore();
    } else {
      event->accept();
      owner_->SaveFrameIfNamed();
      owner_->NativeWindow_HandleWillClose();
    }
    --handlerDepth_;
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || owner_ == nullptr || !watched->isWidgetType() ||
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
    if (owner_ == nullptr) {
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
    std::shared_ptr<Window> const keep = owner_->GetSharedPtr();
    bool const handled = owner_->HandleKeyboardInput(*input, KeyboardInputExtraState::FromNativeEvent(&press));
    --handlerDepth_;
    return handled;
  }

 protected:
  // Tab and Backtab from any widget of the window end here (QWidget passes the
  // question up to the top-level widget).
  bool focusNextPrevChild(bool next) override {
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
  WindowImp* owner_;
  int handlerDepth_ = 0;
  bool ownerBeingDestroyed_ = false;
  bool ownerPerformingShow_ = false;
};

namespace {

// The dialog kind of native window (sheets and application-modal windows):
// Escape reaches the window's keyboard routing, never the dialog's reject.
class NativeDialog : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override {}
};

}  // namespace

// The window's link in the main-menu chain.
class WindowImp::MainMenuLink final : public MainMenuChainLink {
 public:
  explicit MainMenuLink(WindowImp* owner) : owner_(owner) {}

  std::optional<bool> RemainingChainResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) override {
    if (owner_->attachedSheetShown_) {
      if (owner_->attachedSheet_ == nullptr) {
        return std::nullopt;
      }
      return InternalFromWindow(owner_->attachedSheet_)
          ->GetMainMenuChainLink()
          ->RemainingChainResolveMainMenuItemEnabledFlagQ(itemId, menu);
    }
    if (std::optional<bool> own = owner_->ResolveMainMenuItemEnabledFlagQ(itemId, menu)) {
      return own;
    }
    if (!owner_->rootController_) {
      return std::nullopt;
    }
    return MainMenuChainLinkFromController(owner_->rootController_.get())
        ->RemainingChainResolveMainMenuItemEnabledFlagQ(itemId, menu);
  }

  bool RemainingChainHandleMainMenuItemSelected(long long itemId) override {
    if (owner_->attachedSheetShown_) {
      return owner_->attachedSheet_ != nullptr && InternalFromWindow(owner_->attachedSheet_)
                                                      ->GetMainMenuChainLink()
                                                      ->RemainingChainHandleMainMenuItemSelected(itemId);
    }
    if (owner_->HandleMainMenuItemSelected(itemId)) {
      return true;
    }
    return owner_->rootController_ &&
           MainMenuChainLinkFromController(owner_->rootController_.get())
               ->RemainingChainHandleMainMenuItemSelected(itemId);
  }

 private:
  WindowImp* owner_;
};

NativeWindowFirstResponderSupport* NativeWindowFirstResponderSupportOfWidgetQ(QWidget* widget) {
  if (widget == nullptr) {
    return nullptr;
  }
  return dynamic_cast<NativeWindowFirstResponderSupport*>(widget->window());
}

std::shared_ptr<WindowImp> WindowImp::Make() { return MakeShared<WindowImp>(); }

WindowImp* WindowImp::InternalFromWindow(Window* window) {
  CHECK(window != nullptr);
  auto* imp = dynamic_cast<WindowImp*>(window);
  CHECK(imp != nullptr);
  return imp;
}

WindowImp::WindowImp() = default;

WindowImp::~WindowImp() {
  if (nativeWindow_ != nullptr) {
    nativeControl_->ClearOwner();
    delete nativeWindow_.data();
  }
}

// --- hooks -----------------------------------------------------------------

std::optional<Rect> WindowImp::GetInitialFrameQ() { return std::nullopt; }
std::optional<Size> WindowImp::GetInitialContentSizeQ() { return std::nullopt; }
std::optional<Size> WindowImp::GetMinContentSizeQ() { return std::nullopt; }
bool WindowImp::ShouldForceInitialContentSize() { return false; }
std::shared_ptr<Controller> WindowImp::MakeRootController() { return nullptr; }
bool WindowImp::ShouldClose() { return true; }
WindowCloseBehaviour WindowImp::GetCloseBehaviour() { return WindowCloseBehaviour::ReportCloseRequest; }
void WindowImp::HandleUserClosed() {}
void WindowImp::HandleUserCloseRequest() { CHECK(false); }
std::optional<bool> WindowImp::ResolveMainMenuItemEnabledFlagQ(long long, Menu*) { return std::nullopt; }
bool WindowImp::HandleMainMenuItemSelected(long long) { return false; }
WindowPresentation WindowImp::GetPresentation() { return WindowPresentation::Window; }
Window* WindowImp::GetSheetOwnerWindow() {
  CHECK(false);
  return nullptr;
}
void WindowImp::AdjustWindowFlags(Qt::WindowFlags*) {}
void WindowImp::HandleNativeWindowMade(QWidget*) {}
bool WindowImp::IsUserResizable() { return true; }
std::optional<Main::String> WindowImp::GetFrameAutosaveNameQ() { return std::nullopt; }

// --- life ------------------------------------------------------------------

std::unique_ptr<QWidget> WindowImp::MakeNativeWindow(WindowPresentation presentation) {
  std::unique_ptr<QWidget> widget;
  Qt::WindowFlags flags;
  switch (presentation) {
    case WindowPresentation::Window: {
      auto native = std::make_unique<NativeWindowOf<QWidget>>(this, nullptr);
      nativeControl_ = native.get();
      widget = std::move(native);
      flags = Qt::Window;
      break;
    }
    case WindowPresentation::Sheet:
    case WindowPresentation::AppModal: {
      QWidget* parent =
          presentation == WindowPresentation::Sheet ? NativeWindowFromWindow(GetSheetOwnerWindow()) : nullptr;
      auto native = std::make_unique<NativeWindowOf<NativeDialog>>(this, parent);
      nativeControl_ = native.get();
      widget = std::move(native);
      flags = Qt::Dialog;
      widget->setWindowModality(presentation == WindowPresentation::Sheet ? Qt::WindowModal : Qt::ApplicationModal);
      break;
    }
  }
  AdjustWindowFlags(&flags);
  widget->setWindowFlags(flags);
  return widget;
}

void WindowImp::PostInit() {
  Initable::PostInit();
  WindowPresentation const presentation = GetPresentation();
  std::optional<Rect> const initialFrame = GetInitialFrameQ();
  std::optional<Size> const initialContentSize = GetInitialContentSizeQ();
  std::optional<Size> const minContentSize = GetMinContentSizeQ();

  std::unique_ptr<QWidget> native = MakeNativeWindow(presentation);
  CHECK(native != nullptr);
  nativeWindow_ = native.release();
  if (minContentSize) {
    nativeWindow_->setMinimumSize(static_cast<int>(std::ceil(minContentSize->width)),
                                  static_cast<int>(std::ceil(minContentSize->height)));
  }
  HandleNativeWindowMade(nativeWindow_.data());
  userResizable_ = IsUserResizable();
  mainMenuLink_ = std::make_unique<MainMenuLink>(this);
  if (initialFrame) {
    SetFramePt(*initialFrame);
  } else {
    if (initialContentSize) {
      SetContentSizePt(*initialContentSize);
    }
    SetContentSize(std::nullopt);
  }
  stage_ = 1;

  // The first root controller; a bare window has none.
  std::shared_ptr<Controller> controller = MakeRootController();
  frameAutosaveName_ = GetFrameAutosaveNameQ();
  frameFromAutosave_ = RestoreFrameIfNamed();
  if (controller) {
    rootController_ = std::move(controller);
    InstallRootView(rootController_->GetRootView());
    ControllerCoreImpOf(rootController_.get())->GetNativeController()->SetNativeWindowRootControllerDelegateQ(this);
  }
  if (initialContentSize && ShouldForceInitialContentSize()) {
    frameFromAutosave_ = false;
    SetContentSizePt(*initialContentSize);
    SetContentSize(std::nullopt);
  }
}

void WindowImp::Deinit() {
  // From here the tree no longer counts the window as its parent, so it is
  // taken down without window-change notifications (and without asking for
  // the window's shared pointer, which is gone by now).
  stage_ = 2;
  keyboardInputListeners_.DetachAll();
  frontnessListeners_.DetachAll();
  if (nativeWindow_ != nullptr) {
    nativeControl_->SetOwnerBeingDestroyed();
  }
  if (rootController_) {
    std::shared_ptr<Controller> const controller = std::move(rootController_);
    rootController_.reset();
    ControllerCoreImpOf(controller.get())->GetNativeController()->SetNativeWindowRootControllerDelegateQ(nullptr);
    UninstallRootView(controller->GetRootView());
    if (controller->IsEngaged()) {
      controller->Disengage();
    }
  } else {
    SetRootViewQ(nullptr);
  }
  if (QWidget* native = nativeWindow_.data()) {
    nativeControl_->ClearOwner();
    bool const inHandler = nativeControl_->IsInHandler();
    nativeWindow_.clear();
    nativeControl_ = nullptr;
    native->hide();
    // Taken down from inside one of its own handlers (a close that released
    // the last share of the window): it goes once the handler has returned.
    if (inHandler) {
      native->deleteLater();
    } else {
      delete native;
    }
  }
  Initable::Deinit();
}

// --- Window ------------------------------------------------------------------

std::shared_ptr<Window> WindowImp::GetSharedPtr() { return std::shared_ptr<Window>(shared_from_this(), this); }

void WindowImp::MakeKeyAndOrderFront() {
  CHECK(nativeWindow_ != nullptr);
  nativeWindow_->show();
  nativeWindow_->raise();
  nativeWindow_->activateWindow();
}

Rect WindowImp::GetFramePt() {
  CHECK(nativeWindow_ != nullptr);
  return FromQRect(nativeWindow_->frameGeometry());
}

void WindowImp::SetFramePt(Rect frame) {
  CHECK(nativeWindow_ != nullptr);
  QRect const outer = ToQRect(frame);
  QRect const inner = nativeWindow_->geometry();
  QRect const decorated = nativeWindow_->frameGeometry();
  int const left = inner.x() - decorated.x();
  int const top = inner.y() - decorated.y();
  int const right = decorated.right() - inner.right();
  int const bottom = decorated.bottom() - inner.bottom();
  nativeWindow_->move(outer.topLeft());
  ResizeNative(std::max(0, outer.width() - left - right), std::max(0, outer.height() - top - bottom));
  nativeWindow_->update();
}

void WindowImp::SetContentSize(std::optional<Size> size) {
  CHECK(nativeWindow_ != nullptr);
  std::optional<Size> const chosen = size ? size : GetInitialContentSizeQ();
  if (chosen) {
    SetContentSizePt(*chosen);
  }
  // Centred on the window's screen (on its owner for a sheet, which Qt places itself).
  QScreen* screen = nativeWindow_->screen() != nullptr ? nativeWindow_->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  QRect frame = nativeWindow_->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  nativeWindow_->move(frame.topLeft());
}

Size WindowImp::FrameSizeForContentSize(Size size, std::optional<double> /*pixelsPerPoint*/) {
  CHECK(nativeWindow_ != nullptr);
  QRect const inner = nativeWindow_->geometry();
  QRect const decorated = nativeWindow_->frameGeometry();
  return Size{size.width + (decorated.width() - inner.width()),
              size.height + (decorated.height() - inner.height()) + MenuBarHeight()};
}

void WindowImp::PlaceOnScreen(Window* referenceWindow, std::function<Size(double)> const& contentSizeForScale) {
  CHECK(referenceWindow != nullptr);
  CHECK(contentSizeForScale != nullptr);
  QWidget* reference = NativeWindowFromWindow(referenceWindow);
  QScreen* screen = reference->screen() != nullptr ? reference->screen() : QGuiApplication::primaryScreen();
  Rect frame = GetFramePt();
  frame.origin = screen != nullptr ? FromQRect(screen->availableGeometry()).origin : Point{0, 0};
  SetFramePt(frame);
  double const pixelsPerPoint = GetBackingScaleFactor();
  Size const frameSize = FrameSizeForContentSize(contentSizeForScale(pixelsPerPoint), pixelsPerPoint);
  SetFramePt(Rect{frame.origin, frameSize});
  SetContentSize(std::nullopt);
}

bool WindowImp::IsKey() { return nativeWindow_ != nullptr && QApplication::activeWindow() == nativeWindow_.data(); }

bool WindowImp::IsMain() {
  if (nativeWindow_ == nullptr) {
    return false;
  }
  QWidget* active = QApplication::activeWindow();
  if (active == nativeWindow_.data()) {
    return true;
  }
  // The owner of the active sheet stays the main window.
  Window* activeWindow = active != nullptr ? WindowFromNativeWindowQ(active) : nullptr;
  return activeWindow != nullptr && attachedSheet_ == activeWindow;
}

WindowFrontness WindowImp::GetFrontness() { return IsMain() ? WindowFrontness::Main : WindowFrontness::NotMain; }

void WindowImp::AddFrontnessChangeListener(WindowFrontnessChangeListener* listener) {
  frontnessListeners_.Add(listener);
}

int WindowImp::RemoveFrontnessChangeListener(WindowFrontnessChangeListener* listener) {
  CHECK(listener != nullptr);
  if (listener->GetRegistry() != &frontnessListeners_) {
    return 0;
  }
  frontnessListeners_.Remove(listener);
  return 1;
}

Inset WindowImp::GetContentInsetsPt() { return Inset{0, 0, 0, 0}; }

Rect WindowImp::GetContentLayoutRectPt() {
  Rect const frame = GetRootView()->GetFramePt();
  Inset const insets = GetContentInsetsPt();
  return Rect{{frame.origin.x + insets.left, frame.origin.y + insets.top},
              {std::max(0.0, frame.size.width - insets.left - insets.right),
               std::max(0.0, frame.size.height - insets.top - insets.bottom)}};
}

Controller* WindowImp::GetRootController() {
  CHECK(rootController_ != nullptr);
  return rootController_.get();
}

void WindowImp::ReplaceRootController(Controller* controller) {
  CHECK(rootController_ != nullptr);
  std::shared_ptr<Controller> const old = rootController_;
  CHECK(old->IsEngaged());
  CHECK(controller != nullptr);
  CHECK(controller->IsEngaged());
  CHECK(controller != old.get());
  View* oldView = old->GetRootView();
  View* newView = controller->GetRootView();
  CHECK(newView->GetWindowQ() == nullptr);
  ControllerCoreImpOf(old.get())->GetNativeController()->SetNativeWindowRootControllerDelegateQ(nullptr);
  newView->SetFramePt(oldView->GetFramePt());
  UninstallRootView(oldView);
  rootController_ = controller->GetSharedPtr();
  InstallRootView(newView);
  ControllerCoreImpOf(controller)->GetNativeController()->SetNativeWindowRootControllerDelegateQ(this);
}

View* WindowImp::GetRootView() {
  if (rootController_) {
    return rootController_->GetRootView();
  }
  CHECK(rootView_ != nullptr);
  return rootView_.get();
}

std::optional<Main::String> WindowImp::GetTitleQ() { return title_; }

void WindowImp::SetTitleQ(std::optional<Main::String> title) {
  CHECK(nativeWindow_ != nullptr);
  title_ = std::move(title);
  nativeWindow_->setWindowTitle(title_ ? Main::MakeQString(*title_) : QString());
}

bool WindowImp::IsVisible() { return nativeWindow_ != nullptr && nativeWindow_->isVisible(); }

void WindowImp::Show() {
  CHECK(nativeWindow_ != nullptr);
  CHECK(!IsVisible());
  switch (GetPresentation()) {
    case WindowPresentation::AppModal: {
      // The window outlives its own loop, whoever releases it meanwhile.
      std::shared_ptr<Window> const keep = GetSharedPtr();
      GetWindowAppServices()->PushModalWindow(this);
      SetNativePerformingShow(true);
      QEventLoop loop;
      modalLoop_ = &loop;
      MakeKeyAndOrderFront();
      // Ended by Close or by the user's close.
      loop.exec(QEventLoop::DialogExec);
      modalLoop_.clear();
      break;
    }
    case WindowPresentation::Sheet:
      // Shown over its owner (the dialog's parent), which takes no input meanwhile.
      MakeKeyAndOrderFront();
      break;
    case WindowPresentation::Window:
      MakeKeyAndOrderFront();
      break;
  }
}

void WindowImp::Close() {
  CHECK(nativeWindow_ != nullptr);
  CHECK(IsVisible());
  CHECK(!closing_);
  closing_ = true;
  switch (GetPresentation()) {
    case WindowPresentation::AppModal: {
      CHECK(!handlingUserCloseRequest_);
      std::shared_ptr<Window> const keep = GetSharedPtr();
      nativeWindow_->close();
      StopModalLoop();
      GetWindowAppServices()->RemoveModalWindow(this);
      break;
    }
    case WindowPresentation::Sheet:
    case WindowPresentation::Window:
      nativeWindow_->close();
      break;
  }
  CHECK(closing_);
  closing_ = false;
}

double WindowImp::GetBackingScaleFactor() {
  CHECK(nativeWindow_ != nullptr);
  return nativeWindow_->devicePixelRatioF();
}

bool WindowImp::IsHoveringBlocked() {
  return !IsKey() || liveResize_ || attachedSheetShown_ || hoveringBlockedFirst_ || hoveringBlockedSecond_;
}

bool WindowImp::IsInteractionBlocked() { return !IsInteractionAllowed(); }

bool WindowImp::IsInteractionAllowed() {
  WindowAppServices* services = GetWindowAppServices();
  Window* const self = this;
  // An alert or a panel running its own modal loop takes all input, even when
  // it was opened over our own top modal window.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal->windowModality() == Qt::ApplicationModal && modal != nativeWindow_.data() &&
      WindowFromNativeWindowQ(modal) == nullptr) {
    return false;
  }
  if (!services->HasModalWindows()) {
    return !attachedSheetShown_;
  }
  Window* top = services->GetTopModalWindowQ();
  if (top == nullptr) {
    return false;
  }
  WindowImp* topImp = InternalFromWindow(top);
  if (topImp->attachedSheetShown_) {
    return topImp->attachedSheet_ == self && !attachedSheetShown_;
  }
  return top == self && !attachedSheetShown_;
}

// --- WindowInternal ----------------------------------------------------------

bool WindowImp::IsHandlingUserCloseRequest() { return handlingUserCloseRequest_; }

void WindowImp::AddKeyboardInputListener(WindowKeyboardInputListener* listener) {
  keyboardInputListeners_.Add(listener);
}

int WindowImp::RemoveKeyboardInputListener(WindowKeyboardInputListener* listener) {
  CHECK(listener != nullptr);
  if (listener->GetRegistry() != &keyboardInputListeners_) {
    return 0;
  }
  keyboardInputListeners_.Remove(listener);
  return 1;
}

MainMenuChainLink* WindowImp::GetMainMenuChainLink() {
  CHECK(mainMenuLink_ != nullptr);
  return mainMenuLink_.get();
}

void WindowImp::BeginAttachedSheet(Window* sheetQ) {
  CHECK(!attachedSheetShown_);
  attachedSheetShown_ = true;
  attachedSheet_ = sheetQ;
  UpdateHoveringBlocked();
}

void WindowImp::EndAttachedSheet(Window* /*sheetQ*/) {
  CHECK(attachedSheetShown_);
  attachedSheetShown_ = false;
  attachedSheet_ = nullptr;
  UpdateHoveringBlocked();
}

Window* WindowImp::GetAttachedSheetQ() { return attachedSheetShown_ ? attachedSheet_ : nullptr; }

// --- routing and notifications -------------------------------------------------

bool WindowImp::HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
  if (rootController_ && ControllerInternalFromController(rootController_.get())->HandleKeyboardInputInTree(input, extraState)) {
    return true;
  }
  return DeliverKeyboardInput(input, extraState);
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

void WindowImp::UpdateHoveringBlocked() {
  bool const blocked = IsHoveringBlocked();
  if (hoveringBlockedCache_ == blocked) {
    return;
  }
  hoveringBlockedCache_ = blocked;
  View* root = rootController_ ? rootController_->GetRootView() : rootView_.get();
  if (root == nullptr) {
    return;
  }
  ForEachViewInTree(true, root, [](View* view, bool* skipChildren, bool*) {
    if (!view->IsVisible()) {
      *skipChildren = true;
      return;
    }
    ViewCoreImp::FromView(view)->HandleWindowHoveringBlockedFlagChanged();
  });
}

void WindowImp::SetHoveringBlockedFlags(bool first, bool second) {
  hoveringBlockedFirst_ = first;
  hoveringBlockedSecond_ = second;
  UpdateHoveringBlocked();
}

void WindowImp::SetLiveResize(bool inProgress) {
  liveResize_ = inProgress;
  UpdateHoveringBlocked();
}

void WindowImp::NativeWindow_HandleActivationChanged() {
  UpdateHoveringBlocked();
  NotifyFrontnessChanged();
  // The owner of a sheet stays main while its sheet is active.
  if (GetPresentation() == WindowPresentation::Sheet && attachedSheet_ == nullptr) {
    if (QWidget* parent = nativeWindow_->parentWidget()) {
      if (Window* owner = WindowFromNativeWindowQ(parent->window())) {
        InternalFromWindow(owner)->NotifyFrontnessChanged();
      }
    }
  }
}

bool WindowImp::NativeWindow_HandleShouldClose() {
  if (closing_) {
    return true;
  }
  // The desktop can close any window (a key, its window menu); a window
  // without a close button is closed only by the program: a sheet by its
  // controller, a modal window whose subcontroller is not closable likewise.
  if (!IsUserClosable()) {
    return false;
  }
  bool const allowed = ShouldClose();
  if (allowed && GetPresentation() == WindowPresentation::Window &&
      GetCloseBehaviour() == WindowCloseBehaviour::Terminate) {
    GetWindowAppServices()->HandleTerminatingWindowClosureConfirmed();
  }
  return allowed;
}

void WindowImp::NativeWindow_HandleWillClose() {
  if (closing_) {
    return;
  }
  WindowAppServices* services = GetWindowAppServices();
  if (services->IsTerminating()) {
    return;
  }
  switch (GetPresentation()) {
    case WindowPresentation::AppModal: {
      std::shared_ptr<Window> const keep = GetSharedPtr();
      CHECK(!handlingUserCloseRequest_);
      handlingUserCloseRequest_ = true;
      HandleUserCloseRequest();
      CHECK(handlingUserCloseRequest_);
      handlingUserCloseRequest_ = false;
      StopModalLoop();
      services->RemoveModalWindow(this);
      break;
    }
    case WindowPresentation::Sheet:
      // A sheet has no close button: only its controller closes it.
      CHECK(false);
      break;
    case WindowPresentation::Window:
      switch (GetCloseBehaviour()) {
        case WindowCloseBehaviour::ReportClosed:
          HandleUserClosed();
          break;
        case WindowCloseBehaviour::ReportCloseRequest:
          HandleUserCloseRequest();
          break;
        case WindowCloseBehaviour::Terminate:
          services->Terminate();
          break;
      }
      break;
  }
}

void WindowImp::NativeWindowRootController_HandleViewWillAppear() { SetNativePerformingShow(true); }

void WindowImp::NativeWindowRootController_HandleViewDidAppear() { SetNativePerformingShow(false); }

void WindowImp::HandleNativeWillAppear() {
  if (rootController_) {
    ControllerCoreImpOf(rootController_.get())->GetNativeController()->ViewWillAppear();
  } else {
    SetNativePerformingShow(true);
  }
}

void WindowImp::HandleNativeDidAppear() {
  // A window comes up with its first control focused (a sheet, a dialog, the
  // primary window), unless Qt focused one already.
  if (View* const root = rootController_ ? rootController_->GetRootView() : rootView_.get()) {
    FocusFirstControlSoon(root);
  }
  if (rootController_) {
    ControllerCoreImpOf(rootController_.get())->GetNativeController()->ViewDidAppear();
  } else {
    SetNativePerformingShow(false);
  }
}

void WindowImp::SetNativePerformingShow(bool flag) {
  if (nativeWindow_ != nullptr) {
    nativeControl_->SetOwnerPerformingShow(flag);
  }
}

void WindowImp::StopModalLoop() {
  if (modalLoop_) {
    modalLoop_->quit();
  }
}

// --- focus -------------------------------------------------------------------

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

// --- root view -----------------------------------------------------------------

void WindowImp::InstallRootView(View* view) {
  CHECK(view != nullptr);
  ViewCoreImp* core = ViewCoreImp::FromView(view);
  CHECK(!core->HasParent());
  core->ChangeParent(ViewParentRef::MakeForWindow(this, this), [this, core] {
    core->GetNativeView()->setParent(nativeWindow_.data());
    core->ApplyNativeVisibility();
  });
  HandleNativeResize();
}

void WindowImp::UninstallRootView(View* view) {
  ViewCoreImp* core = ViewCoreImp::FromView(view);
  QWidget* widget = core->GetNativeView();
  core->ChangeParent(std::nullopt, [widget] { widget->setParent(nullptr); });
}

void WindowImp::SetRootViewQ(std::shared_ptr<View> view) {
  CHECK(rootController_ == nullptr);
  if (rootView_) {
    std::shared_ptr<View> const old = std::move(rootView_);
    rootView_.reset();
    UninstallRootView(old.get());
  }
  if (!view) {
    return;
  }
  CHECK(!ViewCoreImp::FromView(view.get())->HasParent());
  rootView_ = std::move(view);
  InstallRootView(rootView_.get());
}

void WindowImp::SetContentSizePt(Size size) {
  CHECK(nativeWindow_ != nullptr);
  ResizeNative(static_cast<int>(std::lround(size.width)),
               static_cast<int>(std::lround(size.height)) + MenuBarHeight());
  HandleNativeResize();
}

int WindowImp::MenuBarHeight() const {
  // A bar the desktop shows outside the window (a global menu) takes no room.
  if (menuBar_ == nullptr || menuBar_->isNativeMenuBar()) {
    return 0;
  }
  return menuBar_->sizeHint().height();
}

void WindowImp::SetMenuBar(QMenuBar* bar) {
  CHECK(nativeWindow_ != nullptr);
  CHECK(bar != nullptr);
  CHECK(menuBar_ == nullptr);
  CHECK(bar->parentWidget() == nativeWindow_.data());
  menuBar_ = bar;
  int const height = MenuBarHeight();
  // A frame saved under the window's name was saved with its bar.
  if (height > 0 && !frameFromAutosave_) {
    QSize minimum = nativeWindow_->minimumSize();
    if (minimum.height() > 0) {
      minimum.rheight() += height;
      nativeWindow_->setMinimumSize(minimum);
    }
    QSize const size = nativeWindow_->size();
    ResizeNative(size.width(), size.height() + height);
  }
  menuBar_->show();
  HandleNativeResize();
}

bool WindowImp::HasTitleBarButton(Qt::WindowType button) const {
  if (nativeWindow_ == nullptr) {
    return false;
  }
  Qt::WindowFlags const flags = nativeWindow_->windowFlags();
  if (flags.testFlag(Qt::CustomizeWindowHint)) {
    return flags.testFlag(button);
  }
  // The desktop's own title bar: every window closes; only ordinary windows
  // minimise and maximise.
  return button == Qt::WindowCloseButtonHint || (flags & Qt::WindowType_Mask) == Qt::Window;
}

bool WindowImp::IsUserClosable() {
  return GetPresentation() != WindowPresentation::Sheet && HasTitleBarButton(Qt::WindowCloseButtonHint);
}

bool WindowImp::IsUserMinimizable() {
  return GetPresentation() == WindowPresentation::Window && HasTitleBarButton(Qt::WindowMinimizeButtonHint);
}

bool WindowImp::IsUserZoomable() { return userResizable_ && HasTitleBarButton(Qt::WindowMaximizeButtonHint); }

// A window the user may not resize keeps a fixed size, which only the program changes.
void WindowImp::ResizeNative(int width, int height) {
  if (userResizable_) {
    nativeWindow_->resize(width, height);
  } else {
    nativeWindow_->setFixedSize(width, height);
  }
}

void WindowImp::HandleNativeResize() {
  if (!nativeWindow_) {
    return;
  }
  QSize const size = nativeWindow_->size();
  // The menu bar along the top; the root view takes the rest.
  int const barHeight = std::min(MenuBarHeight(), size.height());
  if (menuBar_ != nullptr && barHeight > 0) {
    menuBar_->setGeometry(0, 0, size.width(), barHeight);
  }
  View* root = rootController_ ? rootController_->GetRootView() : rootView_.get();
  if (root != nullptr) {
    root->SetFramePt(Rect{{0, static_cast<double>(barHeight)},
                          {static_cast<double>(size.width()), static_cast<double>(size.height() - barHeight)}});
  }
}

// --- frame autosave --------------------------------------------------------------

void WindowImp::SaveFrameIfNamed() {
  if (!frameAutosaveName_ || nativeWindow_ == nullptr || stage_ != 1) {
    return;
  }
  QSettings settings = Platform::MakeProgramSettings();
  // Qt's own record of the window's place, which the desktop's frame around
  // it does not make grow from one run to the next.
  settings.setValue(FrameSettingsKey(*frameAutosaveName_), nativeWindow_->saveGeometry());
}

bool WindowImp::RestoreFrameIfNamed() {
  if (!frameAutosaveName_) {
    return false;
  }
  QSettings settings = Platform::MakeProgramSettings();
  QVariant const saved = settings.value(FrameSettingsKey(*frameAutosaveName_));
  return saved.typeId() == QMetaType::QByteArray && nativeWindow_->restoreGeometry(saved.toByteArray());
}

// --- lookups ---------------------------------------------------------------------

Window* LiveWindowFromNativeWindowQ(QWidget* nativeWindow) {
  CHECK(nativeWindow != nullptr);
  auto* control = dynamic_cast<WindowImp::NativeWindowControl*>(nativeWindow);
  return control != nullptr ? control->GetOwnerQ() : nullptr;
}

Window* WindowFromNativeWindowQ(QWidget* nativeWindow) {
  CHECK(nativeWindow != nullptr);
  auto* control = dynamic_cast<WindowImp::NativeWindowControl*>(nativeWindow);
  if (control == nullptr) {
    return nullptr;
  }
  WindowImp* owner = control->GetOwnerQ();
  // A native window whose owner is gone is not to be asked about.
  CHECK(owner != nullptr);
  return owner;
}

QWidget* NativeWindowFromWindow(Window* window) {
  QWidget* native = WindowImp::InternalFromWindow(window)->GetNativeWindow();
  CHECK(native != nullptr);
  return native;
}

bool RouteKeyToProgramWindow(QObject* receiver, QKeyEvent const* event) {
  CHECK(event != nullptr);
  if (receiver == nullptr || !receiver->isWidgetType()) {
    return false;
  }
  QWidget* window = static_cast<QWidget*>(receiver)->window();
  auto* control = dynamic_cast<WindowImp::NativeWindowControl*>(window);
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

// The tab stops among the parent's shown child widgets and their
// descendants: the children in reading order, each followed by its own.
void AppendTabStopsInReadingOrder(QWidget* parent, QWidget* window, std::vector<QWidget*>* order) {
  std::vector<QWidget*> children;
  for (QObject* object : parent->children()) {
    auto* const widget = qobject_cast<QWidget*>(object);
    // Widgets of a window of their own (a dialog made with this parent) are not this window's.
    if (widget != nullptr && !widget->isWindow() && widget->isVisibleTo(window)) {
      children.push_back(widget);
    }
  }
  std::stable_sort(children.begin(), children.end(),
                   [](QWidget const* a, QWidget const* b) { return a->geometry().top() < b->geometry().top(); });
  size_t rowStart = 0;
  while (rowStart < children.size()) {
    // A row: the first (highest) widget and those whose tops lie within the
    // tolerance of its top or whose middles lie beside it (a small checkbox
    // and a tall padded button, both centred on one line).
    QRect const first = children[rowStart]->geometry();
    size_t rowEnd = rowStart + 1;
    while (rowEnd < children.size()) {
      QRect const next = children[rowEnd]->geometry();
      if (next.top() - first.top() > kTabOrderRowTolerancePt && next.center().y() > first.bottom()) {
        break;
      }
      ++rowEnd;
    }
    std::stable_sort(children.begin() + static_cast<std::ptrdiff_t>(rowStart),
                     children.begin() + static_cast<std::ptrdiff_t>(rowEnd),
                     [](QWidget const* a, QWidget const* b) { return a->geometry().left() < b->geometry().left(); });
    for (size_t i = rowStart; i < rowEnd; ++i) {
      if (IsTabStop(children[i])) {
        order->push_back(children[i]);
      }
      AppendTabStopsInReadingOrder(children[i], window, order);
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

void FocusFirstControlIfUnfocused(QWidget* scope) {
  CHECK(scope != nullptr);
  QWidget* const window = scope->window();
  if (LiveWindowFromNativeWindowQ(window) == nullptr || !scope->isVisibleTo(window)) {
    return;
  }
  // A control elsewhere keeps the focus (the sidebar the user moves through
  // with the arrow keys); one inside the scope has it already.
  QWidget* const focused = window->focusWidget();
  if (focused != nullptr && focused != window && focused->isVisibleTo(window) && focused->isEnabled()) {
    return;
  }
  for (QWidget* const control : TabOrderInReadingOrder(window)) {
    if (control == scope || scope->isAncestorOf(control)) {
      control->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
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
