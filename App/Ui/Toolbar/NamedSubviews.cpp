/*
 * Helpers for views that place their own named parts. A part is recorded by name and then added as
 * a subview, and a framing pass runs the layout text over the recorded parts. The view's window
 * gives the frontness, and Main is used when it has none.
 */
#include "Ui/Toolbar/NamedSubviews.hpp"

#include "CommonCpp/Check.hpp"
#include "Toolkit/Layout/Cache.hpp"
#include "Toolkit/Layout/Framer.hpp"
#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

WindowFrontness GetViewWindowFrontness(View* view) {
  CHECK(view != nullptr);
  Window* window = view->GetWindowQ();
  return window != nullptr ? window->GetFrontness() : WindowFrontness::Main;
}

void NamedSubviewsMixin::AddNamedSubview(View* owner, Main::String const& name, View* part) {
  CHECK(owner != nullptr);
  CHECK(part != nullptr);
  // The part is recorded before it is added, so a duplicate name stops the program before the
  // owner's subviews change.
  views_.Insert(name, part);
  owner->AddSubviewPtr(part);
}

void NamedSubviewsMixin::FrameNamedSubviews(View* owner, Framer::LayoutResource& resource, double pixelsPerPoint) {
  CHECK(owner != nullptr);
  // The forward table (name to part) is how the layout text finds each part, framed on the owner's
  // bounds in points.
  Framer::FrameViewsFromText(resource.GetName(), resource.GetText(), flags_, views_.GetForward(), resource.GetCache(),
                             owner->GetBoundsPt(), pixelsPerPoint);
  Framer::ClearCacheResults(resource.GetCache());
}

}  // namespace Main::Ui
