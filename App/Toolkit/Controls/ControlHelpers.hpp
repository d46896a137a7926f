// Small helpers shared by the text-showing controls: the horizontal alignment
// value and its Qt form, the standard label font and colour, font sameness,
// the checks of a maximum line count, the centre line of a font, and what the
// native controls share (accessibility factories, the hidden-by-the-program
// test), the empty layout-attribute set and a core's facade.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRectF>
#include <QStringList>
#include <QString>
#include <QWidget>
#include <Qt>

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/LayoutAttributes.hpp"
#include "Toolkit/View/ViewCore.hpp"

class QPainter;

namespace Main::Ui {

// Horizontal alignment of text lines. Stored as a 32-bit number; a value other
// than these three is shown left-aligned.
enum class Halignment : int32_t {
  Left = 0,
  Center = 1,
  Right = 2,
};

// Left, centre, right → Qt::AlignLeft, AlignHCenter, AlignRight; any other
// value → Qt::AlignLeft.
Qt::Alignment HalignmentToCoreTextAlignment(Halignment halignment);

// The system font at the system font size, made once.
Font const& StandardRegularFont();
// The bold system font at the system font size, made once.
Font const& StandardBoldFont();
// The label colour of the appearance in force (system colour 3), made once.
Color const& StandardLabelColor();
// The same font object, or two that make the same Qt font: a setter given
// either has nothing to change.
bool SameFont(Font const& a, Font const& b);

// A present maximum line count below 1 stops the program.
void CheckMaxLineCountQ(std::optional<int64_t> maxLineCountQ);
// True when the count is present and 1 (after CheckMaxLineCountQ).
bool IsSingleLineQ(std::optional<int64_t> maxLineCountQ);

// For a control that declares no layout attributes of its own (its frame is
// set from outside): the one empty set, made once and shared by all of them.
std::shared_ptr<LayoutAttributes> EmptyLayoutAttributes();
// The value query of such a control: nothing can be asked of an empty set, so
// any call stops the program.
double EmptyLayoutAttributeValue();

// The facade a control's core serves, as the control's own Instance (what its
// delegate is told about); a facade of another kind stops the program.
template <class InstanceT>
InstanceT* FacadeOfCoreOrDie(ViewCoreImp const& core) {
  auto* const instance = dynamic_cast<InstanceT*>(core.GetCoreDelegate()->GetView());
  CHECK(instance != nullptr);
  return instance;
}

// How far above the baseline a font's centre line lies: halfway between the
// middle of the x-height and the middle of the cap height, on the pixel grid:
// RoundPtToPixels((capHeight/2 − xHeight/2)/2 + xHeight/2).
double ComputeCenterlineOffsetPt(double capHeight, double xHeight, double pixelsPerPoint);

// Hidden by the program (its view's visible flag), not merely never shown
// because no window holds it yet.
bool IsExplicitlyHidden(QWidget const* widget);

// Whether a widget that is shown shows nothing: no size, or clipped away by
// its ancestors (a label of no height, a label moved out of its window's
// view). Assistive technology hears of such a widget as not visible.
bool ShowsNothing(QWidget const* widget);

// Installs, on the first call for a widget kind, the Qt accessibility factory
// that gives every widget of that kind an Accessible (made from the widget).
template <class Widget, class Accessible>
void InstallAccessibleFactoryOnce() {
  static bool const installed = [] {
    QAccessible::installFactory([](QString const&, QObject* object) -> QAccessibleInterface* {
      auto* widget = dynamic_cast<Widget*>(object);
      return widget != nullptr ? new Accessible(widget) : nullptr;
    });
    return true;
  }();
  (void)installed;
}

// A push button as assistive technology sees it: named by the name given to
// it, else by its title; the window's default button says so; pressing it
// through accessibility clicks it at once, as the mouse does (Qt's own press
// shows the press first and clicks a moment later, after its window may have
// gone). A disabled button offers no press.
class PushButtonAccessible : public QAccessibleWidget {
 public:
  explicit PushButtonAccessible(QWidget* widget);
  QString text(QAccessible::Text kind) const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
  void doAction(QString const& actionName) override;
};

// Tells assistive technology of a change to a control (Qt's update, which
// reaches the platform's bridge only while assistive technology listens). A
// change of the expanded or collapsed state, which Qt's bridge leaves out, is
// sent to the accessibility bus as the bridge would send it.
void NotifyAccessibility(QAccessibleEvent* event);
// Qt 6.4's bridge tells the accessibility bus of a new name with the object
// itself where the name belongs, so a screen reader has nothing to say of a
// control renamed under the focus (a button that turns from "Back Up" into
// "Cancel"). This sends the change as the bus defines it, with the name the
// object has now, from the object's path on the bridge's own connection.
// False, with nothing sent, while the bridge has no connection or the object
// is gone.
bool SendNameChangeWithTheName(QAccessibleInterface* access);
// Tests: a watcher that sees every event told through NotifyAccessibility,
// before Qt does, also where nothing listens (the offscreen platform); null
// removes it.
using AccessibilityWatcher = void (*)(QAccessibleEvent* event);
void SetAccessibilityWatcherForTesting(AccessibilityWatcher watcherQ);

// The keyboard focus ring goes round a control, outside it: a band this wide,
// gapPt away from the control's rectangle, its corners the rectangle's radius
// grown by that distance.
inline constexpr double kKeyboardFocusRingWidthPt = 2;
// An accent blue, darker in the light appearance and lighter in the dark one
// than the accent itself: 3:1 or more against every face a focusable control
// sits on (window, sidebar, toolbar, list rows), where the accent is not.
Color const& KeyboardFocusRingColor();
// The rectangle the ring of a control's rectangle covers.
QRectF KeyboardFocusRingOuterRect(QRectF const& rect, double gapPt);
// Paints the ring round the rectangle (painter's coordinates), opaque.
void PaintKeyboardFocusRing(QPainter* painter, QRectF const& rect, double radius, double gapPt);

// Whether a control shows its keyboard focus ring: only where keyboard
// navigation put the focus (Tab, Backtab, a shortcut), not on the control Qt
// focuses when it activates a window nor after a click; a window that becomes
// active again shows the ring it had when it was left.
class KeyboardFocusRing {
 public:
  void HandleFocusIn(Qt::FocusReason reason);
  void HandleFocusOut(Qt::FocusReason reason);
  bool IsShown() const { return shown_; }

 private:
  bool shown_ = false;
  bool shownWhenWindowLeft_ = false;
};

}  // namespace Main::Ui
