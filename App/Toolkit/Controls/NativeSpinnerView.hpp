// The native half of the spinner: an indeterminate busy indicator, a ring of
// twelve spokes whose brightest spoke turns round. It turns while it is shown
// in a window and rests while hidden (so an unshown one costs nothing); it
// comes in a small and a regular size, never takes the focus, and tells
// assistive technology it is a busy progress indicator.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>

#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/NativeView.hpp"

namespace Main::Ui {

class NativeSpinnerView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  enum class ControlSize : uint32_t {
    Regular = 0,
    Small = 1,
  };

  static constexpr double kRegularSizePt = 32;
  static constexpr double kSmallSizePt = 16;
  static constexpr int kSpokeCount = 12;
  // One step of the turn; a whole turn takes kSpokeCount steps.
  static constexpr int kStepIntervalMs = 80;

  // Regular size; turning as soon as it is visible.
  NativeSpinnerView();
  ~NativeSpinnerView() override;
  NativeSpinnerView(NativeSpinnerView const&) = delete;
  NativeSpinnerView& operator=(NativeSpinnerView const&) = delete;

  ControlSize GetControlSize() const { return controlSize_; }
  virtual void SetControlSize(ControlSize size);
  // The natural size of the control size, in points.
  Size GetIntrinsicContentSizePt() const;
  bool IsAnimating() const { return timer_.isActive(); }
  // Which spoke is brightest now (0 to kSpokeCount − 1).
  int GetPhase() const { return phase_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Step();

  ControlSize controlSize_ = ControlSize::Regular;
  QTimer timer_;
  int phase_ = 0;
};

}  // namespace Main::Ui
