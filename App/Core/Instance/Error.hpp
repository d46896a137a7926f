// Why the core could not start, as the application shell reports it.
#pragma once

#include <cstdint>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Model/FileError.hpp"

namespace Main::Core {

struct Error {
  enum Kind : uint32_t {
    DataFolderNotCreated = 0,  // path: the data folder
    CryptoNotReady = 1,        // no path
    PlacesFileFailed = 2,      // placesFileError; path: "Places.json"
    SettingsFileFailed = 3,    // settingsFileError; path: "Settings.json"
  };

  uint32_t kind = DataFolderNotCreated;
  std::optional<FileError> placesFileError;
  std::optional<FileError> settingsFileError;
  std::optional<FileSystem::Path> path;
};

}  // namespace Main::Core
