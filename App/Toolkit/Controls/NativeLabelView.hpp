// The native half of a label: a widget that lays out, measures and draws one
// text with Qt's text layout. It has a maximum line count, end truncation with
// "…", left / centre / right alignment, underline and a text colour resolved
// at each paint (so it follows light and dark with no notification), and tells
// the layout engine the size its text needs, where the ink lies inside that
// size, and where its first baseline and centre line are. Every measurement is
// made for a given number of pixels per point and lies on that pixel grid.
//
// The label core drives one; the custom button and the checkbox and radio
// containers create and drive their own through the same methods. Main thread
// only. Mouse presses pass through it (hit-testing mode 1); it never takes
// focus and shows itself to accessibility as static text named by its text.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/String.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Font.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/NativeView.hpp"

namespace Main::Ui {

class NativeLabelView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  // Empty text, StandardRegularFont, StandardLabelColor, left-aligned, at
  // most one line, no ellipsis, no underline, hit-testing mode 1.
  NativeLabelView();
  ~NativeLabelView() override;
  NativeLabelView(NativeLabelView const&) = delete;
  NativeLabelView& operator=(NativeLabelView const&) = delete;

  // The text, font and colour setters always drop the cached layouts and
  // repaint; the others only when the value changes. (Virtual so that a test
  // can watch what a core sends.)
  String const& GetText() const;
  virtual void SetText(String const& text);
  Font const& GetFont() const;
  virtual void SetFont(Font const& font);
  Color const& GetTextColor() const;
  virtual void SetTextColor(Color const& color);
  Halignment GetHalignment() const;
  virtual void SetHalignment(Halignment halignment);
  // Absent: no limit. A present value below 1 stops the program.
  std::optional<int64_t> GetMaxLineCountQ() const;
  virtual void SetMaxLineCountQ(std::optional<int64_t> maxLineCountQ);
  // End the last shown line with "…" when the text is cut.
  bool GetEllipsisize() const;
  virtual void SetEllipsisize(bool ellipsisize);
  bool GetUnderline() const;
  virtual void SetUnderline(bool underline);
  // SetBgColorQ (NativeViewProtocol) paints the background under the text.

  // The size of the text with no width limit (lines break only at the text's
  // own line breaks) and the inset of the ink inside that size; either
  // out-pointer may be null.
  void ComputeUnboundedGeometry(double pixelsPerPoint, Size* sizePtQ, Inset* visibleTextInsetPtQ);
  // The height the text needs at the given width and the ink's inset inside
  // that width and height; either out-pointer may be null.
  void ComputeWidthBoundedGeometry(double widthPt, double pixelsPerPoint, double* heightPtQ,
                                   Inset* visibleTextInsetPtQ);
  // The inset of the ink inside the current bounds, as drawn.
  Inset ComputeVisibleTextInsetPt(double pixelsPerPoint);
  // From the top of the unbounded size to the first baseline / centre line.
  double ComputeFirstBaselineYPt(double pixelsPerPoint);
  double ComputeFirstCenterlineYPt(double pixelsPerPoint);

  // The text of the lines drawn in the current bounds, one line per entry
  // joined by "\n", a truncated last line ending in "…".
  String ComputeDrawnText(double pixelsPerPoint);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Layouts;

  void InvalidateLayouts();
  // Fills the cached layout of the current bounds for the scale.
  void ProvideDrawing(double pixelsPerPoint);

  String text_;
  Font font_;
  Color textColor_;
  Halignment halignment_ = Halignment::Left;
  std::optional<int64_t> maxLineCountQ_ = 1;
  bool ellipsisize_ = false;
  bool underline_ = false;
  std::unique_ptr<Layouts> layouts_;
};

// Makes the accessibility of every NativeLabelView static text named by its
// text; done once by the constructor, callable again without harm.
void InstallNativeLabelViewAccessibility();

}  // namespace Main::Ui
