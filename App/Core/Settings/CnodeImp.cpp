/*
 * Reads and writes the settings JSON file, and implements the settings node over one in-memory
 * Values record. Load resets the values to their defaults and then reads the file over them,
 * keeping the read error. Each setter runs its change through ApplyChange: that updates values_,
 * rewrites the whole file, emits "Setting" in the node's own context and, when the write failed,
 * then emits "SavingFailed" in the caller's context. PostInit must run before Load, Save or any
 * setter, because it fixes filePath_, and Load and Write stop the program without it. Modes are
 * stored as texts through two-way tables, so the file holds names rather than numbers.
 */
#include "Core/Settings/CnodeImp.hpp"

#include <cerrno>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Core/Model/JsonFile.hpp"

namespace Main::Core::Settings {

namespace {

// Member names shared by ReadSettingsFile and RenderSettingsFile, so a renamed key must change in
// both. This file only ever writes "Version" and never reads it.
std::string const kVersion = "Version";
std::string const kLastUsedPlaceSourcePath = "LastUsedPlaceSourcePath";
std::string const kLastUsedPlaceDestinationDirectoryPath = "LastUsedPlaceDestinationDirectoryPath";
std::string const kLastUsedPlaceBackupKind = "LastUsedPlaceBackupKind";
std::string const kPlaceSortingMode = "PlaceSortingMode";
std::string const kPruningMode = "PruningMode";

// A member's text as valid UTF-8; none when it does not convert or is not UTF-8.
std::optional<Main::String> ReadTextQ(::Json::Value const& value) {
  std::optional<std::string> text = JsonFile::ConvertToStdStringQ(value);
  if (!text) {
    return std::nullopt;
  }
  return Main::MakeStringQ(std::move(*text));
}

}  // namespace

std::optional<FileError> ReadSettingsFile(FileSystem::Path const& path, Values& values) {
  JsonFile::VersionedDocument document = JsonFile::ReadVersionedDocument(path, kMaxSettingsFileSize);
  // With no root, the document's own error is passed on as it is. When nothing is at the path that
  // error is empty, so Load reports success and the caller's defaults stay in place.
  if (!document.root) {
    return document.error;
  }
  ::Json::Value const& root = *document.root;
  // Both path members are optional: when one is absent its target is left untouched. A member that
  // is present but is not a string fails the whole read.
  for (auto [key, target] : {std::pair{&kLastUsedPlaceSourcePath, &values.lastUsedPlaceSourcePath},
                             std::pair{&kLastUsedPlaceDestinationDirectoryPath,
                                       &values.lastUsedPlaceDestinationDirectoryPath}}) {
    if (!root.isMember(*key)) {
      continue;
    }
    std::optional<std::string> pathText = JsonFile::ConvertToStdStringQ(root[*key]);
    if (!pathText) {
      return FileError::BadContents;
    }
    // Text that makes no path leaves the value empty.
    *target = FileSystem::MakePathQFromBytes(std::move(*pathText));
  }
  // The backup kind is optional as well, but when it is present its text must name a known kind,
  // or the read fails.
  if (root.isMember(kLastUsedPlaceBackupKind)) {
    std::optional<Main::String> const kindText = ReadTextQ(root[kLastUsedPlaceBackupKind]);
    if (!kindText) {
      return FileError::BadContents;
    }
    std::optional<BackupKind> const kind = FindBackupKindByText(MakeBackupKindToStringDmap(), *kindText);
    if (!kind) {
      return FileError::BadContents;
    }
    values.lastUsedPlaceBackupKind = *kind;
  }
  // Sorting and pruning are required. For example, a file holding only a source path sets
  // lastUsedPlaceSourcePath and then returns BadContents at this line, so the path stays set.
  if (!root.isMember(kPlaceSortingMode)) {
    return FileError::BadContents;
  }
  std::optional<Main::String> const sortingText = ReadTextQ(root[kPlaceSortingMode]);
  if (!sortingText) {
    return FileError::BadContents;
  }
  std::optional<PlaceSortingMode> const sorting = MakePlaceSortingModeToStringDmap().FindBackwardQ(*sortingText);
  if (!sorting) {
    return FileError::BadContents;
  }
  values.placeSortingMode = *sorting;
  if (!root.isMember(kPruningMode)) {
    return FileError::BadContents;
  }
  std::optional<Main::String> const pruningText = ReadTextQ(root[kPruningMode]);
  if (!pruningText) {
    return FileError::BadContents;
  }
  std::optional<History::PruningMode> const pruning = History::MakePruningModeToStringDmap().FindBackwardQ(*pruningText);
  if (!pruning) {
    return FileError::BadContents;
  }
  values.pruningMode = *pruning;
  return std::nullopt;
}

std::optional<std::string> RenderSettingsFile(Values const& values) {
  ::Json::Value root(::Json::objectValue);
  // The version is always written as 1. Optional values that are unset are left out of the file,
  // and ReadSettingsFile reads a missing member back as unset, so a round trip keeps them empty.
  root[kVersion] = ::Json::Value(::Json::Int64(1));
  if (values.lastUsedPlaceSourcePath) {
    root[kLastUsedPlaceSourcePath] = ::Json::Value(values.lastUsedPlaceSourcePath->GetStdString());
  }
  if (values.lastUsedPlaceDestinationDirectoryPath) {
    root[kLastUsedPlaceDestinationDirectoryPath] =
        ::Json::Value(values.lastUsedPlaceDestinationDirectoryPath->GetStdString());
  }
  if (values.lastUsedPlaceBackupKind) {
    root[kLastUsedPlaceBackupKind] =
        ::Json::Value(MakeBackupKindToStringDmap().Get(*values.lastUsedPlaceBackupKind).GetStdString());
  }
  root[kPlaceSortingMode] = ::Json::Value(MakePlaceSortingModeToStringDmap().Get(values.placeSortingMode).GetStdString());
  root[kPruningMode] = ::Json::Value(History::MakePruningModeToStringDmap().Get(values.pruningMode).GetStdString());
  return JsonFile::RenderDocumentQ(root);
}

// ---------------------------------------------------------------------------

Main::String const& Cnode::Signal_Setting() {
  // Each name is built once, on the first call, and the same object is returned after that. The
  // signal and the data key share a text but are separate objects.
  static Main::String const name = Main::MakeStringFromLiteral("Setting");
  return name;
}
Main::String const& Cnode::DataKey_Setting() {
  static Main::String const name = Main::MakeStringFromLiteral("Setting");
  return name;
}
Main::String const& Cnode::Signal_SavingFailed() {
  static Main::String const name = Main::MakeStringFromLiteral("SavingFailed");
  return name;
}

std::shared_ptr<Cnode> Create(std::shared_ptr<CnodeDelegate> const& delegate) {
  // A null delegate stops the program here and again in the constructor, so a node never exists
  // without one.
  CHECK(delegate);
  return Main::MakeShared<CnodeImp>(delegate);
}

CnodeImp::CnodeImp(std::shared_ptr<CnodeDelegate> const& delegate) : delegate_(delegate) {
  CHECK(delegate);
  // Values on its own would give Keep3MostRecentBackups. This line means a node that is read
  // before Load or ResetToDefaults reports Keep1MostRecentBackup instead.
  values_.pruningMode = History::PruningMode::Keep1MostRecentBackup;  // 0 until ResetToDefaults
}

void CnodeImp::PostInit() {
  Main::Initable::PostInit();
  std::shared_ptr<CnodeDelegate> const delegate = Main::LockWeakDelegateChecked(delegate_);
  // The path is worked out once, here; Load and Write both rely on it being set.
  filePath_ = FileSystem::AppendPathComponent(delegate->GetDataFolderPath(),
                                              FileSystem::MakePathFromLiteral("Settings.json"));
}

void CnodeImp::Load() {
  CHECK(filePath_);
  // Resetting first makes every member that is missing from the file fall back to its default
  // instead of keeping the value from an earlier Load. loadError_ is replaced on every Load and is
  // empty on success.
  ResetToDefaults();
  loadError_ = ReadSettingsFile(*filePath_, values_);
}

std::optional<FileError> const& CnodeImp::GetLoadErrorQ() { return loadError_; }

std::optional<FileSystem::Path> const& CnodeImp::GetFilePathQ() { return filePath_; }

void CnodeImp::ResetToDefaults() { values_ = Values{}; }

std::optional<FileSystem::Path> const& CnodeImp::GetLastUsedPlaceSourcePathQ() {
  return values_.lastUsedPlaceSourcePath;
}

std::optional<FileSystem::Path> const& CnodeImp::GetLastUsedPlaceDestinationDirectoryPathQ() {
  return values_.lastUsedPlaceDestinationDirectoryPath;
}

std::optional<BackupKind> CnodeImp::GetLastUsedPlaceBackupKindQ() { return values_.lastUsedPlaceBackupKind; }

BackupKind CnodeImp::GetLastUsedPlaceBackupKind() {
  return values_.lastUsedPlaceBackupKind.value_or(BackupKind::Encrypted);
}

void CnodeImp::SetLastUsedPlaceSettings(Changeflow::Context& context, std::optional<FileSystem::Path> const& source,
                                        std::optional<FileSystem::Path> const& destination,
                                        std::optional<BackupKind> backupKind) {
  // Unlike the mode setters this has no equality check, so passing the current values still
  // rewrites the file and emits "Setting".
  ApplyChange(context, Setting::LastUsedPlaceSettings, [&] {
    values_.lastUsedPlaceSourcePath = source;
    values_.lastUsedPlaceDestinationDirectoryPath = destination;
    values_.lastUsedPlaceBackupKind = backupKind;
  });
}

PlaceSortingMode CnodeImp::GetPlaceSortingMode() { return values_.placeSortingMode; }

void CnodeImp::SetPlaceSortingMode(Changeflow::Context& context, PlaceSortingMode mode) {
  // Setting the current mode again returns here, with no write and no signal.
  if (mode == values_.placeSortingMode) {
    return;
  }
  ApplyChange(context, Setting::PlaceSortingMode, [&] { values_.placeSortingMode = mode; });
}

History::PruningMode CnodeImp::GetPruningMode() { return values_.pruningMode; }

void CnodeImp::SetPruningMode(Changeflow::Context& context, History::PruningMode mode) {
  if (mode == values_.pruningMode) {
    return;
  }
  ApplyChange(context, Setting::PruningMode, [&] { values_.pruningMode = mode; });
}

bool CnodeImp::Write() {
  CHECK(filePath_);
  std::optional<std::string> const text = RenderSettingsFile(values_);
  // errno is cleared first, so a write that fails without setting errno records 0 rather than a
  // stale number left by earlier code.
  errno = 0;
  if (text && FileSystem::WriteFile(*filePath_, *text)) {
    return true;
  }
  // A failed render records 0; a failed write records errno. A successful write leaves
  // savingError_ as it was, so it always describes the last failure.
  savingError_ = text ? errno : 0;
  return false;
}

int CnodeImp::GetSavingError() { return savingError_; }

void CnodeImp::Save() {
  if (!Write()) {
    // Only a failure produces a signal here; a successful Save emits nothing.
    Changeflow::ContextPtr const own = Changeflow::MakeContext(shared_from_this());
    EmitWithoutData(*own, Signal_SavingFailed());
  }
}

void CnodeImp::ApplyChange(Changeflow::Context& context, Setting setting, std::function<void()> const& change) {
  CHECK(change);
  // The change is made before the write so that the file holds the new values. If the write fails,
  // memory still keeps the new values.
  change();
  bool const saved = Write();
  {
    // The signal goes out in a change of the node's own, so that a listener
    // that skips its own changes still hears the change it asked for.
    Changeflow::ContextPtr const own = Changeflow::MakeContext(shared_from_this());
    Setting const value = setting;
    Changeflow::SignalData data;
    // The data holds the address of the local value, so a listener must read it during Emit and
    // must not keep the pointer.
    data.emplace(DataKey_Setting(), &value);
    Emit(*own, Signal_Setting(), data);
  }
  // "Setting" goes out whether or not the write worked. "SavingFailed" follows it in the caller's
  // context.
  if (!saved) {
    EmitWithoutData(context, Signal_SavingFailed());
  }
}

}  // namespace Main::Core::Settings
