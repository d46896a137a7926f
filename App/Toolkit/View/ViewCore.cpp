/*
 * Keeps the model of one view and mirrors it onto a QWidget made by MakeNativeView during
 * PostInit. The model holds animated bounds, position and opacity values, the subview list, the
 * parent reference, visibility, colour and accessibility text. Geometry setters hand new values to
 * the process Animator inside an open/close bracket; values coming back through SetModelValue are
 * stored and pushed to the widget once, when the bracket closes. NativeLayer shows in-between
 * animation frames on the widget without touching the model. Geometry reports from the widget flow
 * back into the model unless a push is running. Parent changes are bracketed so that each view
 * hears of a window change once.
 */
#include "Toolkit/View/ViewCore.hpp"

#include <QCursor>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/DropTarget.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

namespace {

// Built once on first call. These key paths are what NativeLayer passes to ShowPresentationValue
// and what GetCoreAnimationKeyPath returns for the three animated properties.
String const& BoundsKeyPath() {
  static String const path = MakeStringFromLiteral("bounds");
  return path;
}
String const& PositionKeyPath() {
  static String const path = MakeStringFromLiteral("position");
  return path;
}
String const& OpacityKeyPath() {
  static String const path = MakeStringFromLiteral("opacity");
  return path;
}

// Qt widgets have no layer anchor: a view's position is its frame origin.
constexpr Point kAnchorPoint{0, 0};

// A null view gives an empty Rect, so callers can compare against it without a separate null test.
Rect NativeFrameOf(NativeViewProtocol* view) { return view != nullptr ? view->GetFramePt() : Rect{}; }
Rect NativeBoundsOf(NativeViewProtocol* view) { return view != nullptr ? view->GetBoundsPt() : Rect{}; }

// The managed and unmanaged child widgets of a container, back to front.
std::vector<QWidget*> ChildWidgetsOf(QWidget* container) {
  // Child widgets that are windows are skipped because they are not stacked inside the container;
  // QObject::children lists widgets in stacking order.
  std::vector<QWidget*> widgets;
  for (QObject* child : container->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget != nullptr && !widget->isWindow()) {
      widgets.push_back(widget);
    }
  }
  return widgets;
}

// Rewrites the stacking order of the container's child widgets at once.
void RestackChildWidgets(std::vector<QWidget*> const& backToFront) {
  // Raising each widget in turn leaves the last one on top, so the vector's order becomes the
  // stacking order, back first.
  for (QWidget* widget : backToFront) {
    widget->raise();
  }
}

int64_t IndexOfWidget(std::vector<QWidget*> const& widgets, QWidget* widget) {
  auto const found = std::find(widgets.begin(), widgets.end(), widget);
  // A widget that is not among the children stops the program; the result is its position counted
  // from the back.
  CHECK(found != widgets.end());
  return found - widgets.begin();
}

// A view that is not built on the ViewImp facade stops the program in FromView.
QWidget* WidgetOfView(View* view) { return ViewCoreImp::FromView(view)->GetNativeView(); }

}  // namespace

// What the animator animates: the view's widget, shown a frame at a time
// without touching the model.
class ViewCoreImp::NativeLayer : public Animator::Layer {
 public:
  // Holds a raw back-pointer. Clear is called from the destructor and from Deinit, so frames the
  // animator sends later are dropped instead of reaching a dead core.
  explicit NativeLayer(ViewCoreImp* core) : core_(core) {}
  void Clear() { core_ = nullptr; }
  Animator::LayerDelegate* GetLayerDelegateQ() override { return nullptr; }
  void ShowPresentationValue(String const& keyPath, QVariant const& value) override {
    if (core_ != nullptr) {
      core_->ShowPresentationValue(keyPath, value);
    }
  }

 private:
  ViewCoreImp* core_;
};

// The three property names used with the animator. GetModelValue, SetModelValue, ApplyNativeValue
// and GetCoreAnimationKeyPath accept only these and stop the program on any other name.
String const& ViewCoreImp::BoundsPtProperty() {
  static String const name = MakeStringFromLiteral("BoundsPt");
  return name;
}
String const& ViewCoreImp::FramePositionPtProperty() {
  static String const name = MakeStringFromLiteral("FramePositionPt");
  return name;
}
String const& ViewCoreImp::OpacityProperty() {
  static String const name = MakeStringFromLiteral("Opacity");
  return name;
}

// The model starts with empty bounds, position (0, 0) and opacity 1; no widget exists until
// PostInit.
ViewCoreImp::ViewCoreImp(ViewCoreDelegate* coreDelegate)
    : coreDelegate_(coreDelegate),
      boundsValue_(Animator::MakeRectValue(Rect{})),
      positionValue_(Animator::MakePointValue(Point{0, 0})),
      opacityValue_(Animator::MakeFloatValue(1.0)) {
  CHECK(coreDelegate_ != nullptr);
}

ViewCoreImp::~ViewCoreImp() {
  // The layer can be held by the animator beyond this core, so its back-pointer is cut first.
  if (layer_) {
    layer_->Clear();
  }
  // After DetachNativeView the pointer is null and the delete does nothing.
  delete nativeWidget_.data();
}

ViewCoreImp* ViewCoreImp::FromView(View* view) {
  auto* facade = dynamic_cast<ViewImp*>(view);
  CHECK(facade != nullptr);
  return facade->CoreOrDie();
}

// Does nothing unless the widget has a native delegate and belongs to a window with
// first-responder support; the window then handles the click for the facade's view and may set
// retryOnLeftMouseUp.
void ViewCoreImp::HandleAnyMouseDownInView(QWidget* nativeView, bool leftMouse, bool leftMouseUp,
                                           bool* retryOnLeftMouseUp) {
  CHECK(nativeView != nullptr);
  NativeViewProtocol* native = NativeViewOfWidgetQ(nativeView);
  NativeViewDelegate* delegate = native != nullptr ? native->GetNativeViewDelegateQ() : nullptr;
  if (delegate == nullptr) {
    return;
  }
  NativeWindowFirstResponderSupport* window = NativeWindowFirstResponderSupportOfWidgetQ(nativeView);
  if (window == nullptr) {
    return;
  }
  window->HandleAnyMouseDownInView(delegate->GetView(), nativeView, leftMouse, leftMouseUp, retryOnLeftMouseUp);
}

