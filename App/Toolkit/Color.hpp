// Main::Ui::Color: the colour value of views, controls and the theme. A colour
// is a fixed colour, a system colour that follows the desktop's palette, or an
// appearance-dependent colour holding one fixed colour per appearance. Copies
// share one immutable core (Toolkit/ColorCore.hpp).
#pragma once

#include <QColor>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "Toolkit/Appearance.hpp"
#include "Toolkit/Geometry.hpp"  // RgbaColor

namespace Main::Ui {

namespace ColorNs {
class Core;
}  // namespace ColorNs

class Color;
using AppearanceToColorMap = std::unordered_map<Appearance, Color>;

class Color {
 public:
  // Opaque black, one process-wide core.
  Color();
  // A null core stops the program.
  static Color FromCore(std::shared_ptr<ColorNs::Core const> core);

  ColorNs::Core const* GetCore() const { return core_.get(); }
  bool IsSystemDynamic() const;
  bool IsCustomDynamic() const;
  // Only an appearance-dependent colour has a map; any other stops the program.
  AppearanceToColorMap const& GetAppearanceToColorMap() const;
  bool HasRgbaComponents(Appearance appearance) const;
  // Stops the program for a colour without components (every system colour).
  RgbaColor GetRgbaComponents(Appearance appearance) const;
  double GetAlpha(Appearance appearance) const;
  QColor GetNativeColorForAppearance(Appearance appearance) const;
  // The colour as drawn now, for the appearance in force.
  QColor GetNativeColor() const;

  // The native colour, or an invalid QColor when there is no colour.
  static QColor GetNativeColorQ(std::optional<Color> const& color);

  // Cached factories: equal keys (within 0.001 and with equal key hashes) give
  // colours that share one core for the life of the process.
  static Color MakeRgbaCached(double red, double green, double blue, double alpha);
  static Color MakeRgbHexCached(uint32_t rgb, double alpha);
  static Color MakeGrayCached(double white, double alpha);
  static Color MakeSystemCached(uint32_t index, double alpha);
  // Not cached. The map must be non-empty and hold fixed colours only.
  static Color MakeCustomDynamic(AppearanceToColorMap const& map);

  static Color MakeStandardBlack(double alpha);
  static Color MakeStandardBlue(double alpha);
  static Color MakeStandardBrown(double alpha);
  static Color MakeStandardCyan(double alpha);
  static Color MakeStandardDarkGray(double alpha);
  static Color MakeStandardGray(double alpha);
  static Color MakeStandardGreen(double alpha);
  static Color MakeStandardLightGray(double alpha);
  static Color MakeStandardMagenta(double alpha);
  static Color MakeStandardOrange(double alpha);
  static Color MakeStandardPurple(double alpha);
  static Color MakeStandardRed(double alpha);
  static Color MakeStandardWhite(double alpha);
  static Color MakeStandardYellow(double alpha);

  static Color MakeSystemControlAccent(double alpha);
  static Color MakeSystemControlBackground(double alpha);
  static Color MakeSystemTertiaryLabel(double alpha);
  static Color MakeSystemLabel(double alpha);
  static Color MakeSystemSecondaryLabel(double alpha);
  static Color MakeSystemSeparator(double alpha);
  static Color MakeSystemWindowBackground(double alpha);

 private:
  explicit Color(std::shared_ptr<ColorNs::Core const> core);

  std::shared_ptr<ColorNs::Core const> core_;
};

// Splits 0xRRGGBB into components of 0 to 1; higher bits are ignored. A null
// out pointer stops the program.
void ColorComponentsFromRgb24(uint32_t rgb, double* red, double* green, double* blue);

// Stops the program unless the map is non-empty and holds fixed colours only.
void CheckAppearanceToColorMap(AppearanceToColorMap const& map);

// Whether the colour's alpha is 1 within the geometry tolerance; false for an
// invalid colour.
bool IsNativeColorOpaque(QColor const& color);

}  // namespace Main::Ui
