// What the toolbar views share as views that place their own parts with a
// layout resource: the two-way table of named parts (Main::Dmap: a name or a
// part registered twice stops the program before the table changes), the
// always empty flags, and the window frontness the views restyle by.
// Main thread only.
#pragma once

#include "CommonCpp/Dmap.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Layout/Condition.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

using NamedViews = Main::Dmap<Main::String, View*>;

// Main while the view's window is the main window, and for a view in no window.
WindowFrontness GetViewWindowFrontness(View* view);

// The base of a view that owns a layout. Registration order is stacking
// order: a part registered later lies above the earlier ones.
class NamedSubviewsMixin {
 public:
  NamedViews const& GetNamedViews() const { return views_; }
  Framer::Parser::Flags const& GetLayoutFlags() const { return flags_; }

 protected:
  // Registers the part under the name, then appends it as the owner's last subview.
  void AddNamedSubview(View* owner, Main::String const& name, View* part);
  // One layout pass of the parts on the owner's bounds, then the cache's results cleared.
  void FrameNamedSubviews(View* owner, Framer::LayoutResource& resource, double pixelsPerPoint);

 private:
  Framer::Parser::Flags flags_;
  NamedViews views_;
};

}  // namespace Main::Ui
