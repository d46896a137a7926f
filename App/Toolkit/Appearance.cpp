#include "Toolkit/Appearance.hpp"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace Main::Ui {
namespace {

std::optional<Appearance>& ForcedAppearance() {
  static std::optional<Appearance> forced;
  return forced;
}

}  // namespace

Appearance AppearanceFromPalette(QPalette const& palette) {
  return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? Appearance::Dark
                                                                              : Appearance::Default;
}

Appearance GetCurrentAppearance() {
  if (std::optional<Appearance> const forced = ForcedAppearance()) {
    return *forced;
  }
  if (qGuiApp == nullptr) {
    return Appearance::Default;
  }
  // A palette change makes a new palette with a new cache key; the key seen last
  // tells whether the remembered answer still holds.
  static std::optional<qint64> lastKey;
  static Appearance lastAppearance = Appearance::Default;
  QPalette const palette = QGuiApplication::palette();
  if (lastKey != palette.cacheKey()) {
    lastKey = palette.cacheKey();
    lastAppearance = AppearanceFromPalette(palette);
  }
  return lastAppearance;
}

void SetForcedAppearanceQ(std::optional<Appearance> appearance) {
  ForcedAppearance() = appearance;
}

std::optional<Appearance> GetForcedAppearanceQ() {
  return ForcedAppearance();
}

void ConsiderAppearanceMatch(Appearance target, Appearance candidate, std::optional<Appearance>* best,
                             std::optional<int32_t>* score) {
  CHECK(best != nullptr);
  CHECK(score != nullptr);
  int32_t rating = 0;
  if (candidate != target) {
    auto const low = std::min(static_cast<int32_t>(target), static_cast<int32_t>(candidate));
    auto const high = std::max(static_cast<int32_t>(target), static_cast<int32_t>(candidate));
    CHECK(low == 0 && high == 1);
    rating = -1;
  }
  if (!score->has_value() || rating > **score) {
    *best = candidate;
    *score = rating;
  }
}

}  // namespace Main::Ui
