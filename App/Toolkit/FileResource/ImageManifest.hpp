// The image manifest: the small text file from which the build writes the
// image catalogue "Images.cat" (qvimagecat MANIFEST OUTPUT).
//
// UTF-8 text, one image a line, fields separated by spaces or tabs:
//
//   NAME plain
//   NAME stretchable LEFT RIGHT TOP BOTTOM
//
// NAME is the image resource name as the code asks for it: any text without
// blanks, at most 65,535 bytes; a "/" in it becomes "--" in the image's file
// names. LEFT RIGHT TOP BOTTOM are the cap insets in whole points: decimal
// digits only, 0 to 65535. Blank lines and lines whose first non-blank
// character is "#" are skipped; there are no comments after the fields. The
// catalogue lists the images in manifest order.
//
// Anything else is an error, reported with its line number, and no catalogue
// is written: an unknown kind, a missing or extra field, a bad inset, a name
// that is too long, a name listed twice, two names that give the same file
// name ("a/b" and "a--b"), text that is not UTF-8, and control characters,
// a carriage return among them (lines end with a line feed alone). A leading
// byte-order mark is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Toolkit/FileResource/ImageCatalogueWriter.hpp"

namespace Main::Ui::FileResource {

struct ImageManifestError {
  int64_t line = 0;  // counted from 1
  std::string message;
};

struct ImageManifestParseResult {
  // Empty when there is an error.
  std::vector<ImageCatalogueRecord> records;
  std::optional<ImageManifestError> error;
};

// The records of the manifest text, or its first error.
ImageManifestParseResult ParseImageManifest(std::string const& text);

// Reads the manifest and writes its catalogue to the output path. None on
// success; otherwise the error, prefixed with the file's path (and the line
// number for errors in the text), and the output is left as it was.
std::optional<std::string> WriteImageCatalogueFromManifest(FileSystem::Path const& manifest,
                                                           FileSystem::Path const& output);

}  // namespace Main::Ui::FileResource
