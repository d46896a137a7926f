// Main::Ui::Font: the font value given to labels, text fields and buttons: the
// desktop's system font in a few styles, or a font family by name. Copies share
// one immutable core; each factory caches its fonts for the life of the process.
//
// Sizes and metrics are in points, the unit of all geometry here: one point is
// one device-independent pixel at the standard 96 dots per inch. Qt measures
// font sizes in typographic points (1/72 inch), so a font of size N is a QFont
// of N × 0.75 Qt points; a desktop that scales text (a larger font DPI) scales
// these fonts with it.
#pragma once

#include <QFont>

#include <cstdint>
#include <memory>

#include "CommonCpp/String.hpp"

namespace Main::Ui {

class Font {
 public:
  class Core {
   public:
    explicit Core(QFont font) : font(std::move(font)) {}
    QFont const font;
  };

  // Qt points per point of ours.
  static constexpr double kQtPointsPerPoint = 0.75;

  // The system font at the system font size; one process-wide core.
  Font();
  // A null core stops the program.
  static Font FromCore(std::shared_ptr<Core const> core);
  // A new, uncached font over the given native font.
  static Font FromNativeFont(QFont const& font);

  // Cached factories; a size of 0 or less stops the program.
  static Font MakeSystem(int64_t size);
  static Font MakeBoldSystem(int64_t size);
  static Font MakeItalicSystem(int64_t size);
  static Font MakeMediumSystem(int64_t size);
  // Digits of one width, for numbers that change in place. The system font
  // when its digits already have one width (most desktop fonts), else the
  // desktop's fixed-width font.
  static Font MakeMonospacedDigitSystem(int64_t size);
  static Font MakeBoldMonospacedDigitSystem(int64_t size);
  // A font family by name; an unknown family gives the system font of the
  // size, cached under the name.
  static Font MakeNamed(String const& name, int64_t size);
  static Font MakeDefaultSystem();

  // The desktop's general font size in points, truncated.
  static int64_t GetSystemFontSizePt();

  void Assign(Font const& other) { core_ = other.core_; }
  Core const* GetCore() const { return core_.get(); }
  QFont const& GetNativeFont() const { return core_->font; }
  // The size in points, truncated.
  int64_t GetPointSize() const;
  // Metrics in points: the ascender above the baseline, the descender as a
  // positive depth below it, the cap and x heights.
  double GetAscender() const;
  double GetDescender() const;
  double GetCapHeight() const;
  double GetXHeight() const;

 private:
  explicit Font(std::shared_ptr<Core const> core);

  std::shared_ptr<Core const> core_;
};

}  // namespace Main::Ui