// Entry points for native widget code, which has no core pointer at hand and finds the delegate
// from the widget.
void HandleNativeViewAnyMouseDown(QWidget* nativeView, bool leftMouse, bool leftMouseUp, bool* retryOnLeftMouseUp) {
  ViewCoreImp::HandleAnyMouseDownInView(nativeView, leftMouse, leftMouseUp, retryOnLeftMouseUp);
}

void HandleNativeViewMouseDragged(QWidget* nativeView) {
  NativeViewProtocol* native = NativeViewOfWidgetQ(nativeView);
  NativeViewDelegate* delegate = native != nullptr ? native->GetNativeViewDelegateQ() : nullptr;
  if (delegate == nullptr) {
    return;
  }
  if (NativeWindowFirstResponderSupport* window = NativeWindowFirstResponderSupportOfWidgetQ(nativeView)) {
    window->HandleMouseDragged();
  }
}

// The layer is made before the widget, and the widget is attached before the stored model,
// including accessibility text set before PostInit, is replayed onto it.
void ViewCoreImp::PostInit() {
  Initable::PostInit();
  layer_ = std::make_shared<NativeLayer>(this);
  AttachNativeView(MakeNativeView());
  ApplyNativeViewState();
}

// Registers this core as native delegate on up to three native views: the main one, a separate
// bounds-origin view when a subclass provides one, and an auxiliary view. When a drop target
// exists, the widget is also registered for dragged types.
void ViewCoreImp::AttachNativeView(NativeViewProtocol* view) {
  CHECK(view != nullptr && view->GetWidget() != nullptr);
  nativeView_ = view;
  nativeWidget_ = view->GetWidget();
  view->SetNativeViewDelegateQ(this);
  if (DropTarget* dropTarget = coreDelegate_->GetDropTargetQ()) {
    DropTargetImpOf(dropTarget)->RegisterNativeViewForDraggedTypes(nativeWidget_.data());
  }
  NativeViewProtocol* outer = GetNativeBoundsOriginView();
  if (outer != nativeView_) {
    CHECK(outer != nullptr);
    outer->SetNativeViewDelegateQ(this);
  }
  if (NativeViewProtocol* aux = GetAuxiliaryNativeViewQ()) {
    aux->SetNativeViewDelegateQ(this);
  }
}

// Undoes AttachNativeView in reverse order. Deleting the widget also deletes, by Qt's rules, every
// child widget still parented to it.
void ViewCoreImp::DetachNativeView() {
  if (nativeView_ == nullptr) {
    return;
  }
  if (NativeViewProtocol* aux = GetAuxiliaryNativeViewQ()) {
    aux->SetNativeViewDelegateQ(nullptr);
  }
  NativeViewProtocol* outer = GetNativeBoundsOriginView();
  if (outer != nullptr && outer != nativeView_) {
    outer->SetNativeViewDelegateQ(nullptr);
  }
  nativeView_->SetNativeViewDelegateQ(nullptr);
  nativeView_ = nullptr;
  delete nativeWidget_.data();
  nativeWidget_ = nullptr;
}

// The subviews' widgets are unparented before DetachNativeView deletes this widget, which would
// otherwise delete them along with it.
void ViewCoreImp::Deinit() {
  parent_.reset();
  viewDelegate_.reset();
  viewDelegateSet_ = false;
  coreDelegate_ = nullptr;
  for (std::shared_ptr<View> const& subview : subviews_) {
    ViewCoreImp* core = FromView(subview.get());
    QWidget* widget = core->GetNativeView();
    core->ChangeParent(std::nullopt, [widget] { widget->setParent(nullptr); });
  }
  // The subview list is emptied from the back, releasing the front-most view first.
  while (!subviews_.empty()) {
    subviews_.pop_back();
  }
  DetachNativeView();
  keyboardInputListener_.reset();
  frontnessListener_.reset();
  if (layer_) {
    layer_->Clear();
  }
  Initable::Deinit();
}

// Needs an attached native view; nativeView_ is dereferenced without a test.
void ViewCoreImp::ApplyNativeBgColor(std::optional<Color> const& colorQ) { nativeView_->SetBgColorQ(colorQ); }

// Replays the whole model onto a freshly attached widget, both from PostInit and from
// ReplaceNativeViewInSuperview. Accessibility text is applied only when set, so a new widget
// otherwise keeps its own default.
void ViewCoreImp::ApplyNativeViewState() {
  PushGeometryToNative(PushMode::Plain);
  ApplyBgColor();
  nativeView_->SetHitTestingMode(hitTestingMode_);
  nativeView_->SetAlphaValue(opacityValue_->GetFloat());
  ApplyNativeVisibility();
  if (accessibleNameQ_) {
    nativeView_->SetAccessibleNameQ(accessibleNameQ_);
  }
  if (accessibleDescriptionQ_) {
    nativeView_->SetAccessibleDescriptionQ(accessibleDescriptionQ_);
  }
}

// A name or description given again unchanged is no change: Qt would tell
// assistive technology of one at every call (a list row configured anew at
// every step of a run), and a screen reader flooded so drops what matters.
void ViewCoreImp::SetAccessibleNameQ(std::optional<QString> const& name) {
  // With std::optional, an empty value equals an empty value, so clearing twice is also treated as
  // no change.
  if (name == accessibleNameQ_) {
    return;
  }
  accessibleNameQ_ = name;
  if (nativeView_ != nullptr) {
    nativeView_->SetAccessibleNameQ(name);
  }
}

void ViewCoreImp::SetAccessibleDescriptionQ(std::optional<QString> const& description) {
  if (description == accessibleDescriptionQ_) {
    return;
  }
  accessibleDescriptionQ_ = description;
  if (nativeView_ != nullptr) {
    nativeView_->SetAccessibleDescriptionQ(description);
  }
}

// A widget with no parent is a top-level widget in Qt, and showing it would open its own window,
// so hiding is always applied but showing waits for a parent. Qt hides a widget whenever setParent
// is called, so callers run this again after each reparent.
void ViewCoreImp::ApplyNativeVisibility() {
  QWidget* widget = GetNativeView();
  if (widget->parentWidget() != nullptr || !visible_) {
    widget->setVisible(visible_);
  }
}

