/*
 * Wraps a shared, immutable core in the Color value and keeps four process-wide caches, one for
 * each kind of cached factory. Each cached factory works out a 64-bit hash from its arguments and
 * looks up a key made of those values and that hash. It calls the matching ColorNs maker only on a
 * miss, so repeated requests for nearly the same colour give Colors that share one core. Every
 * query on a Color is passed straight to its core. The caches are function-local statics: each is
 * built on first use and is never emptied.
 */
#include "Toolkit/Color.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "Toolkit/ColorCore.hpp"

namespace Main::Ui {
namespace {

// Truncation toward zero for the cache hashes; values outside the 64-bit range
// saturate and not-a-number counts as 0 instead of being undefined.
int64_t TruncToInt64(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  // 9223372036854775808.0 is 2^63, the first double past the int64 range; the static_cast below
  // would be undefined for it.
  if (value >= 9223372036854775808.0) {
    return std::numeric_limits<int64_t>::max();
  }
  // -2^63 itself fits in int64, so only values strictly below it saturate.
  if (value < -9223372036854775808.0) {
    return std::numeric_limits<int64_t>::min();
  }
  return static_cast<int64_t>(value);
}

// 64-bit wrapping sum of the hash terms.
uint64_t Wrap(int64_t term) {
  // Converting to unsigned is defined modulo 2^64, so sums of these terms wrap instead of
  // overflowing signed arithmetic.
  return static_cast<uint64_t>(term);
}

// A cache key carries its hash: two keys are the same only when their hashes
// are equal and their values are within the tolerance, so nearly equal keys in
// different buckets never meet, whatever the bucket count.
template <class Values>
struct Key {
  Values values;
  uint64_t hash;
};

struct KeyHash {
  template <class Values>
  size_t operator()(Key<Values> const& key) const noexcept {
    // The bucket comes straight from the stored hash, so keys with different hashes are never
    // compared by value.
    return static_cast<size_t>(key.hash);
  }
};

struct RgbaValues {
  double red;
  double green;
  double blue;
  double alpha;
  // Each component is compared with IsNearlyEqual, so values within the tolerance count as the
  // same.
  bool IsSame(RgbaValues const& o) const {
    return IsNearlyEqual(red, o.red) && IsNearlyEqual(green, o.green) && IsNearlyEqual(blue, o.blue) &&
           IsNearlyEqual(alpha, o.alpha);
  }
};

struct Rgb24Values {
  int64_t rgb;
  double alpha;
  bool IsSame(Rgb24Values const& o) const { return rgb == o.rgb && IsNearlyEqual(alpha, o.alpha); }
};

struct GrayValues {
  double white;
  double alpha;
  bool IsSame(GrayValues const& o) const { return IsNearlyEqual(white, o.white) && IsNearlyEqual(alpha, o.alpha); }
};

struct SystemValues {
  uint32_t index;
  double alpha;
  bool IsSame(SystemValues const& o) const { return index == o.index && IsNearlyEqual(alpha, o.alpha); }
};

struct KeySame {
  template <class Values>
  bool operator()(Key<Values> const& a, Key<Values> const& b) const {
    // Checking the hash first means the tolerance comparison only runs between keys that already
    // hash alike.
    return a.hash == b.hash && a.values.IsSame(b.values);
  }
};

template <class Values>
using ColorCache = std::unordered_map<Key<Values>, Color, KeyHash, KeySame>;

// On a hit, the stored Color is returned and shares its core. makeCore runs only on a miss, and
// its result is stored under the key before being returned.
template <class Values, class MakeCore>
Color FindOrMake(ColorCache<Values>& cache, Key<Values> const& key, MakeCore&& makeCore) {
  auto const found = cache.find(key);
  if (found != cache.end()) {
    return found->second;
  }
  Color const made = Color::FromCore(makeCore());
  cache.insert_or_assign(key, made);
  return made;
}

template <class Values>
ColorCache<Values>& Cache() {
  // There is one map per Values type. It is built on the first call and lives for the whole
  // process.
  static ColorCache<Values> cache = [] {
    ColorCache<Values> empty;
    empty.max_load_factor(1.0f);
    return empty;
  }();
  return cache;
}

}  // namespace

// Every default Color shares the black core, so default construction allocates nothing after the
// first.
Color::Color() : core_(ColorNs::GetBlackCore()) {}

Color::Color(std::shared_ptr<ColorNs::Core const> core) : core_(std::move(core)) {
  CHECK(core_);
}

Color Color::FromCore(std::shared_ptr<ColorNs::Core const> core) {
  return Color(std::move(core));
}

bool Color::IsSystemDynamic() const {
  return core_->IsSystemDynamic();
}

bool Color::IsCustomDynamic() const {
  return core_->IsCustomDynamic();
}

AppearanceToColorMap const& Color::GetAppearanceToColorMap() const {
  return core_->GetAppearanceToColorMap();
}

bool Color::HasRgbaComponents(Appearance appearance) const {
  return core_->HasRgbaComponents(appearance);
}

RgbaColor Color::GetRgbaComponents(Appearance appearance) const {
  return core_->GetRgbaComponents(appearance);
}

double Color::GetAlpha(Appearance appearance) const {
  return core_->GetAlpha(appearance);
}

QColor Color::GetNativeColorForAppearance(Appearance appearance) const {
  return core_->GetNativeColorForAppearance(appearance);
}

QColor Color::GetNativeColor() const {
  return core_->GetNativeColor();
}

QColor Color::GetNativeColorQ(std::optional<Color> const& color) {
  // An empty optional gives a default-constructed QColor, which isValid() reports as invalid.
  return color ? color->GetNativeColor() : QColor();
}

Color Color::MakeRgbaCached(double red, double green, double blue, double alpha) {
  // Each component gets its own scale. For example, red 0.5, green 0, blue 0 and alpha 1 give
  // 50000000000 + 0 + 0 + 100 = 50000000100. Two nearly equal colours whose scaled truncations
  // differ get separate cache entries.
  uint64_t const hash = Wrap(TruncToInt64(red * 1000 * 1000 * 1000 * 100)) +
                        Wrap(TruncToInt64(green * 1000 * 1000 * 100)) + Wrap(TruncToInt64(blue * 1000 * 100)) +
                        Wrap(TruncToInt64(alpha * 100));
  return FindOrMake(Cache<RgbaValues>(), {{red, green, blue, alpha}, hash},
                    [&] { return ColorNs::MakeRgbaCore(red, green, blue, alpha); });
}

Color Color::MakeRgbHexCached(uint32_t rgb, double alpha) {
  int64_t const wideRgb = rgb;
  // For example, 0xFF0000 (16711680) with alpha 1 hashes to 16711680000 + 100 = 16711680100.
  uint64_t const hash = Wrap(wideRgb) * 1000 + Wrap(TruncToInt64(alpha * 100));
  return FindOrMake(Cache<Rgb24Values>(), {{wideRgb, alpha}, hash},
                    [&] { return ColorNs::MakeRgb24Core(rgb, alpha); });
}

Color Color::MakeGrayCached(double white, double alpha) {
  // For example, white 0.5 with alpha 1 hashes to 100 + 50000 = 50100.
  uint64_t const hash = Wrap(TruncToInt64(alpha * 100 + white * 100000));
  return FindOrMake(Cache<GrayValues>(), {{white, alpha}, hash}, [&] { return ColorNs::MakeWhiteCore(white, alpha); });
}

Color Color::MakeSystemCached(uint32_t index, double alpha) {
  // The index is checked before hashing, so an out-of-range index stops the program before any
  // cache entry is made.
  CHECK(index < ColorNs::kSystemColorCount);
  uint64_t const hash = uint64_t{index} * 1000 + Wrap(TruncToInt64(alpha * 100));
  return FindOrMake(Cache<SystemValues>(), {{index, alpha}, hash},
                    [&] { return ColorNs::MakeSystemCore(index, alpha); });
}

Color Color::MakeCustomDynamic(AppearanceToColorMap const& map) {
  // The map is copied into the new core. The core's constructor runs CheckAppearanceToColorMap on
  // it, and each call makes a fresh core.
  return Color(ColorNs::MakeCustomDynamicCore(AppearanceToColorMap(map)));
}

Color Color::MakeStandardBlack(double alpha) { return MakeRgbHexCached(0x000000, alpha); }
Color Color::MakeStandardBlue(double alpha) { return MakeRgbHexCached(0x0000FF, alpha); }
Color Color::MakeStandardBrown(double alpha) { return MakeRgbHexCached(0x996633, alpha); }
Color Color::MakeStandardCyan(double alpha) { return MakeRgbHexCached(0x00FFFF, alpha); }
Color Color::MakeStandardDarkGray(double alpha) { return MakeRgbHexCached(0x404040, alpha); }
Color Color::MakeStandardGray(double alpha) { return MakeRgbHexCached(0x808080, alpha); }
Color Color::MakeStandardGreen(double alpha) { return MakeRgbHexCached(0x00FF00, alpha); }
Color Color::MakeStandardLightGray(double alpha) { return MakeRgbHexCached(0xBFBFBF, alpha); }
Color Color::MakeStandardMagenta(double alpha) { return MakeRgbHexCached(0xFF00FF, alpha); }
Color Color::MakeStandardOrange(double alpha) { return MakeRgbHexCached(0xFF8000, alpha); }
Color Color::MakeStandardPurple(double alpha) { return MakeRgbHexCached(0x800080, alpha); }
Color Color::MakeStandardRed(double alpha) { return MakeRgbHexCached(0xFF0000, alpha); }
Color Color::MakeStandardWhite(double alpha) { return MakeRgbHexCached(0xFFFFFF, alpha); }
Color Color::MakeStandardYellow(double alpha) { return MakeRgbHexCached(0xFFFF00, alpha); }

// These indices follow the SystemColor order, from ControlAccent = 0 to WindowBackground = 6.
Color Color::MakeSystemControlAccent(double alpha) { return MakeSystemCached(0, alpha); }
Color Color::MakeSystemControlBackground(double alpha) { return MakeSystemCached(1, alpha); }
Color Color::MakeSystemTertiaryLabel(double alpha) { return MakeSystemCached(2, alpha); }
Color Color::MakeSystemLabel(double alpha) { return MakeSystemCached(3, alpha); }
Color Color::MakeSystemSecondaryLabel(double alpha) { return MakeSystemCached(4, alpha); }
Color Color::MakeSystemSeparator(double alpha) { return MakeSystemCached(5, alpha); }
Color Color::MakeSystemWindowBackground(double alpha) { return MakeSystemCached(6, alpha); }

// For example, 0x00FF00 gives red 0, green 1 and blue 0.
void ColorComponentsFromRgb24(uint32_t rgb, double* red, double* green, double* blue) {
  CHECK(red != nullptr);
  CHECK(green != nullptr);
  CHECK(blue != nullptr);
  *red = ((rgb >> 16) & 255) / 255.0;
  *green = ((rgb >> 8) & 255) / 255.0;
  *blue = (rgb & 255) / 255.0;
}

void CheckAppearanceToColorMap(AppearanceToColorMap const& map) {
  CHECK(!map.empty());
  for (auto const& entry : map) {
    // Nested dynamic colours are refused, so resolving an appearance map reaches a fixed colour in
    // one step.
    CHECK(!entry.second.IsSystemDynamic());
    CHECK(!entry.second.IsCustomDynamic());
  }
}

bool IsNativeColorOpaque(QColor const& color) {
  // An alpha short of 1 by less than the tolerance still counts as opaque.
  return color.isValid() && color.alphaF() + kNearlyEqualTolerance > 1.0;
}

}  // namespace Main::Ui
