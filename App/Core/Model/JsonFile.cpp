#include "Core/Model/JsonFile.hpp"

#include <exception>
#include <memory>
#include <sstream>
#include <utility>

#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"

namespace Main::Core::JsonFile {

std::optional<::Json::Value> ParseDocumentQ(std::string const& text) {
  ::Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = true;
  std::unique_ptr<::Json::CharReader> const reader(builder.newCharReader());
  ::Json::Value root;
  std::string errors;
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
      return std::nullopt;
    }
  } catch (std::exception const&) {
    // The reader throws when a document nests too deep.
    return std::nullopt;
  }
  return root;
}

namespace {

bool TextsAreValidUtf8(::Json::Value const& value) {
  switch (value.type()) {
    case ::Json::stringValue: {
      char const* begin = nullptr;
      char const* end = nullptr;
      value.getString(&begin, &end);
      return begin == nullptr || Main::IsValidUtf8(begin, end - begin);
    }
    case ::Json::arrayValue:
      for (::Json::Value const& element : value) {
        if (!TextsAreValidUtf8(element)) {
          return false;
        }
      }
      return true;
    case ::Json::objectValue:
      for (auto it = value.begin(); it != value.end(); ++it) {
        std::string const key = it.name();
        if (!Main::IsValidUtf8(key) || !TextsAreValidUtf8(*it)) {
          return false;
        }
      }
      return true;
    default:
      return true;
  }
}

}  // namespace

std::optional<std::string> RenderDocumentQ(::Json::Value const& root) {
  if (!TextsAreValidUtf8(root)) {
    return std::nullopt;
  }
  ::Json::StreamWriterBuilder builder;
  builder["indentation"] = "\t";
  builder["emitUTF8"] = true;
  std::unique_ptr<::Json::StreamWriter> const writer(builder.newStreamWriter());
  std::ostringstream stream;
  writer->write(root, &stream);
  std::string text = stream.str();
  text.push_back('\n');
  return text;
}

std::optional<int64_t> ConvertToInt64Q(::Json::Value const& value) {
  try {
    return static_cast<int64_t>(value.asInt64());
  } catch (std::exception const&) {
    return std::nullopt;
  }
}

std::optional<std::string> ConvertToStdStringQ(::Json::Value const& value) {
  try {
    return value.asString();
  } catch (std::exception const&) {
    return std::nullopt;
  }
}

VersionedDocument ReadVersionedDocument(FileSystem::Path const& path, int64_t maximumSize) {
  static std::string const kVersion = "Version";
  VersionedDocument document;
  if (!FileSystem::Exists(path)) {
    return document;
  }
  // Measured without opening it; a pipe or a folder fails in the read.
  if (std::optional<FileSystem::StatusRecord> const status = FileSystem::StatQ(path);
      status && FileSystem::GetFileSize(*status) > maximumSize) {
    document.error = FileError::BadContents;
    return document;
  }
  std::optional<std::string> const text = FileSystem::ReadTextFileToStdStringQ(path);
  if (!text) {
    document.error = FileError::ReadFailed;
    return document;
  }
  std::optional<::Json::Value> root = ParseDocumentQ(*text);
  if (!root || !root->isObject() || !root->isMember(kVersion)) {
    document.error = FileError::BadContents;
    return document;
  }
  std::optional<int64_t> const version = ConvertToInt64Q((*root)[kVersion]);
  if (!version) {
    document.error = FileError::BadContents;
  } else if (*version != 1) {
    document.error = FileError::UnsupportedVersion;
  } else {
    document.root = std::move(root);
  }
  return document;
}

}  // namespace Main::Core::JsonFile
