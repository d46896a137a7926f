/*
 * Implements the shared control helpers: once-made standard fonts and colours, an empty
 * layout-attribute set, line-count checks, the centre-line offset, visibility tests, an accessible
 * push button, the accessibility notification path and the keyboard focus ring.
 * NotifyAccessibility is the single route for events. A test watcher sees each event first. Then,
 * while accessibility is active, Qt's update runs and SendStateChangesTheBridgeLeavesOut adds
 * AT-SPI signals through SendBridgeObjectEvent, which SendNameChangeWithTheName also uses. The
 * focus ring functions share kKeyboardFocusRingWidthPt, so the painted band and
 * KeyboardFocusRingOuterRect cover the same area.
 */
#include "Toolkit/Controls/ControlHelpers.hpp"

#include <QAbstractButton>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRegion>

#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Geometry.hpp"

namespace Main::Ui {

// Left breaks out of the switch instead of returning, so it shares the final AlignLeft return with
// any value outside the three enumerators, which the 32-bit enum can hold.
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

// The function-local static is built on the first call, and every later caller gets a copy of the
// same shared_ptr; the empty lambda adds no attribute to the set.
std::shared_ptr<LayoutAttributes> EmptyLayoutAttributes() {
  static std::shared_ptr<LayoutAttributes> const attributes =
      LayoutAttributes::Make(StandardLayoutAttributeNameSetVisibleMode::ActualHidden, [](LayoutAttributes&) {});
  return attributes;
}

// The return after CHECK(false) only satisfies the compiler; the CHECK stops the program first.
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

// Either test is enough: two distinct Font objects still count as the same when they yield an
// equal native font.
bool SameFont(Font const& a, Font const& b) {
  return a.GetCore() == b.GetCore() || a.GetNativeFont() == b.GetNativeFont();
}

void CheckMaxLineCountQ(std::optional<int64_t> maxLineCountQ) { CHECK(!maxLineCountQ || *maxLineCountQ >= 1); }

// An absent count means no limit and gives false; a count below 1 never reaches the comparison
// because the check stops the program.
bool IsSingleLineQ(std::optional<int64_t> maxLineCountQ) {
  CheckMaxLineCountQ(maxLineCountQ);
  return maxLineCountQ && *maxLineCountQ == 1;
}

// Worked numbers: capHeight 10 and xHeight 7 give (5 − 3.5) × 0.5 + 3.5 = 4.25 pt, which
// RoundPtToPixels then puts on the pixel grid for pixelsPerPoint.
double ComputeCenterlineOffsetPt(double capHeight, double xHeight, double pixelsPerPoint) {
  return RoundPtToPixels((capHeight * 0.5 - xHeight * 0.5) * 0.5 + xHeight * 0.5, pixelsPerPoint);
}

// isHidden() alone is also true for a widget that was never shown; Qt sets
// WA_WState_ExplicitShowHide only once show, hide or setVisible has been called, so both together
// mean hidden on purpose.
bool IsExplicitlyHidden(QWidget const* widget) {
  return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// The CHECK makes the static_cast to QAbstractButton in the other members valid for the life of
// this object.
PushButtonAccessible::PushButtonAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {
  CHECK(qobject_cast<QAbstractButton*>(widget) != nullptr);
}

QString PushButtonAccessible::text(QAccessible::Text kind) const {
  // An accessibleName set on the widget wins; only when it is empty is the Name built from the
  // button title.
  if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
    // A title shows "&" written as "&&" (no mnemonics).
    QString title = static_cast<QAbstractButton*>(widget())->text();
    // Example: a title "Save && Quit" is read out as "Save & Quit".
    title.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return title;
  }
  return QAccessibleWidget::text(kind);
}

QAccessible::State PushButtonAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  auto* const button = static_cast<QAbstractButton*>(widget());
  // pressed follows isDown, so a held button reports the pressed state; defaultButton is filled in
  // only for QPushButton, the subclass that has a default flag.
  state.pressed = button->isDown();
  if (auto* const push = qobject_cast<QPushButton*>(button)) {
    state.defaultButton = push->isDefault();
  }
  return state;
}

QStringList PushButtonAccessible::actionNames() const {
  // A disabled button lists only the inherited actions, so assistive technology is not offered a
  // press that doAction would ignore.
  if (!widget()->isEnabled()) {
    return QAccessibleWidget::actionNames();
  }
  return QStringList(pressAction()) + QAccessibleWidget::actionNames();
}

