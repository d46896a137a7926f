#include "Toolkit/Controls/NativeTextFieldView.hpp"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QValidator>

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Toolkit/Controls/LineEditAccessible.hpp"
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

// What assistive technologies see of the field: a line edit's interface
// (Toolkit/Controls/LineEditAccessible.hpp), the secure field's a password
// text's, named by its name, else its placeholder. An edit made through it
// reaches the field as typed: through the filter, and reported.
class TextFieldAccessible final : public LineEditAccessible {
 public:
  explicit TextFieldAccessible(NativeTextFieldView* field) : LineEditAccessible(field) {}

  using LineEditAccessible::text;
  QString text(QAccessible::Text t) const override {
    QString const text = LineEditAccessible::text(t);
    if (text.isEmpty() && t == QAccessible::Name) {
      return LineEdit()->placeholderText();
    }
    return text;
  }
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
  Base::focusInEvent(event);
  update();
  if (focus_.BeginEditingIfNeeded()) {
    delegate_->NativeTextFieldView_HandleEditingBegan();
  }
}

void NativeTextFieldView::focusOutEvent(QFocusEvent* event) {
  Base::focusOutEvent(event);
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
