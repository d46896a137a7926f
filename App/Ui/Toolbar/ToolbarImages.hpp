// The toolbar's tinted images: a glyph of the image catalogue (one mask, such
// as "ToolbarRefresh" or "ToolbarDisclosure") drawn in the theme's toolbar
// tint for the control's enabled flag, its on state and its window's
// frontness. Each combination is made once per appearance and kept for the
// process. Main thread only.
#pragma once

#include <cstddef>

#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

// The tinted image for the current appearance, made on first request. The
// reference stays valid for the process (entries are never moved), but it is
// one appearance's image: callers copy the handle into the view they style.
Image const& GetTintedToolbarImage(FileResource::ImageName name, bool enabled, bool on, WindowFrontness frontness);
Image const& GetTintedToolbarImage(FileResource::ImageName name, bool enabled, WindowFrontness frontness);

// How many tinted images were made so far.
size_t CountTintedToolbarImages();

// For tests: while one lives, the tinted images start from none, whatever ran before in the
// process. The images made before are set aside (references to them stay valid) and are
// back when it ends; the ones made meanwhile go then. One at a time.
class ScopedFreshTintedToolbarImagesForTesting {
 public:
  ScopedFreshTintedToolbarImagesForTesting();
  ~ScopedFreshTintedToolbarImagesForTesting();
  ScopedFreshTintedToolbarImagesForTesting(ScopedFreshTintedToolbarImagesForTesting const&) = delete;
  ScopedFreshTintedToolbarImagesForTesting& operator=(ScopedFreshTintedToolbarImagesForTesting const&) = delete;
};

}  // namespace Main::Ui
