// The native core of a view: it owns the view's QWidget, keeps the view's
// model state (geometry, opacity, visibility, background colour, hit-testing
// mode, subviews, parent), pushes that state to the widget and takes back the
// geometry changes the widget reports. Every control's core derives from
// ViewCoreImp and supplies its widget through MakeNativeView. Main thread only.
#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/NativeView.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

// How the core reaches its facade.
class ViewCoreDelegate : public virtual Interface {
 public:
  virtual View* GetView() = 0;
  virtual Animator::Object* GetAnimatorObject() = 0;
  virtual DropTarget* GetDropTargetQ() = 0;
  virtual void HandleLayout(double pixelsPerPoint) = 0;
  virtual void HandleWindowChanged(Window* newWindowOrNull) = 0;
  virtual void HandleWindowFrontnessChanged(WindowFrontness frontness) = 0;
};

// The operations the facade forwards, named and ordered as the View and
// Animator::Object operations they serve.
class ViewCore : public virtual Interface {
 public:
  virtual std::shared_ptr<ViewDelegate> GetDelegateQ() = 0;
  virtual void SetDelegate(std::weak_ptr<ViewDelegate> delegate) = 0;
  virtual std::optional<Color> const& GetBgColorQ() = 0;
  virtual void SetBgColorQ(std::optional<Color> const& color) = 0;
  virtual Rect GetBoundsPt() = 0;
  virtual Rect GetBoundsPtAlt() = 0;
  virtual void SetBoundsOriginPt(double x, double y) = 0;
  virtual Rect GetFramePt() = 0;
  virtual Rect GetFramePtAlt() = 0;
  virtual void SetFramePt(Rect frame) = 0;
  virtual uint32_t GetHitTestingMode() = 0;
  virtual void SetHitTestingMode(uint32_t mode) = 0;
  virtual bool IsObservingWindowFrontness() = 0;
  virtual void BeginObservingWindowFrontness() = 0;
  virtual void EndObservingWindowFrontness() = 0;
  virtual double GetOpacity() = 0;
  virtual void SetOpacity(double opacity) = 0;
  virtual bool IsVisible() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool HasParent() = 0;
  virtual View* GetSuperviewQ() = 0;
  virtual Window* GetWindowQ() = 0;
  virtual std::vector<std::shared_ptr<View>> const& GetSubviews() = 0;
  virtual void SetSubviews(std::vector<std::shared_ptr<View>> subviews) = 0;
  virtual void InsertSubviewPtrAtIndex(View* view, int64_t index) = 0;
  virtual void AddSubviewPtr(View* view) = 0;
  virtual void RemoveSubviewAtIndex(int64_t index) = 0;
  virtual void RemoveAllSubviews() = 0;
  virtual void RemoveSubviewPtr(View* view) = 0;
  virtual void ExchangeSubviewsAtIndices(int64_t a, int64_t b) = 0;
  virtual void MoveSubviewPtrToIndex(View* view, int64_t index) = 0;
  virtual void MoveSubviewPtrToBack(View* view) = 0;
  virtual void MoveSubviewPtrToFront(View* view) = 0;
  virtual void SetNeedsDisplay() = 0;
  virtual void InvalidateLayout() = 0;
  virtual void LayoutSubtreeIfNeeded() = 0;
  virtual std::optional<Point> GetMousePositionPtQ() = 0;
  virtual std::optional<Point> GetMouseLocalPositionPtQ() = 0;
  virtual std::optional<String> GetPropertyQ(String const& key) = 0;
  virtual void SetProperty(String const& key, String const& value) = 0;
  virtual double GetPixelsPerPoint() = 0;
  virtual bool IsInMainWindow() = 0;
  virtual uint32_t GetStage() = 0;
  virtual void SetStage(uint32_t stage) = 0;
  virtual Window* GetWindowQAlt() = 0;
  // Animator::Object
  virtual int64_t GetActiveAnimationCount() = 0;
  virtual void IncrementActiveAnimationCount() = 0;
  virtual int64_t DecrementActiveAnimationCount() = 0;
  virtual std::shared_ptr<Animator::Layer> GetNativeLayer(String const& property) = 0;
  virtual String GetCoreAnimationKeyPath(String const& property) = 0;
  virtual Animator::Value* GetModelValue(String const& property) = 0;
  virtual void SetModelValue(String const& property, Animator::Value const& value) = 0;
  virtual void ApplyNativeValue(String const& property, Animator::Value const& value) = 0;
  virtual bool ShouldResignFirstResponderOnMouseDown(View* clickedView) = 0;
  virtual bool IsObservingKeyboardInput() = 0;
  virtual void SetObservingKeyboardInput(bool observing) = 0;
};

