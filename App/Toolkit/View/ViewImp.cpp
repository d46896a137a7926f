#include "Toolkit/View/ViewImp.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

void ViewImp::PostInit() {
  Initable::PostInit();
  core_ = MakeCore(this);
  CHECK(core_);
  core_->SetStage(1);
}

void ViewImp::Deinit() {
  if (core_) {
    core_->SetStage(2);
    core_.reset();
  }
  Initable::Deinit();
}

ViewCoreImp* ViewImp::CoreOrDie() const {
  CHECK(core_);
  return core_.get();
}

void ViewImp::HandleLayout(double /*pixelsPerPoint*/) {}
void ViewImp::HandleWindowChanged(Window* /*newWindowOrNull*/) {}
void ViewImp::HandleWindowFrontnessChanged(WindowFrontness /*frontness*/) {}

std::shared_ptr<View> ViewImp::GetSharedPtr() { return std::shared_ptr<View>(shared_from_this(), this); }
std::shared_ptr<ViewDelegate> ViewImp::GetDelegateQ() { return CoreOrDie()->GetDelegateQ(); }
void ViewImp::SetDelegate(std::weak_ptr<ViewDelegate> delegate) { CoreOrDie()->SetDelegate(std::move(delegate)); }
std::optional<Color> const& ViewImp::GetBgColorQ() { return CoreOrDie()->GetBgColorQ(); }
void ViewImp::SetBgColorQ(std::optional<Color> const& color) { CoreOrDie()->SetBgColorQ(color); }
Rect ViewImp::GetBoundsPt() { return CoreOrDie()->GetBoundsPt(); }
Rect ViewImp::GetBoundsPtAlt() { return CoreOrDie()->GetBoundsPtAlt(); }
void ViewImp::SetBoundsOriginPt(double x, double y) { CoreOrDie()->SetBoundsOriginPt(x, y); }
Rect ViewImp::GetFramePt() { return CoreOrDie()->GetFramePt(); }
Rect ViewImp::GetFramePtAlt() { return CoreOrDie()->GetFramePtAlt(); }
void ViewImp::SetFramePt(Rect frame) { CoreOrDie()->SetFramePt(frame); }
uint32_t ViewImp::GetHitTestingMode() { return CoreOrDie()->GetHitTestingMode(); }
void ViewImp::SetHitTestingMode(uint32_t mode) { CoreOrDie()->SetHitTestingMode(mode); }
bool ViewImp::IsObservingWindowFrontness() { return CoreOrDie()->IsObservingWindowFrontness(); }
void ViewImp::BeginObservingWindowFrontness() { CoreOrDie()->BeginObservingWindowFrontness(); }
void ViewImp::EndObservingWindowFrontness() { CoreOrDie()->EndObservingWindowFrontness(); }
double ViewImp::GetOpacity() { return CoreOrDie()->GetOpacity(); }
void ViewImp::SetOpacity(double opacity) { CoreOrDie()->SetOpacity(opacity); }
bool ViewImp::IsVisible() { return CoreOrDie()->IsVisible(); }
void ViewImp::SetVisible(bool visible) { CoreOrDie()->SetVisible(visible); }
bool ViewImp::HasParent() { return CoreOrDie()->HasParent(); }
View* ViewImp::GetSuperviewQ() { return CoreOrDie()->GetSuperviewQ(); }
Window* ViewImp::GetWindowQ() { return CoreOrDie()->GetWindowQ(); }
std::vector<std::shared_ptr<View>> const& ViewImp::GetSubviews() { return CoreOrDie()->GetSubviews(); }
void ViewImp::SetSubviews(std::vector<std::shared_ptr<View>> subviews) {
  CoreOrDie()->SetSubviews(std::move(subviews));
}
void ViewImp::InsertSubviewPtrAtIndex(View* view, int64_t index) { CoreOrDie()->InsertSubviewPtrAtIndex(view, index); }
void ViewImp::AddSubviewPtr(View* view) { CoreOrDie()->AddSubviewPtr(view); }
void ViewImp::RemoveSubviewAtIndex(int64_t index) { CoreOrDie()->RemoveSubviewAtIndex(index); }
void ViewImp::RemoveAllSubviews() { CoreOrDie()->RemoveAllSubviews(); }
void ViewImp::RemoveSubviewPtr(View* view) { CoreOrDie()->RemoveSubviewPtr(view); }
void ViewImp::ExchangeSubviewsAtIndices(int64_t a, int64_t b) { CoreOrDie()->ExchangeSubviewsAtIndices(a, b); }
void ViewImp::MoveSubviewPtrToIndex(View* view, int64_t index) { CoreOrDie()->MoveSubviewPtrToIndex(view, index); }
void ViewImp::MoveSubviewPtrToBack(View* view) { CoreOrDie()->MoveSubviewPtrToBack(view); }
void ViewImp::MoveSubviewPtrToFront(View* view) { CoreOrDie()->MoveSubviewPtrToFront(view); }
void ViewImp::SetNeedsDisplay() { CoreOrDie()->SetNeedsDisplay(); }
void ViewImp::InvalidateLayout() { CoreOrDie()->InvalidateLayout(); }
void ViewImp::LayoutSubtreeIfNeeded() { CoreOrDie()->LayoutSubtreeIfNeeded(); }
std::optional<Point> ViewImp::GetMousePositionPtQ() { return CoreOrDie()->GetMousePositionPtQ(); }
std::optional<Point> ViewImp::GetMouseLocalPositionPtQ() { return CoreOrDie()->GetMouseLocalPositionPtQ(); }
DropTarget* ViewImp::GetDropTargetQ() { return nullptr; }
std::optional<String> ViewImp::GetPropertyQ(String const& key) { return CoreOrDie()->GetPropertyQ(key); }
void ViewImp::SetProperty(String const& key, String const& value) { CoreOrDie()->SetProperty(key, value); }
double ViewImp::GetPixelsPerPoint() { return CoreOrDie()->GetPixelsPerPoint(); }
bool ViewImp::IsInMainWindow() { return CoreOrDie()->IsInMainWindow(); }

std::shared_ptr<Animator::Object> ViewImp::GetAnimatorObjectSharedPtr() {
  return std::shared_ptr<Animator::Object>(shared_from_this(), this);
}
int64_t ViewImp::GetActiveAnimationCount() { return CoreOrDie()->GetActiveAnimationCount(); }
void ViewImp::IncrementActiveAnimationCount() { CoreOrDie()->IncrementActiveAnimationCount(); }
void ViewImp::DecrementActiveAnimationCount() { CoreOrDie()->DecrementActiveAnimationCount(); }
std::shared_ptr<Animator::Layer> ViewImp::GetNativeLayer(String const& property) {
  return CoreOrDie()->GetNativeLayer(property);
}
String ViewImp::GetCoreAnimationKeyPath(String const& property) {
  return CoreOrDie()->GetCoreAnimationKeyPath(property);
}
Animator::Value* ViewImp::GetModelValue(String const& property) { return CoreOrDie()->GetModelValue(property); }
void ViewImp::SetModelValue(String const& property, Animator::Value const& value) {
  CoreOrDie()->SetModelValue(property, value);
}
void ViewImp::ApplyNativeValue(String const& property, Animator::Value const& value) {
  CoreOrDie()->ApplyNativeValue(property, value);
}

View* ViewImp::GetView() { return this; }
Animator::Object* ViewImp::GetAnimatorObject() { return this; }

NativeViewProtocol* PlainViewCoreImp::MakeNativeView() { return new PlainNativeView(); }

}  // namespace Main::Ui