// Defaults for subclasses: bounds are set on the widget itself, there is no auxiliary view, and
// subview widgets go straight into this widget.
NativeViewProtocol* ViewCoreImp::GetNativeBoundsOriginView() { return nativeView_; }
NativeViewProtocol* ViewCoreImp::GetAuxiliaryNativeViewQ() { return nullptr; }
QWidget* ViewCoreImp::GetNativeSubviewContainer() { return GetNativeView(); }
void ViewCoreImp::HandleLayout(double /*pixelsPerPoint*/) {}
void ViewCoreImp::HandleWindowChanged(Window* /*newWindowOrNull*/) {}
void ViewCoreImp::HandleFrontnessChanged(WindowFrontness /*frontness*/) {}
void ViewCoreImp::HandleVisibilityChangedInTree() {}

QWidget* ViewCoreImp::GetNativeView() const { return nativeWidget_.data(); }

ViewCoreDelegate* ViewCoreImp::GetCoreDelegate() const {
  CHECK(coreDelegate_ != nullptr);
  return coreDelegate_;
}

View* ViewCoreImp::GetView() { return GetCoreDelegate()->GetView(); }
Animator::Object* ViewCoreImp::GetAnimatorObject() { return GetCoreDelegate()->GetAnimatorObject(); }

// Delegate, colour, simple properties

std::shared_ptr<ViewDelegate> ViewCoreImp::GetDelegateQ() {
  // viewDelegateSet_ separates a delegate that was never set, which gives an empty result, from
  // one that has expired, which stops the program.
  std::shared_ptr<ViewDelegate> delegate = viewDelegate_.lock();
  // A delegate must outlive its view.
  CHECK(delegate || !viewDelegateSet_);
  return delegate;
}

void ViewCoreImp::SetDelegate(std::weak_ptr<ViewDelegate> delegate) {
  // Setting an already expired weak pointer counts as clearing the delegate.
  viewDelegateSet_ = !delegate.expired();
  viewDelegate_ = std::move(delegate);
}

std::optional<Color> const& ViewCoreImp::GetBgColorQ() { return bgColor_; }

void ViewCoreImp::StoreBgColorQ(std::optional<Color> const& color) { bgColor_ = color; }

void ViewCoreImp::SetBgColorQ(std::optional<Color> const& color) {
  StoreBgColorQ(color);
  ApplyBgColor();
}

void ViewCoreImp::ApplyBgColor() { ApplyNativeBgColor(bgColor_); }

uint32_t ViewCoreImp::GetHitTestingMode() { return hitTestingMode_; }

// The mode is also kept in the model so that ApplyNativeViewState can replay it onto a replacement
// widget.
void ViewCoreImp::SetHitTestingMode(uint32_t mode) {
  hitTestingMode_ = mode;
  nativeView_->SetHitTestingMode(mode);
}

bool ViewCoreImp::IsVisible() { return visible_; }

void ViewCoreImp::SetVisible(bool visible) {
  // Setting the current value again does nothing.
  if (visible == visible_) {
    return;
  }
  visible_ = visible;
  ApplyNativeVisibility();
  // The tree hook runs only while in a window, on this view and on every descendant, whatever
  // their own visibility.
  if (GetWindowQ() != nullptr) {
    ForEachViewInTree(true, GetView(), [](View* view, bool*, bool*) {
      FromView(view)->HandleVisibilityChangedInTree();
    });
  }
}

void ViewCoreImp::SetNeedsDisplay() { GetNativeView()->update(); }
void ViewCoreImp::InvalidateLayout() { nativeView_->InvalidateLayout(); }
void ViewCoreImp::LayoutSubtreeIfNeeded() { nativeView_->LayoutSubtreeIfNeeded(); }

std::optional<Point> ViewCoreImp::GetMouseLocalPositionPtQ() {
  // Gives empty unless the view and every ancestor are visible in a window; the cursor's global
  // position is then mapped into the widget's coordinates.
  if (!IsViewShownInWindow(GetView())) {
    return std::nullopt;
  }
  QPointF const local = GetNativeView()->mapFromGlobal(QCursor::pos());
  return Point{local.x(), local.y()};
}

std::optional<Point> ViewCoreImp::GetMousePositionPtQ() {
  std::optional<Point> local = GetMouseLocalPositionPtQ();
  if (!local) {
    return std::nullopt;
  }
  // Adds the bounds origin, so the result lies in the view's own bounds space. For example, local
  // (10, 5) with bounds origin (0, 100) gives (10, 105).
  Point const origin = GetBoundsPtAlt().origin;
  return Point{local->x + origin.x, local->y + origin.y};
}

std::optional<String> ViewCoreImp::GetPropertyQ(String const& key) {
  // The map is created only on the first SetProperty; without it, or without the key, the result
  // is empty.
  if (!properties_) {
    return std::nullopt;
  }
  auto const found = properties_->find(key);
  if (found == properties_->end()) {
    return std::nullopt;
  }
  return found->second;
}

void ViewCoreImp::SetProperty(String const& key, String const& value) {
  if (!properties_) {
    properties_ = std::make_unique<std::unordered_map<String, String>>();
    properties_->max_load_factor(1.0f);
  }
  (*properties_)[key] = value;
}

// A fixed constant, whatever screen the window is on.
double ViewCoreImp::GetPixelsPerPoint() { return kViewPixelsPerPoint; }

bool ViewCoreImp::IsInMainWindow() {
  Window* window = GetWindowQ();
  return window != nullptr && window->IsMain();
}

// Read by children through ViewParentRef::IsParentAtStage; a child counts this core as its parent
// only while the stage is 1.
uint32_t ViewCoreImp::GetStage() { return stage_; }
void ViewCoreImp::SetStage(uint32_t stage) { stage_ = stage; }
Window* ViewCoreImp::GetWindowQAlt() { return GetWindowQ(); }
bool ViewCoreImp::ShouldResignFirstResponderOnMouseDown(View* /*clickedView*/) { return true; }

// Layout, frontness and keyboard announcements

void ViewCoreImp::HandleNativeLayout(QWidget* sender) {
  // The delegate is also registered on the outer and auxiliary views, so their layout reports
  // arrive here too and are ignored.
  if (sender != GetNativeView()) {
    return;
  }
  AnnounceLayout(GetPixelsPerPoint());
}

