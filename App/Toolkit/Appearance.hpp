// The two appearances the user interface draws in (light and dark), the
// appearance in force, and the one rule by which appearance-dependent values
// (colours, images) choose the variant for an appearance.
#pragma once

#include <cstdint>
#include <optional>

#include "CommonCpp/Check.hpp"

class QPalette;

namespace Main::Ui {

// Value 2 is reserved: never available, and the match rule pairs it with
// nothing but itself.
enum class Appearance : int32_t {
  Default = 0,  // light
  Dark = 1,
};

// The appearance in force for the application: the forced one when a test
// forced one, else derived from the application palette (see
// AppearanceFromPalette). The palette is looked at again only when it changed
// (its cache key differs from the one seen last), so the usual call is a
// comparison. Without an application there is no palette: Default.
Appearance GetCurrentAppearance();

// Dark when the lightness of the palette's window colour is below 0.5.
Appearance AppearanceFromPalette(QPalette const& palette);

// Forcing the appearance, for tests and offscreen renderings: while one is
// forced, GetCurrentAppearance answers it and system colours take the standard
// values of that appearance instead of the application palette's. Main thread only.
void SetForcedAppearanceQ(std::optional<Appearance> appearance);
std::optional<Appearance> GetForcedAppearanceQ();

// Forces an appearance for its lifetime and then restores the previous state.
class ScopedForcedAppearance {
 public:
  explicit ScopedForcedAppearance(Appearance appearance) : previous_(GetForcedAppearanceQ()) {
    SetForcedAppearanceQ(appearance);
  }
  ~ScopedForcedAppearance() { SetForcedAppearanceQ(previous_); }
  ScopedForcedAppearance(ScopedForcedAppearance const&) = delete;
  ScopedForcedAppearance& operator=(ScopedForcedAppearance const&) = delete;

 private:
  std::optional<Appearance> previous_;
};

// The remembered result of a match, for holders that resolve often.
template <class V>
struct AppearanceMatch {
  Appearance targetAppearance;
  Appearance bestAvailableAppearance;
  V const* bestAvailableValue;  // points into the holder's own map
};

// One step of the match rule: scores the candidate against the target (0 when
// equal, -1 otherwise) and keeps it when there is no best yet or it scores
// strictly higher. Two different appearances may only be 0 and 1; any other
// pair, and a missing out pointer, stops the program.
void ConsiderAppearanceMatch(Appearance target, Appearance candidate, std::optional<Appearance>* best,
                             std::optional<int32_t>* score);

// The key of the map to use for the target: the target itself when the map has
// it, else the best candidate in the map's iteration order. An empty map stops
// the program.
template <class Map>
Appearance MatchAppearance(Map const& map, Appearance target) {
  CHECK(!map.empty());
  if (map.find(target) != map.end()) {
    return target;
  }
  std::optional<Appearance> best;
  std::optional<int32_t> score;
  for (auto const& entry : map) {
    ConsiderAppearanceMatch(target, entry.first, &best, &score);
  }
  CHECK(best.has_value());
  return *best;
}

// The holder's rule: reuse the remembered match while the target is
// unchanged, else match again and remember. The map must outlive the match
// and never change.
template <class V, class Map>
V const& ResolveAppearanceMatch(Map const& map, Appearance target, std::optional<AppearanceMatch<V>>& remembered) {
  if (remembered && remembered->targetAppearance == target) {
    return *remembered->bestAvailableValue;
  }
  Appearance const best = MatchAppearance(map, target);
  V const& value = map.at(best);
  remembered = AppearanceMatch<V>{target, best, &value};
  return value;
}

}  // namespace Main::Ui
