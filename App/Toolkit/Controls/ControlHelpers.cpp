#include "Toolkit/Controls/ControlHelpers.hpp"

#include <QAbstractButton>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRegion>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Geometry.hpp"

namespace Main::Ui {

Qt::Alignment HalignmentToCoreTextAlignment(Halignment halignment) {
  switch (halignment) {
    case Halignment::Center:
      return Qt::AlignHCenter;
    case Halignment::Right:
      return Qt::AlignRight;
    case Halignment::Left:
      break;
  }
  return Qt::AlignLeft;
}

std::shared_ptr<LayoutAttributes> EmptyLayoutAttributes() {
  static std::shared_ptr<LayoutAttributes> const attributes =
      LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](LayoutAttributes&) {});
  return attributes;
}

double EmptyLayoutAttributeValue() {
  CHECK(false);
  return 0;
}

Font const& StandardRegularFont() {
  static Font const font = Font::MakeDefaultSystem();
  return font;
}

Font const& StandardBoldFont() {
  static Font const font = Font::MakeBoldSystem(Font::GetSystemFontSizePt());
  return font;
}

Color const& StandardLabelColor() {
  static Color const color = Color::MakeSystemCached(3, 1.0);
  return color;
}

bool SameFont(Font const& a, Font const& b) {
  return a.GetCore() == b.GetCore() || a.GetNativeFont() == b.GetNativeFont();
}

void CheckMaxLineCountQ(std::optional<int64_t> maxLineCountQ) { CHECK(!maxLineCountQ || *maxLineCountQ >= 1); }

bool IsSingleLineQ(std::optional<int64_t> maxLineCountQ) {
  CheckMaxLineCountQ(maxLineCountQ);
  return maxLineCountQ && *maxLineCountQ == 1;
}

double ComputeCenterlineOffsetPt(double capHeight, double xHeight, double pixelsPerPoint) {
  return RoundPtToPixels((capHeight * 0.5 - xHeight * 0.5) * 0.5 + xHeight * 0.5, pixelsPerPoint);
}

bool IsExplicitlyHidden(QWidget const* widget) {
  return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

PushButtonAccessible::PushButtonAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {
  CHECK(qobject_cast<QAbstractButton*>(widget) != nullptr);
}

QString PushButtonAccessible::text(QAccessible::Text kind) const {
  if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
    // A title shows "&" written as "&&" (no mnemonics).
    QString title = static_cast<QAbstractButton*>(widget())->text();
    title.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return title;
  }
  return QAccessibleWidget::text(kind);
}

QAccessible::State PushButtonAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  auto* const button = static_cast<QAbstractButton*>(widget());
  state.pressed = button->isDown();
  if (auto* const push = qobject_cast<QPushButton*>(button)) {
    state.defaultButton = push->isDefault();
  }
  return state;
}

QStringList PushButtonAccessible::actionNames() const {
  if (!widget()->isEnabled()) {
    return QAccessibleWidget::actionNames();
  }
  return QStringList(pressAction()) + QAccessibleWidget::actionNames();
}

void PushButtonAccessible::doAction(QString const& actionName) {
  if (actionName == pressAction()) {
    if (widget()->isEnabled()) {
      static_cast<QAbstractButton*>(widget())->click();
    }
    return;
  }
  QAccessibleWidget::doAction(actionName);
}

Color const& KeyboardFocusRingColor() {
  static Color const color = Color::MakeCustomDynamic({{Appearance::Default, Color::MakeRgbHexCached(0x1C71D8, 1.0)},
                                                       {Appearance::Dark, Color::MakeRgbHexCached(0x78AEED, 1.0)}});
  return color;
}

QRectF KeyboardFocusRingOuterRect(QRectF const& rect, double gapPt) {
  double const out = gapPt + kKeyboardFocusRingWidthPt;
  return rect.adjusted(-out, -out, out, out);
}

void PaintKeyboardFocusRing(QPainter* painter, QRectF const& rect, double radius, double gapPt) {
  CHECK(painter != nullptr);
  // The pen runs along the middle of the band.
  double const middle = gapPt + kKeyboardFocusRingWidthPt / 2;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setOpacity(1);
  painter->setPen(QPen(KeyboardFocusRingColor().GetNativeColor(), kKeyboardFocusRingWidthPt));
  painter->setBrush(Qt::NoBrush);
  double const cornerRadius = radius > 0 ? radius + middle : 0;
  painter->drawRoundedRect(rect.adjusted(-middle, -middle, middle, middle), cornerRadius, cornerRadius);
  painter->restore();
}

bool ShowsNothing(QWidget const* widget) {
  return widget->width() <= 0 || widget->height() <= 0 || widget->visibleRegion().isEmpty();
}

void KeyboardFocusRing::HandleFocusIn(Qt::FocusReason reason) {
  switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
      shown_ = true;
      break;
    case Qt::ActiveWindowFocusReason:
      shown_ = shownWhenWindowLeft_;
      break;
    default:
      shown_ = false;
      break;
  }
  shownWhenWindowLeft_ = false;
}

void KeyboardFocusRing::HandleFocusOut(Qt::FocusReason reason) {
  shownWhenWindowLeft_ = shown_ && reason == Qt::ActiveWindowFocusReason;
  shown_ = false;
}

}  // namespace Main::Ui
