/*
 * Implements the image values declared with Image. A basic core holds one loaded resource with its
 * stretch flag and optional tint, and an appearance core maps each appearance to an image.
 * Factories load a resource's 1x bitmap and any @2x or @3x files into a NativeImage and wrap it;
 * plain and stretchable images are cached by name, while tinted ones are rebuilt on each call.
 * Image forwards each query to its core, and the appearance core forwards again to the variant it
 * resolves. Sizes and insets come back in pixels along with the density they were measured at, and
 * the helpers that return points divide by that density.
 */
#include "Toolkit/Image.hpp"

#include <QFileInfo>
#include <QPainter>
#include <QWidget>

#include <string>

#include "CommonCpp/Check.hpp"
#include "Toolkit/FileResource/Registry.hpp"

namespace Main::Ui {

namespace ImageNs {

namespace {

using Map = Main::Ui::AppearanceToImageMap;

class BasicCore final : public Core {
 public:
  BasicCore(Main::String name, BasicImage basic) : name_(std::move(name)), basic_(std::move(basic)) {
    CHECK(basic_.nativeImage != nullptr);
  }

  Kind GetKind() const override { return Kind::Basic; }
  std::optional<Main::String> GetNameQ() const override { return name_; }
  // Only a tint that itself depends on appearance makes a basic image depend on it; this file
  // builds basic cores only from plain tints or from no tint.
  bool DependsOnAppearance() const override { return basic_.tintColor && basic_.tintColor->IsCustomDynamic(); }
  Map const& GetAppearanceToImageMap() const override {
    // A basic image has no appearance map, so asking for one stops the program.
    CHECK(false);
    std::abort();
  }
  BasicImage const& BasicImageFor(Appearance) const override { return basic_; }

  void InsetsPxFor(Appearance, Inset* insets, double* outPixelsPerPoint, double pixelsPerPoint) const override {
    CHECK(insets != nullptr && outPixelsPerPoint != nullptr);
    // The catalogue insets are in points; scaling them by the requested density and echoing that
    // density back lets callers divide without loss.
    Inset const pt = FileResource::ImageInsetsForResourceName(name_);
    *insets = {pt.left * pixelsPerPoint, pt.right * pixelsPerPoint, pt.top * pixelsPerPoint,
               pt.bottom * pixelsPerPoint};
    *outPixelsPerPoint = pixelsPerPoint;
  }

  // Uses the 1x size scaled to the requested density: 24 points wide at 2 pixels per point reports
  // 48 with density 2.
  void PixelSizeFor(Appearance, Size* size, double* outPixelsPerPoint, double pixelsPerPoint) const override {
    CHECK(size != nullptr && outPixelsPerPoint != nullptr);
    *size = {basic_.nativeImage->sizePt.width * pixelsPerPoint, basic_.nativeImage->sizePt.height * pixelsPerPoint};
    *outPixelsPerPoint = pixelsPerPoint;
  }

  AxisMask StretchAxisMaskFor(Appearance) const override {
    // A non-stretchable image never stretches, whatever axes the registry records for its name.
    if (basic_.stretchable == 0) {
      return AxisMask::None;
    }
    return FileResource::GetApplicationRegistry().GetImageAxisMask(name_);
  }

 private:
  Main::String name_;
  BasicImage basic_;
};

class CustomDynamicCore final : public Core {
 public:
  // The map is moved in and not changed afterwards; each method below that takes an appearance
  // forwards to the variant Resolve returns.
  explicit CustomDynamicCore(Map map) : map_(std::move(map)) { map_.max_load_factor(1.0f); }

