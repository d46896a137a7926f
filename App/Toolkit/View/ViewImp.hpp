// Main::Ui::ViewImp: the facade every view class derives from. It owns the
// view's native core, forwards the View and Animator::Object operations to it
// one to one, and is the core's way back (ViewCoreDelegate). A view class
// supplies its core (MakeCore) and its layout attributes.
//
// Views are made with Main::MakeShared (Interface.hpp): PostInit makes the
// core once a shared pointer owns the facade; Deinit takes the core down
// before the facade is deleted.
#pragma once

#include <memory>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/ViewCore.hpp"

namespace Main::Ui {

class ViewImp : public Initable,
                public std::enable_shared_from_this<ViewImp>,
                public virtual View,
                public virtual Animator::Object,
                public virtual ViewCoreDelegate {
 public:
  ViewImp() = default;
  ViewImp(ViewImp const&) = delete;
  ViewImp& operator=(ViewImp const&) = delete;

  void PostInit() override;
  void Deinit() override;

  // The core, or the program stops (before PostInit, after Deinit).
  ViewCoreImp* CoreOrDie() const;
  // The core as the view class's own core type T, or the program stops (no
  // core, or a core of another type).
  template <class T>
  T* CoreAs() const {
    auto* const core = dynamic_cast<T*>(CoreOrDie());
    CHECK(core != nullptr);
    return core;
  }

  // Hooks, empty here; an override calls the base.
  void HandleLayout(double pixelsPerPoint) override;
  void HandleWindowChanged(Window* newWindowOrNull) override;
  void HandleWindowFrontnessChanged(WindowFrontness frontness) override;

  // View
  std::shared_ptr<View> GetSharedPtr() override;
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
  DropTarget* GetDropTargetQ() override;
  std::optional<String> GetPropertyQ(String const& key) override;
  void SetProperty(String const& key, String const& value) override;
  double GetPixelsPerPoint() override;
  bool IsInMainWindow() override;

  // Animator::Object (GetWindowQ above serves both)
  std::shared_ptr<Animator::Object> GetAnimatorObjectSharedPtr() override;
  int64_t GetActiveAnimationCount() override;
  void IncrementActiveAnimationCount() override;
  void DecrementActiveAnimationCount() override;
  std::shared_ptr<Animator::Layer> GetNativeLayer(String const& property) override;
  String GetCoreAnimationKeyPath(String const& property) override;
  Animator::Value* GetModelValue(String const& property) override;
  void SetModelValue(String const& property, Animator::Value const& value) override;
  void ApplyNativeValue(String const& property, Animator::Value const& value) override;

  // ViewCoreDelegate
  View* GetView() override;
  Animator::Object* GetAnimatorObject() override;

 protected:
  // A new core for this facade (never empty), made with MakeViewCore.
  virtual UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) = 0;

 private:
  UniquePtr<ViewCoreImp> core_;
};

// Constructs a core, runs its PostInit and hands it over in its de-initialising owner.
template <class CoreType, class... Args>
UniquePtr<ViewCoreImp> MakeViewCore(ViewCoreDelegate* coreDelegate, Args&&... args) {
  UniquePtr<CoreType> core = MakeUnique<CoreType>(coreDelegate, std::forward<Args>(args)...);
  return UniquePtr<ViewCoreImp>(core.release());
}

// The plain view: a container with a background colour, and the core every
// control core builds on.
class PlainViewCoreImp : public ViewCoreImp {
 public:
  using ViewCoreImp::ViewCoreImp;
  NativeViewProtocol* MakeNativeView() override;
};

}  // namespace Main::Ui
