// The immutable cores behind Main::Ui::Color: a fixed colour, a system colour
// resolved from the desktop's palette, and an appearance-dependent colour that
// resolves its map with the appearance match rule.
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>
#include <memory>
#include <optional>

#include "Toolkit/Color.hpp"

namespace Main::Ui::ColorNs {

class Core {
 public:
  virtual ~Core() = default;
  virtual bool IsSystemDynamic() const = 0;
  virtual bool IsCustomDynamic() const = 0;
  virtual AppearanceToColorMap const& GetAppearanceToColorMap() const = 0;
  virtual bool HasRgbaComponents(Appearance appearance) const = 0;
  virtual RgbaColor GetRgbaComponents(Appearance appearance) const = 0;
  virtual double GetAlpha(Appearance appearance) const = 0;
  virtual QColor GetNativeColorForAppearance(Appearance appearance) const = 0;
  virtual QColor GetNativeColor() const = 0;
};

// A fixed colour; the appearance is ignored.
class BasicCore : public Core {
 public:
  // An invalid native colour stops the program.
  BasicCore(QColor native, std::optional<RgbaColor> components);

  bool IsSystemDynamic() const override { return false; }
  bool IsCustomDynamic() const override { return false; }
  AppearanceToColorMap const& GetAppearanceToColorMap() const override;
  bool HasRgbaComponents(Appearance appearance) const override;
  RgbaColor GetRgbaComponents(Appearance appearance) const override;
  double GetAlpha(Appearance appearance) const override;
  QColor GetNativeColorForAppearance(Appearance appearance) const override;
  QColor GetNativeColor() const override;

 private:
  QColor const native_;
  std::optional<RgbaColor> const components_;
};

// Which system colour; each plays one part of the desktop's palette.
enum class SystemColor : uint32_t {
  ControlAccent = 0,      // the highlight (selection) colour
  ControlBackground = 1,  // the base of lists and text entries
  TertiaryLabel = 2,      // disabled text
  Label = 3,              // window text
  SecondaryLabel = 4,     // placeholder text
  Separator = 5,          // mid tone
  WindowBackground = 6,   // window
};
inline constexpr uint32_t kSystemColorCount = 7;

// The palette group and role that play a system colour's part.
struct PaletteSlot {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};
PaletteSlot GetSystemColorPaletteSlot(SystemColor color);

// A fixed palette close to a stock GNOME (Adwaita) desktop in the light or the
// dark appearance. System colours take their values from it while an
// appearance is forced, and for an appearance other than the application
// palette's; offscreen renderings can install it as the application palette.
QPalette const& GetStandardPalette(Appearance appearance);

// A system colour for an appearance: from the application palette when no
// appearance is forced and the palette is of that appearance, else from the
// standard palette of the appearance. Its alpha is multiplied by `alpha`.
QColor ResolveSystemColor(SystemColor color, double alpha, Appearance appearance);

// A system colour: no components; its native colour is resolved at each call.
class SystemDynamicCore : public Core {
 public:
  SystemDynamicCore(SystemColor color, double alpha);

  bool IsSystemDynamic() const override { return true; }
  bool IsCustomDynamic() const override { return false; }
  AppearanceToColorMap const& GetAppearanceToColorMap() const override;
  bool HasRgbaComponents(Appearance appearance) const override;
  RgbaColor GetRgbaComponents(Appearance appearance) const override;
  double GetAlpha(Appearance appearance) const override;
  QColor GetNativeColorForAppearance(Appearance appearance) const override;
  QColor GetNativeColor() const override;

  SystemColor GetSystemColor() const { return color_; }

 private:
  SystemColor const color_;
  double const alpha_;
};

// One fixed colour per appearance; every per-appearance query is answered by
// the colour the match rule chooses, and GetNativeColor by the one chosen for
// the appearance in force.
class CustomDynamicCore : public Core {
 public:
  // The map must pass CheckAppearanceToColorMap.
  explicit CustomDynamicCore(AppearanceToColorMap map);

  bool IsSystemDynamic() const override { return false; }
  bool IsCustomDynamic() const override { return true; }
  AppearanceToColorMap const& GetAppearanceToColorMap() const override { return map_; }
  bool HasRgbaComponents(Appearance appearance) const override;
  RgbaColor GetRgbaComponents(Appearance appearance) const override;
  double GetAlpha(Appearance appearance) const override;
  QColor GetNativeColorForAppearance(Appearance appearance) const override;
  QColor GetNativeColor() const override;

  // The colour of the map chosen for the appearance (the last choice is kept).
  Color const& Resolve(Appearance appearance) const;

 private:
  AppearanceToColorMap const map_;
  // One-entry cache of the last resolution; main thread only.
  mutable std::optional<AppearanceMatch<Color>> match_;
};

// Makers. Each core is made with one shared allocation and never changes.
std::shared_ptr<Core const> GetBlackCore();  // process-wide, opaque black
std::shared_ptr<Core const> MakeRgbaCore(double red, double green, double blue, double alpha);
std::shared_ptr<Core const> MakeRgb24Core(uint32_t rgb, double alpha);
std::shared_ptr<Core const> MakeWhiteCore(double white, double alpha);
// Index 0 to 6 (SystemColor); any other stops the program.
std::shared_ptr<Core const> MakeSystemCore(uint32_t index, double alpha);
std::shared_ptr<Core const> MakeCustomDynamicCore(AppearanceToColorMap map);

}  // namespace Main::Ui::ColorNs