  Kind GetKind() const override { return Kind::CustomDynamic; }
  std::optional<Main::String> GetNameQ() const override { return std::nullopt; }
  bool DependsOnAppearance() const override { return true; }
  Map const& GetAppearanceToImageMap() const override { return map_; }
  BasicImage const& BasicImageFor(Appearance appearance) const override {
    return Resolve(appearance).BasicImageFor(appearance);
  }
  void InsetsPxFor(Appearance appearance, Inset* insets, double* outPixelsPerPoint,
                   double pixelsPerPoint) const override {
    Resolve(appearance).InsetsPxFor(appearance, insets, outPixelsPerPoint, pixelsPerPoint);
  }
  void PixelSizeFor(Appearance appearance, Size* size, double* outPixelsPerPoint,
                    double pixelsPerPoint) const override {
    Resolve(appearance).PixelSizeFor(appearance, size, outPixelsPerPoint, pixelsPerPoint);
  }
  AxisMask StretchAxisMaskFor(Appearance appearance) const override {
    return Resolve(appearance).StretchAxisMaskFor(appearance);
  }

  Image const& Resolve(Appearance appearance) const {
    // remembered_ is mutable, so this const method can hand it over.
    return ResolveAppearanceMatch<Image>(map_, appearance, remembered_);
  }