// Announces in a fixed order: the subclass hook, then the core delegate, then the view delegate if
// one is set.
void ViewCoreImp::AnnounceLayout(double pixelsPerPoint) {
  HandleLayout(pixelsPerPoint);
  GetCoreDelegate()->HandleLayout(pixelsPerPoint);
  if (std::shared_ptr<ViewDelegate> delegate = GetDelegateQ()) {
    delegate->HandleLayout(GetView(), pixelsPerPoint);
  }
}

void ViewCoreImp::HandleWindowFrontnessChanged(WindowFrontness frontness) {
  HandleFrontnessChanged(frontness);
  GetCoreDelegate()->HandleWindowFrontnessChanged(frontness);
  if (std::shared_ptr<ViewDelegate> delegate = GetDelegateQ()) {
    delegate->HandleWindowFrontnessChanged(GetView(), frontness);
  }
}

void ViewCoreImp::HandleWindowHoveringBlockedFlagChanged() { nativeView_->HandleWindowHoveringBlockedFlagChanged(); }

// The window's keyboard listener accepts input only while the view is actually shown.
bool ViewCoreImp::CanHandleKeyboardInput() { return IsViewShownInWindow(GetView()); }

bool ViewCoreImp::HandleKeyboardInput(KeyboardInput const& /*input*/, KeyboardInputExtraState const& /*extraState*/) {
  // The base declines every key, so the window keeps offering it to other listeners.
  return false;
}

// Builds a new widget for an unchanged model. It records the sibling order, takes the delegates
// off the old native views, gives the new widget the old one's stacking slot, moves the subviews'
// widgets into the new container, deletes the old widget and replays the model state.
void ViewCoreImp::ReplaceNativeViewInSuperview() {
  QWidget* old = GetNativeView();
  QWidget* superview = old->parentWidget();
  std::vector<QWidget*> order;
  if (superview != nullptr) {
    order = ChildWidgetsOf(superview);
  }
  // The old widget goes with its delegate taken off, so it reports nothing more.
  NativeViewProtocol* oldView = nativeView_;
  nativeView_->SetNativeViewDelegateQ(nullptr);
  if (NativeViewProtocol* outer = GetNativeBoundsOriginView(); outer != nullptr && outer != oldView) {
    outer->SetNativeViewDelegateQ(nullptr);
  }
  if (NativeViewProtocol* aux = GetAuxiliaryNativeViewQ()) {
    aux->SetNativeViewDelegateQ(nullptr);
  }
  nativeView_ = nullptr;
  nativeWidget_ = nullptr;

  NativeViewProtocol* replacement = MakeNativeView();
  CHECK(replacement != nullptr && replacement->GetWidget() != nullptr);
  QWidget* widget = replacement->GetWidget();
  if (superview != nullptr) {
    widget->setParent(superview);
    // The new widget takes the old one's slot: [A, old, B] becomes [A, new, B], and restacking
    // raises A, then new, then B.
    std::replace(order.begin(), order.end(), old, widget);
    RestackChildWidgets(order);
  }
  AttachNativeView(replacement);
  // Qt deletes a widget's children with it: the subviews' widgets move to the
  // new container first, in order.
  for (std::shared_ptr<View> const& subview : subviews_) {
    ViewCoreImp* core = FromView(subview.get());
    core->GetNativeView()->setParent(GetNativeSubviewContainer());
    core->nativeView_->ApplyNativeGeometry();
    core->ApplyNativeVisibility();
  }
  delete old;
  // Deleting the old widget must not have taken the delegate off the new view that
  // AttachNativeView set up.
  CHECK(nativeView_->GetNativeViewDelegateQ() != nullptr);

  // The state push must not come back as geometry reports.
  NativeViewProtocol* outer = GetNativeBoundsOriginView();
  // Delegates come off for the replay and go back on afterwards, so the widget's reactions to the
  // pushes are not read back into the model.
  nativeView_->SetNativeViewDelegateQ(nullptr);
  if (outer != nativeView_) {
    outer->SetNativeViewDelegateQ(nullptr);
  }
  ApplyNativeViewState();
  nativeView_->SetNativeViewDelegateQ(this);
  if (outer != nativeView_) {
    outer->SetNativeViewDelegateQ(this);
  }
}

// Geometry and animated properties

Rect ViewCoreImp::GetBoundsPt() { return boundsValue_->GetRect(); }
Rect ViewCoreImp::GetBoundsPtAlt() { return GetBoundsPt(); }

Rect ViewCoreImp::GetFramePt() {
  Size const size = boundsValue_->GetRect().size;
  Point const position = positionValue_->GetPoint();
  // With a zero anchor the frame origin equals the position and the size equals the bounds size;
  // the bounds origin plays no part. For example, position (20, 30) and bounds size 100 by 50 give
  // the frame (20, 30, 100, 50).
  return Rect{{position.x - kAnchorPoint.x * size.width, position.y - kAnchorPoint.y * size.height}, size};
}

Rect ViewCoreImp::GetFramePtAlt() { return GetFramePt(); }

double ViewCoreImp::GetOpacity() { return opacityValue_->GetFloat(); }

void ViewCoreImp::OpenGeometryChange() {
  // Brackets cannot nest: a second open, or a push still pending from an earlier bracket, stops
  // the program.
  CHECK(!geometryChangeOpen_);
  geometryChangeOpen_ = true;
  CHECK(!nativeGeometryPushPending_);
}

void ViewCoreImp::CloseGeometryChange(PushMode pushMode) {
  CHECK(geometryChangeOpen_);
  geometryChangeOpen_ = false;
  // Inside the bracket, SetModelValue only marks a push as pending, so one push covers every value
  // set while it was open.
  if (nativeGeometryPushPending_) {
    nativeGeometryPushPending_ = false;
    PushGeometryToNative(pushMode);
  }
}

