// A list view shown in an offscreen window for the list view tests, with the
// few ways the tests look at it: its core, its row views by row, a settled
// layout after a change.
#pragma once

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "FakeSource.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui::List::Testing {

struct ShownList {
  ShownList(Source* source, Size size) {
    list->SetFramePt({{0, 0}, size});
    window->SetContentSizePt(size);
    window->SetRootViewQ(list);
    window->GetNativeWindow()->show();
    list->SetSource(source);
    Settle();
  }
  ~ShownList() {
    list->SetSource(nullptr);
    window->GetNativeWindow()->hide();
  }
  ShownList(ShownList const&) = delete;
  ShownList& operator=(ShownList const&) = delete;

  // Runs the layout the last change asked for.
  void Settle() {
    list->LayoutSubtreeIfNeeded();
    QApplication::processEvents();
  }
  ScrollView::CoreImp* Core() const {
    return dynamic_cast<ScrollView::CoreImp*>(ViewCoreImp::FromView(list.get()));
  }
  ViewImp* Imp() const { return dynamic_cast<ViewImp*>(list.get()); }
  ListState const& State() const { return Imp()->GetListState(); }
  double ScrollY() const { return Core()->GetContentOffsetPt().y; }
  void ScrollTo(double y) { Core()->SetContentOffsetPt(0, y); }
  FakeRowView* RowViewAt(int64_t section, int64_t row) const {
    auto const found = State().rowViews.find(RowPosition{section, row});
    return found == State().rowViews.end() ? nullptr : dynamic_cast<FakeRowView*>(found->second.view.get());
  }
  // The top of a row's view from the top of the list's bounds.
  double RowTopInView(int64_t section, int64_t row) const {
    FakeRowView* const view = RowViewAt(section, row);
    EXPECT_NE(view, nullptr) << section << "," << row;
    return view != nullptr ? view->GetFramePt().origin.y - ScrollY() : 0;
  }
  size_t DocumentSubviewCount() const { return list->GetSubviews().size(); }

  Ui::Testing::AnimatorScope animator;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> list = ViewImp::Make();
};

}  // namespace Main::Ui::List::Testing
