#include "Toolkit/Controls/NativeTextFieldView.hpp"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTextOption>
#include <QValidator>

#include <algorithm>
#include <cmath>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Toolkit/Controls/TextAccessibilityEvents.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/TextInputFilter.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/View/Window.hpp"


namespace Main::Ui {

namespace {

// Above and below the text: the one-point border, then the inner padding;
// QLineEdit adds one more point of its own above the line (and its two points
// at each side, which the horizontal margins complete to kHpaddingPt).
constexpr int kTextMarginTop = 2;
constexpr int kTextMarginBottom = 2;
constexpr int kQtLineEditVerticalMargin = 1;
constexpr int kQtLineEditHorizontalMargin = 2;
constexpr int kTextMarginSide = static_cast<int>(NativeTextFieldView::kHpaddingPt) - kQtLineEditHorizontalMargin;

// How much of the text colour the dimmed roles keep.
constexpr double kPlaceholderAlpha = 0.45;
constexpr double kDisabledTextAlpha = 0.4;
constexpr double kDisabledPlaceholderAlpha = 0.25;

QColor WithAlpha(QColor color, double factor) {
  color.setAlphaF(static_cast<float>(color.alphaF() * factor));
  return color;
}

int64_t CountCodePoints(QString const& text) {
  return static_cast<int64_t>(text.toUcs4().size());
}

// Overwrites a text buffer that nothing else shares, then drops it.
void WipeString(QString& text) {
  if (text.isDetached() && !text.isEmpty()) {
    std::fill(text.data(), text.data() + text.size(), QChar(u'\0'));
  }
  text = QString();
}

// What assistive technologies see of the field: an editable text named by its
// name, else its placeholder, with the text interface Qt gives a line edit,
// save that a field has no text attributes at all: one run, empty, spans its
// whole text (a run of no length at each offset makes screen readers that join
// the runs drop the last character). The secure field is a password text
// whose text reads as one bullet per character, never the characters
// themselves: no value, bullets wherever text is asked for (so a copy made
// through accessibility copies bullets), character boxes those of the drawn
// mask. Dictation and voice control can still replace, insert and delete in
// both: the line edit takes such an edit as typed, through the same filter,
// and reports it.
class TextFieldAccessible final : public QAccessibleWidget,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface {
 public:
  explicit TextFieldAccessible(NativeTextFieldView* field) : QAccessibleWidget(field, QAccessible::EditableText) {
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) {
      return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      return Field()->IsSecure() ? QString() : Field()->text();
    }
    QString const text = QAccessibleWidget::text(t);
    if (text.isEmpty() && (t == QAccessible::Name || t == QAccessible::Description)) {
      return Field()->placeholderText();
    }
    return text;
  }

  void setText(QAccessible::Text t, QString const& text) override {
    if (t != QAccessible::Value) {
      QAccessibleWidget::setText(t, text);
      return;
    }
    replaceText(0, characterCount(), text);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.readOnly = Field()->isReadOnly();
    s.passwordEdit = Field()->IsSecure();
    s.selectableText = !Field()->IsSecure();
    return s;
  }