void ViewCoreImp::SetBoundsOriginPt(double x, double y) {
  Animator::Instance& animator = Animator::GetProcessInstance();
  Animator::Object* object = GetAnimatorObject();
  Rect const bounds = GetBoundsPt();
  // Skips values within tolerance unless an animation of the bounds is running; then even an equal
  // value goes to the animator.
  if (IsNearlyEqual(Point{x, y}, bounds.origin) && !animator.IsAnimating(object, BoundsPtProperty())) {
    return;
  }
  std::shared_ptr<Animator::RectValue> value = Animator::MakeRectValue(Rect{{x, y}, bounds.size});
  OpenGeometryChange();
  animator.SetValue(object, BoundsPtProperty(), std::move(value));
  // The Nested mode lets this push run even while another push already holds the guard, and leaves
  // that guard as it found it.
  CloseGeometryChange(PushMode::Nested);
}

void ViewCoreImp::SetFramePt(Rect frame) {
  Animator::Instance& animator = Animator::GetProcessInstance();
  Animator::Object* object = GetAnimatorObject();
  // Skips only when the frame is within tolerance and neither the position nor the bounds is
  // animating.
  if (IsNearlyEqual(GetFramePt(), frame) && !animator.IsAnimating(object, FramePositionPtProperty()) &&
      !animator.IsAnimating(object, BoundsPtProperty())) {
    return;
  }
  // The frame is split into a position and a bounds size, and the bounds origin is kept. For
  // example, frame (10, 20, 300, 40) with bounds origin (0, 50) gives position (10, 20) and bounds
  // (0, 50, 300, 40).
  Point const position{frame.origin.x + kAnchorPoint.x * frame.size.width,
                       frame.origin.y + kAnchorPoint.y * frame.size.height};
  std::shared_ptr<Animator::PointValue> positionValue = Animator::MakePointValue(position);
  std::shared_ptr<Animator::RectValue> boundsValue =
      Animator::MakeRectValue(Rect{GetBoundsPt().origin, frame.size});
  // Both values are set inside one bracket, so the widget gets a single push carrying frame and
  // bounds together.
  OpenGeometryChange();
  animator.SetValue(object, FramePositionPtProperty(), std::move(positionValue));
  animator.SetValue(object, BoundsPtProperty(), std::move(boundsValue));
  CloseGeometryChange(PushMode::Plain);
}

void ViewCoreImp::SetOpacity(double opacity) {
  Animator::Instance& animator = Animator::GetProcessInstance();
  Animator::Object* object = GetAnimatorObject();
  if (IsNearlyEqual(GetOpacity(), opacity) && !animator.IsAnimating(object, OpacityProperty())) {
    return;
  }
  // No bracket is needed: SetModelValue applies opacity straight to the widget's alpha.
  animator.SetValue(object, OpacityProperty(), Animator::MakeFloatValue(opacity));
}

int64_t ViewCoreImp::GetActiveAnimationCount() { return activeAnimationCount_; }
void ViewCoreImp::IncrementActiveAnimationCount() { ++activeAnimationCount_; }

int64_t ViewCoreImp::DecrementActiveAnimationCount() {
  // Going below zero stops the program. The count decides, in PropagateWindowChange, whether the
  // animator is told of a window change.
  CHECK(activeAnimationCount_ > 0);
  return --activeAnimationCount_;
}

// One layer serves every property, so every animated frame goes through ShowPresentationValue.
std::shared_ptr<Animator::Layer> ViewCoreImp::GetNativeLayer(String const& /*property*/) { return layer_; }

String ViewCoreImp::GetCoreAnimationKeyPath(String const& property) {
  if (property == BoundsPtProperty()) {
    return BoundsKeyPath();
  }
  if (property == FramePositionPtProperty()) {
    return PositionKeyPath();
  }
  CHECK(property == OpacityProperty());
  return OpacityKeyPath();
}

// Returns a raw pointer into the current model value, which is replaced by the next SetModelValue
// for that property.
Animator::Value* ViewCoreImp::GetModelValue(String const& property) {
  if (property == BoundsPtProperty()) {
    return boundsValue_.get();
  }
  if (property == FramePositionPtProperty()) {
    return positionValue_.get();
  }
  CHECK(property == OpacityProperty());
  return opacityValue_.get();
}

void ViewCoreImp::ApplyGeometryPushRule() {
  if (geometryChangeOpen_) {
    nativeGeometryPushPending_ = true;
  } else {
    PushGeometryToNative(PushMode::Plain);
  }
}

void ViewCoreImp::SetModelValue(String const& property, Animator::Value const& value) {
  if (property == BoundsPtProperty()) {
    // Keeps an immutable value built from the given one, and the geometry is then pushed now or
    // when the open bracket closes.
    boundsValue_ = Animator::MakeImmutableRectValue(&value);
    ApplyGeometryPushRule();
  } else if (property == FramePositionPtProperty()) {
    positionValue_ = Animator::MakeImmutablePointValue(&value);
    ApplyGeometryPushRule();
  } else {
    CHECK(property == OpacityProperty());
    opacityValue_ = Animator::MakeImmutableFloatValue(&value);
    nativeView_->SetAlphaValue(opacityValue_->GetFloat());
  }
}

// Keeps the widget's frame origin, sets its size, then sets its bounds. The guard makes
// HandleBfGeometryChange ignore reports caused by these calls, and entering it while already set
// stops the program.
void ViewCoreImp::ApplyRectToNative(NativeViewProtocol* view, Rect rect) {
  CHECK(!pushingGeometryToNative_);
  pushingGeometryToNative_ = true;
  view->SetFramePt(Rect{view->GetFramePt().origin, rect.size});
  view->SetBoundsPt(rect);
  CHECK(pushingGeometryToNative_);
  pushingGeometryToNative_ = false;
  view->GetWidget()->update();
}

// Shows a value on the native views without touching the model. With a separate outer view, the
// outer gets the bounds origin at its own size and the inner view gets the size at its own origin.
void ViewCoreImp::ApplyNativeValue(String const& property, Animator::Value const& value) {
  if (property == BoundsPtProperty()) {
    Rect const rect = Animator::RectFromValue(&value);
    NativeViewProtocol* outer = GetNativeBoundsOriginView();
    if (outer == nativeView_) {
      ApplyRectToNative(nativeView_, rect);
    } else {
      CHECK(outer != nullptr);
      ApplyRectToNative(outer, Rect{rect.origin, NativeBoundsOf(outer).size});
      ApplyRectToNative(nativeView_, Rect{NativeBoundsOf(nativeView_).origin, rect.size});
    }
  } else if (property == FramePositionPtProperty()) {
    Point const p = Animator::PointFromValue(&value);
    Size const size = NativeFrameOf(nativeView_).size;
    CHECK(!pushingGeometryToNative_);
    pushingGeometryToNative_ = true;
    nativeView_->SetFramePt(
        Rect{{p.x - kAnchorPoint.x * size.width, p.y - kAnchorPoint.y * size.height}, size});
    CHECK(pushingGeometryToNative_);
    pushingGeometryToNative_ = false;
    GetNativeView()->update();
  } else {
    CHECK(property == OpacityProperty());
    nativeView_->SetAlphaValue(Animator::FloatFromValue(&value));
  }
}

