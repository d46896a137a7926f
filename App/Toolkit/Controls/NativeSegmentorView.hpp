// The native half of the segmented control: a row of equally wide segments
// (each a title, an image or both) of which at most one is selected, painted
// by us as a desktop toggle group: a rounded track with the selected segment
// raised on it, in the colours of the appearance in force at each paint.
//
// The user selects a segment by clicking it (the selection changes when the
// button is released over the segment it went down on) or from the keyboard:
// the control takes the focus (click or Tab), Left and Right move the
// selection, Space selects the segment under the keyboard cursor when none is
// selected. A user change reaches the delegate once, only when the selected
// segment differs from the last one reported or set (ResetOldSelectedItemIndexQmo),
// so the program's own selections are never reported. Assistive technology
// sees a page tab list whose tabs carry the selected state; while the control
// has the focus, the tab under the keyboard cursor is the focused one, and
// each move of the cursor is a move of the focus.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/View/NativeView.hpp"

namespace Main::Ui {

class NativeSegmentorView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  class Delegate : public virtual Interface {
   public:
    // The user changed the selected segment.
    virtual void HandleSelection() = 0;
  };

  // Geometry of the painted control, in points.
  static constexpr double kContentHeightPt = 22;
  static constexpr double kSegmentHpaddingPt = 12;
  static constexpr double kMinSegmentWidthPt = 36;
  static constexpr double kImageTextSpacePt = 4;
  static constexpr double kCornerRadiusPt = 6;
  // The room around the painted control inside the view (the focus ring
  // draws there); the core declares the same as the view's paddings.
  static constexpr double kHpaddingPt = 2;
  static constexpr double kVpaddingPt = 4;

  // A null delegate stops the program. No segments, none selected, focusable.
  explicit NativeSegmentorView(Delegate* delegate);
  ~NativeSegmentorView() override;
  NativeSegmentorView(NativeSegmentorView const&) = delete;
  NativeSegmentorView& operator=(NativeSegmentorView const&) = delete;

  int64_t GetSegmentCount() const { return static_cast<int64_t>(segments_.size()); }
  // New segments have no title and no image; the selection is cleared when
  // its segment goes.
  virtual void SetSegmentCount(int64_t count);
  // An index outside the segments stops the program (for both).
  String const& GetLabel(int64_t segment) const;
  virtual void SetLabel(String const& label, int64_t segment);
  // Drawn as a template in the text colour, before the title.
  virtual void SetImageQ(std::optional<Image> const& imageQ, int64_t segment);

  // -1 when none is selected.
  int64_t GetSelectedSegment() const { return selected_; }
  // -1 selects none; anything else outside the segments stops the program.
  // Not reported to the delegate by itself (see ResetOldSelectedItemIndexQmo).
  virtual void SetSelectedSegment(int64_t segment);
  // The selected segment becomes the last one reported, so a program change
  // is not taken for a user change.
  virtual void ResetOldSelectedItemIndexQmo();

  // The painted control's size: equally wide segments that each fit the
  // widest content, on the pixel grid of the scale (paddings not included).
  virtual Size ComputeIntrinsicContentSizePt(double pixelsPerPoint) const;

  // In widget coordinates; an index outside the segments stops the program.
  QRectF ComputeSegmentRect(int64_t segment) const;
  // The segment at a point in widget coordinates, -1 for none.
  int64_t SegmentAt(QPointF point) const;
  // The segment Space selects and a focused control marks.
  int64_t GetKeyboardCursor() const { return cursor_; }

  // Expires when the view's own destructor starts. QWidget's destructor, which
  // runs after it, deletes the view's accessibility interfaces and may read
  // them first (Qt's own log, a reader during teardown): they answer as for a
  // control that is gone from then on.
  std::weak_ptr<void const> GetLifetime() const { return lifetime_; }

  bool TracksMousePresses() override { return isEnabled(); }
  bool IsWindowMovingPossibleAndEnabled() override { return false; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class AccessibleSegment;

  struct Segment {
    String label;
    std::optional<Image> imageQ;
  };

  QRectF ComputeControlRect() const;
  double ComputeSegmentContentWidthPt(Segment const& segment, double pixelsPerPoint) const;
  // The user's selection: selects, then reports when it differs from the last one.
  void SelectByUser(int64_t segment);
  void HandleSelectionAction();
  // Moves the segment under the keyboard cursor; a focused control tells
  // assistive technology that the focus went to its new tab.
  void MoveKeyboardCursor(int64_t segment);
  void NotifyAccessibilityFocus();
  void NotifyAccessibilitySelection();

  Delegate* delegate_;
  std::vector<Segment> segments_;
  int64_t selected_ = -1;
  int64_t oldSelectedItemIndexQmo_ = -1;
  int64_t cursor_ = 0;
  int64_t pressedSegment_ = -1;
  bool pressedInside_ = false;
  KeyboardFocusRing keyboardFocusRing_;
  std::shared_ptr<void const> lifetime_ = std::make_shared<char>();
};

}  // namespace Main::Ui
