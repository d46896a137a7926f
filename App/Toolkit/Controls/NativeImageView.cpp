/*
 * Paints one optional Image over the widget's bounds and describes it to assistive technology.
 * DrawImageInRect finds the density of the device really painted on, takes the bitmap
 * GetBestBitmap picks for it, tints it when a template fill is given, then draws it whole or in
 * nine stretched pieces. NativeImageView keeps a nominal rendering mode and template colour and
 * resolves the fill anew at each paint through ComputeTemplateFillQ. An animator's
 * TemplateColorLayer pushes presentation colours that win over the nominal one until
 * SetTemplateNativeColorQ clears them.
 */
#include "Toolkit/Controls/NativeImageView.hpp"

#include <QAccessibleWidget>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <array>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"

namespace Main::Ui {

namespace {

// An image as assistive technology sees it: a graphic named by the name the
// program gave it, else by its tool tip (a kind or result image); one that
// shows nothing is not visible.
class NativeImageAccessible final : public QAccessibleWidget {
 public:
  explicit NativeImageAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      // An empty accessible name falls back to the tool tip.
      return !widget()->accessibleName().isEmpty() ? widget()->accessibleName() : widget()->toolTip();
    }
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // The cast holds because the constructor installs this accessible for NativeImageView widgets.
    if (ShowsNothing(widget()) || !static_cast<NativeImageView const*>(widget())->GetImageQ()) {
      state.invisible = true;
    }
    return state;
  }
};

// The margins of a stretchable image on both sides of one axis, scaled down
// together when the target is too small for both.
void FitMargins(double* first, double* second, double length) {
  double const sum = *first + *second;
  // Example: margins 10 and 30 with length 20 give scale 0.5, so 5 and 15; a negative length
  // scales both to 0, and the sum check keeps the division off zero.
  if (sum > length && sum > 0) {
    double const scale = std::max(length, 0.0) / sum;
    *first *= scale;
    *second *= scale;
  }
}

void DrawStretched(QPainter& painter, QRectF const& target, QImage const& bitmap, double density, Inset insetsPt,
                   double targetPixelsPerPoint) {
  double const bitmapWidth = bitmap.width();
  double const bitmapHeight = bitmap.height();
  // Source margins in the bitmap's pixels, never past its middle.
  double sourceLeft = std::min(insetsPt.left * density, bitmapWidth);
  // Capped at what the left margin leaves, so the two source margins never overlap: width 40 with
  // insets 30 and 30 at density 1 gives 30 and 10.
  double sourceRight = std::min(insetsPt.right * density, bitmapWidth - sourceLeft);
  double sourceTop = std::min(insetsPt.top * density, bitmapHeight);
  double sourceBottom = std::min(insetsPt.bottom * density, bitmapHeight - sourceTop);
  // Target margins on the pixel grid, so neighbouring pieces meet without a seam.
  double left = RoundPtToPixels(sourceLeft / density, targetPixelsPerPoint);
  double right = RoundPtToPixels(sourceRight / density, targetPixelsPerPoint);
  double top = RoundPtToPixels(sourceTop / density, targetPixelsPerPoint);
  double bottom = RoundPtToPixels(sourceBottom / density, targetPixelsPerPoint);
  FitMargins(&left, &right, target.width());
  FitMargins(&top, &bottom, target.height());

  // Four edges per axis make three bands; corners keep their size, middle bands stretch.
  std::array<double, 4> const sourceX = {0, sourceLeft, bitmapWidth - sourceRight, bitmapWidth};
  std::array<double, 4> const sourceY = {0, sourceTop, bitmapHeight - sourceBottom, bitmapHeight};
  std::array<double, 4> const targetX = {target.left(), target.left() + left, target.right() - right, target.right()};
  std::array<double, 4> const targetY = {target.top(), target.top() + top, target.bottom() - bottom, target.bottom()};
  for (size_t row = 0; row < 3; ++row) {
    for (size_t column = 0; column < 3; ++column) {
      QRectF const source(sourceX[column], sourceY[row], sourceX[column + 1] - sourceX[column],
                          sourceY[row + 1] - sourceY[row]);
      QRectF const piece(targetX[column], targetY[row], targetX[column + 1] - targetX[column],
                         targetY[row + 1] - targetY[row]);
      // Zero insets leave empty edge pieces, and drawImage is skipped for them.
      if (source.width() > 0 && source.height() > 0 && piece.width() > 0 && piece.height() > 0) {
        painter.drawImage(piece, bitmap, source);
      }
    }
  }
}

}  // namespace

