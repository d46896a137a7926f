#include "Toolkit/Controls/NativeSpinnerView.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPen>
#include <QtMath>

#include <algorithm>

#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui {

namespace {

// What assistive technology hears of a spinner: a progress indicator that is
// busy, with no value.
class AccessibleSpinner : public QAccessibleWidget {
 public:
  explicit AccessibleSpinner(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = true;
    return state;
  }
};

}  // namespace

NativeSpinnerView::NativeSpinnerView() {
  InstallAccessibleFactoryOnce<NativeSpinnerView, AccessibleSpinner>();
  setFocusPolicy(Qt::NoFocus);
  timer_.setInterval(kStepIntervalMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
}

NativeSpinnerView::~NativeSpinnerView() = default;

void NativeSpinnerView::SetControlSize(ControlSize size) {
  controlSize_ = size;
  updateGeometry();
  update();
}

Size NativeSpinnerView::GetIntrinsicContentSizePt() const {
  double const side = controlSize_ == ControlSize::Small ? kSmallSizePt : kRegularSizePt;
  return Size{side, side};
}

QSize NativeSpinnerView::sizeHint() const {
  Size const size = GetIntrinsicContentSizePt();
  return QSize(qRound(size.width), qRound(size.height));
}

void NativeSpinnerView::showEvent(QShowEvent* event) {
  Base::showEvent(event);
  timer_.start();
}

void NativeSpinnerView::hideEvent(QHideEvent* event) {
  timer_.stop();
  Base::hideEvent(event);
}

void NativeSpinnerView::Step() {
  phase_ = (phase_ + 1) % kSpokeCount;
  update();
}

void NativeSpinnerView::paintEvent(QPaintEvent* event) {
  Base::paintEvent(event);  // the background colour
  double const side = std::min(width(), height());
  if (side <= 0) {
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() * 0.5, height() * 0.5);
  // Spokes from a little over a quarter of the side to just inside the edge.
  double const outer = side * 0.5 - side * 0.06;
  double const inner = side * 0.25;
  double const thickness = std::max(1.5, side * 0.09);
  QColor base = Color::MakeSystemLabel(1).GetNativeColor();
  for (int i = 0; i < kSpokeCount; ++i) {
    // The spoke at the phase is the brightest; those behind it fade.
    int const age = (phase_ - i + kSpokeCount) % kSpokeCount;
    QColor color = base;
    color.setAlphaF(static_cast<float>(base.alphaF() * (0.9 - 0.65 * age / (kSpokeCount - 1))));
    QPen pen(color, thickness, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    double const angle = qDegreesToRadians(-90.0 + 360.0 * i / kSpokeCount);
    painter.drawLine(QPointF(inner * qCos(angle), inner * qSin(angle)),
                     QPointF(outer * qCos(angle), outer * qSin(angle)));
  }
}

}  // namespace Main::Ui
