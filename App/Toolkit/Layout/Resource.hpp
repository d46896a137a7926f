// Reading layout resources. A layout text ships among the application's
// resources as one file per layout ("Settings.layout"): its raw DEFLATE stream
// (no zlib or gzip wrapper), obfuscated (Obfuscation.hpp). The build writes
// these files (LayoutPack.hpp); the program only reads them.
//
// Layout resources are part of the application, so a missing or broken one is
// a defect of the build: every failure here stops the program.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "CommonCpp/String.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"

namespace Main::Ui::Framer {

// The layout text of the named resource, found through the application's
// resource registry. A name without a resource stops the program while the
// registry resolves it. A file that cannot be read, a stream that does not end
// within the file (an empty file too) and a text that is not UTF-8 log
// "ERROR: Could not read layout from resource name: " and the name, then stop
// the program; damaged DEFLATE data stops it without that entry. The name is a
// FileResource::LayoutName (ResourceNames.hpp), so the checks find every
// layout the program reads.
Main::String TextFromObfuscatedResourceName(FileResource::LayoutName name);

// The decoding step of the above for the bytes of one resource file: the text,
// or no value when the stream does not end within the bytes or its text is not
// UTF-8. Damaged DEFLATE data (or bytes after the end of the stream) stops the
// program.
std::optional<Main::String> TextFromObfuscatedBytesQ(std::vector<uint8_t> bytes);

}  // namespace Main::Ui::Framer
