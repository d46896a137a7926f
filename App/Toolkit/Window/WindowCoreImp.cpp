#include "Toolkit/Window/WindowCoreImp.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <cmath>

#include "CommonCpp/Check.hpp"
#include "Platform/ProgramSettings.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/Window/WindowAppServices.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {

namespace {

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

}  // namespace

UniquePtr<WindowCore> WindowCoreImp::Make(WindowCoreDelegate* delegate) {
  UniquePtr<WindowCoreImp> core = MakeUnique<WindowCoreImp>(delegate);
  return UniquePtr<WindowCore>(core.release());
}

WindowCoreImp* WindowCoreImp::FromWindow(Window* window) {
  auto* core = dynamic_cast<WindowCoreImp*>(WindowImp::FromWindow(window)->GetCore());
  CHECK(core != nullptr);
  return core;
}

WindowCoreImp::WindowCoreImp(WindowCoreDelegate* delegate) : delegate_(delegate) { CHECK(delegate_ != nullptr); }

WindowCoreImp::~WindowCoreImp() {
  if (nativeWindow_ != nullptr) {
    nativeControl_->ClearDelegate();
    delete nativeWindow_.data();
  }
}

WindowCoreDelegate* WindowCoreImp::GetDelegate() const {
  CHECK(delegate_ != nullptr);
  return delegate_;
}

// --- hooks -----------------------------------------------------------------

WindowPresentation WindowCoreImp::GetPresentation() { return WindowPresentation::Window; }
Window* WindowCoreImp::GetSheetOwnerWindow() {
  CHECK(false);
  return nullptr;
}
void WindowCoreImp::AdjustWindowFlags(Qt::WindowFlags*) {}
void WindowCoreImp::HandleNativeWindowMade(QWidget*) {}
bool WindowCoreImp::IsUserResizable() { return true; }
std::optional<Main::String> WindowCoreImp::GetFrameAutosaveNameQ() { return std::nullopt; }

// --- life ------------------------------------------------------------------

std::unique_ptr<QWidget> WindowCoreImp::MakeNativeWindow(WindowPresentation presentation) {
  std::unique_ptr<QWidget> widget;
  Qt::WindowFlags flags;
  switch (presentation) {
    case WindowPresentation::Window: {
      widget = Ui::MakeNativeWindow(this, false, nullptr);
      flags = Qt::Window;
      break;
    }
    case WindowPresentation::Sheet:
    case WindowPresentation::AppModal: {
      QWidget* parent =
          presentation == WindowPresentation::Sheet ? NativeWindowFromWindow(GetSheetOwnerWindow()) : nullptr;
      widget = Ui::MakeNativeWindow(this, true, parent);
      flags = Qt::Dialog;
      widget->setWindowModality(presentation == WindowPresentation::Sheet ? Qt::WindowModal : Qt::ApplicationModal);
      break;
    }
  }
  nativeControl_ = NativeWindowControlOfWidgetQ(widget.get());
  CHECK(nativeControl_ != nullptr);
  AdjustWindowFlags(&flags);
  widget->setWindowFlags(flags);
  return widget;
}

void WindowCoreImp::PostInit() {
  Initable::PostInit();
  WindowPresentation const presentation = GetPresentation();
  std::optional<Rect> const initialFrame = delegate_->GetInitialFrameQ();
  std::optional<Size> const initialContentSize = delegate_->GetInitialContentSizeQ();
  std::optional<Size> const minContentSize = delegate_->GetMinContentSizeQ();

  std::unique_ptr<QWidget> native = MakeNativeWindow(presentation);
  CHECK(native != nullptr);
  nativeWindow_ = native.release();
  if (minContentSize) {
    nativeWindow_->setMinimumSize(static_cast<int>(std::ceil(minContentSize->width)),
                                  static_cast<int>(std::ceil(minContentSize->height)));
  }
  HandleNativeWindowMade(nativeWindow_.data());
  userResizable_ = IsUserResizable();
  if (initialFrame) {
    SetFramePt(*initialFrame);
  } else {
    if (initialContentSize) {
      SetContentSizePt(*initialContentSize);
    }
    SetContentSize(std::nullopt);
  }
  stage_ = 1;
}

