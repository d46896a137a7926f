// The list and the keyboard focus: a focused list names its focused row (its
// selected one) to assistive technology as focused, wherever the selection
// goes; a control in a row keeps the focus while the list reloads and the row
// moves.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "FakeSource.hpp"
#include "ListTestSupport.hpp"
#include "Support/EventLoop.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/View/ViewCore.hpp"

namespace Main::Ui::List {
namespace {

using Testing::FakeSource;
using Testing::ShownList;

QWidget* WidgetOfView(Ui::View* view) { return ViewCoreImp::FromView(view)->GetNativeView(); }

// The shown list in the active window, the list taking keys as a sidebar does.
struct FocusableList : ShownList {
  explicit FocusableList(FakeSource* source) : ShownList(source, {200, 300}) {
    list->SetHandlesKeyboardInput(true);
    QApplication::setActiveWindow(window->GetNativeWindow());
    EXPECT_TRUE(TestSupport::PumpEventsUntil([&] { return window->GetNativeWindow()->isActiveWindow(); }));
  }
  QWidget* ListWidget() const { return WidgetOfView(list.get()); }
  QAccessibleInterface* RowAccess(int64_t row) const {
    return QAccessible::queryAccessibleInterface(WidgetOfView(RowViewAt(0, row)));
  }
};

TEST(ListFocusTest, AFocusedListNamesItsSelectedRowAsFocusedWhereverTheSelectionGoes) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {5});
  source.selectedRow = RowPosition{0, 1};
  FocusableList shown(&source);
  shown.list->RefreshSelection();
  QAccessibleInterface* const list = QAccessible::queryAccessibleInterface(shown.ListWidget());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);

  auto focusedRows = [&] {
    std::optional<int64_t> focused;
    for (int64_t row = 0; row < 5; ++row) {
      QAccessible::State const state = shown.RowAccess(row)->state();
      EXPECT_TRUE(state.focusable) << row;
      if (state.focused) {
        EXPECT_FALSE(focused.has_value()) << "two focused rows: " << *focused << " and " << row;
        EXPECT_TRUE(state.selected) << row;
        focused = row;
      }
    }
    return focused;
  };

  // Unfocused, the list names no row focused.
  EXPECT_EQ(focusedRows(), std::nullopt);
  EXPECT_EQ(list->focusChild(), nullptr);

  // Tabbed to, the selected row is the focused one, the list's focus child.
  shown.ListWidget()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(shown.ListWidget()->hasFocus());
  EXPECT_EQ(focusedRows(), 1);
  EXPECT_EQ(list->focusChild(), shown.RowAccess(1));

  // The selection moves (as the arrow keys move it): the focus goes along.
  source.selectedRow = RowPosition{0, 3};
  shown.list->RefreshSelection();
  EXPECT_EQ(focusedRows(), 3);
  EXPECT_EQ(list->focusChild(), shown.RowAccess(3));
  EXPECT_FALSE(shown.RowAccess(1)->state().selected);

  // The focus leaves the list: no row is focused.
  shown.ListWidget()->clearFocus();
  EXPECT_EQ(focusedRows(), std::nullopt);
  EXPECT_EQ(list->focusChild(), nullptr);
}

// A reload after two rows were inserted above: the focused control's row
// moved down two places and keeps its view, so the control keeps the focus.
TEST(ListFocusTest, AControlFocusedInARowKeepsTheFocusWhileTheListReloads) {
  FakeSource source(Testing::MakeFlatMetrics(40, true), {6});
  FocusableList shown(&source);
  auto* const control = new QLineEdit(WidgetOfView(shown.RowViewAt(0, 2)));
  control->show();
  control->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(control->hasFocus());

  source.InsertRows(0, 0, 2);
  shown.list->ReloadData();
  shown.Settle();
  EXPECT_TRUE(control->hasFocus()) << "focused: "
                                   << (QApplication::focusWidget() != nullptr
                                           ? QApplication::focusWidget()->metaObject()->className()
                                           : "none");
  ASSERT_NE(shown.RowViewAt(0, 4), nullptr);
  EXPECT_TRUE(WidgetOfView(shown.RowViewAt(0, 4))->isAncestorOf(control));
  EXPECT_EQ(shown.RowViewAt(0, 4)->configuredRow, (RowPosition{0, 4}));

  // Reloaded again with nothing changed, the row stays where it is.
  shown.list->ReloadData();
  shown.Settle();
  EXPECT_TRUE(control->hasFocus());
  EXPECT_TRUE(WidgetOfView(shown.RowViewAt(0, 4))->isAncestorOf(control));
}

}  // namespace
}  // namespace Main::Ui::List
