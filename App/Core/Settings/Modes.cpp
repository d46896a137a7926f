/*
 * Lists the sorting and pruning modes and builds, once, the two-way tables between each mode and
 * the text stored in the settings file. Each table is a function-local static filled by
 * enumerating the modes through a switch. A mode that the enumeration yields but the switch does
 * not name stops the program. A new mode therefore needs both a call in its enumerator and a case
 * in its table.
 */
#include "Core/Settings/Modes.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Core {

void EnumeratePlaceSortingModes(std::function<void(PlaceSortingMode)> const& function) {
  CHECK(function);
  function(PlaceSortingMode::AZ);
}

Dmap<PlaceSortingMode, Main::String> const& MakePlaceSortingModeToStringDmap() {
  // The lambda runs on the first call only; every later call returns the same table.
  static Dmap<PlaceSortingMode, Main::String> const table = [] {
    Dmap<PlaceSortingMode, Main::String> made;
    EnumeratePlaceSortingModes([&made](PlaceSortingMode mode) {
      switch (mode) {
        case PlaceSortingMode::AZ:
          made.Insert(mode, Main::String("AZ"));
          return;
        case PlaceSortingMode::EndMarker:
          break;
      }
      // Reached only by EndMarker or a value with no case, and either one stops the program.
      CHECK(false);
    });
    return made;
  }();
  return table;
}

}  // namespace Main::Core

namespace Main::Core::History {

void EnumeratePruningModes(std::function<void(PruningMode)> const& function) {
  CHECK(function);
  function(PruningMode::Keep1MostRecentBackup);
  function(PruningMode::Keep2MostRecentBackups);
  function(PruningMode::Keep3MostRecentBackups);
  function(PruningMode::Keep5MostRecentBackups);
  function(PruningMode::Keep10MostRecentBackups);
}

Dmap<PruningMode, Main::String> const& MakePruningModeToStringDmap() {
  static Dmap<PruningMode, Main::String> const table = [] {
    Dmap<PruningMode, Main::String> made;
    EnumeratePruningModes([&made](PruningMode mode) {
      // The text stays null for EndMarker or an unnamed value, and the CHECK below then stops the
      // program before anything is inserted.
      char const* text = nullptr;
      switch (mode) {
        case PruningMode::Keep1MostRecentBackup:
          text = "Keep1MostRecentBackup";
          break;
        case PruningMode::Keep2MostRecentBackups:
          text = "Keep2MostRecentBackups";
          break;
        case PruningMode::Keep3MostRecentBackups:
          text = "Keep3MostRecentBackups";
          break;
        case PruningMode::Keep5MostRecentBackups:
          text = "Keep5MostRecentBackups";
          break;
        case PruningMode::Keep10MostRecentBackups:
          text = "Keep10MostRecentBackups";
          break;
        case PruningMode::EndMarker:
          break;
      }
      CHECK(text != nullptr);
      made.Insert(mode, Main::String(text));
    });
    return made;
  }();
  return table;
}

}  // namespace Main::Core::History
