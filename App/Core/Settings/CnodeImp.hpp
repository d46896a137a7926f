#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "CommonCpp/Interface.hpp"
#include "Core/Settings/Cnode.hpp"

namespace Main::Core::Settings {

// The values kept in "Settings.json".
struct Values {
  std::optional<FileSystem::Path> lastUsedPlaceSourcePath;
  std::optional<FileSystem::Path> lastUsedPlaceDestinationDirectoryPath;
  std::optional<BackupKind> lastUsedPlaceBackupKind;
  PlaceSortingMode placeSortingMode = PlaceSortingMode::AZ;
  History::PruningMode pruningMode = History::PruningMode::Keep3MostRecentBackups;
};

// A file larger than this is taken as damaged (BadContents) and not read.
inline constexpr int64_t kMaxSettingsFileSize = 16 * 1024 * 1024;

// Reads the file over the given values; on an error the values read before the
// failing member stay set. Nothing at the path is no error; an item that is not
// a regular file is ReadFailed.
std::optional<FileError> ReadSettingsFile(FileSystem::Path const& path, Values& values);
// The file's text; none when a path is not valid UTF-8.
std::optional<std::string> RenderSettingsFile(Values const& values);

class CnodeImp final : public Main::Initable, public Cnode {
 public:
  explicit CnodeImp(std::shared_ptr<CnodeDelegate> const& delegate);
  ~CnodeImp() override = default;

  void PostInit() override;

  void Load() override;
  std::optional<FileError> const& GetLoadErrorQ() override;
  std::optional<FileSystem::Path> const& GetFilePathQ() override;
  void ResetToDefaults() override;
  std::optional<FileSystem::Path> const& GetLastUsedPlaceSourcePathQ() override;
  std::optional<FileSystem::Path> const& GetLastUsedPlaceDestinationDirectoryPathQ() override;
  std::optional<BackupKind> GetLastUsedPlaceBackupKindQ() override;
  BackupKind GetLastUsedPlaceBackupKind() override;
  void SetLastUsedPlaceSettings(Changeflow::Context& context, std::optional<FileSystem::Path> const& source,
                                std::optional<FileSystem::Path> const& destination,
                                std::optional<BackupKind> backupKind) override;
  PlaceSortingMode GetPlaceSortingMode() override;
  void SetPlaceSortingMode(Changeflow::Context& context, PlaceSortingMode mode) override;
  History::PruningMode GetPruningMode() override;
  void SetPruningMode(Changeflow::Context& context, History::PruningMode mode) override;
  void Save() override;
  int GetSavingError() override;

 private:
  void ApplyChange(Changeflow::Context& context, Setting setting, std::function<void()> const& change);
  bool Write();

  std::weak_ptr<CnodeDelegate> delegate_;
  std::optional<FileSystem::Path> filePath_;
  int savingError_ = 0;
  std::optional<FileError> loadError_;
  Values values_;
};

}  // namespace Main::Core::Settings
