// The native half of the progress bar: a thin rounded track with an accent
// fill, painted by us so that it looks the same on every desktop and follows
// light and dark at each paint. Determinate, it fills the fraction of its
// value (0 to 1); indeterminate, a short stretch of fill sweeps along the
// track while the bar is shown. It never takes the focus and tells assistive
// technology it is a progress bar with a value.
//
// The core's native view is the container, a plain view that carries the
// background colour and holds the bar filling its bounds.
#pragma once

#include <QTimer>
#include <QWidget>

#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/NativeView.hpp"

namespace Main::Ui {

class NativeProgressBarView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  // The bar's natural height; the track is drawn centred in it.
  static constexpr double kIntrinsicHeightPt = 18;
  static constexpr double kTrackThicknessPt = 6;
  // One step of the indeterminate sweep; a whole sweep takes kSweepStepCount steps.
  static constexpr int kSweepIntervalMs = 16;
  static constexpr int kSweepStepCount = 90;

  // Determinate at 0 (minimum 0, maximum 1).
  NativeProgressBarView();
  ~NativeProgressBarView() override;
  NativeProgressBarView(NativeProgressBarView const&) = delete;
  NativeProgressBarView& operator=(NativeProgressBarView const&) = delete;

  double GetDoubleValue() const { return value_; }
  // Clamped to [0, 1].
  virtual void SetDoubleValue(double value);
  bool IsIndeterminate() const { return indeterminate_; }
  // Starts the sweep (when shown) or stops it.
  virtual void SetIndeterminate(bool indeterminate);
  // The sweep runs only while indeterminate and shown.
  bool IsAnimating() const { return timer_.isActive(); }
  int GetSweepPhase() const { return phase_; }
  // No natural width: the layout gives the bar its width.
  virtual Size GetIntrinsicContentSizePt() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void UpdateTimer();

  double value_ = 0;
  bool indeterminate_ = false;
  QTimer timer_;
  int phase_ = 0;
};

class NativeProgressBarContainerView : public NativeViewOf<QWidget> {
 public:
  using Base = NativeViewOf<QWidget>;

  // Holds the given bar (a new one when null), which fills the container.
  explicit NativeProgressBarContainerView(NativeProgressBarView* bar = nullptr);
  ~NativeProgressBarContainerView() override;
  NativeProgressBarContainerView(NativeProgressBarContainerView const&) = delete;
  NativeProgressBarContainerView& operator=(NativeProgressBarContainerView const&) = delete;

  NativeProgressBarView* GetProgressBarView() const { return bar_; }

  void LayOutSubviews() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceBar();

  NativeProgressBarView* bar_;  // a child widget
};

}  // namespace Main::Ui