 private:
  Map map_;
  // The last resolution; the map never changes, so the pointer in it stays valid.
  mutable std::optional<AppearanceMatch<Image>> remembered_;
};

NativeImagePtr LoadNativeImage(Main::String const& name) {
  FileResource::Registry& registry = FileResource::GetApplicationRegistry();
  std::string const file = registry.FileNameFromResourceName(name).GetStdString();
  QString const base = QString::fromStdString(registry.GetResourcePath(Main::String(file + ".png")).GetStdString());
  auto image = std::make_shared<NativeImage>();
  // A missing or unreadable 1x file stops the program; its pixel size becomes the image's size in
  // points.
  QImage const base1x(base);
  CHECK(!base1x.isNull());
  image->sizePt = {static_cast<double>(base1x.width()), static_cast<double>(base1x.height())};
  // Every representation records the 1x width as its width in points, so GetBestBitmap's density
  // is the bitmap width over the 1x width: a 64-pixel @2x over a 32-pixel 1x gives 2.
  image->representations.push_back({base1x, base1x.width()});
  // Drops the four-character ".png" suffix to build the @2x and @3x names.
  QString const stem = base.left(base.size() - 4);
  for (int scale : {2, 3}) {
    QString const path = stem + QString("@%1x.png").arg(scale);
    // An absent variant is skipped, but one that exists and fails to load stops the program.
    if (QFileInfo(path).isFile()) {
      QImage const bitmap(path);
      CHECK(!bitmap.isNull());
      image->representations.push_back({bitmap, base1x.width()});
    }
  }
  return image;
}

// The flag is stored as 1 or 0 in BasicImage's byte.
Image MakeBasic(Main::String const& name, bool stretchable, std::optional<Color> tint, NativeImagePtr native) {
  return Image::FromCore(std::make_shared<BasicCore const>(
      name, BasicImage{static_cast<uint8_t>(stretchable ? 1 : 0), std::move(tint), std::move(native)}));
}

Image MakeTinted(Main::String const& name, Color const& tint, bool stretchable) {
  // Loaded once and shared by every variant, so a dynamic tint does not reread the files for each
  // appearance.
  NativeImagePtr const native = LoadNativeImage(name);
  if (!tint.IsCustomDynamic()) {
    return MakeBasic(name, stretchable, tint, native);
  }
  Map map;
  // One basic variant per appearance the tint defines, each with that appearance's colour;
  // MakeAppearanceImage then checks the map.
  for (auto const& [appearance, color] : tint.GetAppearanceToColorMap()) {
    map.emplace(appearance, MakeBasic(name, stretchable, color, native));
  }
  return MakeAppearanceImage(std::move(map));
}

Image MakeCached(Main::String const& name, bool stretchable) {
  // Two maps are kept because one name may be asked for both plain and stretchable; they are heap
  // objects that are never destroyed, so they last for the whole process.
  static auto* const plain = new std::unordered_map<Main::String, Image>();
  static auto* const stretchables = new std::unordered_map<Main::String, Image>();
  auto& cache = stretchable ? *stretchables : *plain;
  cache.max_load_factor(1.0f);
  if (auto const found = cache.find(name); found != cache.end()) {
    return found->second;
  }
  // Only a miss loads the files; emplace returns the stored Image, so the first caller gets the
  // same core as every later one.
  return cache.emplace(name, MakeBasic(name, stretchable, std::nullopt, LoadNativeImage(name))).first->second;
}

}  // namespace

NativeImagePtr LoadNamedNativeImage(FileResource::ImageName name) { return LoadNativeImage(name.ToString()); }

Image MakeCachedImage(FileResource::ImageName name) { return MakeCached(name.ToString(), false); }
Image MakeCachedStretchableImage(FileResource::ImageName name) { return MakeCached(name.ToString(), true); }
Image MakeTintedImage(FileResource::ImageName name, Color const& tint) {
  return MakeTinted(name.ToString(), tint, false);
}
Image MakeTintedStretchableImage(FileResource::ImageName name, Color const& tint) {
  return MakeTinted(name.ToString(), tint, true);
}

Image MakeAppearanceImage(Map map) {
  CheckAppearanceToImageMap(map);
  return Image::FromCore(std::make_shared<CustomDynamicCore const>(std::move(map)));
}

void CheckAppearanceToImageMap(Map const& map) {
  // Each entry is compared with the one before it, so all entries end up agreeing whatever order
  // the unordered_map visits them in.
  CHECK(!map.empty());
  std::optional<uint8_t> stretchable;
  std::optional<bool> tinted;
  for (auto const& [appearance, image] : map) {
    // Rejects nested appearance images, whose cores always report that they depend on appearance.
    CHECK(!image.DependsOnAppearance());
    BasicImage const& basic = image.BasicImageFor(appearance);
    CHECK(!stretchable || *stretchable == basic.stretchable);
    CHECK(!tinted || *tinted == basic.tintColor.has_value());
    stretchable = basic.stretchable;
    tinted = basic.tintColor.has_value();
  }
}

Size SizePtForPixelsPerPoint(Image const& image, Appearance appearance, double pixelsPerPoint) {
  Size pixels;
  double imagePixelsPerPoint = 0;
  // A basic core echoes pixelsPerPoint, so the division gives the point size back exactly and the
  // rounding below is skipped; rounding runs only when a core reports another density.
  image.PixelSizeFor(appearance, &pixels, &imagePixelsPerPoint, pixelsPerPoint);
  Size size = {pixels.width / imagePixelsPerPoint, pixels.height / imagePixelsPerPoint};
  if (!IsNearlyEqual(pixelsPerPoint, imagePixelsPerPoint)) {
    size = {RoundPtToPixels(size.width, pixelsPerPoint), RoundPtToPixels(size.height, pixelsPerPoint)};
  }
  return size;
}

NativeImagePtr GetNativeImageFor(Image const& image, Appearance appearance) {
  // An appearance image recurses into its resolved variant; a basic one returns its loaded image
  // directly.
  switch (image.GetCore()->GetKind()) {
    case Kind::CustomDynamic: {
      auto const* core = dynamic_cast<CustomDynamicCore const*>(image.GetCore());
      CHECK(core != nullptr);
      return GetNativeImageFor(core->Resolve(appearance), appearance);
    }
    case Kind::Basic: {
      auto const* core = dynamic_cast<BasicCore const*>(image.GetCore());
      CHECK(core != nullptr);
      return core->BasicImageFor(appearance).nativeImage;
    }
  }
  // Reached only for a kind value outside the enum.
  return nullptr;
}

void GetBestBitmap(NativeImage const& image, QImage* bitmap, double* outPixelsPerPoint,
                   double targetPixelsPerPoint) {
  CHECK(bitmap != nullptr && outPixelsPerPoint != nullptr);
  CHECK(!image.representations.empty());
  double const p = targetPixelsPerPoint;
  double const t = kNearlyEqualTolerance;
  NativeImage::Representation const* best = nullptr;
  double bestDensity = 0;
  for (NativeImage::Representation const& representation : image.representations) {
    CHECK(representation.widthPt >= 1 && representation.bitmap.width() >= 1);
    double const density = static_cast<double>(representation.bitmap.width()) / representation.widthPt;
    // A density matching the target ends the search at once.
    if (IsNearlyEqual(p, density)) {
      best = &representation;
      bestDensity = density;
      break;
    }
    if (best == nullptr) {
      best = &representation;
      bestDensity = density;
    } else if (bestDensity >= p - t ? (density < bestDensity - t && density > p + t) : density > bestDensity + t) {
      best = &representation;
      bestDensity = density;
    }
  }
  CHECK(!best->bitmap.isNull());
  *bitmap = best->bitmap;
  *outPixelsPerPoint = bestDensity;
}

QImage TintBitmap(QImage const& bitmap, QColor const& tint) {
  // The bitmap is converted to premultiplied ARGB first, so the composition below has an alpha
  // channel to work against.
  QImage tinted = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&tinted);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  // SourceIn keeps each pixel's alpha and replaces its colour with the tint, so a half-transparent
  // tint also halves the image's opacity.
  painter.fillRect(tinted.rect(), tint);
  return tinted;
}

}  // namespace ImageNs

