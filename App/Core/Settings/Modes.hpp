// The items list's sorting mode and the pruning mode, with the texts that
// "Settings.json" stores for them.
#pragma once

#include <cstdint>
#include <functional>

#include "CommonCpp/String.hpp"
#include "CommonCpp/Dmap.hpp"

namespace Main::Core {

enum class PlaceSortingMode : uint32_t {
  AZ = 0,  // stored as "AZ"; the default
  EndMarker = 1,
};

// Calls the function once, with AZ. An empty function stops the program.
void EnumeratePlaceSortingModes(std::function<void(PlaceSortingMode)> const& function);
Dmap<PlaceSortingMode, Main::String> const& MakePlaceSortingModeToStringDmap();

}  // namespace Main::Core

namespace Main::Core::History {

// How many of the most recent backups pruning keeps; each stored as its name.
enum class PruningMode : uint32_t {
  Keep1MostRecentBackup = 0,
  Keep2MostRecentBackups = 1,
  Keep3MostRecentBackups = 2,  // the default
  Keep5MostRecentBackups = 3,
  Keep10MostRecentBackups = 4,
  EndMarker = 5,
};

// Calls the function with the five modes in value order. An empty function stops the program.
void EnumeratePruningModes(std::function<void(PruningMode)> const& function);
Dmap<PruningMode, Main::String> const& MakePruningModeToStringDmap();

}  // namespace Main::Core::History
