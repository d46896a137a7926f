#include "Toolkit/Controls/NativeSystemButtonView.hpp"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Font.hpp"

namespace Main::Ui {

namespace {

// Return or Enter with no modifier but the keypad's.
bool IsPlainReturnKey(QKeyEvent const* event) {
  Qt::KeyboardModifiers const modifiers = event->modifiers() & ~Qt::KeypadModifier;
  return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

bool IsReturnShortcut(QKeySequence const& sequence) {
  if (sequence.count() != 1) {
    return false;
  }
  QKeyCombination const combination = sequence[0];
  return (combination.key() == Qt::Key_Return || combination.key() == Qt::Key_Enter) &&
         combination.keyboardModifiers() == Qt::NoModifier;
}

// The style's bevel corners, and the room between the bevel and the ring.
constexpr double kBevelRadiusPt = 3;
constexpr double kFocusRingGapPt = 1;

}  // namespace

NativeSystemButtonView::NativeSystemButtonView(NativeSystemButtonViewDelegate* delegate) : delegate_(delegate) {
  CHECK(delegate != nullptr);
  setFont(Font().GetNativeFont());
  InstallAccessibleFactoryOnce<NativeSystemButtonView, PushButtonAccessible>();
  setFocusPolicy(Qt::StrongFocus);
  // Enter on a focused button is handled here, not by Qt's dialog rule.
  setAutoDefault(false);
  QObject::connect(this, &QAbstractButton::clicked, this, [this] { HandleClicked(); });
}

NativeSystemButtonView::~NativeSystemButtonView() { delete focusFrameQ_.data(); }

void NativeSystemButtonView::SetKeyboardInputQ(std::optional<KeyboardInput> const& inputQ) {
  if (inputQ == keyboardInputQ_) {
    return;
  }
  keyboardInputQ_ = inputQ;
  ApplyKeyboardInputQ();
}

void NativeSystemButtonView::ApplyKeyboardInputQ() {
  // Qt finds a widget's shortcut through the window the widget is in when the
  // key arrives, so a button that moves to another window needs nothing more.
  KeyboardShortcut::ApplyToButton(keyboardInputQ_, this);
  bool const returnKey = IsReturnShortcut(shortcut());
  setDefault(returnKey);
  // The default button answers the keypad's Enter as well as Return.
  if (returnKey && enterShortcut_ == nullptr) {
    enterShortcut_ = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    QObject::connect(enterShortcut_, &QShortcut::activated, this, [this] { animateClick(); });
  }
  if (enterShortcut_ != nullptr) {
    enterShortcut_->setEnabled(returnKey);
  }
}

void NativeSystemButtonView::SetSendsActionOnMouseDown(bool onMouseDown) { sendsActionOnMouseDown_ = onMouseDown; }

void NativeSystemButtonView::SetTitle(String const& title) {
  // The title is shown as given: an ampersand is not a mnemonic mark.
  QString text = MakeQString(title);
  text.replace(QLatin1Char('&'), QLatin1String("&&"));
  setText(text);
  // Qt's button makes a new title's mnemonic its shortcut, which is none
  // here: the button's own shortcut is put back, whichever came first.
  ApplyKeyboardInputQ();
}

void NativeSystemButtonView::SetEnabled(bool enabled) { setEnabled(enabled); }

QSize NativeSystemButtonView::sizeHint() const {
  // Fusion leaves a title only its 6-pixel margin on each side, which makes a
  // long title touch the bevel; desktop buttons keep about twice that.
  constexpr int kTitleSideRoomPt = 16;
  QSize hint = Base::sizeHint();
  QStyleOptionButton option;
  initStyleOption(&option);
  int const textWidth = option.fontMetrics.size(Qt::TextShowMnemonic, option.text).width();
  hint.setWidth(std::max(hint.width(), textWidth + 2 * kTitleSideRoomPt));
  return hint;
}

Size NativeSystemButtonView::ComputeFittingSizePt() {
  QSize const size = sizeHint();
  return Size{static_cast<double>(size.width()), static_cast<double>(size.height())};
}

Size NativeSystemButtonView::ComputeIntrinsicContentSizePt() {
  // The title with the style's margins around it (PM_ButtonMargin), as wide
  // and high as the inside of the bevel: a style that gives short titles a
  // minimum width (Fusion's 80) widens the inside too, so that the content is
  // always the bevel less its edges and buttons of any title line up by it.
  QStyleOptionButton option;
  initStyleOption(&option);
  QString const text = option.text.isEmpty() ? QStringLiteral("XXXX") : option.text;  // as the size hint
  QSize const textSize = option.fontMetrics.size(Qt::TextShowMnemonic, text);
  int const margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
  QSize const hint = sizeHint();
  Rect const inside = ComputeDrawingRectPt(Rect{{0, 0}, {static_cast<double>(hint.width()), static_cast<double>(hint.height())}});
  return Size{std::max(static_cast<double>(textSize.width() + margin), inside.size.width),
              std::max(static_cast<double>(textSize.height() + margin), inside.size.height)};
}

Rect NativeSystemButtonView::ComputeDrawingRectPt(Rect bounds) {
  QStyleOptionButton option;
  initStyleOption(&option);
  option.rect = NativeRectFromFramePt(bounds, Point{});
  QRect const contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  return Rect{{static_cast<double>(contents.x()), static_cast<double>(contents.y())},
              {static_cast<double>(contents.width()), static_cast<double>(contents.height())}};
}

double NativeSystemButtonView::ComputeLastBaselineOffsetFromBottomPt(Size size, double pixelsPerPoint) {
  // The style centres the title's line vertically in the contents rectangle.
  Rect const contents = ComputeDrawingRectPt(Rect{{0, 0}, size});
  QFontMetricsF const metrics(font());
  double const baselineY =
      contents.origin.y + (contents.size.height - metrics.height()) * 0.5 + metrics.ascent();
  return size.height - RoundPtToPixels(baselineY, pixelsPerPoint);
}

void NativeSystemButtonView::focusInEvent(QFocusEvent* event) {
  keyboardFocusRing_.HandleFocusIn(event->reason());
  UpdateFocusFrame();
  Base::focusInEvent(event);
}

void NativeSystemButtonView::focusOutEvent(QFocusEvent* event) {
  keyboardFocusRing_.HandleFocusOut(event->reason());
  UpdateFocusFrame();
  Base::focusOutEvent(event);
}

void NativeSystemButtonView::resizeEvent(QResizeEvent* event) {
  Base::resizeEvent(event);
  UpdateFocusFrame();
}

void NativeSystemButtonView::UpdateFocusFrame() {
  if (!keyboardFocusRing_.IsShown()) {
    RingWithKeyboardFocusFrame(focusFrameQ_, this, nullptr, {}, kBevelRadiusPt, kFocusRingGapPt);
    return;
  }
  QStyleOptionButton option;
  initStyleOption(&option);
  RingWithKeyboardFocusFrame(focusFrameQ_, this, this,
                             QRectF(style()->subElementRect(QStyle::SE_PushButtonBevel, &option, this)),
                             kBevelRadiusPt, kFocusRingGapPt);
}

bool NativeSystemButtonView::event(QEvent* event) {
  // A focused button takes Return and Enter for itself, before the window's
  // default button sees them as its shortcut.
  if (event->type() == QEvent::ShortcutOverride && hasFocus() && IsPlainReturnKey(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return Base::event(event);
}

void NativeSystemButtonView::keyPressEvent(QKeyEvent* event) {
  if (IsPlainReturnKey(event) && !event->isAutoRepeat()) {
    click();
    event->accept();
    return;
  }
  Base::keyPressEvent(event);
}

void NativeSystemButtonView::mousePressEvent(QMouseEvent* event) {
  actedOnMouseDown_ = false;
  QPointer<NativeSystemButtonView> const alive(this);
  Base::mousePressEvent(event);
  if (alive.isNull()) {
    return;
  }
  if (event->button() == Qt::LeftButton) {
    trackingPress_ = event->isAccepted() && isDown();
  }
  if (sendsActionOnMouseDown_ && event->button() == Qt::LeftButton && isDown()) {
    actedOnMouseDown_ = true;
    delegate_->HandlePress();
  }
}

void NativeSystemButtonView::mouseReleaseEvent(QMouseEvent* event) {
  QPointer<NativeSystemButtonView> const alive(this);
  Base::mouseReleaseEvent(event);
  if (alive.isNull()) {
    return;
  }
  if (event->button() == Qt::LeftButton && trackingPress_) {
    actedOnMouseDown_ = false;
    trackingPress_ = false;
    NotifyNativeAncestorsOfMousePressEnd(this);
  }
}

void NativeSystemButtonView::timerEvent(QTimerEvent* event) {
  // A push button's one timer is the delayed click of its key equivalent
  // (animateClick).
  droppingClick_ = IsDelayedClickStale(this);
  Base::timerEvent(event);
  droppingClick_ = false;
}

void NativeSystemButtonView::HandleClicked() {
  if (actedOnMouseDown_ || droppingClick_) {
    return;
  }
  delegate_->HandlePress();
}

}  // namespace Main::Ui
