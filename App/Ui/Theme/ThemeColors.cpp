#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::Theme {

// Every value below is a function-local static: C++ makes it once even when
// first calls race, and a maker that throws leaves it unmade for the next call.

namespace {

Color G(double level, double alpha = 1.0) { return Color::MakeGrayCached(level, alpha); }
Color H(uint32_t rgb) { return Color::MakeRgbHexCached(rgb, 1.0); }
Color Black() { return Color::MakeStandardBlack(1.0); }
Color White() { return Color::MakeStandardWhite(1.0); }

// Made light value first, then dark; the map is only the maker's input.
Color Themed(Color const& light, Color const& dark) {
  return Color::MakeCustomDynamic({{Appearance::Default, light}, {Appearance::Dark, dark}});
}

// A frontness other than Main and NotMain: opaque black, made once.
Color const& UnknownFrontnessColor() {
  static Color const black;
  return black;
}

}  // namespace

Color const& EmptyListTitleColor() {
  static Color const color = Themed(G(0.75), G(0.4));
  return color;
}

Color const& EmptyListSubtitleColor() {
  static Color const color = Themed(G(0.5), G(0.5));
  return color;
}

Color const& ListBgColor() {
  static Color const color = Themed(H(0xFFFFFF), H(0x1E1E1E));
  return color;
}

Color const& ListRowBgColor() {
  static Color const color = Themed(H(0xF7F7F7), H(0x303030));
  return color;
}

Color const& PlacesRowSecondaryBgColor() {
  static Color const color = Themed(H(0xEBEBEB), H(0x404040));
  return color;
}

Color const& ListSeparatorColor() {
  static Color const color = Themed(G(0.95), G(0.25));
  return color;
}

Color const& ListButtonTitleColor() {
  static Color const color = Themed(G(0.2), G(0.8));
  return color;
}

Color const& ListWarningTextColor() {
  static Color const color = Themed(H(0xFF0000), H(0xFF0000));
  return color;
}

Color const& PlacesRowTitleColor() {
  static Color const color = Themed(Black(), White());
  return color;
}

Color const& SectionHeaderBgColor() {
  static Color const color = Themed(H(0x8592A6), H(0x2D3F59));
  return color;
}

Color const& SectionHeaderTextColor() {
  static Color const color = Themed(G(1.0), G(0.8));
  return color;
}

Color const& ProgressSubtitleColor() {
  static Color const color = Themed(G(0.25), G(0.75));
  return color;
}

Color const& NavigatorProgressSubtitleColor() {
  static Color const color = Themed(G(0.25), G(0.75));
  return color;
}

Color const& NavigatorRightBorderColor() {
  static Color const color = Themed(G(0.0, 0.2), G(0.0, 0.5));
  return color;
}

Color const& NavigatorBottomCoverColor() {
  static Color const color = Themed(G(0.75, 0.15), G(0.75, 0.15));
  return color;
}

Color const& IntroTextColor() {
  static Color const color = Themed(Black(), White());
  return color;
}

Color const& LinkColor() {
  static Color const color = Themed(H(0x0068DA), H(0x419CFF));
  return color;
}

Color const& ToolbarOnImageTintColor() {
  static Color const color = Themed(G(0.45), G(1.0));
  return color;
}

Color const& ProgressTitleColor() {
  static Color const color = Color::MakeSystemLabel(1.0);
  return color;
}

Color const& NavigatorProgressTitleColor() {
  static Color const color = Color::MakeSystemLabel(1.0);
  return color;
}

Color const& FormBgColor() {
  static Color const color = Color::MakeSystemWindowBackground(1.0);
  return color;
}

Color const& WindowBgColor() {
  static Color const color = Color::MakeSystemWindowBackground(1.0);
  return color;
}

Color const& ToolbarBgColor(WindowFrontness frontness) {
  switch (frontness) {
    case WindowFrontness::Main: {
      static Color const color = Themed(H(0xE6E6E6), H(0x424242));
      return color;
    }
    case WindowFrontness::NotMain: {
      static Color const color = Themed(H(0xF6F6F6), H(0x363636));
      return color;
    }
  }
  return UnknownFrontnessColor();
}