void PushButtonAccessible::doAction(QString const& actionName) {
  // The press action is handled here in full: an enabled button is clicked at once, and a disabled
  // one swallows the request instead of falling through to the base class.
  if (actionName == pressAction()) {
    if (widget()->isEnabled()) {
      static_cast<QAbstractButton*>(widget())->click();
    }
    return;
  }
  QAccessibleWidget::doAction(actionName);
}

namespace {

// Null until a test installs one; NotifyAccessibility reads it on every event.
AccessibilityWatcher gAccessibilityWatcherQ = nullptr;

// An object on the accessibility bus as AT-SPI names it: the bus name of its
// program's connection and the object's path.
struct AtspiObjectReference {
  QString service;
  QDBusObjectPath path;
};

// Marshals the reference as a D-Bus structure of a string followed by an object path; the
// extraction operator below reads the same order back.
QDBusArgument& operator<<(QDBusArgument& argument, AtspiObjectReference const& reference) {
  argument.beginStructure();
  argument << reference.service << reference.path;
  argument.endStructure();
  return argument;
}

QDBusArgument const& operator>>(QDBusArgument const& argument, AtspiObjectReference& reference) {
  argument.beginStructure();
  argument >> reference.service >> reference.path;
  argument.endStructure();
  return argument;
}

// Sends an AT-SPI object event of the object as the bridge sends its own: a
// signal of the object's path (the path the bridge gives it, from its
// accessible id; the application's is the root), on the bridge's own
// connection to the accessibility bus (Qt names it "a11y"), so that it comes
// from the program whose objects assistive technology knows. False, with
// nothing sent, while the bridge has no connection or the object is gone.
bool SendBridgeObjectEvent(QAccessibleInterface* access, QString const& member, QString const& kind, int detail1,
                           QVariant const& data) {
  // The named connection "a11y" is looked up, not opened; it reports connected only while such a
  // connection exists under that name.
  QDBusConnection const bus(QStringLiteral("a11y"));
  if (!bus.isConnected() || access == nullptr || !access->isValid()) {
    return false;
  }
  // Registers the struct's D-Bus type once, on the first send that gets this far; this must happen
  // before the application reference is marshalled inside the QVariant below.
  static QMetaType const registered = qDBusRegisterMetaType<AtspiObjectReference>();
  (void)registered;
  QString const root = QStringLiteral("/org/a11y/atspi/accessible/root");
  // Example: an interface with unique id 42 is sent from the path ending in /accessible/42, while
  // an Application-role object uses the root path.
  QString const path =
      access->role() == QAccessible::Application
          ? root
          : QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(access));
  AtspiObjectReference const application{bus.baseService(), QDBusObjectPath(root)};
  QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), member);
  // Argument order: the event kind string, detail1, a second detail of 0, the payload wrapped as a
  // D-Bus variant, and the application reference of this connection.
  signal << kind << detail1 << 0 << QVariant::fromValue(QDBusVariant(data)) << QVariant::fromValue(application);
  return bus.send(signal);
}

// Qt's AT-SPI bridge passes on changes of the checked, active and enabled
// states only. A change of the expanded and collapsed states is sent here as
// the bridge sends the others.
void SendStateChangesTheBridgeLeavesOut(QAccessibleStateChangeEvent* event) {
  QAccessible::State const changed = event->changedStates();
  // Most events change neither state and return here before any D-Bus work.
  if (!changed.expanded && !changed.collapsed) {
    return;
  }
  QAccessibleInterface* const access = event->accessibleInterface();
  if (access == nullptr || !access->isValid()) {
    return;
  }
  QAccessible::State const state = access->state();
  QDBusConnection const bus(QStringLiteral("a11y"));
  QString const path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(access));
  QVariant const object = QVariant::fromValue(AtspiObjectReference{bus.baseService(), QDBusObjectPath(path)});
  // A state that did not change gets a null name and is skipped by the loop, so one call sends
  // zero, one or two StateChanged signals. Each has detail1 1 when the state is now set and 0 when
  // cleared, with the object's own reference as payload.
  std::pair<char const*, bool> const changes[] = {{changed.expanded ? "expanded" : nullptr, state.expanded},
                                                  {changed.collapsed ? "collapsed" : nullptr, state.collapsed}};
  for (auto const& [name, value] : changes) {
    if (name != nullptr) {
      SendBridgeObjectEvent(access, QStringLiteral("StateChanged"), QString::fromLatin1(name), value ? 1 : 0, object);
    }
  }
}

}  // namespace

