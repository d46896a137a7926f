/*
 * Builds Font values over QFonts: the desktop's general font at a size and weight, an italic
 * variant, a variant whose digits share one width, or a named family that falls back to the system
 * font. Each factory keeps its own static cache keyed by size, or by name and size, so repeated
 * requests return copies sharing one Core. Sizes are multiplied by kQtPointsPerPoint before
 * reaching QFont and divided by it when read back. Every path into the font database first checks
 * that a QGuiApplication exists.
 */
#include "Toolkit/Font.hpp"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <QGuiApplication>

#include <cmath>
#include <functional>
#include <unordered_map>

namespace Main::Ui {
namespace {

// The font database needs the GUI application.
QFont SystemFont(QFontDatabase::SystemFont which) {
  // A missing instance and a plain QCoreApplication both fail the cast, so calling any factory
  // before the GUI application exists stops the program.
  CHECK(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr);
  return QFontDatabase::systemFont(which);
}

QFont WithSize(QFont font, int64_t size) {
  // Size 16 becomes 12 Qt points; the font is taken by value, so the caller's QFont is left
  // unchanged.
  font.setPointSizeF(static_cast<double>(size) * Font::kQtPointsPerPoint);
  return font;
}

QFont SystemFontOfSize(int64_t size, QFont::Weight weight) {
  QFont font = WithSize(SystemFont(QFontDatabase::GeneralFont), size);
  font.setWeight(weight);
  return font;
}

// The font's size in Qt points, also for a font given in pixels.
double QtPointSize(QFont const& font) {
  // Qt reports a point size of -1 for a font sized in pixels; QFontInfo then gives the point size
  // of the font that was actually matched.
  return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

bool DigitsHaveOneWidth(QFont const& font) {
  QFontMetricsF const metrics(font);
  // Each digit from 1 to 9 is compared with the advance of 0, and a gap over 0.01 means the digits
  // are proportional.
  double const width = metrics.horizontalAdvance(QLatin1Char('0'));
  for (char digit = '1'; digit <= '9'; ++digit) {
    if (std::abs(metrics.horizontalAdvance(QLatin1Char(digit)) - width) > 0.01) {
      return false;
    }
  }
  return true;
}

QFont MonospacedDigitFontOfSize(int64_t size, QFont::Weight weight) {
  QFont font = SystemFontOfSize(size, weight);
  // Keeps the general font when its digits already line up; otherwise takes the desktop's
  // fixed-width font at the same size and weight.
  if (DigitsHaveOneWidth(font)) {
    return font;
  }
  QFont fixed = WithSize(SystemFont(QFontDatabase::FixedFont), size);
  fixed.setWeight(weight);
  return fixed;
}

bool FamilyExists(QString const& family) {
  // The comparison ignores case, so a name in lower case matches a family listed with capitals.
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

using SizeCache = std::unordered_map<int64_t, Font>;

Font FindOrMake(SizeCache& cache, int64_t size, std::function<QFont()> const& make) {
  // Checked before the lookup, so a size of 0 or less stops the program on every call, not only on
  // a miss.
  CHECK(size > 0);
  auto const found = cache.find(size);
  if (found != cache.end()) {
    return found->second;
  }
  // Only a miss calls make, so each cache builds a given size's QFont once; later calls return
  // copies sharing this core.
  Font const made = Font::FromNativeFont(make());
  cache.insert_or_assign(size, made);
  return made;
}

SizeCache MakeSizeCache() {
  SizeCache cache;
  cache.max_load_factor(1.0f);
  return cache;
}

struct NamedKey {
  String name;
  int64_t size;
  friend bool operator==(NamedKey const&, NamedKey const&) = default;
};

struct NamedKeyHash {
  size_t operator()(NamedKey const& key) const {
    // Hashes the name's std::string and XORs in the size; equality still compares both fields, so
    // keys that collide stay distinct.
    return std::hash<std::string>()(key.name.GetStdString()) ^ static_cast<size_t>(key.size);
  }
};

}  // namespace

Font::Font() {
  // Built on the first default construction and kept for the process, so every later default Font
  // shares this core and does not follow a later change of the desktop font.
  static Font const systemDefault = FromNativeFont(SystemFontOfSize(GetSystemFontSizePt(), QFont::Normal));
  core_ = systemDefault.core_;
}

Font::Font(std::shared_ptr<Core const> core) : core_(std::move(core)) {
  CHECK(core_);
}

Font Font::FromCore(std::shared_ptr<Core const> core) {
  return Font(std::move(core));
}

Font Font::FromNativeFont(QFont const& font) {
  return Font(std::make_shared<Core const>(font));
}

Font Font::MakeSystem(int64_t size) {
  // Each factory has its own static cache, so normal and bold fonts of one size are separate
  // entries.
  static SizeCache cache = MakeSizeCache();
  return FindOrMake(cache, size, [size] { return SystemFontOfSize(size, QFont::Normal); });
}

Font Font::MakeBoldSystem(int64_t size) {
  static SizeCache cache = MakeSizeCache();
  return FindOrMake(cache, size, [size] { return SystemFontOfSize(size, QFont::Bold); });
}

Font Font::MakeItalicSystem(int64_t size) {
  static SizeCache cache = MakeSizeCache();
  return FindOrMake(cache, size, [size] {
    QFont font = SystemFontOfSize(size, QFont::Normal);
    font.setItalic(true);
    return font;
  });
}

Font Font::MakeMediumSystem(int64_t size) {
  static SizeCache cache = MakeSizeCache();
  return FindOrMake(cache, size, [size] { return SystemFontOfSize(size, QFont::Medium); });
}

Font Font::MakeMonospacedDigitSystem(int64_t size) {
  static SizeCache cache = MakeSizeCache();
  return FindOrMake(cache, size, [size] { return MonospacedDigitFontOfSize(size, QFont::Normal); });
}

Font Font::MakeBoldMonospacedDigitSystem(int64_t size) {
  static SizeCache cache = MakeSizeCache();
  return FindOrMake(cache, size, [size] { return MonospacedDigitFontOfSize(size, QFont::Bold); });
}

Font Font::MakeNamed(String const& name, int64_t size) {
  CHECK(size > 0);
  // An immediately invoked lambda sets the load factor once, when the cache is first used.
  static std::unordered_map<NamedKey, Font, NamedKeyHash> cache = [] {
    std::unordered_map<NamedKey, Font, NamedKeyHash> empty;
    empty.max_load_factor(1.0f);
    return empty;
  }();
  NamedKey const key{name, size};
  auto const found = cache.find(key);
  if (found != cache.end()) {
    return found->second;
  }
  QString const family = MakeQString(name);
  // An unknown family is cached under its own name, so the database is searched only once per name
  // and size; QFont(family) keeps Qt's default weight.
  QFont const font = FamilyExists(family) ? WithSize(QFont(family), size) : SystemFontOfSize(size, QFont::Normal);
  Font const made = FromNativeFont(font);
  cache.insert_or_assign(key, made);
  return made;
}

Font Font::MakeDefaultSystem() {
  return MakeSystem(GetSystemFontSizePt());
}

int64_t Font::GetSystemFontSizePt() {
  // A desktop font of 10 Qt points is 13.33 points, which truncates to 13.
  return static_cast<int64_t>(QtPointSize(SystemFont(QFontDatabase::GeneralFont)) / kQtPointsPerPoint);
}

int64_t Font::GetPointSize() const {
  // Goes through QtPointSize, so a font sized in pixels still reports points.
  return static_cast<int64_t>(QtPointSize(core_->font) / kQtPointsPerPoint);
}

double Font::GetAscender() const {
  return QFontMetricsF(core_->font).ascent();
}

double Font::GetDescender() const {
  // Qt already measures the descent as a positive depth below the baseline.
  return QFontMetricsF(core_->font).descent();
}

double Font::GetCapHeight() const {
  return QFontMetricsF(core_->font).capHeight();
}

double Font::GetXHeight() const {
  return QFontMetricsF(core_->font).xHeight();
}

}  // namespace Main::Ui
