// Writing layout resources: what the build does to every layout text so that
// TextFromObfuscatedResourceName (Resource.hpp) reads it back. Used at build
// time by qvresources (tools/resources), and by tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/FileSystem/Path.hpp"

namespace Main::Ui::Framer {

// The resource bytes of a text: its raw DEFLATE stream (no zlib or gzip
// wrapper), obfuscated. The bytes are taken as they are; the reader refuses a
// text that is not UTF-8.
std::vector<uint8_t> PackLayoutText(std::string const& text);

// Replaces the file at destination, atomically, with the resource of the text
// file at source, byte for byte (a byte-order mark stays). On failure the
// message, naming the file: the source cannot be read or is not UTF-8, or the
// destination cannot be written.
std::optional<std::string> PackLayoutFile(FileSystem::Path const& source, FileSystem::Path const& destination);

}  // namespace Main::Ui::Framer