  // QAccessibleTextInterface: offsets are those of the real text.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && Field()->hasSelectedText()) {
      *startOffset = Field()->selectionStart();
      *endOffset = *startOffset + Field()->selectionLength();
    }
  }
  int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex == 0) {
      Field()->deselect();
    }
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    if (selectionIndex == 0) {
      Field()->setSelection(startOffset, endOffset - startOffset);
    }
  }
  int cursorPosition() const override { return Field()->cursorPosition(); }
  void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
  QString text(int startOffset, int endOffset) const override {
    int const count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset < 0 ? count : endOffset, startOffset, count);
    if (Field()->IsSecure()) {
      return QString(endOffset - startOffset, kBullet);
    }
    return Field()->text().mid(startOffset, endOffset - startOffset);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override {
    return QAccessibleTextInterface::textBeforeOffset(AtCursor(offset), boundaryType, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override {
    return QAccessibleTextInterface::textAfterOffset(AtCursor(offset), boundaryType, startOffset, endOffset);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override {
    return QAccessibleTextInterface::textAtOffset(AtCursor(offset), boundaryType, startOffset, endOffset);
  }
  int characterCount() const override { return static_cast<int>(Field()->text().size()); }
  QRect characterRect(int offset) const override {
    QRect rect = Field()->ComputeCharacterRect(offset);
    if (!rect.isNull()) {
      rect.moveTo(Field()->mapToGlobal(rect.topLeft()));
    }
    return rect;
  }
  int offsetAtPoint(QPoint const& point) const override {
    return Field()->cursorPositionAt(Field()->mapFromGlobal(point));
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    Field()->setCursorPosition(endIndex);
    Field()->setCursorPosition(startIndex);
  }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    int const count = characterCount();
    if (offset < 0 || offset > count) {
      *startOffset = *endOffset = offset;
    } else {
      *startOffset = 0;
      *endOffset = count;
    }
    return QString();
  }

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
  void insertText(int offset, QString const& text) override { replaceText(offset, offset, text); }
  void replaceText(int startOffset, int endOffset, QString const& text) override {
    QString current = Field()->text();
    int const count = static_cast<int>(current.size());
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, startOffset, count);
    current.replace(startOffset, endOffset - startOffset, text);
    Field()->setText(current);
    if (Field()->IsSecure()) {
      WipeString(current);
    }
  }

 private:
  static constexpr QChar kBullet = QChar(0x2022);
  NativeTextFieldView* Field() const { return static_cast<NativeTextFieldView*>(widget()); }
  // -2 asks at the cursor.
  int AtCursor(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

}  // namespace

// Every change of the text, by any path (typing, pasting, dropping, an input
// method, undo), passes here before QLineEdit takes it.
class NativeTextFieldView::InsertionValidator final : public QValidator {
 public:
  explicit InsertionValidator(NativeTextFieldView* owner) : QValidator(owner), owner_(owner) {}

  State validate(QString& input, int& pos) const override {
    owner_->FilterProposedText(input, pos);
    return Acceptable;
  }

 private:
  NativeTextFieldView* owner_;
};

NativeTextFieldView::NativeTextFieldView(Delegate* delegate) : NativeTextFieldView(delegate, false) {}

NativeTextFieldView::NativeTextFieldView(Delegate* delegate, bool secure)
    : delegate_(delegate), secure_(secure), textColor_(TextFieldView::GetDefaultTextColor()), focus_(this) {
  CHECK(delegate_ != nullptr);
  setFrame(false);
  setTextMargins(kTextMarginSide, kTextMarginTop, kTextMarginSide, kTextMarginBottom);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFocusPolicy(Qt::StrongFocus);
  setFont(Font().GetNativeFont());
  if (secure_) {
    setEchoMode(QLineEdit::Password);
    setDragEnabled(false);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                        Qt::ImhNoAutoUppercase);
  } else {
    setDragEnabled(true);
  }
  InstallAccessibleFactoryOnce<NativeTextFieldView, TextFieldAccessible>();
  TextAccessibilityEvents::InstallOnce();
  setValidator(new InsertionValidator(this));
  connect(this, &QLineEdit::textEdited, this, [this](QString const& text) { HandleTextEdited(text); });
  connect(this, &QLineEdit::textChanged, this, [this](QString const& text) { HandleTextChangedByAnyone(text); });
  UpdatePalette();
}

NativeTextFieldView::~NativeTextFieldView() {
  // Nothing is reported from here on: the widget is going.
  disconnect(this, nullptr, this, nullptr);
  if (secure_) {
    WipeString(acceptedText_);
    WipeString(reportedText_);
  }
}

NativeSecureTextFieldView::NativeSecureTextFieldView(Delegate* delegate) : NativeTextFieldView(delegate, true) {}

// Focus

bool NativeTextFieldView::IsFocused() const { return focus_.IsFocused(); }

void NativeTextFieldView::FocusIfPossible(bool* focusedQ, bool* temporaryFailureQ) {
  bool const shown = isEnabled() && !IsExplicitlyHidden(this);
  focus_.FocusIfPossible(shown, shown && IsInWindow(), focusedQ, temporaryFailureQ);
}