void ViewCoreImp::ShowPresentationValue(String const& keyPath, QVariant const& value) {
  // A frame that arrives after the widget is gone, or before one exists, is dropped.
  if (nativeView_ == nullptr) {
    return;
  }
  if (keyPath == BoundsKeyPath()) {
    // The QVariant is turned back into a model-style value so that animated frames go down the
    // same path as model values.
    QRectF const rect = value.toRectF();
    ApplyNativeValue(BoundsPtProperty(),
                     *Animator::MakeRectValue(Rect{{rect.x(), rect.y()}, {rect.width(), rect.height()}}));
  } else if (keyPath == PositionKeyPath()) {
    QPointF const point = value.toPointF();
    ApplyNativeValue(FramePositionPtProperty(), *Animator::MakePointValue(Point{point.x(), point.y()}));
  } else {
    CHECK(keyPath == OpacityKeyPath());
    nativeView_->SetAlphaValue(value.toDouble());
  }
}

// Writes the model's frame and bounds to the native views and skips any part already within
// tolerance. Plain mode requires the guard to be clear. Nested mode accepts the guard already set,
// requires pushingGeometryNested_ to be clear, and on exit clears the guard only if it was clear
// on entry: entering with the guard set leaves it set.
void ViewCoreImp::PushGeometryToNative(PushMode mode) {
  Rect const frame = GetFramePt();
  NativeViewProtocol* outer = GetNativeBoundsOriginView();
  bool wasPushing = false;
  if (mode == PushMode::Plain) {
    CHECK(!pushingGeometryToNative_);
    pushingGeometryToNative_ = true;
  } else {
    wasPushing = pushingGeometryToNative_;
    pushingGeometryToNative_ = true;
    CHECK(!pushingGeometryNested_);
    pushingGeometryNested_ = true;
  }
  if (!IsNearlyEqual(NativeFrameOf(nativeView_), frame)) {
    nativeView_->SetFramePt(frame);
  }
  Rect const bounds = GetBoundsPt();
  if (outer == nativeView_) {
    if (!IsNearlyEqual(NativeBoundsOf(nativeView_), bounds)) {
      nativeView_->SetBoundsPt(bounds);
    }
  } else {
    Rect const outerBounds{bounds.origin, NativeBoundsOf(outer).size};
    if (!IsNearlyEqual(NativeBoundsOf(outer), outerBounds)) {
      outer->SetBoundsPt(outerBounds);
    }
    Rect const innerBounds{NativeBoundsOf(nativeView_).origin, bounds.size};
    if (!IsNearlyEqual(NativeBoundsOf(nativeView_), innerBounds)) {
      nativeView_->SetBoundsPt(innerBounds);
    }
  }
  if (mode == PushMode::Plain) {
    CHECK(pushingGeometryToNative_);
    pushingGeometryToNative_ = false;
  } else {
    CHECK(pushingGeometryNested_);
    pushingGeometryNested_ = false;
    if (!wasPushing) {
      CHECK(pushingGeometryToNative_);
      pushingGeometryToNative_ = false;
    }
  }
  GetNativeView()->update();
}

// Reports from the widget, such as a scroll or a layout pass, are written back into the model
// through the public setters, and ignored while a push is running. The frame is taken from the
// main widget and the bounds origin from the outer view; the setters' pushes then skip the parts
// that already match.
void ViewCoreImp::HandleBfGeometryChange(QWidget* sender, Rect bounds, Rect frame) {
  if (pushingGeometryToNative_) {
    return;
  }
  NativeViewProtocol* outer = GetNativeBoundsOriginView();
  if (sender == GetNativeView() && !IsNearlyEqual(frame, GetFramePt())) {
    SetFramePt(frame);
  }
  if (outer != nullptr && sender == outer->GetWidget() && !IsNearlyEqual(bounds.origin, GetBoundsPt().origin)) {
    SetBoundsOriginPt(bounds.origin.x, bounds.origin.y);
  }
}

// Parent and window

bool ViewCoreImp::HasParent() { return parent_.has_value(); }

View* ViewCoreImp::GetSuperviewQ() {
  // A parent below or above stage 1 does not count, and a window parent gives null here.
  if (!parent_ || !parent_->IsParentAtStage(1) || parent_->GetKind() != ViewParentRef::Kind::Superview) {
    return nullptr;
  }
  return parent_->GetSuperview();
}

Window* ViewCoreImp::GetWindowQ() {
  if (!parent_ || !parent_->IsParentAtStage(1)) {
    return nullptr;
  }
  if (parent_->GetKind() == ViewParentRef::Kind::Window) {
    return parent_->GetWindow();
  }
  // Recurses up the superviews until a window parent is reached; an ancestor whose parent is not
  // at stage 1 ends the chain with null.
  return parent_->GetSuperview()->GetWindowQ();
}

void ViewCoreImp::BeginParentChange() {
  // The window is recorded only at the outermost begin, and the shared pointer keeps it alive
  // until EndParentChange compares it.
  if (parentChangeDepth_ == 0 && parent_ && parent_->IsParentAtStage(1)) {
    Window* window = GetWindowQ();
    windowBeforeParentChange_ = window != nullptr ? window->GetSharedPtr() : nullptr;
  }
  ++parentChangeDepth_;
}

void ViewCoreImp::EndParentChange() {
  CHECK(parentChangeDepth_ >= 1);
  --parentChangeDepth_;
  // Only the outermost end compares windows, so a view that SetSubviews brackets twice, once in
  // each list, hears at most one change after both ends.
  if (parentChangeDepth_ > 0) {
    return;
  }
  std::shared_ptr<Window> const old = std::move(windowBeforeParentChange_);
  windowBeforeParentChange_.reset();
  Window* newWindow = (parent_ && parent_->IsParentAtStage(1)) ? GetWindowQ() : nullptr;
  if (old.get() != newWindow) {
    PropagateWindowChange(old.get(), newWindow);
  }
}