// The name sent is read at call time, so it is the name the object has now.
bool SendNameChangeWithTheName(QAccessibleInterface* access) {
  return access != nullptr && access->isValid() &&
         SendBridgeObjectEvent(access, QStringLiteral("PropertyChange"), QStringLiteral("accessible-name"), 0,
                               access->text(QAccessible::Name));
}

void NotifyAccessibility(QAccessibleEvent* event) {
  // The watcher runs first and regardless of QAccessible::isActive(), so tests see events even
  // with no listener.
  if (gAccessibilityWatcherQ != nullptr) {
    gAccessibilityWatcherQ(event);
  }
  if (QAccessible::isActive()) {
    QAccessible::updateAccessibility(event);
    // The extra signals follow Qt's own update; the static_cast relies on a StateChanged event
    // being a QAccessibleStateChangeEvent.
    if (event->type() == QAccessible::StateChanged) {
      SendStateChangesTheBridgeLeavesOut(static_cast<QAccessibleStateChangeEvent*>(event));
    }
  }
}

void SetAccessibilityWatcherForTesting(AccessibilityWatcher watcherQ) { gAccessibilityWatcherQ = watcherQ; }

Color const& KeyboardFocusRingColor() {
  static Color const color = Color::MakeCustomDynamic({{Appearance::Default, Color::MakeRgbHexCached(0x1C71D8, 1.0)},
                                                       {Appearance::Dark, Color::MakeRgbHexCached(0x78AEED, 1.0)}});
  return color;
}

QRectF KeyboardFocusRingOuterRect(QRectF const& rect, double gapPt) {
  // Example: gap 1 and width 2 give out = 3, so a 10 × 10 rect at (0, 0) becomes a 16 × 16 rect at
  // (−3, −3).
  double const out = gapPt + kKeyboardFocusRingWidthPt;
  return rect.adjusted(-out, -out, out, out);
}

void PaintKeyboardFocusRing(QPainter* painter, QRectF const& rect, double radius, double gapPt) {
  CHECK(painter != nullptr);
  // The pen runs along the middle of the band.
  double const middle = gapPt + kKeyboardFocusRingWidthPt / 2;
  // save/restore keeps the caller's pen, brush, opacity and hints; opacity is forced to 1 so the
  // ring stays opaque even where the caller has faded the painter.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setOpacity(1);
  painter->setPen(QPen(KeyboardFocusRingColor().GetNativeColor(), kKeyboardFocusRingWidthPt));
  painter->setBrush(Qt::NoBrush);
  // A stroke is centred on its path, so drawing at middle = gap + width/2 fills exactly gap to gap
  // + width outside the rect, the area KeyboardFocusRingOuterRect reports. Example: gap 1 gives
  // middle 2 and a band from 1 to 3; radius 4 grows to 6, and radius 0 keeps square corners.
  double const cornerRadius = radius > 0 ? radius + middle : 0;
  painter->drawRoundedRect(rect.adjusted(-middle, -middle, middle, middle), cornerRadius, cornerRadius);
  painter->restore();
}

bool ShowsNothing(QWidget const* widget) {
  // visibleRegion() is empty when ancestors clip the widget away entirely, even if its own size is
  // positive.
  return widget->width() <= 0 || widget->height() <= 0 || widget->visibleRegion().isEmpty();
}

void KeyboardFocusRing::HandleFocusIn(Qt::FocusReason reason) {
  // Trace: Tab in shows the ring; the window is deactivated and HandleFocusOut remembers it; the
  // window is activated again and the ring returns; a click or any other reason hides it.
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
  // The remembered value is used at most once, by the next focus-in of any reason.
  shownWhenWindowLeft_ = false;
}

void KeyboardFocusRing::HandleFocusOut(Qt::FocusReason reason) {
  // Only losing focus to window deactivation keeps the memory; any other focus-out clears it, so a
  // later reactivation does not bring the ring back.
  shownWhenWindowLeft_ = shown_ && reason == Qt::ActiveWindowFocusReason;
  shown_ = false;
}

}  // namespace Main::Ui
