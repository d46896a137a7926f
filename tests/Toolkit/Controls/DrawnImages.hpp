// Images painted in code for the control tests and the scene pictures: an
// Image whose bitmaps (one per density) are drawn by a function, optionally
// tinted and optionally stretchable between cap insets, with no resource files
// or registry.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Image.hpp"

namespace Main::Ui::Testing {

// Serves a single drawn bitmap set for every appearance, with point-based cap insets scaled to
// pixels on request.
class DrawnImageCore final : public ImageNs::Core {
 public:
  DrawnImageCore(ImageNs::BasicImage basic, std::optional<Inset> capInsetsQ)
      : basic_(std::move(basic)), capInsetsQ_(capInsetsQ) {}

  ImageNs::Kind GetKind() const override { return ImageNs::Kind::Basic; }
  std::optional<String> GetNameQ() const override { return std::nullopt; }
  // Only a custom dynamic tint can make the image differ between light and dark.
  bool DependsOnAppearance() const override { return basic_.tintColor && basic_.tintColor->IsCustomDynamic(); }
  AppearanceToImageMap const& GetAppearanceToImageMap() const override {
    // Since the kind is Basic, asking for a per-appearance map breaks a precondition; the check
    // stops the program and abort ends the function if it returns.
    CHECK(false);
    std::abort();
  }
  ImageNs::BasicImage const& BasicImageFor(Appearance) const override { return basic_; }
  void InsetsPxFor(Appearance, Inset* insets, double* outPixelsPerPoint, double pixelsPerPoint) const override {
    // With no cap insets every inset is zero; otherwise each is points times the scale, e.g. 4 pt
    // at 2 gives 8 px.
    Inset const pt = capInsetsQ_.value_or(Inset{});
    *insets = {pt.left * pixelsPerPoint, pt.right * pixelsPerPoint, pt.top * pixelsPerPoint,
               pt.bottom * pixelsPerPoint};
    *outPixelsPerPoint = pixelsPerPoint;
  }
  // The pixel size scales the point size, e.g. 20 by 10 points at 2 gives 40 by 20 pixels, and the
  // scale is handed back unchanged.
  void PixelSizeFor(Appearance, Size* size, double* outPixelsPerPoint, double pixelsPerPoint) const override {
    *size = {basic_.nativeImage->sizePt.width * pixelsPerPoint, basic_.nativeImage->sizePt.height * pixelsPerPoint};
    *outPixelsPerPoint = pixelsPerPoint;
  }
  AxisMask StretchAxisMaskFor(Appearance) const override {
    // Without cap insets the image never stretches; with them the axes follow the insets given.
    if (!capInsetsQ_) {
      return AxisMask::None;
    }
    return AxisMaskFromInsets(capInsetsQ_->left, capInsetsQ_->right, capInsetsQ_->top, capInsetsQ_->bottom);
  }

 private:
  ImageNs::BasicImage basic_;
  std::optional<Inset> capInsetsQ_;
};

// paint(painter, scale) draws in points: the painter is already scaled.
using ImagePainter = std::function<void(QPainter& painter, int scale)>;

inline Image MakeDrawnImage(int widthPt, int heightPt, ImagePainter const& paint,
                            std::optional<Color> tintQ = std::nullopt, std::optional<Inset> capInsetsQ = std::nullopt,
                            std::vector<int> const& scales = {1, 2}) {
  auto native = std::make_shared<ImageNs::NativeImage>();
  native->sizePt = {static_cast<double>(widthPt), static_cast<double>(heightPt)};
  for (int const scale : scales) {
    // One bitmap per scale, e.g. 24 points at scale 2 gives 48 pixels.
    QImage bitmap(widthPt * scale, heightPt * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before drawing.
    bitmap.fill(Qt::transparent);
    {
      // The painter lives in its own block so it finishes before the bitmap is stored.
      QPainter painter(&bitmap);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.scale(scale, scale);
      paint(painter, scale);
    }
    native->representations.push_back({bitmap, widthPt});
  }
  // The first field is 1 when cap insets are given, else 0.
  ImageNs::BasicImage basic{static_cast<uint8_t>(capInsetsQ ? 1 : 0), std::move(tintQ), native};
  return Image::FromCore(std::make_shared<DrawnImageCore const>(std::move(basic), capInsetsQ));
}

// A square of one colour.
inline Image MakeSolidImage(int sizePt, QColor color) {
  return MakeDrawnImage(sizePt, sizePt,
                        [color](QPainter& painter, int) { painter.fillRect(QRectF(0, 0, 1e4, 1e4), color); });
}

}  // namespace Main::Ui::Testing
