/*
 * Implements the three cores behind Color and the way system colours are resolved. BasicCore holds
 * a QColor plus optional exact components and ignores the appearance. SystemDynamicCore keeps only
 * which system colour it is and an alpha factor; at every query it maps these to a palette group
 * and role. It reads either the application palette or one of two built-in palettes.
 * CustomDynamicCore answers each query with the colour that ResolveAppearanceMatch picks from its
 * map. The Make functions at the end build each kind as a shared const core.
 */
#include "Toolkit/ColorCore.hpp"

#include <QGuiApplication>

#include <algorithm>
#include <exception>
#include <utility>

namespace Main::Ui::ColorNs {
namespace {

// Qt refuses an alpha outside 0 to 1 (the colour would be invalid); the
// components themselves keep the values given.
QColor MakeNativeRgba(double red, double green, double blue, double alpha) {
  // For example, an alpha of 1.5 gives a native alpha of 1, while the RgbaColor still holds 1.5,
  // and BasicCore::GetAlpha returns that 1.5.
  return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                          static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

// Every part of a palette that widgets draw with, in the three groups.
struct PaletteColors {
  QRgb window;
  QRgb windowText;
  QRgb base;
  QRgb alternateBase;
  QRgb button;
  QRgb highlight;
  QRgb highlightedText;
  QRgb secondaryText;
  QRgb disabledText;
  QRgb separator;
  QRgb light;
  QRgb dark;
  QRgb shadow;
  QRgb link;
  QRgb linkVisited;
};

QPalette MakePalette(PaletteColors const& c) {
  QPalette palette;
  // All three groups get the same colours except the text roles, which use disabledText in the
  // Disabled group. TertiaryLabel's slot, Disabled/WindowText, reads that colour.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    bool const disabled = group == QPalette::Disabled;
    QColor const text(disabled ? c.disabledText : c.windowText);
    palette.setColor(group, QPalette::Window, QColor(c.window));
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, QColor(c.base));
    palette.setColor(group, QPalette::AlternateBase, QColor(c.alternateBase));
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::Button, QColor(c.button));
    palette.setColor(group, QPalette::ButtonText, text);
    // BrightText is white in both palettes, whatever the other colours are.
    palette.setColor(group, QPalette::BrightText, QColor(Qt::white));
    palette.setColor(group, QPalette::Highlight, QColor(c.highlight));
    palette.setColor(group, QPalette::HighlightedText, QColor(c.highlightedText));
    palette.setColor(group, QPalette::PlaceholderText, QColor(c.secondaryText));
    palette.setColor(group, QPalette::Light, QColor(c.light));
    // Midlight reuses the light colour. Mid takes the separator colour, which is the slot
    // SystemColor::Separator reads.
    palette.setColor(group, QPalette::Midlight, QColor(c.light));
    palette.setColor(group, QPalette::Mid, QColor(c.separator));
    palette.setColor(group, QPalette::Dark, QColor(c.dark));
    palette.setColor(group, QPalette::Shadow, QColor(c.shadow));
    // Tool tips use the base colour and windowText in every group, the Disabled group included.
    palette.setColor(group, QPalette::ToolTipBase, QColor(c.base));
    palette.setColor(group, QPalette::ToolTipText, QColor(c.windowText));
    palette.setColor(group, QPalette::Link, QColor(c.link));
    palette.setColor(group, QPalette::LinkVisited, QColor(c.linkVisited));
  }
  return palette;
}

// Adwaita's colours as GNOME draws them; the secondary, disabled and separator
// tones are its translucent foregrounds flattened onto the window colour.
QPalette MakeLightPalette() {
  return MakePalette({.window = 0xFAFAFA,
                      .windowText = 0x323232,
                      .base = 0xFFFFFF,
                      .alternateBase = 0xF4F4F4,
                      .button = 0xEBEBEB,
                      .highlight = 0x3584E4,
                      .highlightedText = 0xFFFFFF,
                      .secondaryText = 0x8C8C8C,
                      .disabledText = 0xBEBEBE,
                      .separator = 0xD5D5D5,
                      .light = 0xFFFFFF,
                      .dark = 0xB0B0B0,
                      .shadow = 0x808080,
                      .link = 0x1C71D8,
                      .linkVisited = 0x813D9C});
}