Color const& ToolbarBorderColor(WindowFrontness frontness) {
  switch (frontness) {
    case WindowFrontness::Main: {
      static Color const color = Themed(G(0.65), G(0.0));
      return color;
    }
    case WindowFrontness::NotMain: {
      static Color const color = Themed(G(0.7), G(0.0));
      return color;
    }
  }
  return UnknownFrontnessColor();
}

Color const& ToolbarButtonTitleColor(WindowFrontness frontness) {
  switch (frontness) {
    case WindowFrontness::Main: {
      static Color const color = Themed(G(0.18), G(0.83));
      return color;
    }
    case WindowFrontness::NotMain: {
      static Color const color = Themed(G(0.83), G(0.53));
      return color;
    }
  }
  return UnknownFrontnessColor();
}

Color const& ToolbarButtonDisabledTitleColor(WindowFrontness frontness) {
  return ToolbarDisabledImageTintColor(frontness);
}

Color const& ToolbarLabelTextColor(WindowFrontness frontness) {
  switch (frontness) {
    case WindowFrontness::Main: {
      static Color const color = Themed(G(0.18), G(0.73));
      return color;
    }
    case WindowFrontness::NotMain: {
      static Color const color = Themed(G(0.67), G(0.47));
      return color;
    }
  }
  return UnknownFrontnessColor();
}

Color const& ToolbarDisabledLabelTextColor(WindowFrontness frontness) {
  switch (frontness) {
    case WindowFrontness::Main: {
      static Color const color = Themed(G(0.54), G(0.5));
      return color;
    }
    case WindowFrontness::NotMain: {
      static Color const color = Themed(G(0.82), G(0.35));
      return color;
    }
  }
  return UnknownFrontnessColor();
}

Color const& ToolbarImageTintColor(WindowFrontness frontness) {
  switch (frontness) {
    case WindowFrontness::Main: {
      static Color const color = Themed(G(0.45), G(1.0));
      return color;
    }
    case WindowFrontness::NotMain: {
      static Color const color = Themed(G(0.83), G(0.53));
      return color;
    }
  }
  return UnknownFrontnessColor();
}

Color const& ToolbarDisabledImageTintColor(WindowFrontness frontness) {
  switch (frontness) {
    case WindowFrontness::Main: {
      static Color const color = Themed(G(0.75), G(0.61));
      return color;
    }
    case WindowFrontness::NotMain: {
      static Color const color = Themed(G(0.83), G(0.37));
      return color;
    }
  }
  return UnknownFrontnessColor();
}

Color const& BigButtonTitleColor(WindowFrontness frontness) {
  switch (frontness) {
    case WindowFrontness::Main: {
      static Color const color = Themed(G(1.0), G(1.0));
      return color;
    }
    case WindowFrontness::NotMain: {
      static Color const color = Themed(G(0.4), G(0.9));
      return color;
    }
  }
  return UnknownFrontnessColor();
}

Color const& BigButtonDisabledTitleColor(WindowFrontness frontness) {
  switch (frontness) {
    case WindowFrontness::Main: {
      static Color const color = Themed(G(0.5), G(0.45));
      return color;
    }
    case WindowFrontness::NotMain: {
      static Color const color = Themed(G(0.6), G(0.35));
      return color;
    }
  }
  return UnknownFrontnessColor();
}

Color const& NavigatorIconColor(WindowFrontness frontness) {
  switch (frontness) {
    case WindowFrontness::Main: {
      static Color const color = Themed(G(0.0, 0.4), G(1.0, 0.7));
      return color;
    }
    case WindowFrontness::NotMain: {
      static Color const color = Themed(G(0.25, 0.5), G(0.8, 0.6));
      return color;
    }
  }
  return UnknownFrontnessColor();
}

Font const& EmptyListTitleFont() {
  static Font const font = Font::MakeMediumSystem(26);
  return font;
}

Font const& EmptyListSubtitleFont() {
  static Font const font = Font::MakeDefaultSystem();
  return font;
}

}  // namespace Main::Ui::Theme
