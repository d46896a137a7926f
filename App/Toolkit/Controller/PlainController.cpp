#include "Toolkit/Controller/PlainController.hpp"

#include <algorithm>
#include <cmath>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Geometry.hpp"

namespace Main::Ui {

std::shared_ptr<PlainController> PlainController::Make() { return MakeShared<PlainControllerImp>(); }

// PlainControllerCoreImp

PlainControllerCoreImp::PlainControllerCoreImp(ControllerCoreDelegate* delegate) : ControllerCoreImp(delegate) {}

std::vector<std::shared_ptr<Controller>> const& PlainControllerCoreImp::GetSubcontrollers() { return subcontrollers_; }

void PlainControllerCoreImp::AddSubcontroller(Controller* child) {
  CHECK(child != nullptr);
  CHECK(std::none_of(subcontrollers_.begin(), subcontrollers_.end(),
                     [child](std::shared_ptr<Controller> const& c) { return c.get() == child; }));
  subcontrollers_.push_back(child->GetSharedPtr());
  NativeController* childNative = ControllerCoreImpOf(child)->GetNativeController();
  CHECK(!GetNativeController()->ContainsChildController(childNative));
  GetNativeController()->AddChildController(childNative);
  GetRootView()->AddSubviewPtr(child->GetRootView());
  GetRootView()->InvalidateLayout();
}

void PlainControllerCoreImp::RemoveSubcontroller(Controller* child) {
  CHECK(child != nullptr);
  auto const found = std::find_if(subcontrollers_.begin(), subcontrollers_.end(),
                                  [child](std::shared_ptr<Controller> const& c) { return c.get() == child; });
  CHECK(found != subcontrollers_.end());
  NativeController* childNative = ControllerCoreImpOf(child)->GetNativeController();
  CHECK(GetNativeController()->ContainsChildController(childNative));
  childNative->RemoveFromParentController();
  GetRootView()->RemoveSubviewPtr(child->GetRootView());
  GetRootView()->InvalidateLayout();
  // Erased last: the list's share keeps the child alive until here.
  subcontrollers_.erase(found);
}

// PlainControllerImp

UniquePtr<ControllerCore> PlainControllerImp::MakeCore() {
  UniquePtr<PlainControllerCoreImp> core = MakeUnique<PlainControllerCoreImp>(this);
  return UniquePtr<ControllerCore>(core.release());
}

PlainControllerCore* PlainControllerImp::PlainCoreOrDie() const {
  auto* core = dynamic_cast<PlainControllerCore*>(CoreOrDie());
  CHECK(core != nullptr);
  return core;
}

void PlainControllerImp::ForEachMainMenuChainLink(MainMenuChainLinkVisitor const& visitor) {
  bool stop = false;
  visitor(nullptr, &stop);
  // A copy: a command may change the subcontrollers.
  std::vector<std::shared_ptr<Controller>> const subcontrollers = GetSubcontrollers();
  for (std::shared_ptr<Controller> const& child : subcontrollers) {
    if (stop) {
      return;
    }
    visitor(MainMenuChainLinkFromController(child.get()), &stop);
  }
}

Interactivity PlainControllerImp::ResolveSubcontrollersInteractivity() {
  Interactivity result = Interactivity::Full;
  for (std::shared_ptr<Controller> const& child : GetSubcontrollers()) {
    result = std::min(result, child->ResolveInteractivity());
  }
  return result;
}

Interactivity PlainControllerImp::ResolveInteractivity() {
  return std::min(ResolveSubcontrollersInteractivity(), GetOwnInteractivity());
}

bool PlainControllerImp::HandleKeyboardInputInTree(KeyboardInput const& input, KeyboardInputExtraState const& extraState) {
  if (HandleKeyboardInput(input, extraState)) {
    return true;
  }
  std::vector<std::shared_ptr<Controller>> const subcontrollers = GetSubcontrollers();
  for (std::shared_ptr<Controller> const& child : subcontrollers) {
    if (ControllerInternalFromController(child.get())->HandleKeyboardInputInTree(input, extraState)) {
      return true;
    }
  }
  return false;
}

std::vector<std::shared_ptr<Controller>> const& PlainControllerImp::GetSubcontrollers() {
  return PlainCoreOrDie()->GetSubcontrollers();
}

void PlainControllerImp::AddSubcontroller(Controller* child) { PlainCoreOrDie()->AddSubcontroller(child); }

void PlainControllerImp::RemoveSubcontroller(Controller* child) { PlainCoreOrDie()->RemoveSubcontroller(child); }

// ScrollControllerImp

void ScrollControllerImp::Deinit() {
  if (scrollView_ != nullptr) {
    scrollView_->SetDelegate(static_cast<ScrollView::Delegate*>(nullptr));
  }
  PlainControllerImp::Deinit();
  scrollView_.reset();
}

std::shared_ptr<View> ScrollControllerImp::MakeRootView() {
  CHECK(scrollView_ == nullptr);
  scrollView_ = ScrollView::Make();
  scrollView_->SetScrollingDisabledIfContentFitsViewport(true);
  scrollView_->SetDelegate(static_cast<ScrollView::Delegate*>(this));
  return scrollView_;
}

void ScrollControllerImp::EngageBase(std::function<void()> const& function) {
  CHECK(function);
  PlainControllerImp::EngageBase([this, &function] {
    function();
    GetScrollView()->ScrollToDocumentStart();
  });
}

void ScrollControllerImp::LayoutDocument(double, Rect) {}

double ScrollControllerImp::GetDocumentHeight() { return 0.0; }

ScrollView::Instance* ScrollControllerImp::GetScrollView() {
  CHECK(scrollView_ != nullptr);
  return scrollView_.get();
}

double ScrollControllerImp::LayoutDocumentForScroller(ScrollView::Instance* scrollView, bool scrollerShown,
                                                      double pixelsPerPoint) {
  double width = scrollView->GetDocumentWidthForViewportPt(scrollerShown);
  ScrollView::AxisFit const scroller = scrollView->GetVerticalScrollerInfo(scrollerShown, pixelsPerPoint);
  if (scroller.overlayScrollerShown) {
    double const narrowed = width - scroller.leadingReservePt;
    width = narrowed > 0 ? narrowed : 0;
  }
  LayoutDocument(pixelsPerPoint, Rect{{0, 0}, {width, 0}});
  return GetDocumentHeight();
}

void ScrollControllerImp::HandleScrollViewLayout(ScrollView::Instance* scrollView, double pixelsPerPoint) {
  CHECK(scrollView != nullptr);
  double const e = kNearlyEqualTolerance;
  double const visible = scrollView->GetVisibleContentSizePt().height;
  double const held = scrollView->GetDocumentHeightQ().value_or(0);
  double const fits = visible + e;
  double height = 0;
  // The held height decides which width is tried first, so a document is
  // laid out twice only when it crosses the viewport's height.
  if (fits > held) {
    height = LayoutDocumentForScroller(scrollView, false, pixelsPerPoint);
    if (!(fits > height)) {
      height = LayoutDocumentForScroller(scrollView, true, pixelsPerPoint);
    }
  } else {
    height = LayoutDocumentForScroller(scrollView, true, pixelsPerPoint);
    if (!(height - e > visible)) {
      height = LayoutDocumentForScroller(scrollView, false, pixelsPerPoint);
    }
  }
  if (std::abs(height - held) >= e) {
    scrollView->SetDocumentSizeQ(std::nullopt, height);
    scrollView->FitContentOffset();
  }
  if (height >= fits && held < fits) {
    scrollView->FlashScrollers();
  }
}

}  // namespace Main::Ui
