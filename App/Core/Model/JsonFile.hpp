// Reading and writing the core's small JSON files. Parsing never throws and
// rendering gives the files' fixed layout.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/FileError.hpp"

namespace Main::Core::JsonFile {

// The document, or none when the text does not parse (also when it nests
// deeper than the reader allows). Comments are allowed and dropped.
std::optional<::Json::Value> ParseDocumentQ(std::string const& text);

// JsonCpp's styled layout: one tab per level, each member on a line of its
// own as "key" : value, members in ascending byte order of their keys, and a
// line break at the end. Texts are written as UTF-8, not as \u escapes.
// None when a text in the value is not valid UTF-8 (it could not be read back).
std::optional<std::string> RenderDocumentQ(::Json::Value const& root);

// What reading one of the versioned files ("Places.json", "Settings.json")
// gave: the document, or why there is none; neither when no file is there.
struct VersionedDocument {
  std::optional<::Json::Value> root;  // an object whose "Version" is 1
  std::optional<FileError> error;
};

// Reads the file at path: ReadFailed when it cannot be read as text (a named
// pipe or a folder is not waited on), BadContents when it is larger than
// maximumSize bytes or is not an object with a "Version" member that converts
// to an integer, UnsupportedVersion when that integer is not 1.
VersionedDocument ReadVersionedDocument(FileSystem::Path const& path, int64_t maximumSize);

// The library's conversions, which throw on values they cannot convert,
// as optional results.
std::optional<int64_t> ConvertToInt64Q(::Json::Value const& value);
std::optional<std::string> ConvertToStdStringQ(::Json::Value const& value);

}  // namespace Main::Core::JsonFile
