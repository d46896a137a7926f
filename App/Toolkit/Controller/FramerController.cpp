/*
 * Runs layout passes for layout-driven controllers and views. A LayoutResource supplies its text,
 * read lazily, and its cache. LayoutTables hands its flags and named views to the layout engine
 * and clears the cache's results after each pass. The plain, scroll and view variants differ only
 * in the rect they frame in.
 */
#include "Toolkit/Controller/FramerController.hpp"

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Layout/Framer.hpp"
#include "Toolkit/Layout/Resource.hpp"

namespace Main::Ui::Framer {

LayoutResource::LayoutResource(FileResource::LayoutName name)
    : name_(name.ToString()), layoutNameQ_(name), cache_(MakeCache()) {}

LayoutResource::LayoutResource(String name, String text)
    : name_(std::move(name)), textQ_(std::move(text)), cache_(MakeCache()) {}

String const& LayoutResource::GetText() {
  // The text is read only once and kept. A resource made from given text has no name to read from,
  // so it always has text already.
  if (!textQ_) {
    CHECK(layoutNameQ_.has_value());
    textQ_ = TextFromObfuscatedResourceName(*layoutNameQ_);
  }
  return *textQ_;
}

LayoutTables::LayoutTables() {
  // Keeps each table at no more than one entry per bucket on average.
  flags_.max_load_factor(1.0);
  views_.max_load_factor(1.0);
}

void LayoutTables::FrameViews(LayoutResource& resource, Rect rect, double pixelsPerPoint) {
  FrameViewsFromText(resource.GetName(), resource.GetText(), flags_, views_, resource.GetCache(), rect,
                     pixelsPerPoint);
  // The results are cleared after every pass, so each pass starts without the previous one's.
  ClearCacheResults(resource.GetCache());
}

void LayoutTables::AddNamedSubview(View* parent, View* view, String const& name) {
  CHECK(parent != nullptr && view != nullptr);
  // A reused name and a view already registered under another name both stop the program. The view
  // check scans the whole table.
  CHECK(!views_.contains(name));
  for (auto const& [registered, registeredView] : views_) {
    CHECK(registeredView != view);
  }
  views_[name] = view;
  parent->AddSubviewPtr(view);
}

void PlainControllerImp::FrameViewsOnRootBounds(LayoutResource& resource, double pixelsPerPoint) {
  FrameViews(resource, GetRootView()->GetBoundsPt(), pixelsPerPoint);
}

// Uses the caller's document rect rather than the root view's bounds.
void ScrollControllerImp::FrameViewsInDocument(LayoutResource& resource, Rect documentRect, double pixelsPerPoint) {
  FrameViews(resource, documentRect, pixelsPerPoint);
}

void ViewMixin::FrameSubviews(View* view, LayoutResource& resource, double pixelsPerPoint) {
  CHECK(view != nullptr);
  FrameViews(resource, view->GetBoundsPt(), pixelsPerPoint);
}

}  // namespace Main::Ui::Framer