void ViewCoreImp::ChangeParent(std::optional<ViewParentRef> newParent, std::function<void()> const& nativeChange) {
  CHECK(nativeChange);
  BeginParentChange();
  // The parent is set before the native change runs, so anything reached from the change already
  // sees the new parent.
  parent_ = std::move(newParent);
  nativeChange();
  EndParentChange();
}

void ViewCoreImp::PropagateWindowChange(Window* oldWindow, Window* newWindow) {
  // The listeners are detached from the old window and attached to the new one; when there is no
  // new window they stay detached until a later change.
  if (frontnessListener_) {
    frontnessListener_->Detach();
    if (newWindow != nullptr) {
      newWindow->AddFrontnessChangeListener(frontnessListener_.get());
    }
  }
  if (keyboardInputListener_) {
    keyboardInputListener_->Detach();
    if (newWindow != nullptr) {
      WindowInternalFromWindow(newWindow)->AddKeyboardInputListener(keyboardInputListener_.get());
    }
  }
  // Notifies in order: the subclass hook, the animator only when animations are active, the core
  // delegate, the view delegate, and then every subview with the same pair of windows.
  HandleWindowChanged(newWindow);
  if (activeAnimationCount_ > 0) {
    Animator::GetProcessInstance().ObjectWindowDidChange(GetAnimatorObject(), oldWindow, newWindow);
  }
  GetCoreDelegate()->HandleWindowChanged(newWindow);
  if (std::shared_ptr<ViewDelegate> delegate = GetDelegateQ()) {
    delegate->HandleWindowChanged(GetView(), newWindow);
  }
  // The list may change under a hook: walk a copy.
  std::vector<std::shared_ptr<View>> const subviews = subviews_;
  for (std::shared_ptr<View> const& subview : subviews) {
    FromView(subview.get())->PropagateWindowChange(oldWindow, newWindow);
  }
}

ViewParentRef ViewCoreImp::MakeParentRefForSelf() { return ViewParentRef::MakeForSuperview(GetView(), this); }

// Subviews

std::vector<std::shared_ptr<View>> const& ViewCoreImp::GetSubviews() { return subviews_; }

void ViewCoreImp::SetSubviews(std::vector<std::shared_ptr<View>> subviews) {
  View* selfView = GetView();
  // Each new subview must be detached or already a child of this view; anything else stops the
  // program.
  for (std::shared_ptr<View> const& subview : subviews) {
    CHECK(subview != nullptr);
    std::optional<ViewParentRef> const& parent = FromView(subview.get())->GetParent();
    if (parent) {
      CHECK(parent->GetKind() == ViewParentRef::Kind::Superview);
      CHECK(parent->GetSuperview() == selfView);
    }
  }
  std::vector<std::shared_ptr<View>> const old = std::move(subviews_);
  subviews_ = std::move(subviews);
  // Every begin runs before any parent changes, so a view in both lists goes out and comes back in
  // without a window notification in between.
  for (std::shared_ptr<View> const& subview : old) {
    FromView(subview.get())->BeginParentChange();
  }
  for (std::shared_ptr<View> const& subview : subviews_) {
    FromView(subview.get())->BeginParentChange();
  }
  for (std::shared_ptr<View> const& subview : old) {
    ViewCoreImp* core = FromView(subview.get());
    QWidget* widget = core->GetNativeView();
    core->ChangeParent(std::nullopt, [widget] { widget->setParent(nullptr); });
  }
  for (std::shared_ptr<View> const& subview : subviews_) {
    ViewCoreImp* core = FromView(subview.get());
    // With no index, setParent places each widget on top, so adding in list order stacks the
    // widgets to match the list, back first.
    core->ChangeParent(MakeParentRefForSelf(), [this, core] { AddNativeSubview(core, std::nullopt); });
  }
  for (std::shared_ptr<View> const& subview : old) {
    FromView(subview.get())->EndParentChange();
  }
  for (std::shared_ptr<View> const& subview : subviews_) {
    FromView(subview.get())->EndParentChange();
  }
}

// The index is the view's place in subviews_, which already holds it. The widget goes just above
// the widget of the subview before it. For example, with sibling widgets [W0, X, W1] and index 1
// next to W0, the position is 1 and the widget goes under X. With index 0 it goes under every
// sibling.
void ViewCoreImp::AddNativeSubview(ViewCoreImp* core, std::optional<int64_t> index) {
  QWidget* container = GetNativeSubviewContainer();
  QWidget* widget = core->GetNativeView();
  widget->setParent(container);  // on top of its new siblings
  if (index) {
    std::vector<QWidget*> order = ChildWidgetsOf(container);
    order.erase(order.begin() + IndexOfWidget(order, widget));
    int64_t position = 0;
    if (*index > 0) {
      position = IndexOfWidget(order, WidgetOfView(subviews_.at(static_cast<size_t>(*index - 1)).get())) + 1;
    }
    // setParent put the widget on top; only a lower place needs a move.
    if (position < static_cast<int64_t>(order.size())) {
      widget->stackUnder(order[static_cast<size_t>(position)]);
    }
  }
  // Geometry and visibility are applied after setParent, because Qt hides a widget when its parent
  // changes.
  core->nativeView_->ApplyNativeGeometry();
  core->ApplyNativeVisibility();
}

void ViewCoreImp::InsertSubviewPtrAtIndex(View* view, int64_t index) {
  CHECK(view != nullptr);
  CHECK(index >= 0);
  CHECK(index <= static_cast<int64_t>(subviews_.size()));
  ViewCoreImp* core = FromView(view);
  CHECK(!core->HasParent());
  CHECK(core->GetNativeView()->parentWidget() == nullptr);
  // The list is updated before ChangeParent, so AddNativeSubview can find the neighbour below the
  // new view.
  subviews_.insert(subviews_.begin() + index, view->GetSharedPtr());
  core->ChangeParent(MakeParentRefForSelf(), [this, core, index] { AddNativeSubview(core, index); });
}

