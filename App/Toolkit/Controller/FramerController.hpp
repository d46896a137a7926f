// Layout-driven controllers and views: the screens place their views from a
// ".layout" resource. Each keeps the layout flags it sets and its views by the
// names the layout uses; each layout pass frames those views through the
// layout engine on the root view's bounds (a scrolling screen: on its
// document's width) and then clears the cache's results of the pass.
//
// A screen class keeps one LayoutResource for the life of the process, e.g.
//   void Layout(double pixelsPerPoint) override {
//     Framer::PlainControllerImp::Layout(pixelsPerPoint);
//     static Framer::LayoutResource resource(FileResource::LayoutName("Settings.layout"));
//     FrameViewsOnRootBounds(resource, pixelsPerPoint);
//   }
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "CommonCpp/String.hpp"
#include "Toolkit/Controller/PlainController.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Layout/Cache.hpp"
#include "Toolkit/Layout/Condition.hpp"
#include "Toolkit/Layout/Evaluation.hpp"

namespace Main::Ui::Framer {

// A layout's name, its text (read from the resources on first use unless
// given) and the cache of its compiled layouts and results.
class LayoutResource {
 public:
  // The text is the named resource's, read when first needed.
  explicit LayoutResource(FileResource::LayoutName name);
  // The text is given (layouts made in code, tests); the name only labels errors.
  LayoutResource(String name, String text);
  LayoutResource(LayoutResource const&) = delete;
  LayoutResource& operator=(LayoutResource const&) = delete;

  String const& GetName() const { return name_; }
  String const& GetText();
  Cache& GetCache() { return *cache_; }

 private:
  String name_;
  std::optional<FileResource::LayoutName> layoutNameQ_;  // set when the text is read from the resources
  std::optional<String> textQ_;
  std::shared_ptr<Cache> cache_;
};

// The named-view and flag tables handed to the layout engine.
class LayoutTables {
 public:
  LayoutTables();

  Parser::Flags& GetFlags() { return flags_; }
  ViewsMap& GetViews() { return views_; }
  // Sets a flag; the next layout pass sees it.
  void SetFlag(String const& name, bool value) { flags_[name] = value; }
  // Registers a view under the name the layout uses (not owned).
  void SetView(String const& name, View* view) { views_[name] = view; }
  // The view registered under the name, or null.
  View* FindNamedView(String const& name) const {
    auto const found = views_.find(name);
    return found == views_.end() ? nullptr : found->second;
  }

  // One pass: frames the named views in rect, then clears the cache's results.
  void FrameViews(LayoutResource& resource, Rect rect, double pixelsPerPoint);

 protected:
  // Registers the view under the name and adds it to parent. A null view, a
  // name or a view registered already stops the program.
  void AddNamedSubview(View* parent, View* view, String const& name);

 private:
  Parser::Flags flags_;
  ViewsMap views_;
};

// Marks a layout-driven plain controller.
class PlainController : public virtual Ui::PlainController {};
// Marks a layout-driven scroll controller.
class ScrollController : public virtual Ui::ScrollController {};

class PlainControllerImp : public Ui::PlainControllerImp, public virtual PlainController, public LayoutTables {
 protected:
  // A screen's own views and its nodes' views: registered under the name the
  // layout uses and added to the root view (see AddNamedSubview).
  void AddNamedView(View* view, String const& name) { AddNamedSubview(GetRootView(), view, name); }
  void AddNamedView(std::shared_ptr<View> const& view, String const& name) { AddNamedView(view.get(), name); }
  // Frames the named views on the root view's bounds.
  void FrameViewsOnRootBounds(LayoutResource& resource, double pixelsPerPoint);
};

class ScrollControllerImp : public Ui::ScrollControllerImp, public virtual ScrollController, public LayoutTables {
 protected:
  // As PlainControllerImp's.
  void AddNamedView(View* view, String const& name) { AddNamedSubview(GetRootView(), view, name); }
  void AddNamedView(std::shared_ptr<View> const& view, String const& name) { AddNamedView(view.get(), name); }
  // Frames the named views for the document width LayoutDocument was given.
  void FrameViewsInDocument(LayoutResource& resource, Rect documentRect, double pixelsPerPoint);
};

// For row and toolbar views that lay out their own subviews: the view's
// layout hook calls its base and then FrameSubviews with its resource.
class ViewMixin : public LayoutTables {
 protected:
  // Frames the named views on the view's own bounds. A null view stops the program.
  void FrameSubviews(View* view, LayoutResource& resource, double pixelsPerPoint);
};

}  // namespace Main::Ui::Framer
