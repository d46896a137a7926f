/*
 * A process-wide cache of tinted toolbar glyphs. Each request scans the entries in order for an
 * exact match of name, enabled, on, frontness and current appearance. On a miss it tints the glyph
 * once and appends it. The test scope swaps the whole cache with a set-aside deque and swaps it
 * back when it ends.
 */
#include "Ui/Toolbar/ToolbarImages.hpp"

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Appearance.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui {
namespace {

struct TintedImageEntry {
  std::string name;
  bool enabled = false;
  bool on = false;
  WindowFrontness frontness = WindowFrontness::Main;
  Appearance appearance = Appearance::Default;
  // Every entry appended holds an image, and the lookup checks this.
  std::optional<Image> image;
};

// In order of creation; a deque, so that handing out references survives growth.
std::deque<TintedImageEntry>& GetCache() {
  static std::deque<TintedImageEntry> cache;
  return cache;
}

// The entries a test scope set aside (swapping deques keeps every reference valid).
std::deque<TintedImageEntry>& GetSetAside() {
  static std::deque<TintedImageEntry> setAside;
  return setAside;
}
// Set while a test scope lives, so a second scope at the same time stops the program.
bool freshScopeLives = false;

Color const& ChooseTint(bool enabled, bool on, WindowFrontness frontness) {
  // The disabled tint wins over on: a disabled glyph in the on state still gets the disabled tint
  // for its frontness.
  if (!enabled) {
    return Theme::ToolbarDisabledImageTintColor(frontness);
  }
  if (on) {
    // The on tint is the same for every frontness.
    return Theme::ToolbarOnImageTintColor();
  }
  return Theme::ToolbarImageTintColor(frontness);
}

}  // namespace

Image const& GetTintedToolbarImage(FileResource::ImageName name, bool enabled, bool on, WindowFrontness frontness) {
  // Appearance is part of the key, so a switch makes new entries and the old ones stay.
  Appearance const appearance = GetCurrentAppearance();
  std::deque<TintedImageEntry>& cache = GetCache();
  for (TintedImageEntry const& entry : cache) {
    // Linear scan: each lookup costs one comparison per kept combination.
    if (entry.name == name.GetText() && entry.enabled == enabled && entry.on == on && entry.frontness == frontness &&
        entry.appearance == appearance) {
      CHECK(entry.image.has_value());
      return *entry.image;
    }
  }
  // Made before it is kept, so a failure leaves no entry without an image.
  Image image = ImageNs::MakeTintedImage(name, ChooseTint(enabled, on, frontness));
  TintedImageEntry& entry = cache.emplace_back(
      TintedImageEntry{std::string(name.GetText()), enabled, on, frontness, appearance, std::move(image)});
  return *entry.image;
}

Image const& GetTintedToolbarImage(FileResource::ImageName name, bool enabled, WindowFrontness frontness) {
  return GetTintedToolbarImage(name, enabled, false, frontness);
}

size_t CountTintedToolbarImages() { return GetCache().size(); }

ScopedFreshTintedToolbarImagesForTesting::ScopedFreshTintedToolbarImagesForTesting() {
  CHECK(!freshScopeLives);
  freshScopeLives = true;
  // The cache becomes empty because the set-aside deque is empty, which the destructor's clear
  // keeps true.
  GetCache().swap(GetSetAside());
}

ScopedFreshTintedToolbarImagesForTesting::~ScopedFreshTintedToolbarImagesForTesting() {
  GetCache().swap(GetSetAside());
  // The entries made during the scope are dropped here, so references to them must not outlive the
  // scope.
  GetSetAside().clear();
  freshScopeLives = false;
}

}  // namespace Main::Ui
