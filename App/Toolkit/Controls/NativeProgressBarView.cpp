#include "Toolkit/Controls/NativeProgressBarView.hpp"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui {

namespace {

// The empty track: a faint shade of the text colour, so it shows on any background.
Color const& TrackColor() {
  static Color const color = Color::MakeCustomDynamic({
      {Appearance::Default, Color::MakeRgbaCached(0, 0, 0, 0.1)},
      {Appearance::Dark, Color::MakeRgbaCached(1, 1, 1, 0.16)},
  });
  return color;
}

// The indeterminate sweep covers this fraction of the track.
constexpr double kSweepFraction = 0.3;

// What assistive technology hears of a progress bar: its role and its value
// (0 to 1); an indeterminate bar is busy and has no value text. The container
// speaks for the bar it holds, which stays out of the tree.
class AccessibleProgressBar : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleProgressBar(NativeProgressBarContainerView* container)
      : QAccessibleWidget(container, QAccessible::ProgressBar), container_(container) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) {
      return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(QAccessibleInterface const*) const override { return -1; }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = Bar()->IsIndeterminate();
    if (ShowsNothing(widget())) {
      state.invisible = true;
    }
    return state;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) {
      if (Bar()->IsIndeterminate()) {
        return QString();
      }
      return QStringLiteral("%1%").arg(std::lround(Bar()->GetDoubleValue() * 100));
    }
    return QAccessibleWidget::text(t);
  }

  // QAccessibleValueInterface
  QVariant currentValue() const override { return Bar()->GetDoubleValue(); }
  void setCurrentValue(QVariant const&) override {}  // read-only
  QVariant maximumValue() const override { return 1.0; }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return 0.0; }

 private:
  NativeProgressBarView* Bar() const { return container_->GetProgressBarView(); }

  NativeProgressBarContainerView* container_;
};

// The bar inside a container is not an object of its own for assistive technology.
class HiddenAccessibleBar : public QAccessibleWidget {
 public:
  explicit HiddenAccessibleBar(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.invisible = true;
    return state;
  }
};

void InstallAccessibleProgressBarFactoriesOnce() {
  InstallAccessibleFactoryOnce<NativeProgressBarContainerView, AccessibleProgressBar>();
  InstallAccessibleFactoryOnce<NativeProgressBarView, HiddenAccessibleBar>();
}

// Only a bar that shows tells of its changes: a screen reader presents every
// progress bar's changes, hidden or clipped away as it may be (a second strip
// with the same run's bar), and would speak each value twice.
void NotifyValueChanged(QWidget* bar) {
  if (!QAccessible::isActive()) {
    return;
  }
  auto* const container = dynamic_cast<NativeProgressBarContainerView*>(bar->parentWidget());
  if (container != nullptr && container->isVisible() && !ShowsNothing(container)) {
    QAccessibleValueChangeEvent event(container, container->GetProgressBarView()->GetDoubleValue());
    QAccessible::updateAccessibility(&event);
  }
}

}  // namespace

NativeProgressBarView::NativeProgressBarView() {
  InstallAccessibleProgressBarFactoriesOnce();
  setFocusPolicy(Qt::NoFocus);
  timer_.setInterval(kSweepIntervalMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    phase_ = (phase_ + 1) % kSweepStepCount;
    update();
  });
}

NativeProgressBarView::~NativeProgressBarView() = default;

void NativeProgressBarView::SetDoubleValue(double value) {
  long const percentBefore = std::lround(value_ * 100);
  value_ = std::clamp(value, 0.0, 1.0);
  update();
  // Assistive technology has the value in whole percents (its value text): a
  // change within the same percent is none, and progress reported many times
  // a second would flood a screen reader, which then drops what matters.
  if (std::lround(value_ * 100) != percentBefore) {
    NotifyValueChanged(this);
  }
}

void NativeProgressBarView::SetIndeterminate(bool indeterminate) {
  indeterminate_ = indeterminate;
  // The sweep starts with its stretch well inside the track, so that a bar
  // switched to indeterminate shows at once that it is.
  phase_ = kSweepStepCount * 2 / 5;
  UpdateTimer();
  update();
}

void NativeProgressBarView::UpdateTimer() {
  if (indeterminate_ && isVisible()) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

Size NativeProgressBarView::GetIntrinsicContentSizePt() const { return Size{0, kIntrinsicHeightPt}; }

QSize NativeProgressBarView::sizeHint() const { return QSize(100, static_cast<int>(kIntrinsicHeightPt)); }

void NativeProgressBarView::showEvent(QShowEvent* event) {
  Base::showEvent(event);
  UpdateTimer();
}

void NativeProgressBarView::hideEvent(QHideEvent* event) {
  timer_.stop();
  Base::hideEvent(event);
}

void NativeProgressBarView::paintEvent(QPaintEvent* event) {
  Base::paintEvent(event);  // the background colour
  double const w = width();
  double const thickness = std::min<double>(kTrackThicknessPt, height());
  if (w <= 0 || thickness <= 0) {
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // The track sits on whole points, centred; its ends are round.
  double const top = std::round((height() - thickness) * 0.5);
  QRectF const track(0, top, w, thickness);
  double const radius = thickness * 0.5;
  QPainterPath trackPath;
  trackPath.addRoundedRect(track, radius, radius);
  painter.fillPath(trackPath, TrackColor().GetNativeColor());

  QColor const accent = Color::MakeSystemControlAccent(1).GetNativeColor();
  painter.setClipPath(trackPath);
  if (indeterminate_) {
    // A stretch of fill sweeps from before the left end to past the right end.
    double const length = w * kSweepFraction;
    double const start = -length + (w + length) * phase_ / kSweepStepCount;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(start, top, length, thickness), radius, radius);
    painter.fillPath(fill, accent);
  } else if (value_ > 0) {
    // A tiny value still shows as a round dot rather than a sliver.
    double const length = std::max(thickness, w * value_);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, top, length, thickness), radius, radius);
    painter.fillPath(fill, accent);
  }
}

NativeProgressBarContainerView::NativeProgressBarContainerView(NativeProgressBarView* bar)
    : bar_(bar != nullptr ? bar : new NativeProgressBarView()) {
  InstallAccessibleProgressBarFactoriesOnce();
  setFocusPolicy(Qt::NoFocus);
  bar_->setParent(this);
  bar_->show();
  PlaceBar();
}

NativeProgressBarContainerView::~NativeProgressBarContainerView() = default;

void NativeProgressBarContainerView::PlaceBar() {
  bar_->SetFramePt(Rect{{0, 0}, {static_cast<double>(width()), static_cast<double>(height())}});
}

void NativeProgressBarContainerView::LayOutSubviews() {
  Base::LayOutSubviews();
  PlaceBar();
}

void NativeProgressBarContainerView::resizeEvent(QResizeEvent* event) {
  Base::resizeEvent(event);
  PlaceBar();
}

}  // namespace Main::Ui
