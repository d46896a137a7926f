// The keyboard focus ring of a control that has no room for it inside its own
// bounds (a push button's bevel fills the button): a widget that draws the
// ring round a rectangle of the control and follows the control as it moves,
// resizes, hides, restacks or changes parent, and as any of its ancestors
// does. The frame lies in the nearest ancestor of the control that clips on
// purpose, the window or the viewport of a scroll area, stacked above
// everything there: however tightly the control's own parent holds it, the
// ring is whole and no neighbour covers it, while a control scrolled partly
// out of a viewport has its ring cut where the viewport cuts the control. The
// mouse and drops pass through it, it never takes the focus, and assistive
// technology leaves it out (Qt keeps focus frames out of its tree). Main
// thread only.
#pragma once

#include <QEvent>
#include <QFocusFrame>
#include <QObject>
#include <QPaintEvent>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace Main::Ui {

class KeyboardFocusFrame final : public QFocusFrame {
 public:
  // Rings nothing until Ring; the ring's corner radius and its gap from the
  // ringed rectangle, in points. The frame goes when its owner (the widget
  // that rings with it) goes, since it lies in another widget. A null owner
  // stops the program.
  KeyboardFocusFrame(QObject* owner, double radius, double gapPt);
  ~KeyboardFocusFrame() override;
  KeyboardFocusFrame(KeyboardFocusFrame const&) = delete;
  KeyboardFocusFrame& operator=(KeyboardFocusFrame const&) = delete;

  // Rings the rectangle (in the control's coordinates) of the control, shown
  // while the control is; a null control, or one without a parent, hides the
  // ring. A control deleted while ringed hides it too.
  void Ring(QWidget* controlQ, QRectF const& rectInControl);
  QWidget* GetControlQ() const { return controlQ_.data(); }
  // The ringed rectangle in the frame's parent's coordinates.
  QRectF GetRingedRectInParent() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The widget the frame goes into for the control: its nearest ancestor that
  // is a window or a scroll area's viewport (or, for a control beside a
  // scroll area's viewport, the scroll area's child it lies in).
  static QWidget* HostFor(QWidget* control);
  // Watches the control and its ancestors up to the host (which it watches
  // for new children), and no other widget.
  void Watch(QWidget* host);
  void Unwatch();
  // Takes the host, geometry, stacking and visibility the control asks for.
  void Follow();

  double radius_;
  double gapPt_;
  QPointer<QWidget> controlQ_;
  QRectF rectInControl_;
  // The control, its ancestors below the host, and the host.
  std::vector<QPointer<QWidget>> watched_;
};

// Rings the rectangle (in the control's coordinates) of the control with the
// frame kept in frameQ, made on first use for the owner with the corner radius
// and gap; a null control takes the ring away, and the frame stays for the
// next ring. A null owner stops the program.
void RingWithKeyboardFocusFrame(QPointer<KeyboardFocusFrame>& frameQ, QObject* owner, QWidget* controlQ,
                                QRectF const& rectInControl, double radius, double gapPt);

}  // namespace Main::Ui
