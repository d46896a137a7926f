// The image manifest App/Resources/Images/Images.manifest: the small text
// file from which the build (qvresources, tools/resources) renders every image
// and writes the image catalogue "Images.cat".
//
// UTF-8 text, one catalogue name a line, fields separated by spaces or tabs:
//
//   NAME  DRAWING  PALETTE  WIDTHxHEIGHT  plain
//   NAME  DRAWING  PALETTE  WIDTHxHEIGHT  stretchable LEFT RIGHT TOP BOTTOM
//
// NAME is the image resource name as the code asks for it: any text without
// blanks, at most 65,535 bytes; a "/" in it becomes "--" in the image's file
// names ("<file name>.png" and "<file name>@2x.png").
// DRAWING is the SVG file (in the manifest's folder) the image is rendered
// from; it ends in ".svg" and holds no "/".
// PALETTE names a palette of Palettes.txt beside the manifest, or is "-" for
// none: every "{{TOKEN}}" of the drawing becomes that palette's colour before
// rendering (see tools/resources/Palette.hpp).
// WIDTHxHEIGHT is the image's size in whole points, 1 to 4096 each: the PNG is
// WIDTH x HEIGHT pixels at 1x and twice that at 2x; the drawing's viewBox has
// the same aspect ratio.
// LEFT RIGHT TOP BOTTOM are the cap insets in whole points (0 to 65535). At
// least one is not zero (else the image would not stretch), and along each
// axis that stretches they leave a middle of at least one point.
// Blank lines and lines whose first non-blank character is "#" are skipped;
// there are no comments after the fields. The catalogue lists the images in
// manifest order.
//
// Variants of one image must agree in size, kind and insets: names that differ
// only in a last "-Default" / "-Dark" (the appearance), and before it in a
// "-Default" / "-Inactive" (the window state), as "X-Default" and "X-Dark", or
// "X-Default-Dark" and "X-Inactive-Default".
//
// Anything else is an error, reported with its line number: an unknown kind, a
// missing or extra field, a bad size or inset, a name that is too long, a name
// listed twice, two names that give the same file name ("a/b" and "a--b"),
// variants that differ, text that is not UTF-8, and control characters, a
// carriage return among them (lines end with a line feed alone). A leading
// byte-order mark is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Toolkit/FileResource/ImageCatalogueWriter.hpp"

namespace Main::Ui::FileResource {

// The largest width or height of an image, in points.
inline constexpr int kMaxImageSizePt = 4096;

struct ImageManifestEntry {
  int64_t line = 0;  // counted from 1
  ImageCatalogueRecord record;
  std::string drawing;
  std::optional<std::string> palette;  // none for "-"
  int width = 0;                       // points
  int height = 0;
  friend bool operator==(ImageManifestEntry const&, ImageManifestEntry const&) = default;
};

struct ImageManifestError {
  int64_t line = 0;  // counted from 1
  std::string message;
};

struct ImageManifestParseResult {
  // Empty when there is an error.
  std::vector<ImageManifestEntry> entries;
  std::optional<ImageManifestError> error;
};

// The entries of the manifest text, or its first error.
ImageManifestParseResult ParseImageManifest(std::string const& text);

// The catalogue records of the entries, in order.
std::vector<ImageCatalogueRecord> CatalogueRecordsOf(std::vector<ImageManifestEntry> const& entries);

// The name shared by every variant of the image ("X" for "X-Dark" and for
// "X-Inactive-Default"); the name itself when it names no variant.
std::string ImageVariantBaseName(std::string const& name);

// The image's file name without extension: every "/" made "--", as
// Registry::FileNameFromResourceName does.
std::string ImageFileBaseName(std::string const& name);

}  // namespace Main::Ui::FileResource
