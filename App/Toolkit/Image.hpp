// Images of the user interface: icons, button backgrounds, list badges,
// toolbar pieces. Every image comes from a named image resource (a PNG file
// and its @2x variant in the Resources folder); it is plain or stretchable
// (by the cap insets of "Images.cat"), optionally tinted, and optionally one
// variant per appearance. Images are immutable values sharing one core.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/String.hpp"
#include "Toolkit/Appearance.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Geometry.hpp"

class QWidget;

namespace Main::Ui {

namespace ImageNs {

// A loaded image resource: its bitmaps at one or more densities, and its size
// in points.
struct NativeImage {
  struct Representation {
    QImage bitmap;
    int widthPt = 0;  // the representation's width in points, truncated
  };
  std::vector<Representation> representations;
  Size sizePt;
};
using NativeImagePtr = std::shared_ptr<NativeImage const>;

// How a basic image is drawn.
struct BasicImage {
  uint8_t stretchable = 0;  // 1: stretched by its catalogue cap insets
  std::optional<Color> tintColor;
  NativeImagePtr nativeImage;
};

enum class Kind : int32_t {
  Basic = 0,
  CustomDynamic = 1,
};

class Core;

}  // namespace ImageNs

class Image;
using AppearanceToImageMap = std::unordered_map<Appearance, Image>;

class Image {
 public:
  // A null core stops the program.
  static Image FromCore(std::shared_ptr<ImageNs::Core const> core);

  ImageNs::Core const* GetCore() const { return core_.get(); }
  std::optional<Main::String> NameQ() const;
  bool DependsOnAppearance() const;
  Main::Ui::AppearanceToImageMap const& AppearanceToImageMap() const;
  ImageNs::BasicImage const& BasicImageFor(Appearance appearance) const;
  void InsetsPxFor(Appearance appearance, Inset* insets, double* outPixelsPerPoint, double pixelsPerPoint) const;
  void PixelSizeFor(Appearance appearance, Size* size, double* outPixelsPerPoint, double pixelsPerPoint) const;
  AxisMask StretchAxisMaskFor(Appearance appearance) const;
  // The cap insets in points for a screen of pixelsPerPoint.
  Inset InsetsPtFor(Appearance appearance, double pixelsPerPoint) const;

 private:
  explicit Image(std::shared_ptr<ImageNs::Core const> core) : core_(std::move(core)) {}

  std::shared_ptr<ImageNs::Core const> core_;
};

namespace ImageNs {

class Core {
 public:
  virtual ~Core() = default;
  virtual Kind GetKind() const = 0;
  virtual std::optional<Main::String> GetNameQ() const = 0;
  virtual bool DependsOnAppearance() const = 0;
  virtual Main::Ui::AppearanceToImageMap const& GetAppearanceToImageMap() const = 0;
  virtual BasicImage const& BasicImageFor(Appearance appearance) const = 0;
  virtual void InsetsPxFor(Appearance appearance, Inset* insets, double* outPixelsPerPoint,
                           double pixelsPerPoint) const = 0;
  virtual void PixelSizeFor(Appearance appearance, Size* size, double* outPixelsPerPoint,
                            double pixelsPerPoint) const = 0;
  virtual AxisMask StretchAxisMaskFor(Appearance appearance) const = 0;
};

// The resource's bitmaps: "<file name>.png" and, when present,
// "<file name>@2x.png" and "<file name>@3x.png", where the file name is the
// resource name with every "/" replaced by "--". A missing resource stops the
// program. Names are FileResource::ImageName values (ResourceNames.hpp), so
// the checks can find every image the program asks for.
NativeImagePtr LoadNamedNativeImage(FileResource::ImageName name);

// Cached per name: every request of a name gets the same core.
Image MakeCachedImage(FileResource::ImageName name);
Image MakeCachedStretchableImage(FileResource::ImageName name);
// Not cached. An appearance-dependent tint gives one variant per appearance of
// the tint.
Image MakeTintedImage(FileResource::ImageName name, Color const& tint);
Image MakeTintedStretchableImage(FileResource::ImageName name, Color const& tint);
Image MakeAppearanceImage(Main::Ui::AppearanceToImageMap map);

// The map must not be empty, hold no appearance-dependent image, and its
// images must agree on being stretchable and on having a tint.
void CheckAppearanceToImageMap(Main::Ui::AppearanceToImageMap const& map);

Size SizePtForPixelsPerPoint(Image const& image, Appearance appearance, double pixelsPerPoint);
// The loaded image to draw for the appearance.
NativeImagePtr GetNativeImageFor(Image const& image, Appearance appearance);
// The bitmap for a screen of targetPixelsPerPoint: the one of that density,
// else the smallest denser one, else the densest one.
void GetBestBitmap(NativeImage const& image, QImage* bitmap, double* outPixelsPerPoint,
                   double targetPixelsPerPoint);
// The bitmap drawn for a tint: the image's alpha filled with the colour.
QImage TintBitmap(QImage const& bitmap, QColor const& tint);

}  // namespace ImageNs

// The pixels per point of the grid the widget's subviews are framed on
// (kViewPixelsPerPoint, whatever the screen); a null widget stops the program.
double GetNativeViewPixelsPerPoint(QWidget const* view);

}  // namespace Main::Ui