void WindowCoreImp::InstallFirstRootController() {
  CHECK(stage_ == 1);
  std::optional<Size> const initialContentSize = delegate_->GetInitialContentSizeQ();
  rootController_ = delegate_->MakeRootController();
  CHECK(rootController_ != nullptr);
  frameAutosaveName_ = GetFrameAutosaveNameQ();
  frameFromAutosave_ = RestoreFrameIfNamed();
  InstallRootView(rootController_->GetRootView());
  ControllerCoreImpOf(rootController_.get())->GetNativeController()->SetNativeWindowRootControllerDelegateQ(this);
  if (initialContentSize && delegate_->ShouldForceInitialContentSize()) {
    frameFromAutosave_ = false;
    SetContentSizePt(*initialContentSize);
    SetContentSize(std::nullopt);
  }
}

void WindowCoreImp::Deinit() {
  // From here the tree no longer counts the window as its parent, so it is
  // taken down without window-change notifications (and without asking for
  // the window's shared pointer, which is gone by now). Nor is the facade
  // asked anything more.
  stage_ = 2;
  delegate_ = nullptr;
  keyboardInputListeners_.DetachAll();
  frontnessListeners_.DetachAll();
  if (nativeWindow_ != nullptr) {
    nativeControl_->SetOwnerBeingDestroyed();
  }
  if (rootController_) {
    std::shared_ptr<Controller> const controller = std::move(rootController_);
    rootController_.reset();
    ControllerCoreImpOf(controller.get())->GetNativeController()->SetNativeWindowRootControllerDelegateQ(nullptr);
    if (rootView_) {
      std::shared_ptr<View> const view = std::move(rootView_);
      rootView_.reset();
      UninstallRootView(view.get());
    } else {
      UninstallRootView(controller->GetRootView());
    }
    if (controller->IsEngaged()) {
      controller->Disengage();
    }
  }
  if (QWidget* native = nativeWindow_.data()) {
    nativeControl_->ClearDelegate();
    bool const inHandler = nativeControl_->IsInHandler();
    nativeWindow_.clear();
    nativeControl_ = nullptr;
    native->hide();
    // A sheet's native window is a child of its owner's; the sheet's window,
    // still up or kept by the controller that showed it, takes it down later.
    for (QWidget* const child : native->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->isWindow() && LiveWindowFromNativeWindowQ(child) != nullptr) {
        child->setParent(nullptr, child->windowFlags());
      }
    }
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

void WindowCoreImp::MakeKeyAndOrderFront() {
  CHECK(nativeWindow_ != nullptr);
  nativeWindow_->show();
  nativeWindow_->raise();
  nativeWindow_->activateWindow();
}

Rect WindowCoreImp::GetFramePt() {
  CHECK(nativeWindow_ != nullptr);
  return FromQRect(nativeWindow_->frameGeometry());
}

void WindowCoreImp::SetFramePt(Rect frame) {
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

void WindowCoreImp::SetContentSize(std::optional<Size> size) {
  CHECK(nativeWindow_ != nullptr);
  std::optional<Size> const chosen = size ? size : GetDelegate()->GetInitialContentSizeQ();
  if (chosen) {
    SetContentSizePt(*chosen);
  }
  Center();
}

void WindowCoreImp::Center() {
  // Centred on the window's screen (on its owner for a sheet, which Qt places itself).
  QScreen* screen = nativeWindow_->screen() != nullptr ? nativeWindow_->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    return;
  }
  QRect frame = nativeWindow_->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  nativeWindow_->move(frame.topLeft());
}

Size WindowCoreImp::FrameSizeForContentSize(Size size, std::optional<double> /*pixelsPerPoint*/) {
  CHECK(nativeWindow_ != nullptr);
  QRect const inner = nativeWindow_->geometry();
  QRect const decorated = nativeWindow_->frameGeometry();
  return Size{size.width + (decorated.width() - inner.width()),
              size.height + (decorated.height() - inner.height()) + MenuBarHeight()};
}

void WindowCoreImp::PlaceOnScreen(Window* referenceWindow, std::function<Size(double)> const& contentSizeForScale) {
  CHECK(referenceWindow != nullptr);
  CHECK(contentSizeForScale != nullptr);
  QWidget* reference = NativeWindowFromWindow(referenceWindow);
  QScreen* screen = reference->screen() != nullptr ? reference->screen() : QGuiApplication::primaryScreen();
  Rect frame = GetFramePt();
  frame.origin = screen != nullptr ? FromQRect(screen->availableGeometry()).origin : Point{0, 0};
  SetFramePt(frame);
  // The content is laid out on the grid its views are framed on.
  double const pixelsPerPoint = kViewPixelsPerPoint;
  Size const frameSize = FrameSizeForContentSize(contentSizeForScale(pixelsPerPoint), pixelsPerPoint);
  SetFramePt(Rect{frame.origin, frameSize});
  // Only centred: resizing for the initial content size would undo the size just set.
  Center();
}

bool WindowCoreImp::IsKey() { return nativeWindow_ != nullptr && QApplication::activeWindow() == nativeWindow_.data(); }

bool WindowCoreImp::IsMain() {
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

WindowFrontness WindowCoreImp::GetFrontness() { return IsMain() ? WindowFrontness::Main : WindowFrontness::NotMain; }

void WindowCoreImp::AddFrontnessChangeListener(WindowFrontnessChangeListener* listener) {
  frontnessListeners_.Add(listener);
}

int WindowCoreImp::RemoveFrontnessChangeListener(WindowFrontnessChangeListener* listener) {
  CHECK(listener != nullptr);
  if (listener->GetRegistry() != &frontnessListeners_) {
    return 0;
  }
  frontnessListeners_.Remove(listener);
  return 1;
}

Inset WindowCoreImp::GetContentInsetsPt() { return Inset{0, 0, 0, 0}; }

Rect WindowCoreImp::GetContentLayoutRectPt() {
  Rect const frame = GetRootView()->GetFramePt();
  Inset const insets = GetContentInsetsPt();
  return Rect{{frame.origin.x + insets.left, frame.origin.y + insets.top},
              {std::max(0.0, frame.size.width - insets.left - insets.right),
               std::max(0.0, frame.size.height - insets.top - insets.bottom)}};
}

Controller* WindowCoreImp::GetRootController() {
  CHECK(rootController_ != nullptr);
  return rootController_.get();
}

void WindowCoreImp::ReplaceRootController(Controller* controller) {
  CHECK(rootController_ != nullptr);
  // A bare window showing a view of its own keeps its placeholder.
  CHECK(rootView_ == nullptr);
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

View* WindowCoreImp::GetRootView() {
  View* const root = GetShownRootViewQ();
  CHECK(root != nullptr);
  return root;
}

View* WindowCoreImp::GetShownRootViewQ() const {
  if (rootView_) {
    return rootView_.get();
  }
  return rootController_ ? rootController_->GetRootView() : nullptr;
}

std::optional<Main::String> WindowCoreImp::GetTitleQ() { return title_; }

void WindowCoreImp::SetTitleQ(std::optional<Main::String> title) {
  CHECK(nativeWindow_ != nullptr);
  title_ = std::move(title);
  nativeWindow_->setWindowTitle(title_ ? Main::MakeQString(*title_) : QString());
}

bool WindowCoreImp::IsVisible() { return nativeWindow_ != nullptr && nativeWindow_->isVisible(); }

void WindowCoreImp::Show() {
  CHECK(nativeWindow_ != nullptr);
  CHECK(!IsVisible());
  switch (GetPresentation()) {
    case WindowPresentation::AppModal: {
      // The window outlives its own loop, whoever releases it meanwhile.
      Window* const window = GetDelegate()->GetWindow();
      std::shared_ptr<Window> const keep = window->GetSharedPtr();
      GetWindowAppServices()->PushModalWindow(window);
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

void WindowCoreImp::Close() {
  CHECK(nativeWindow_ != nullptr);
  CHECK(IsVisible());
  CHECK(!closing_);
  closing_ = true;
  switch (GetPresentation()) {
    case WindowPresentation::AppModal: {
      CHECK(!handlingUserCloseRequest_);
      Window* const window = GetDelegate()->GetWindow();
      std::shared_ptr<Window> const keep = window->GetSharedPtr();
      nativeWindow_->close();
      StopModalLoop();
      GetWindowAppServices()->RemoveModalWindow(window);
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

double WindowCoreImp::GetBackingScaleFactor() {
  CHECK(nativeWindow_ != nullptr);
  return nativeWindow_->devicePixelRatioF();
}

bool WindowCoreImp::IsHoveringBlocked() {
  return !IsKey() || liveResize_ || attachedSheetShown_ || hoveringBlockedFirst_ || hoveringBlockedSecond_;
}

bool WindowCoreImp::IsInteractionBlocked() { return !IsInteractionAllowed(); }

bool WindowCoreImp::IsInteractionAllowed() {
  WindowAppServices* services = GetWindowAppServices();
  Window* const self = GetDelegate()->GetWindow();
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
  WindowCoreImp* topCore = FromWindow(top);
  if (topCore->attachedSheetShown_) {
    return topCore->attachedSheet_ == self && !attachedSheetShown_;
  }
  return top == self && !attachedSheetShown_;
}

// --- WindowInternal ----------------------------------------------------------

bool WindowCoreImp::IsHandlingUserCloseRequest() { return handlingUserCloseRequest_; }

void WindowCoreImp::AddKeyboardInputListener(WindowKeyboardInputListener* listener) {
  keyboardInputListeners_.Add(listener);
}

int WindowCoreImp::RemoveKeyboardInputListener(WindowKeyboardInputListener* listener) {
  CHECK(listener != nullptr);
  if (listener->GetRegistry() != &keyboardInputListeners_) {
    return 0;
  }
  keyboardInputListeners_.Remove(listener);
  return 1;
}

MainMenuChainLink* WindowCoreImp::GetMainMenuChainLink() { return this; }

void WindowCoreImp::BeginAttachedSheet(Window* sheetQ) {
  CHECK(!attachedSheetShown_);
  attachedSheetShown_ = true;
  attachedSheet_ = sheetQ;
  UpdateHoveringBlocked();
}

void WindowCoreImp::EndAttachedSheet(Window* /*sheetQ*/) {
  CHECK(attachedSheetShown_);
  attachedSheetShown_ = false;
  attachedSheet_ = nullptr;
  UpdateHoveringBlocked();
}

Window* WindowCoreImp::GetAttachedSheetQ() { return attachedSheetShown_ ? attachedSheet_ : nullptr; }

// --- routing and notifications -------------------------------------------------

bool WindowCoreImp::HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
  if (rootController_ && ControllerInternalFromController(rootController_.get())->HandleKeyboardInputInTree(input, extraState)) {
    return true;
  }
  return DeliverKeyboardInput(input, extraState);
}

bool WindowCoreImp::DeliverKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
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

void WindowCoreImp::NotifyFrontnessChanged() {
  WindowFrontness const frontness = GetFrontness();
  frontnessListeners_.ForEach([frontness](SimpleListener* entry) {
    auto* listener = dynamic_cast<WindowFrontnessChangeListener*>(entry);
    CHECK(listener != nullptr);
    listener->GetOwner()->HandleWindowFrontnessChanged(frontness);
  });
}

void WindowCoreImp::UpdateHoveringBlocked() {
  bool const blocked = IsHoveringBlocked();
  if (hoveringBlockedCache_ == blocked) {
    return;
  }
  hoveringBlockedCache_ = blocked;
  View* root = GetShownRootViewQ();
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

void WindowCoreImp::SetHoveringBlockedFlags(bool first, bool second) {
  hoveringBlockedFirst_ = first;
  hoveringBlockedSecond_ = second;
  UpdateHoveringBlocked();
}

void WindowCoreImp::SetLiveResize(bool inProgress) {
  liveResize_ = inProgress;
  UpdateHoveringBlocked();
}

void WindowCoreImp::NativeWindow_HandleActivationChanged() {
  UpdateHoveringBlocked();
  NotifyFrontnessChanged();
  // The owner of a sheet stays main while its sheet is active.
  if (GetPresentation() == WindowPresentation::Sheet && attachedSheet_ == nullptr) {
    if (QWidget* parent = nativeWindow_->parentWidget()) {
      // None when the owner is being taken down (the sheet leaves it then).
      if (Window* owner = LiveWindowFromNativeWindowQ(parent->window())) {
        FromWindow(owner)->NotifyFrontnessChanged();
      }
    }
  }
}

bool WindowCoreImp::NativeWindow_HandleShouldClose() {
  if (closing_) {
    return true;
  }
  // The desktop can close any window (a key, its window menu); a window
  // without a close button is closed only by the program: a sheet by its
  // controller, a modal window whose subcontroller is not closable likewise.
  if (!IsUserClosable()) {
    return false;
  }
  bool const allowed = GetDelegate()->ShouldClose();
  if (allowed && GetPresentation() == WindowPresentation::Window &&
      GetDelegate()->GetCloseBehaviour() == WindowCloseBehaviour::Terminate) {
    GetWindowAppServices()->HandleTerminatingWindowClosureConfirmed();
  }
  return allowed;
}

void WindowCoreImp::NativeWindow_HandleWillClose() {
  SaveFrameIfNamed();
  if (closing_) {
    return;
  }
  WindowAppServices* services = GetWindowAppServices();
  if (services->IsTerminating()) {
    return;
  }
  switch (GetPresentation()) {
    case WindowPresentation::AppModal: {
      Window* const window = GetDelegate()->GetWindow();
      std::shared_ptr<Window> const keep = window->GetSharedPtr();
      CHECK(!handlingUserCloseRequest_);
      handlingUserCloseRequest_ = true;
      GetDelegate()->HandleUserCloseRequest();
      CHECK(handlingUserCloseRequest_);
      handlingUserCloseRequest_ = false;
      StopModalLoop();
      services->RemoveModalWindow(window);
      break;
    }
    case WindowPresentation::Sheet:
      // A sheet has no close button: only its controller closes it.
      CHECK(false);
      break;
    case WindowPresentation::Window:
      switch (GetDelegate()->GetCloseBehaviour()) {
        case WindowCloseBehaviour::ReportClosed:
          GetDelegate()->HandleUserClosed();
          break;
        case WindowCloseBehaviour::ReportCloseRequest:
          GetDelegate()->HandleUserCloseRequest();
          break;
        case WindowCloseBehaviour::Terminate:
          services->Terminate();
          break;
      }
      break;
  }
}

void WindowCoreImp::NativeWindowRootController_HandleViewWillAppear() { SetNativePerformingShow(true); }

void WindowCoreImp::NativeWindowRootController_HandleViewDidAppear() { SetNativePerformingShow(false); }

void WindowCoreImp::NativeWindow_HandleWillAppear() {
  ControllerCoreImpOf(GetRootController())->GetNativeController()->ViewWillAppear();
}

void WindowCoreImp::NativeWindow_HandleDidAppear() {
  // A window comes up with its first control focused (a sheet, a dialog, the
  // primary window), unless Qt focused one already.
  FocusFirstControlSoon(GetRootView());
  ControllerCoreImpOf(GetRootController())->GetNativeController()->ViewDidAppear();
}

void WindowCoreImp::SetNativePerformingShow(bool flag) {
  if (nativeWindow_ != nullptr) {
    nativeControl_->SetOwnerPerformingShow(flag);
  }
}

void WindowCoreImp::StopModalLoop() {
  if (modalLoop_) {
    modalLoop_->quit();
  }
}

void WindowCoreImp::NativeWindow_HandleResized() {
  HandleNativeResize();
  SaveFrameIfNamed();
}

void WindowCoreImp::NativeWindow_HandleMoved() { SaveFrameIfNamed(); }

Window* WindowCoreImp::NativeWindow_GetWindow() { return GetDelegate()->GetWindow(); }

bool WindowCoreImp::NativeWindow_HandleKeyboardInput(KeyboardInput const& input,
                                                     KeyboardInputExtraState const& extraState) {
  return HandleKeyboardInput(input, extraState);
}

// --- main-menu chain -------------------------------------------------------------

std::optional<bool> WindowCoreImp::RemainingChainResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) {
  if (attachedSheetShown_) {
    if (attachedSheet_ == nullptr) {
      return std::nullopt;
    }
    return WindowInternalFromWindow(attachedSheet_)
        ->GetMainMenuChainLink()
        ->RemainingChainResolveMainMenuItemEnabledFlagQ(itemId, menu);
  }
  if (std::optional<bool> own = GetDelegate()->ResolveMainMenuItemEnabledFlagQ(itemId, menu)) {
    return own;
  }
  if (!rootController_) {
    return std::nullopt;
  }
  return MainMenuChainLinkFromController(rootController_.get())
      ->RemainingChainResolveMainMenuItemEnabledFlagQ(itemId, menu);
}

bool WindowCoreImp::RemainingChainHandleMainMenuItemSelected(long long itemId) {
  if (attachedSheetShown_) {
    return attachedSheet_ != nullptr && WindowInternalFromWindow(attachedSheet_)
                                            ->GetMainMenuChainLink()
                                            ->RemainingChainHandleMainMenuItemSelected(itemId);
  }
  if (GetDelegate()->HandleMainMenuItemSelected(itemId)) {
    return true;
  }
  return rootController_ &&
         MainMenuChainLinkFromController(rootController_.get())->RemainingChainHandleMainMenuItemSelected(itemId);
}

// --- root view -----------------------------------------------------------------

void WindowCoreImp::InstallRootView(View* view) {
  CHECK(view != nullptr);
  ViewCoreImp* core = ViewCoreImp::FromView(view);
  CHECK(!core->HasParent());
  core->ChangeParent(ViewParentRef::MakeForWindow(GetDelegate()->GetWindow(), this), [this, core] {
    core->GetNativeView()->setParent(nativeWindow_.data());
    core->ApplyNativeVisibility();
  });
  HandleNativeResize();
}

void WindowCoreImp::UninstallRootView(View* view) {
  ViewCoreImp* core = ViewCoreImp::FromView(view);
  QWidget* widget = core->GetNativeView();
  core->ChangeParent(std::nullopt, [widget] { widget->setParent(nullptr); });
}

void WindowCoreImp::SetRootViewQ(std::shared_ptr<View> view) {
  CHECK(rootController_ != nullptr);
  View* const placeholder = rootController_->GetRootView();
  if (rootView_) {
    std::shared_ptr<View> const old = std::move(rootView_);
    rootView_.reset();
    UninstallRootView(old.get());
  } else {
    UninstallRootView(placeholder);
  }
  if (!view) {
    InstallRootView(placeholder);
    return;
  }
  CHECK(!ViewCoreImp::FromView(view.get())->HasParent());
  rootView_ = std::move(view);
  InstallRootView(rootView_.get());
}

void WindowCoreImp::SetContentSizePt(Size size) {
  CHECK(nativeWindow_ != nullptr);
  ResizeNative(static_cast<int>(std::lround(size.width)),
               static_cast<int>(std::lround(size.height)) + MenuBarHeight());
  HandleNativeResize();
}

int WindowCoreImp::MenuBarHeight() const {
  // A bar the desktop shows outside the window (a global menu) takes no room.
  if (menuBar_ == nullptr || menuBar_->isNativeMenuBar()) {
    return 0;
  }
  return menuBar_->sizeHint().height();
}

void WindowCoreImp::SetMenuBar(QMenuBar* bar) {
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

bool WindowCoreImp::HasTitleBarButton(Qt::WindowType button) const {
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

bool WindowCoreImp::IsUserClosable() {
  return GetPresentation() != WindowPresentation::Sheet && HasTitleBarButton(Qt::WindowCloseButtonHint);
}

bool WindowCoreImp::IsUserMinimizable() {
  return GetPresentation() == WindowPresentation::Window && HasTitleBarButton(Qt::WindowMinimizeButtonHint);
}

bool WindowCoreImp::IsUserZoomable() { return userResizable_ && HasTitleBarButton(Qt::WindowMaximizeButtonHint); }

// A window the user may not resize keeps a fixed size, which only the program changes.
void WindowCoreImp::ResizeNative(int width, int height) {
  if (userResizable_) {
    nativeWindow_->resize(width, height);
  } else {
    nativeWindow_->setFixedSize(width, height);
  }
}

void WindowCoreImp::HandleNativeResize() {
  if (!nativeWindow_) {
    return;
  }
  QSize const size = nativeWindow_->size();
  // The menu bar along the top; the root view takes the rest.
  int const barHeight = std::min(MenuBarHeight(), size.height());
  if (menuBar_ != nullptr && barHeight > 0) {
    menuBar_->setGeometry(0, 0, size.width(), barHeight);
  }
  View* root = GetShownRootViewQ();
  if (root != nullptr) {
    root->SetFramePt(Rect{{0, static_cast<double>(barHeight)},
                          {static_cast<double>(size.width()), static_cast<double>(size.height() - barHeight)}});
  }
}

// --- frame autosave --------------------------------------------------------------

void WindowCoreImp::SaveFrameIfNamed() {
  if (!frameAutosaveName_ || nativeWindow_ == nullptr || stage_ != 1) {
    return;
  }
  QSettings settings = Platform::MakeProgramSettings();
  // Qt's own record of the window's place, which the desktop's frame around
  // it does not make grow from one run to the next.
  settings.setValue(FrameSettingsKey(*frameAutosaveName_), nativeWindow_->saveGeometry());
}

bool WindowCoreImp::RestoreFrameIfNamed() {
  if (!frameAutosaveName_) {
    return false;
  }
  QSettings settings = Platform::MakeProgramSettings();
  QVariant const saved = settings.value(FrameSettingsKey(*frameAutosaveName_));
  return saved.typeId() == QMetaType::QByteArray && nativeWindow_->restoreGeometry(saved.toByteArray());
}

// --- lookups ---------------------------------------------------------------------

QWidget* NativeWindowFromWindow(Window* window) {
  QWidget* native = WindowCoreImp::FromWindow(window)->GetNativeWindow();
  CHECK(native != nullptr);
  return native;
}

}  // namespace Main::Ui