Image Image::FromCore(std::shared_ptr<ImageNs::Core const> core) {
  CHECK(core != nullptr);
  return Image(std::move(core));
}

std::optional<Main::String> Image::NameQ() const { return core_->GetNameQ(); }
bool Image::DependsOnAppearance() const { return core_->DependsOnAppearance(); }
Main::Ui::AppearanceToImageMap const& Image::AppearanceToImageMap() const { return core_->GetAppearanceToImageMap(); }
ImageNs::BasicImage const& Image::BasicImageFor(Appearance appearance) const {
  return core_->BasicImageFor(appearance);
}
void Image::InsetsPxFor(Appearance appearance, Inset* insets, double* outPixelsPerPoint,
                        double pixelsPerPoint) const {
  core_->InsetsPxFor(appearance, insets, outPixelsPerPoint, pixelsPerPoint);
}
void Image::PixelSizeFor(Appearance appearance, Size* size, double* outPixelsPerPoint, double pixelsPerPoint) const {
  core_->PixelSizeFor(appearance, size, outPixelsPerPoint, pixelsPerPoint);
}
AxisMask Image::StretchAxisMaskFor(Appearance appearance) const { return core_->StretchAxisMaskFor(appearance); }

Inset Image::InsetsPtFor(Appearance appearance, double pixelsPerPoint) const {
  Inset pixels;
  double imagePixelsPerPoint = 0;
  InsetsPxFor(appearance, &pixels, &imagePixelsPerPoint, pixelsPerPoint);
  Inset insets = {pixels.left / imagePixelsPerPoint, pixels.right / imagePixelsPerPoint,
                  pixels.top / imagePixelsPerPoint, pixels.bottom / imagePixelsPerPoint};
  // As with sizes, rounding applies only when the core measured the insets at a density other than
  // the one asked for.
  if (!IsNearlyEqual(pixelsPerPoint, imagePixelsPerPoint)) {
    insets = {RoundPtToPixels(insets.left, pixelsPerPoint), RoundPtToPixels(insets.right, pixelsPerPoint),
              RoundPtToPixels(insets.top, pixelsPerPoint), RoundPtToPixels(insets.bottom, pixelsPerPoint)};
  }
  return insets;
}

double GetNativeViewPixelsPerPoint(QWidget const* view) {
  CHECK(view != nullptr);
  // The widget is only checked for null; every view gets the same grid.
  return kViewPixelsPerPoint;
}

}  // namespace Main::Ui