void ViewCoreImp::AddSubviewPtr(View* view) { InsertSubviewPtrAtIndex(view, static_cast<int64_t>(subviews_.size())); }

void ViewCoreImp::RemoveSubviewAtIndex(int64_t index) {
  // Out-of-range indices throw instead of stopping the program; the local shared pointer keeps the
  // view alive through ChangeParent.
  if (index < 0 || index >= static_cast<int64_t>(subviews_.size())) {
    throw std::out_of_range("subview index out of range");
  }
  std::shared_ptr<View> const view = subviews_[static_cast<size_t>(index)];
  subviews_.erase(subviews_.begin() + index);
  ViewCoreImp* core = FromView(view.get());
  QWidget* widget = core->GetNativeView();
  core->ChangeParent(std::nullopt, [widget] { widget->setParent(nullptr); });
}

void ViewCoreImp::RemoveSubviewPtr(View* view) {
  CHECK(view != nullptr);
  auto const found = std::find_if(subviews_.begin(), subviews_.end(),
                                  [view](std::shared_ptr<View> const& subview) { return subview.get() == view; });
  CHECK(found != subviews_.end());
  RemoveSubviewAtIndex(found - subviews_.begin());
}

void ViewCoreImp::RemoveAllSubviews() {
  // Every begin runs before any view leaves, so all window notifications come after every subview
  // has been taken off.
  std::vector<std::shared_ptr<View>> const old = std::move(subviews_);
  subviews_.clear();
  for (std::shared_ptr<View> const& subview : old) {
    FromView(subview.get())->BeginParentChange();
  }
  for (std::shared_ptr<View> const& subview : old) {
    ViewCoreImp* core = FromView(subview.get());
    QWidget* widget = core->GetNativeView();
    core->ChangeParent(std::nullopt, [widget] { widget->setParent(nullptr); });
  }
  for (std::shared_ptr<View> const& subview : old) {
    FromView(subview.get())->EndParentChange();
  }
}

void ViewCoreImp::ExchangeSubviewsAtIndices(int64_t i, int64_t j) {
  int64_t const count = static_cast<int64_t>(subviews_.size());
  if (i < 0 || i >= count || j < 0 || j >= count) {
    throw std::out_of_range("subview index out of range");
  }
  std::shared_ptr<View> const a = subviews_[static_cast<size_t>(i)];
  std::shared_ptr<View> const b = subviews_[static_cast<size_t>(j)];
  ViewCoreImp* coreA = FromView(a.get());
  ViewCoreImp* coreB = FromView(b.get());
  // Only the two widgets trade places in the stacking; other child widgets keep theirs. Neither
  // parent changes, so the ends find the same window and send nothing.
  std::vector<QWidget*> order = ChildWidgetsOf(GetNativeSubviewContainer());
  int64_t const positionA = IndexOfWidget(order, coreA->GetNativeView());
  int64_t const positionB = IndexOfWidget(order, coreB->GetNativeView());
  coreA->BeginParentChange();
  coreB->BeginParentChange();
  subviews_[static_cast<size_t>(j)] = a;
  subviews_[static_cast<size_t>(i)] = b;
  std::swap(order[static_cast<size_t>(positionA)], order[static_cast<size_t>(positionB)]);
  RestackChildWidgets(order);
  coreA->EndParentChange();
  coreB->EndParentChange();
}

void ViewCoreImp::MoveSubviewPtrToIndex(View* view, int64_t index) {
  CHECK(view != nullptr);
  auto const found = std::find_if(subviews_.begin(), subviews_.end(),
                                  [view](std::shared_ptr<View> const& subview) { return subview.get() == view; });
  CHECK(found != subviews_.end());
  // The index counts positions after removal: moving A to 2 in [A, B, C] removes it to give [B,
  // C], then inserts it to give [B, C, A].
  int64_t const current = found - subviews_.begin();
  if (current == index) {
    return;
  }
  // Holds the view while it is briefly out of the list, and the surrounding bracket keeps the
  // brief detachment from sending window notifications.
  std::shared_ptr<View> const keep = *found;
  ViewCoreImp* core = FromView(view);
  core->BeginParentChange();
  RemoveSubviewAtIndex(current);
  InsertSubviewPtrAtIndex(view, index);
  core->EndParentChange();
}

void ViewCoreImp::MoveSubviewPtrToBack(View* view) { MoveSubviewPtrToIndex(view, 0); }

void ViewCoreImp::MoveSubviewPtrToFront(View* view) {
  CHECK(!subviews_.empty());
  // The front is the last index; the view must already be a subview.
  MoveSubviewPtrToIndex(view, static_cast<int64_t>(subviews_.size()) - 1);
}

// Window listeners

bool ViewCoreImp::IsObservingWindowFrontness() { return frontnessListener_ != nullptr; }

void ViewCoreImp::BeginObservingWindowFrontness() {
  // Counted: the listener is made on the first begin only. It is attached now if the view is in a
  // window; otherwise PropagateWindowChange attaches it later.
  ++frontnessObservingCount_;
  if (frontnessObservingCount_ > 1) {
    return;
  }
  CHECK(!frontnessListener_);
  frontnessListener_ = std::make_unique<WindowFrontnessChangeListener>(this);
  if (Window* window = GetWindowQ()) {
    window->AddFrontnessChangeListener(frontnessListener_.get());
  }
}

void ViewCoreImp::EndObservingWindowFrontness() {
  CHECK(frontnessObservingCount_ >= 1);
  --frontnessObservingCount_;
  // Only the last end drops the listener.
  if (frontnessObservingCount_ == 0) {
    CHECK(frontnessListener_);
    frontnessListener_.reset();
  }
}

bool ViewCoreImp::IsObservingKeyboardInput() { return keyboardInputListener_ != nullptr; }

void ViewCoreImp::SetObservingKeyboardInput(bool observing) {
  // Not counted: a single call with false drops the listener, however many times true was set.
  if (!observing) {
    keyboardInputListener_.reset();
    return;
  }
  if (keyboardInputListener_) {
    return;
  }
  keyboardInputListener_ = std::make_unique<WindowKeyboardInputListener>(this);
  if (Window* window = GetWindowQ()) {
    WindowInternalFromWindow(window)->AddKeyboardInputListener(keyboardInputListener_.get());
  }
}

}  // namespace Main::Ui