void NativeTextFieldView::UnfocusIfNeeded() { focus_.UnfocusIfNeeded(); }

bool NativeTextFieldView::IsInWindow() {
  // In a window when the view is; a widget outside the toolkit's views is in
  // one when it has a parent.
  if (NativeViewDelegate* nativeDelegate = GetNativeViewDelegateQ()) {
    View* view = nativeDelegate->GetView();
    return view != nullptr && view->GetWindowQ() != nullptr;
  }
  return window() != this;
}

TextRange NativeTextFieldView::GetFocusedSelectedRange() const {
  if (!IsFocused()) {
    return TextRange{};
  }
  if (hasSelectedText()) {
    return TextRange{selectionStart(), selectionLength()};
  }
  return TextRange{cursorPosition(), 0};
}

void NativeTextFieldView::SetFocusedSelectedRangeIfPossible(TextRange range) {
  if (!IsFocused()) {
    return;
  }
  if (range.length > 0) {
    setSelection(static_cast<int>(range.location), static_cast<int>(range.length));
  } else {
    setCursorPosition(static_cast<int>(range.location));
  }
}

// Measurements: QLineEdit lays its line out with integer font metrics, the
// line's top kQtLineEditVerticalMargin below the top text margin.

double NativeTextFieldView::ComputeNaturalHeightPt() const {
  QFontMetrics const metrics(font());
  return kTextMarginTop + kQtLineEditVerticalMargin + metrics.ascent() + metrics.descent() + kQtLineEditVerticalMargin +
         kTextMarginBottom;
}

double NativeTextFieldView::ComputeBaselineYPt(double /*pixelsPerPoint*/) const {
  QFontMetrics const metrics(font());
  return kTextMarginTop + kQtLineEditVerticalMargin + metrics.ascent();
}

double NativeTextFieldView::ComputeHpaddingPt(double /*pixelsPerPoint*/) const { return kHpaddingPt; }

QRect NativeTextFieldView::ComputeCharacterRect(int offset) const {
  QString shown = text();
  if (secure_) {
    QStyleOptionFrame option;
    initStyleOption(&option);
    shown = QString(shown.size(), QChar(style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, this)));
  }
  if (offset < 0 || offset >= shown.size()) {
    return QRect();
  }
  // The line as QLineEdit lays it out: one line, trailing spaces included.
  QTextLayout layout(shown, font());
  QTextOption textOption;
  textOption.setTextDirection(layoutDirection());
  textOption.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(textOption);
  layout.beginLayout();
  QTextLine const line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) {
    return QRect();
  }
  // QLineEdit's cursor rectangle is centred on the cursor, which places the
  // line in the widget (margins, alignment and scrolling included).
  QRect const cursor = cursorRect();
  qreal const originX = QRectF(cursor).center().x() - line.cursorToX(cursorPosition());
  qreal const left = line.cursorToX(offset);
  qreal const right = line.cursorToX(offset + 1);
  return QRect(static_cast<int>(std::lround(originX + std::min(left, right))), cursor.top(),
               static_cast<int>(std::lround(std::abs(right - left))), QFontMetrics(font()).height());
}

// Appearance

void NativeTextFieldView::SetBgColorQ(std::optional<Color> const& color) {
  bgColorQ_ = color;
  Base::SetBgColorQ(color);
}

bool NativeTextFieldView::TracksMousePresses() { return isEnabled(); }

void NativeTextFieldView::SetBorderColorQ(std::optional<Color> const& color) {
  borderColorQ_ = color;
  update();
}

void NativeTextFieldView::SetTextColor(Color const& color) {
  textColor_ = color;
  UpdatePalette();
  update();
}

void NativeTextFieldView::SetFieldFont(Font const& font) { setFont(font.GetNativeFont()); }

void NativeTextFieldView::SetPlaceholder(QString const& placeholder) {
  setPlaceholderText(placeholder);
  // The placeholder names the field unless someone gave it a name of its own.
  if (accessibleName().isEmpty() || accessibleName() == placeholderName_) {
    setAccessibleName(placeholder);
    placeholderName_ = placeholder;
  }
}

