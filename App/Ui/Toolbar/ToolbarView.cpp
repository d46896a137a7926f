#include "Ui/Toolbar/ToolbarView.hpp"

#include "CommonCpp/Interface.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::ToolbarView {

std::shared_ptr<Instance> InstanceImp::Make() { return MakeShared<InstanceImp>(); }

void InstanceImp::PostInit() {
  BoxView::InstanceImp::PostInit();
  main_ = BoxView::Make();
  AddNamedSubview(this, Main::String("Main"), main_.get());
  border_ = BoxView::Make();
  AddNamedSubview(this, Main::String("Border"), border_.get());
  // A new bar is a top bar: its background moves the window.
  main_->SetWindowMovingEnabled(true);
  BeginObservingWindowFrontness();
  UpdateColors();
}

void InstanceImp::HandleLayout(double pixelsPerPoint) {
  BoxView::InstanceImp::HandleLayout(pixelsPerPoint);
  using FileResource::BarEdge;
  using FileResource::EdgeLayoutNames;
  if (kind_ == Kind::Top) {
    static Framer::LayoutResource top(EdgeLayoutNames("ToolbarView").For(BarEdge::Top));
    FrameNamedSubviews(this, top, pixelsPerPoint);
  } else if (kind_ == Kind::Bottom) {
    static Framer::LayoutResource bottom(EdgeLayoutNames("ToolbarView").For(BarEdge::Bottom));
    FrameNamedSubviews(this, bottom, pixelsPerPoint);
  }
}

// A bar made outside any window and then put into one that is not the main
// window hears of no frontness change: it restyles for the new window too.
void InstanceImp::HandleWindowChanged(Window* newWindowOrNull) {
  BoxView::InstanceImp::HandleWindowChanged(newWindowOrNull);
  UpdateColors();
}

void InstanceImp::HandleWindowFrontnessChanged(WindowFrontness frontness) {
  BoxView::InstanceImp::HandleWindowFrontnessChanged(frontness);
  UpdateColors();
}

Kind InstanceImp::GetKind() { return kind_; }

void InstanceImp::SetKind(Kind kind) {
  kind_ = kind;
  if (kind == Kind::Top) {
    main_->SetWindowMovingEnabled(true);
  } else if (kind == Kind::Bottom) {
    main_->SetWindowMovingEnabled(false);
  }
  InvalidateLayout();
}

void InstanceImp::UpdateColors() {
  WindowFrontness const frontness = GetViewWindowFrontness(this);
  main_->SetBgColorQ(Theme::ToolbarBgColor(frontness));
  border_->SetBgColorQ(Theme::ToolbarBorderColor(frontness));
}

}  // namespace Main::Ui::ToolbarView
