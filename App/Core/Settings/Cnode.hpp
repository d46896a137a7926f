// The settings node: the last-used item settings, the items list's sorting
// mode and the pruning mode, kept in "Settings.json" in the data folder. Every
// applied change is written at once and announced with "Setting"; a failed
// write with "SavingFailed". Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/FileError.hpp"
#include "Core/Model/Place.hpp"
#include "Core/Settings/Modes.hpp"

namespace Main::Core::Settings {

// What a "Setting" signal is about (the value under the data key "Setting").
enum class Setting : uint32_t {
  LastUsedPlaceSettings = 0,
  PlaceSortingMode = 3,
  PruningMode = 4,
};

class CnodeDelegate : public virtual Main::Interface {
 public:
  virtual FileSystem::Path const& GetDataFolderPath() = 0;
};

class Cnode : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  static Main::String const& Signal_Setting();        // "Setting", data "Setting" -> Setting
  static Main::String const& DataKey_Setting();       // "Setting"
  static Main::String const& Signal_SavingFailed();   // "SavingFailed", no data

  // Reads the file over the defaults; emits nothing and never writes.
  virtual void Load() = 0;
  virtual std::optional<FileError> const& GetLoadErrorQ() = 0;
  virtual std::optional<FileSystem::Path> const& GetFilePathQ() = 0;
  // In memory only: no write, no signal.
  virtual void ResetToDefaults() = 0;
  virtual std::optional<FileSystem::Path> const& GetLastUsedPlaceSourcePathQ() = 0;
  virtual std::optional<FileSystem::Path> const& GetLastUsedPlaceDestinationDirectoryPathQ() = 0;
  virtual std::optional<BackupKind> GetLastUsedPlaceBackupKindQ() = 0;
  // Encrypted when none is set.
  virtual BackupKind GetLastUsedPlaceBackupKind() = 0;
  // Stores all three (empty clears) and always writes and announces.
  virtual void SetLastUsedPlaceSettings(Changeflow::Context& context, std::optional<FileSystem::Path> const& source,
                                        std::optional<FileSystem::Path> const& destination,
                                        std::optional<BackupKind> backupKind) = 0;
  virtual PlaceSortingMode GetPlaceSortingMode() = 0;
  virtual void SetPlaceSortingMode(Changeflow::Context& context, PlaceSortingMode mode) = 0;
  virtual History::PruningMode GetPruningMode() = 0;
  virtual void SetPruningMode(Changeflow::Context& context, History::PruningMode mode) = 0;
  // Writes the file; a failure emits "SavingFailed" in a context of the node's own.
  virtual void Save() = 0;
  // Why the last failed write failed: the system's error number, 0 when the
  // system gave none.
  virtual int GetSavingError() = 0;

 protected:
  Cnode() = default;
};

// A null delegate stops the program.
std::shared_ptr<Cnode> Create(std::shared_ptr<CnodeDelegate> const& delegate);

}  // namespace Main::Core::Settings