QPalette MakeDarkPalette() {
  return MakePalette({.window = 0x242424,
                      .windowText = 0xFFFFFF,
                      .base = 0x1E1E1E,
                      .alternateBase = 0x2A2A2A,
                      .button = 0x3A3A3A,
                      .highlight = 0x3584E4,
                      .highlightedText = 0xFFFFFF,
                      .secondaryText = 0x9C9C9C,
                      .disabledText = 0x666666,
                      .separator = 0x454545,
                      .light = 0x505050,
                      .dark = 0x121212,
                      .shadow = 0x000000,
                      .link = 0x78AEED,
                      .linkVisited = 0xC061CB});
}

}  // namespace

BasicCore::BasicCore(QColor native, std::optional<RgbaColor> components)
    : native_(native), components_(components) {
  // MakeNativeRgba clamps alpha first, so the alpha alone never makes this check fail.
  CHECK(native_.isValid());
}

AppearanceToColorMap const& BasicCore::GetAppearanceToColorMap() const {
  // CHECK(false) stops the program. The std::terminate call lets the function end without
  // returning a reference.
  CHECK(false);
  std::terminate();
}

bool BasicCore::HasRgbaComponents(Appearance) const {
  return components_.has_value();
}

RgbaColor BasicCore::GetRgbaComponents(Appearance) const {
  CHECK(components_.has_value());
  return *components_;
}

// The components keep the alpha exactly; the native colour holds 16 bits of it.
double BasicCore::GetAlpha(Appearance) const {
  return components_ ? components_->alpha : native_.alphaF();
}

QColor BasicCore::GetNativeColorForAppearance(Appearance) const {
  return native_;
}

QColor BasicCore::GetNativeColor() const {
  return native_;
}

PaletteSlot GetSystemColorPaletteSlot(SystemColor color) {
  // Each enumerator maps to exactly one group and role.
  switch (color) {
    case SystemColor::ControlAccent:
      return {QPalette::Active, QPalette::Highlight};
    case SystemColor::ControlBackground:
      return {QPalette::Active, QPalette::Base};
    case SystemColor::TertiaryLabel:
      return {QPalette::Disabled, QPalette::WindowText};
    case SystemColor::Label:
      return {QPalette::Active, QPalette::WindowText};
    case SystemColor::SecondaryLabel:
      return {QPalette::Active, QPalette::PlaceholderText};
    case SystemColor::Separator:
      return {QPalette::Active, QPalette::Mid};
    case SystemColor::WindowBackground:
      return {QPalette::Active, QPalette::Window};
  }
  // Only a value outside the enumerators, such as one cast from an out-of-range integer, reaches
  // this point.
  CHECK(false);
  std::terminate();
}

QPalette const& GetStandardPalette(Appearance appearance) {
  // Each palette is built on the first call, and the returned references stay valid for the whole
  // process.
  static QPalette const light = MakeLightPalette();
  static QPalette const dark = MakeDarkPalette();
  return appearance == Appearance::Dark ? dark : light;
}

QColor ResolveSystemColor(SystemColor color, double alpha, Appearance appearance) {
  PaletteSlot const slot = GetSystemColorPaletteSlot(color);
  QColor resolved;
  // Three things must all hold: no appearance is forced, a QGuiApplication exists, and the current
  // appearance is the one asked for. Otherwise, for example when light is asked for while the
  // desktop is dark, the built-in palette of that appearance is used.
  if (!GetForcedAppearanceQ() && qGuiApp != nullptr && GetCurrentAppearance() == appearance) {
    resolved = QGuiApplication::palette().color(slot.group, slot.role);
  } else {
    resolved = GetStandardPalette(appearance).color(slot.group, slot.role);
  }
  // An alpha of 1 or more leaves the palette's alpha as it is. A smaller alpha scales it, and
  // negatives act as 0. For example, a palette alpha of 1 with alpha 0.5 gives 0.5, and alpha -1
  // gives 0.
  if (alpha < 1.0) {
    resolved.setAlphaF(static_cast<float>(resolved.alphaF() * std::max(alpha, 0.0)));
  }
  return resolved;
}

SystemDynamicCore::SystemDynamicCore(SystemColor color, double alpha) : color_(color), alpha_(alpha) {
  // The enum can be cast from any uint32_t, so the range is checked here as well as in
  // MakeSystemCore.
  CHECK(static_cast<uint32_t>(color) < kSystemColorCount);
}

