#include "Toolkit/Controls/NativeDropdownView.hpp"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Font.hpp"

namespace Main::Ui {

namespace {

// The ring's corners follow the style's rounded frame.
constexpr double kFrameRadiusPt = 3;
constexpr double kFocusRingGapPt = 1;

// The drop-down as Qt presents a combo box that cannot be edited (its list of
// entries as the one child, the press and show-menu actions that open and
// close the pop-up, the title shown as the value), except for the name and the
// text. Qt's own names a combo box on this desktop by the title shown whatever
// name it was given, so that a screen reader announces the choice and never
// the question. And the title shown is also its text (read only, no caret
// moves, nothing selected): Qt's bridge to this desktop offers no selection
// interface through which a screen reader would find the chosen entry, and
// the text is where screen readers look for the choice of a combo box without
// one.
class DropdownAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit DropdownAccessible(NativeDropdownView* view) : QAccessibleWidget(view, QAccessible::ComboBox) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) {
      return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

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

  // QAccessibleTextInterface: the title shown.
  QString text(int startOffset, int endOffset) const override {
    QString const title = Title();
    int const count = static_cast<int>(title.size());
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset < 0 ? count : endOffset, startOffset, count);
    return title.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Title().size()); }
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  int selectionCount() const override { return 0; }
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(QPoint const&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return QString();
  }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
  QString Title() const { return isValid() ? Combo()->currentText() : QString(); }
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
  QObject::connect(this, &QComboBox::currentIndexChanged, this, [this](int) { HandleShownEntryChanged(); });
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

void NativeDropdownView::HandleShownEntryChanged() {
  int const index = currentIndex();
  bool const popUpShown = view()->isVisible();
  // The list of a closed pop-up keeps the entry it was closed on; the shown
  // one is the selected one (the pop-up selects it itself as it opens).
  if (!popUpShown) {
    QItemSelectionModel* const selection = view()->selectionModel();
    if (index >= 0) {
      selection->select(model()->index(index, modelColumn(), rootModelIndex()), QItemSelectionModel::ClearAndSelect);
    } else {
      selection->clearSelection();
    }
  }
  if (!QAccessible::isActive()) {
    toldTitle_ = currentText();
    return;
  }
  if (currentText() != toldTitle_) {
    QAccessibleTextUpdateEvent changed(this, 0, toldTitle_, currentText());
    QAccessible::updateAccessibility(&changed);
    toldTitle_ = currentText();
  }
  if (hasFocus() && !popUpShown && !closingPopUp_ && index >= 0) {
    QAccessibleInterface* const list = QAccessible::queryAccessibleInterface(view());
    QAccessibleInterface* const entry = list != nullptr ? list->child(index) : nullptr;
    if (entry != nullptr) {
      QAccessibleEvent focus(entry, QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
    }
  }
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

void NativeDropdownView::focusInEvent(QFocusEvent* event) {
  // The pop-up takes the focus while it is open and gives it back as it
  // closes: the ring comes back with it if the drop-down had one.
  bool const ringBack = event->reason() == Qt::PopupFocusReason && ringedBeforePopUp_;
  keyboardFocusRing_.HandleFocusIn(ringBack ? Qt::TabFocusReason : event->reason());
  ringedBeforePopUp_ = false;
  UpdateFocusFrame();
  Base::focusInEvent(event);
}

void NativeDropdownView::focusOutEvent(QFocusEvent* event) {
  if (event->reason() == Qt::PopupFocusReason) {
    ringedBeforePopUp_ = keyboardFocusRing_.IsShown();
  }
  keyboardFocusRing_.HandleFocusOut(event->reason());
  UpdateFocusFrame();
  Base::focusOutEvent(event);
}

void NativeDropdownView::resizeEvent(QResizeEvent* event) {
  Base::resizeEvent(event);
  UpdateFocusFrame();
}

void NativeDropdownView::UpdateFocusFrame() {
  if (!keyboardFocusRing_.IsShown()) {
    RingWithKeyboardFocusFrame(focusFrameQ_, this, nullptr, {}, kFrameRadiusPt, kFocusRingGapPt);
    return;
  }
  QStyleOptionComboBox option;
  initStyleOption(&option);
  QRect const frame = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxFrame, this);
  RingWithKeyboardFocusFrame(focusFrameQ_, this, this, QRectF(frame), kFrameRadiusPt, kFocusRingGapPt);
}

void NativeDropdownView::hidePopup() {
  Base::hidePopup();
  // A pick in the pop-up closes it first (the style may flash the entry
  // picked meanwhile) and changes the entry right after: the focus that came
  // back to the drop-down tells that change.
  closingPopUp_ = true;
  QTimer::singleShot(0, this, [this] { closingPopUp_ = false; });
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