void DrawImageInRect(QPainter& painter, QRectF const& target, Image const& image, Appearance appearance,
                     std::optional<QColor> const& templateFillQ) {
  ImageNs::BasicImage const& basic = image.BasicImageFor(appearance);
  if (basic.nativeImage == nullptr || target.width() <= 0 || target.height() <= 0) {
    return;
  }
  // The density of what is really painted on: the screen, or an image a
  // widget is rendered into (a widget's own device reports its screen's).
  QPaintDevice const* device = painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : nullptr;
  if (device == nullptr) {
    device = painter.device();
  }
  // With no device at all, one pixel per point is assumed.
  double const pixelsPerPoint = device != nullptr ? device->devicePixelRatioF() : 1.0;
  QImage bitmap;
  double density = 0;
  ImageNs::GetBestBitmap(*basic.nativeImage, &bitmap, &density, pixelsPerPoint);
  if (templateFillQ) {
    bitmap = ImageNs::TintBitmap(bitmap, *templateFillQ);
  }
  // save/restore keeps the smooth-scaling hint from leaking into the caller's painter.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (image.StretchAxisMaskFor(appearance) == AxisMask::None) {
    painter.drawImage(target, bitmap, QRectF(bitmap.rect()));
  } else {
    // Insets are asked for at the chosen bitmap's density, matching the source pixel units
    // DrawStretched works in.
    DrawStretched(painter, target, bitmap, density, image.InsetsPtFor(appearance, density), pixelsPerPoint);
  }
  painter.restore();
}

class NativeImageView::TemplateColorLayer final : public Animator::Layer {
 public:
  explicit TemplateColorLayer(NativeImageView* view) : view_(view) {}
  Animator::LayerDelegate* GetLayerDelegateQ() override { return nullptr; }
  void ShowPresentationValue(String const& keyPath, QVariant const& value) override {
    // The QPointer turns null once the view is destroyed, so frames after that are dropped.
    if (view_ != nullptr && keyPath == TemplateColorKeyPath()) {
      view_->ShowTemplateColorPresentation(value.value<QColor>());
    }
  }

 private:
  QPointer<NativeImageView> view_;
};

String const& NativeImageView::TemplateColorKeyPath() {
  // Built once on first call; every caller gets the same object.
  static String const keyPath = MakeStringFromLiteral("backgroundColor");
  return keyPath;
}

NativeImageView::NativeImageView() {
  InstallAccessibleFactoryOnce<NativeImageView, NativeImageAccessible>();
  setFocusPolicy(Qt::NoFocus);
  SetHitTestingMode(1);
}

NativeImageView::~NativeImageView() = default;

void NativeImageView::SetImageQ(std::optional<Image> const& imageQ) {
  imageQ_ = imageQ;
  update();
}

void NativeImageView::SetImageRenderingMode(int32_t mode) {
  if (mode == nominalRenderingMode_) {
    return;
  }
  nominalRenderingMode_ = mode;
  update();
}

void NativeImageView::SetTemplateNativeColorQ(std::optional<Color> const& colorQ) {
  nominalTemplateColorQ_ = colorQ;
  // Dropping the animation's last frame lets the new nominal colour show at once.
  presentationTemplateColorQ_.reset();
  update();
}

int32_t NativeImageView::ComputeEffectiveRenderingMode(Appearance appearance) const {
  if (nominalRenderingMode_ == kRenderingTemplate) {
    return kRenderingTemplate;
  }
  // In mode 0 an image whose record for this appearance has a tint is still a template.
  if (imageQ_ && imageQ_->BasicImageFor(appearance).tintColor) {
    return kRenderingTemplate;
  }
  return kRenderingAsDrawn;
}

std::optional<QColor> NativeImageView::ComputeTemplateFillQ(Appearance appearance) const {
  if (ComputeEffectiveRenderingMode(appearance) != kRenderingTemplate) {
    return std::nullopt;
  }
  if (presentationTemplateColorQ_) {
    return presentationTemplateColorQ_;
  }
  // Under mode 0 the effective mode is a template only when imageQ_ holds an image with a tint, so
  // imageQ_ is dereferenced only in that case.
  std::optional<Color> const& colorQ = nominalRenderingMode_ == kRenderingTemplate
                                           ? nominalTemplateColorQ_
                                           : imageQ_->BasicImageFor(appearance).tintColor;
  if (!colorQ) {
    // A template with no colour at all is filled black.
    return QColor(Qt::black);
  }
  return colorQ->GetNativeColorForAppearance(appearance);
}

std::shared_ptr<Animator::Layer> NativeImageView::GetTemplateColorQLayer() {
  CHECK(ComputeEffectiveRenderingMode(GetCurrentAppearance()) == kRenderingTemplate);
  // Created on first request and reused, so the animator always drives the same layer.
  if (templateColorLayer_ == nullptr) {
    templateColorLayer_ = std::make_shared<TemplateColorLayer>(this);
  }
  return templateColorLayer_;
}

void NativeImageView::ShowTemplateColorPresentation(QColor const& color) {
  presentationTemplateColorQ_ = color;
  update();
}

void NativeImageView::paintEvent(QPaintEvent* event) {
  // The base class paints the background first; the image goes over it.
  Base::paintEvent(event);
  if (!imageQ_) {
    return;
  }
  Appearance const appearance = GetCurrentAppearance();
  QPainter painter(this);
  DrawImageInRect(painter, QRectF(rect()), *imageQ_, appearance, ComputeTemplateFillQ(appearance));
}

}  // namespace Main::Ui
