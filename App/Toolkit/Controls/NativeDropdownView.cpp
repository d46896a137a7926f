#include "Toolkit/Controls/NativeDropdownView.hpp"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Font.hpp"

namespace Main::Ui {

namespace {

// The drop-down as Qt presents a combo box that cannot be edited (its list of
// entries as the one child, the press and show-menu actions that open and
// close the pop-up, the title shown as the value), except for the name: Qt's
// own names a combo box on this desktop by the title shown whatever name it was
// given, so that a screen reader announces the choice and never the question.
class DropdownAccessible : public QAccessibleWidget {
 public:
  explicit DropdownAccessible(NativeDropdownView* view) : QAccessibleWidget(view, QAccessible::ComboBox) {}

  QString text(QAccessible::Text kind) const override {
    if (!isValid()) {
      return QString();
    }
    if (kind == QAccessible::Value || (kind == QAccessible::Name && Combo()->accessibleName().isEmpty())) {
      return Combo()->currentText();
    }
    return QAccessibleWidget::text(kind);
  }

  int childCount() const override { return isValid() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return isValid() && index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
  }
  int indexOfChild(QAccessibleInterface const* child) const override {
    return isValid() && child != nullptr && child->object() == Combo()->view() ? 0 : -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = isValid() && Combo()->view()->isVisible();
    return state;
  }

  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(QString const& actionName) override {
    if (!isValid() || (actionName != showMenuAction() && actionName != pressAction())) {
      return;
    }
    if (Combo()->view()->isVisible()) {
      Combo()->hidePopup();
    } else {
      Combo()->showPopup();
    }
  }
  QStringList keyBindingsForAction(QString const&) const override { return {}; }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

}  // namespace

NativeDropdownView::NativeDropdownView(Delegate* delegate) : delegate_(delegate) {
  CHECK(delegate != nullptr);
  InstallAccessibleFactoryOnce<NativeDropdownView, DropdownAccessible>();
  setFont(Font().GetNativeFont());
  setEditable(false);
  setFocusPolicy(Qt::StrongFocus);
  // Titles are cut to the width the layout gives, not the other way round.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(1);
  // activated is the user's pick (mouse or keyboard), never the program's setCurrentIndex.
  QObject::connect(this, &QComboBox::activated, this, [this](int) { HandleActivated(); });
  // Assistive technology picks an entry by selecting it in the list of
  // entries while the list is not shown: that is the user's pick too.
  // Installed after the pop-up's own filter of its list, so it sees keys first.
  view()->installEventFilter(this);
  QObject::connect(view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this] { HandleEntrySelectedFromOutside(); });
}

NativeDropdownView::~NativeDropdownView() {
  if (pickingKeyQ_) {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

void NativeDropdownView::HandleEntrySelectedFromOutside() {
  if (view()->isVisible()) {
    return;
  }
  QModelIndexList const selected = view()->selectionModel()->selectedIndexes();
  if (selected.size() != 1 || selected.front().row() == currentIndex() || !isEnabled()) {
    return;
  }
  setCurrentIndex(selected.front().row());
  HandleActivated();
}

void NativeDropdownView::ApplyTitles(std::vector<String> const& titles) {
  clear();
  for (String const& title : titles) {
    addItem(MakeQString(title));
  }
}

void NativeDropdownView::SelectItemAtIndex(int64_t index) {
  CHECK(index >= -1 && index < GetNumberOfItems());
  setCurrentIndex(static_cast<int>(index));
}

int64_t NativeDropdownView::GetIndexOfSelectedItem() const { return currentIndex(); }

int64_t NativeDropdownView::GetNumberOfItems() const { return count(); }

void NativeDropdownView::ResetOldSelectedItemIndexQmo() { oldSelectedItemIndexQmo_ = GetIndexOfSelectedItem(); }

void NativeDropdownView::SetEnabled(bool enabled) { setEnabled(enabled); }

void NativeDropdownView::hidePopup() {
  Base::hidePopup();
  NotifyNativeAncestorsOfMousePressEnd(this);
}

double NativeDropdownView::ComputeIntrinsicHeightPt() { return sizeHint().height(); }

double NativeDropdownView::ComputeBaselineYPt(double heightPt, double pixelsPerPoint) {
  // The style draws the title vertically centred in the edit field.
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.rect = QRect(0, 0, qMax(width(), sizeHint().width()), qRound(heightPt));
  QRect const field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  QFontMetricsF const metrics(font());
  double const baselineY = field.y() + (field.height() - metrics.height()) * 0.5 + metrics.ascent();
  return RoundPtToPixels(baselineY, pixelsPerPoint);
}

void NativeDropdownView::initStyleOption(QStyleOptionComboBox* option) const {
  Base::initStyleOption(option);
  if (option->currentText.isEmpty()) {
    return;
  }
  QRect const field = style()->subControlRect(QStyle::CC_ComboBox, option, QStyle::SC_ComboBoxEditField, this);
  // The style draws the title one pixel in from each side of the field.
  option->currentText = option->fontMetrics.elidedText(option->currentText, Qt::ElideRight, qMax(0, field.width() - 2));
}

void NativeDropdownView::wheelEvent(QWheelEvent* event) {
  // Scrolling over a drop-down scrolls what lies behind it.
  event->ignore();
}

bool NativeDropdownView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view() && event->type() == QEvent::ShortcutOverride) {
    auto const* const key = static_cast<QKeyEvent*>(event);
    bool const returnKey = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The pop-up picks the current entry and closes at the override; the key
    // press that follows would go on to the window.
    if (returnKey && view()->isVisible() && view()->currentIndex().isValid() && !pickingKeyQ_) {
      pickingKeyQ_ = key->keyCombination();
      QCoreApplication::instance()->installEventFilter(this);
    }
  } else if (pickingKeyQ_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress ||
                                 event->type() == QEvent::KeyRelease)) {
    bool const same = static_cast<QKeyEvent*>(event)->keyCombination() == *pickingKeyQ_;
    if (same && event->type() == QEvent::ShortcutOverride && !view()->isVisible()) {
      // Offered again to the window the pop-up closed over: taken, so that no
      // shortcut (the default button's Return) acts on it.
      event->accept();
      return true;
    }
    pickingKeyQ_.reset();
    QCoreApplication::instance()->removeEventFilter(this);
    if (same && event->type() == QEvent::KeyPress && !view()->isVisible()) {
      return true;
    }
  }
  return Base::eventFilter(watched, event);
}

void NativeDropdownView::HandleActivated() {
  int64_t const index = GetIndexOfSelectedItem();
  if (index == oldSelectedItemIndexQmo_) {
    return;
  }
  oldSelectedItemIndexQmo_ = index;
  delegate_->HandleNativeSelection();
}

}  // namespace Main::Ui