class ViewCoreImp : public Initable,
                    public virtual ViewCore,
                    public virtual NativeViewDelegate,
                    public virtual ViewParentRef::ChildDelegate,
                    public virtual WindowFrontnessChangeListenerOwner,
                    public virtual WindowKeyboardInputListenerOwner {
 public:
  // The names of the animatable properties.
  static String const& BoundsPtProperty();         // "BoundsPt", key path "bounds"
  static String const& FramePositionPtProperty();  // "FramePositionPt", key path "position"
  static String const& OpacityProperty();          // "Opacity", key path "opacity"

  // A null delegate stops the program.
  explicit ViewCoreImp(ViewCoreDelegate* coreDelegate);
  ~ViewCoreImp() override;
  ViewCoreImp(ViewCoreImp const&) = delete;
  ViewCoreImp& operator=(ViewCoreImp const&) = delete;

  // The core of a view: a facade with a core, else the program stops.
  static ViewCoreImp* FromView(View* view);

  // A mouse press in a native view, reported before Qt handles it: passed to
  // the program's native window the widget is in
  // (NativeWindowFirstResponderSupport::HandleAnyMouseDownInView) with the
  // view. Nothing happens for a widget without a delegate or outside a
  // window; a null widget stops the program.
  static void HandleAnyMouseDownInView(QWidget* nativeView, bool leftMouse, bool leftMouseUp,
                                       bool* retryOnLeftMouseUp);

  void PostInit() override;
  void Deinit() override;

  // A new widget that adopts NativeViewProtocol (anything else stops the program).
  virtual NativeViewProtocol* MakeNativeView() = 0;
  // Shows the background colour (none when empty).
  virtual void ApplyNativeBgColor(std::optional<Color> const& colorQ);
  // Pushes the whole model state to the widget; control cores call the base
  // and push their own properties.
  virtual void ApplyNativeViewState();
  // The widget whose bounds origin is the view's (a scroll view's viewport).
  virtual NativeViewProtocol* GetNativeBoundsOriginView();
  // A further widget that reports to this core, or null.
  virtual NativeViewProtocol* GetAuxiliaryNativeViewQ();
  // The widget the subviews' widgets go into.
  virtual QWidget* GetNativeSubviewContainer();
  virtual void HandleLayout(double pixelsPerPoint);
  virtual void HandleWindowChanged(Window* newWindowOrNull);
  virtual void HandleFrontnessChanged(WindowFrontness frontness);
  // Run on each view of a subtree whose visibility changed while in a window.
  virtual void HandleVisibilityChangedInTree();

  // ViewCore
  std::shared_ptr<ViewDelegate> GetDelegateQ() override;
  void SetDelegate(std::weak_ptr<ViewDelegate> delegate) override;
  std::optional<Color> const& GetBgColorQ() override;
  void SetBgColorQ(std::optional<Color> const& color) override;
  Rect GetBoundsPt() override;
  Rect GetBoundsPtAlt() override;
  void SetBoundsOriginPt(double x, double y) override;
  Rect GetFramePt() override;
  Rect GetFramePtAlt() override;
  void SetFramePt(Rect frame) override;
  uint32_t GetHitTestingMode() override;
  void SetHitTestingMode(uint32_t mode) override;
  bool IsObservingWindowFrontness() override;
  void BeginObservingWindowFrontness() override;
  void EndObservingWindowFrontness() override;
  double GetOpacity() override;
  void SetOpacity(double opacity) override;
  bool IsVisible() override;
  void SetVisible(bool visible) override;
  bool HasParent() override;
  View* GetSuperviewQ() override;
  Window* GetWindowQ() override;
  std::vector<std::shared_ptr<View>> const& GetSubviews() override;
  void SetSubviews(std::vector<std::shared_ptr<View>> subviews) override;
  void InsertSubviewPtrAtIndex(View* view, int64_t index) override;
  void AddSubviewPtr(View* view) override;
  void RemoveSubviewAtIndex(int64_t index) override;
  void RemoveAllSubviews() override;
  void RemoveSubviewPtr(View* view) override;
  void ExchangeSubviewsAtIndices(int64_t a, int64_t b) override;
  void MoveSubviewPtrToIndex(View* view, int64_t index) override;
  void MoveSubviewPtrToBack(View* view) override;
  void MoveSubviewPtrToFront(View* view) override;
  void SetNeedsDisplay() override;
  void InvalidateLayout() override;
  void LayoutSubtreeIfNeeded() override;
  std::optional<Point> GetMousePositionPtQ() override;
  std::optional<Point> GetMouseLocalPositionPtQ() override;
  std::optional<String> GetPropertyQ(String const& key) override;
  void SetProperty(String const& key, String const& value) override;
  double GetPixelsPerPoint() override;
  bool IsInMainWindow() override;
  uint32_t GetStage() override;
  void SetStage(uint32_t stage) override;
  Window* GetWindowQAlt() override;
  int64_t GetActiveAnimationCount() override;
  void IncrementActiveAnimationCount() override;
  int64_t DecrementActiveAnimationCount() override;
  std::shared_ptr<Animator::Layer> GetNativeLayer(String const& property) override;
  String GetCoreAnimationKeyPath(String const& property) override;
  Animator::Value* GetModelValue(String const& property) override;
  void SetModelValue(String const& property, Animator::Value const& value) override;
  void ApplyNativeValue(String const& property, Animator::Value const& value) override;
  bool ShouldResignFirstResponderOnMouseDown(View* clickedView) override;
  bool IsObservingKeyboardInput() override;
  void SetObservingKeyboardInput(bool observing) override;

  // NativeViewDelegate
  View* GetView() override;
  void HandleBfGeometryChange(QWidget* sender, Rect bounds, Rect frame) override;
  void HandleNativeLayout(QWidget* sender) override;

  // WindowFrontnessChangeListenerOwner
  void HandleWindowFrontnessChanged(WindowFrontness frontness) override;

  // WindowKeyboardInputListenerOwner
  bool CanHandleKeyboardInput() override;
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) override;

  // The widget (null before PostInit and after Deinit).
  QWidget* GetNativeView() const;
  NativeViewProtocol* GetNativeViewProtocol() const { return nativeView_; }
  ViewCoreDelegate* GetCoreDelegate() const;
  Animator::Object* GetAnimatorObject();
  std::optional<ViewParentRef> const& GetParent() const { return parent_; }
  // Replaces the parent inside a parent-change bracket; nativeChange moves the
  // widget (an empty function stops the program). The window calls it for its root view.
  void ChangeParent(std::optional<ViewParentRef> newParent, std::function<void()> const& nativeChange);
  void BeginParentChange();
  void EndParentChange();
  // Swaps the widget for a new one from MakeNativeView, in the same place.
  void ReplaceNativeViewInSuperview();
  void ApplyBgColor();
  // Shows or hides the widget by the visible flag; a widget without a parent
  // is only ever hidden here (showing it would open a top-level window).
  void ApplyNativeVisibility();
  void StoreBgColorQ(std::optional<Color> const& color);
  // What assistive technology announces of the view (Toolkit/View/Accessibility.hpp),
  // kept here so that a widget made anew gets them too.
  void SetAccessibleNameQ(std::optional<QString> const& name);
  void SetAccessibleDescriptionQ(std::optional<QString> const& description);
  // Layout hooks of the core, the facade and the view delegate, in that order.
  void AnnounceLayout(double pixelsPerPoint);
  void HandleWindowHoveringBlockedFlagChanged();

 private:
  class NativeLayer;
  enum class PushMode { Plain, Nested };

  void AttachNativeView(NativeViewProtocol* view);
  void DetachNativeView();
  void OpenGeometryChange();
  void CloseGeometryChange(PushMode pushMode);
  void ApplyGeometryPushRule();
  void PushGeometryToNative(PushMode mode);
  void ApplyRectToNative(NativeViewProtocol* view, Rect rect);
  void PropagateWindowChange(Window* oldWindow, Window* newWindow);
  ViewParentRef MakeParentRefForSelf();
  void AddNativeSubview(ViewCoreImp* core, std::optional<int64_t> index);
  void ShowPresentationValue(String const& keyPath, QVariant const& value);

  ViewCoreDelegate* coreDelegate_;
  uint32_t stage_ = 0;
  std::weak_ptr<ViewDelegate> viewDelegate_;
  bool viewDelegateSet_ = false;
  std::optional<Color> bgColor_;
  std::shared_ptr<Animator::RectValue> boundsValue_;
  std::shared_ptr<Animator::PointValue> positionValue_;
  uint32_t hitTestingMode_ = 0;
  std::shared_ptr<Animator::FloatValue> opacityValue_;
  bool visible_ = true;
  std::optional<ViewParentRef> parent_;
  std::vector<std::shared_ptr<View>> subviews_;
  int64_t parentChangeDepth_ = 0;
  std::shared_ptr<Window> windowBeforeParentChange_;
  int64_t frontnessObservingCount_ = 0;
  std::unique_ptr<WindowFrontnessChangeListener> frontnessListener_;
  int64_t activeAnimationCount_ = 0;
  std::unique_ptr<WindowKeyboardInputListener> keyboardInputListener_;
  std::unique_ptr<std::unordered_map<String, String>> properties_;
  std::optional<QString> accessibleNameQ_;
  std::optional<QString> accessibleDescriptionQ_;
  NativeViewProtocol* nativeView_ = nullptr;  // owned: the core deletes its widget when it detaches it
  QPointer<QWidget> nativeWidget_;
  std::shared_ptr<NativeLayer> layer_;
  bool geometryChangeOpen_ = false;
  bool nativeGeometryPushPending_ = false;
  bool pushingGeometryToNative_ = false;
  bool pushingGeometryNested_ = false;
};

}  // namespace Main::Ui
