#include "Toolkit/List/ListAccessibility.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/NativeLabelView.hpp"
#include "Toolkit/Controls/NativeScrollView.hpp"
#include "Toolkit/List/ListView.hpp"
#include "Toolkit/List/RowView.hpp"
#include "Toolkit/View/NativeView.hpp"
#include "Toolkit/View/ViewCore.hpp"

namespace Main::Ui::List {

namespace {

// The view whose own widget this is (not a widget inside it), or null.
Ui::View* ViewOfWidgetQ(QWidget* widget) {
  NativeViewProtocol* const native = NativeViewOfWidgetQ(widget);
  if (native == nullptr || native->GetWidget() != widget || native->GetNativeViewDelegateQ() == nullptr) {
    return nullptr;
  }
  return native->GetNativeViewDelegateQ()->GetView();
}

// The list that shows the row's widget, or null (a row waiting in the pool).
ViewImp* ListOfRowWidgetQ(QWidget* rowWidget) {
  for (QWidget* widget = rowWidget->parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
    if (auto* const list = dynamic_cast<ViewImp*>(ViewOfWidgetQ(widget))) {
      return list;
    }
  }
  return nullptr;
}

// The scroll view of the list that shows the row's widget, or null.
NativeScrollView* ScrollViewOfRowWidgetQ(QWidget* rowWidget) {
  ViewImp* const list = ListOfRowWidgetQ(rowWidget);
  return list != nullptr ? dynamic_cast<NativeScrollView*>(ViewCoreImp::FromView(list)->GetNativeView()) : nullptr;
}

// The shown texts of the labels inside a widget, in the order of its children.
void AppendShownTexts(QWidget* widget, QStringList* texts) {
  for (QObject* const child : widget->children()) {
    auto* const childWidget = qobject_cast<QWidget*>(child);
    if (childWidget == nullptr || childWidget->isWindow() || !childWidget->isVisibleTo(widget) ||
        ShowsNothing(childWidget)) {
      continue;
    }
    if (auto* const label = dynamic_cast<NativeLabelView*>(childWidget)) {
      QString const text = MakeQString(label->GetText());
      if (!text.isEmpty()) {
        texts->append(text);
      }
    }
    AppendShownTexts(childWidget, texts);
  }
}

// The first shown checkbox inside the widget, or null.
QCheckBox const* ShownCheckboxQ(QWidget const* widget) {
  for (QCheckBox const* const box : widget->findChildren<QCheckBox const*>()) {
    if (box->isVisibleTo(widget)) {
      return box;
    }
  }
  return nullptr;
}

class AccessibleListRow final : public QAccessibleWidget {
 public:
  AccessibleListRow(QWidget* widget, RowView* row) : QAccessibleWidget(widget, QAccessible::ListItem), row_(row) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      QStringList texts;
      AppendShownTexts(widget(), &texts);
      return texts.join(QStringLiteral(", "));
    }
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    std::optional<RowPosition> const position = PositionQ();
    if (!position || ShowsNothing(widget())) {
      state.invisible = true;
    }
    if (position && ListOfRowWidgetQ(widget())->IsRowClickable(*position)) {
      state.selectable = true;
      state.selected = row_->IsSelected();
    }
    // The list's focused row (its selected one, which the arrow keys move) is
    // focused while the list has the keyboard focus, as a native list's
    // current item: a screen reader names it with the list.
    if (NativeScrollView const* const list = ScrollViewOfRowWidgetQ(widget()); list != nullptr && state.selectable) {
      state.focusable = list->DoesHandleKeyboardInput();
      state.focused = list->hasFocus() && list->GetKeyboardFocusItemQ() == widget();
    }
    // A row with a box of its own (an item ticked for the next backup) is as
    // checked as its box.
    if (QCheckBox const* const box = ShownCheckboxQ(widget())) {
      state.checkable = true;
      state.checked = box->checkState() == Qt::Checked;
    }
    return state;
  }

  QStringList actionNames() const override {
    std::optional<RowPosition> const position = PositionQ();
    if (position && ListOfRowWidgetQ(widget())->IsRowClickable(*position)) {
      return QStringList(pressAction());
    }
    return {};
  }

  void doAction(QString const& actionName) override {
    std::optional<RowPosition> const position = PositionQ();
    if (actionName == pressAction() && position) {
      ViewImp* const list = ListOfRowWidgetQ(widget());
      if (list->IsRowClickable(*position)) {
        list->ClickRowByUser(*position);
      }
    }
  }

 private:
  std::optional<RowPosition> PositionQ() const {
    ViewImp* const list = ListOfRowWidgetQ(widget());
    return list != nullptr ? list->FindRowOfViewQ(row_) : std::nullopt;
  }

  RowView* row_;
};

// The list: its focus child is the focused row while it has the focus.
class AccessibleList final : public QAccessibleWidget {
 public:
  explicit AccessibleList(NativeScrollView* widget) : QAccessibleWidget(widget, QAccessible::List) {}

  QAccessibleInterface* focusChild() const override {
    auto* const list = static_cast<NativeScrollView*>(widget());
    QWidget* const rowQ = list->GetKeyboardFocusItemQ();
    if (!list->hasFocus() || rowQ == nullptr) {
      return nullptr;
    }
    return QAccessible::queryAccessibleInterface(rowQ);
  }
};

QAccessibleInterface* MakeListAccessible(QString const&, QObject* object) {
  auto* const widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) {
    return nullptr;
  }
  Ui::View* const view = ViewOfWidgetQ(widget);
  if (auto* const scrollView = dynamic_cast<NativeScrollView*>(widget);
      dynamic_cast<ViewImp*>(view) != nullptr && scrollView != nullptr) {
    return new AccessibleList(scrollView);
  }
  if (auto* const row = dynamic_cast<RowView*>(view)) {
    return new AccessibleListRow(widget, row);
  }
  return nullptr;
}

}  // namespace

void InstallListAccessibility() {
  static bool const installed = [] {
    QAccessible::installFactory(&MakeListAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace Main::Ui::List
