// The keyboard focus ring of a control that has no room for it inside its own
// bounds (a push button's bevel fills the button): a widget beside the
// control, a child of the control's parent stacked above it, that draws the
// ring round a rectangle of the control and follows the control as it moves,
// resizes, hides, restacks or changes parent. The mouse and drops pass
// through it, it never takes the focus, and assistive technology leaves it out
// (Qt keeps focus frames out of its tree). Main thread only.
#pragma once

#include <QEvent>
#include <QFocusFrame>
#include <QObject>
#include <QPaintEvent>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace Main::Ui {

class KeyboardFocusFrame final : public QFocusFrame {
 public:
  // Rings nothing until Ring; the ring's corner radius and its gap from the
  // ringed rectangle, in points.
  KeyboardFocusFrame(double radius, double gapPt);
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
  // Takes the control's parent, geometry, stacking and visibility.
  void Follow();

  double radius_;
  double gapPt_;
  QPointer<QWidget> controlQ_;
  QRectF rectInControl_;
};

// Rings the rectangle (in the control's coordinates) of the control with the
// frame kept in frameQ, made on first use with the corner radius and gap; a
// null control takes the ring away, and the frame stays for the next ring.
void RingWithKeyboardFocusFrame(QPointer<KeyboardFocusFrame>& frameQ, QWidget* controlQ,
                                QRectF const& rectInControl, double radius, double gapPt);

}  // namespace Main::Ui