AppearanceToColorMap const& SystemDynamicCore::GetAppearanceToColorMap() const {
  CHECK(false);
  std::terminate();
}

bool SystemDynamicCore::HasRgbaComponents(Appearance) const {
  return false;
}

RgbaColor SystemDynamicCore::GetRgbaComponents(Appearance) const {
  CHECK(false);
  std::terminate();
}

double SystemDynamicCore::GetAlpha(Appearance appearance) const {
  // The alpha is read from the resolved colour, so it includes the palette's own alpha and can
  // change when the palette changes.
  return GetNativeColorForAppearance(appearance).alphaF();
}

QColor SystemDynamicCore::GetNativeColorForAppearance(Appearance appearance) const {
  return ResolveSystemColor(color_, alpha_, appearance);
}

QColor SystemDynamicCore::GetNativeColor() const {
  // The colour is resolved anew on each call, so a palette or appearance change shows without
  // making a new Color.
  return ResolveSystemColor(color_, alpha_, GetCurrentAppearance());
}

CustomDynamicCore::CustomDynamicCore(AppearanceToColorMap map) : map_(std::move(map)) {
  // The check runs on map_ because the parameter has already been moved from.
  CheckAppearanceToColorMap(map_);
}

Color const& CustomDynamicCore::Resolve(Appearance appearance) const {
  // match_ is mutable so this const query can store the last resolution for
  // ResolveAppearanceMatch.
  return ResolveAppearanceMatch<Color>(map_, appearance, match_);
}

bool CustomDynamicCore::HasRgbaComponents(Appearance appearance) const {
  // The chosen colour passed CheckAppearanceToColorMap, so it is a fixed colour and the appearance
  // passed on is ignored.
  return Resolve(appearance).HasRgbaComponents(appearance);
}

RgbaColor CustomDynamicCore::GetRgbaComponents(Appearance appearance) const {
  return Resolve(appearance).GetRgbaComponents(appearance);
}

double CustomDynamicCore::GetAlpha(Appearance appearance) const {
  return Resolve(appearance).GetAlpha(appearance);
}

QColor CustomDynamicCore::GetNativeColorForAppearance(Appearance appearance) const {
  return Resolve(appearance).GetNativeColorForAppearance(appearance);
}

QColor CustomDynamicCore::GetNativeColor() const {
  // GetNativeColor follows the current appearance; the Resolve cache keeps repeated calls for the
  // same appearance cheap.
  return GetNativeColorForAppearance(GetCurrentAppearance());
}

std::shared_ptr<Core const> GetBlackCore() {
  // This core is built on the first call and shared by every default-constructed Color.
  static std::shared_ptr<Core const> const black = MakeRgbaCore(0, 0, 0, 1);
  return black;
}

std::shared_ptr<Core const> MakeRgbaCore(double red, double green, double blue, double alpha) {
  return std::make_shared<BasicCore const>(MakeNativeRgba(red, green, blue, alpha),
                                           RgbaColor{red, green, blue, alpha});
}

std::shared_ptr<Core const> MakeRgb24Core(uint32_t rgb, double alpha) {
  double red = 0;
  double green = 0;
  double blue = 0;
  // Splitting the value into components from 0 to 1 makes a hex colour the same kind of core, with
  // exact components, as MakeRgbaCore gives.
  ColorComponentsFromRgb24(rgb, &red, &green, &blue);
  return MakeRgbaCore(red, green, blue, alpha);
}

std::shared_ptr<Core const> MakeWhiteCore(double white, double alpha) {
  // This is the RGBA core with all three components set to white.
  return std::make_shared<BasicCore const>(MakeNativeRgba(white, white, white, alpha),
                                           RgbaColor{white, white, white, alpha});
}

std::shared_ptr<Core const> MakeSystemCore(uint32_t index, double alpha) {
  CHECK(index < kSystemColorCount);
  // The index is checked here and again in the SystemDynamicCore constructor before the enum is
  // used.
  return std::make_shared<SystemDynamicCore const>(static_cast<SystemColor>(index), alpha);
}

std::shared_ptr<Core const> MakeCustomDynamicCore(AppearanceToColorMap map) {
  return std::make_shared<CustomDynamicCore const>(std::move(map));
}

}  // namespace Main::Ui::ColorNs