void NativeTextFieldView::SetHalignment(Halignment halignment) {
  setAlignment(HalignmentToCoreTextAlignment(halignment) | Qt::AlignTop);
}

void NativeTextFieldView::UpdatePalette() {
  QPalette palette = this->palette();
  QColor const text = textColor_.GetNativeColor();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::PlaceholderText, WithAlpha(text, kPlaceholderAlpha));
  }
  palette.setColor(QPalette::Disabled, QPalette::Text, WithAlpha(text, kDisabledTextAlpha));
  palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, WithAlpha(text, kDisabledPlaceholderAlpha));
  // The background is the view's own, painted beneath.
  palette.setColor(QPalette::All, QPalette::Base, Qt::transparent);
  if (palette != this->palette()) {
    setPalette(palette);
  }
}

bool NativeTextFieldView::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange) {
    UpdatePalette();
  }
  return Base::event(event);
}

void NativeTextFieldView::paintEvent(QPaintEvent* event) {
  // Colours follow the appearance in force when the widget is drawn.
  UpdatePalette();
  Base::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QColor border = Color::GetNativeColorQ(borderColorQ_ ? borderColorQ_ : bgColorQ_);
  if (border.isValid() && border.alpha() > 0) {
    painter.setPen(QPen(border, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  if (hasFocus() && isEnabled()) {
    QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    painter.setPen(QPen(accent, 2.0));
    painter.drawRect(QRectF(rect()).adjusted(1.0, 1.0, -1.0, -1.0));
  }
}

// Editing

void NativeTextFieldView::SetFieldText(QString const& text) {
  QString previousAccepted = acceptedText_;
  QString previousReported = reportedText_;
  acceptedText_ = QString();
  reportedText_ = QString();
  settingText_ = true;
  setText(text);
  settingText_ = false;
  acceptedText_ = this->text();
  reportedText_ = acceptedText_;
  if (secure_) {
    // What Qt allows: the old text's buffer, once nothing else holds it.
    WipeString(previousAccepted);
    WipeString(previousReported);
  }
}

void NativeTextFieldView::SetMaxLengthQ(std::optional<int64_t> maxLength) {
  CHECK(!maxLength || *maxLength >= 0);
  maxLengthQ_ = maxLength;
}

void NativeTextFieldView::FilterProposedText(QString& text, int& cursor) const {
  QString const& old = acceptedText_;
  if (settingText_ || text == old) {
    return;
  }
  // The edit replaced old[prefix, old.size() - suffix) with text[prefix, text.size() - suffix).
  qsizetype const shorter = std::min(old.size(), text.size());
  qsizetype prefix = 0;
  while (prefix < shorter && old[prefix] == text[prefix]) {
    ++prefix;
  }
  qsizetype suffix = 0;
  while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix]) {
    ++suffix;
  }
  // Keep a surrogate pair whole on both sides of the stretch.
  if (prefix > 0 && prefix < text.size() && text[prefix - 1].isHighSurrogate()) {
    --prefix;
  }
  if (suffix > 0 && text.size() - suffix > prefix && text[text.size() - suffix].isLowSurrogate()) {
    --suffix;
  }
  QString const inserted = text.mid(prefix, text.size() - prefix - suffix);
  TextRange const range{prefix, old.size() - prefix - suffix};
  if (inserted.isEmpty()) {
    return;
  }
  QString result = old;
  int resultCursor = cursor;
  StringInsertionTarget target(&result, &resultCursor);
  if (!maxLengthQ_) {
    if (FilterReplacementText(kSingleLineTextInput, &target, range, inserted)) {
      return;
    }
    if (result == old) {
      resultCursor = static_cast<int>(prefix);
    }
  } else {
    std::optional<Main::String> const string = MakeStringQ(inserted);
    if (string) {
      int64_t const kept = CountCodePoints(old) - CountCodePoints(old.mid(range.location, range.length));
      int64_t const room = std::max<int64_t>(0, *maxLengthQ_ - kept);
      TextInputFilterResult const filtered =
          room > 0 ? FilterTextInputWithLimit(kSingleLineTextInput, *string, room, true) : TextInputFilterResult{};
      if (room > 0 && !filtered.replacement) {
        return;
      }
      target.InsertText(room > 0 ? MakeQString(*filtered.replacement) : QString(), range);
    } else {
      resultCursor = static_cast<int>(prefix);
    }
  }
  text = result;
  cursor = resultCursor;
}

void NativeTextFieldView::HandleTextChangedByAnyone(QString const& text) {
  if (settingText_) {
    acceptedText_ = text;
    return;
  }
  // Not the program: the user, through the keyboard (textEdited follows or
  // came first and finds nothing new) or through accessibility (dictation,
  // voice control), which sets the text without textEdited.
  HandleTextEdited(text);
}

void NativeTextFieldView::HandleTextEdited(QString const& text) {
  acceptedText_ = text;
  // A paste that the filter reduced to nothing changed nothing.
  if (text == reportedText_) {
    return;
  }
  reportedText_ = text;
  delegate_->NativeTextFieldView_HandleTextChanged();
}

void NativeTextFieldView::keyPressEvent(QKeyEvent* event) {
  int const key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (delegate_->NativeTextFieldView_HandleEnter()) {
      event->accept();
      return;
    }
  }
  if (secure_ && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut))) {
    // The secure field's text never leaves it, and a cut that only deletes
    // would lose it.
    event->accept();
    return;
  }
  Base::keyPressEvent(event);
}

void NativeTextFieldView::focusInEvent(QFocusEvent* event) {
  if (!focus_.AcceptFocusIn(*event)) {
    return;
  }
  {
    // Tab selects the text here, which a screen reader hears after the focus.
    TextAccessibilityEvents::FocusInScope const announcing(this);
    Base::focusInEvent(event);
  }
  update();
  if (focus_.BeginEditingIfNeeded()) {
    delegate_->NativeTextFieldView_HandleEditingBegan();
  }
}

void NativeTextFieldView::focusOutEvent(QFocusEvent* event) {
  {
    // Leaving drops the selection, which is nobody's news.
    TextAccessibilityEvents::FocusOutScope const leaving(this);
    Base::focusOutEvent(event);
  }
  update();
  if (focus_.EndEditingIfNeeded(*event)) {
    delegate_->NativeTextFieldView_HandleEditingEnded();
  }
}

void NativeTextFieldView::mousePressEvent(QMouseEvent* event) {
  pressing_ = true;
  Base::mousePressEvent(event);
}

void NativeTextFieldView::mouseReleaseEvent(QMouseEvent* event) {
  Base::mouseReleaseEvent(event);
  // QLineEdit tracks a press from the press to the release.
  if (pressing_ && event->buttons() == Qt::NoButton) {
    pressing_ = false;
    NotifyNativeAncestorsOfMousePressEnd(this);
  }
}

QVariant NativeTextFieldView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (secure_) {
    switch (query) {
      case Qt::ImSurroundingText:
      case Qt::ImCurrentSelection:
      case Qt::ImTextBeforeCursor:
      case Qt::ImTextAfterCursor:
        return QString();
      default:
        break;
    }
  }
  return Base::inputMethodQuery(query);
}

bool NativeTextFieldView::HasOtherTabStop() const {
  QWidget const* top = window();
  for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this; widget = widget->nextInFocusChain()) {
    if (widget->window() == top && widget != top && widget->isEnabled() && widget->isVisible() &&
        (widget->focusPolicy() & Qt::TabFocus) != 0) {
      return true;
    }
  }
  return false;
}

bool NativeTextFieldView::focusNextPrevChild(bool next) {
  if (!HasOtherTabStop()) {
    // Nowhere to go: the field keeps the focus with its text selected.
    selectAll();
    delegate_->NativeTextFieldView_HandleTabOut();
    return true;
  }
  return Base::focusNextPrevChild(next);
}

}  // namespace Main::Ui
