// One item that the user backs up, the backup kinds with their text tables,
// and the path functions every layer applies to an item's paths.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"
#include "CommonCpp/Dmap.hpp"

namespace Main::Core {

enum class BackupKind : uint32_t {
  Encrypted = 0,
  Zip = 1,
  EndMarker = 2,  // closes the enumeration; never stored or handed around
};

// An item's id in the places list, handed out from 1 upward.
using PlaceId = int64_t;

struct Place {
  Main::String title;
  std::optional<FileSystem::Path> source;
  std::optional<FileSystem::Path> destination;
  BackupKind backupKind = BackupKind::Encrypted;

  // Byte equality of all four fields.
  friend bool operator==(Place const&, Place const&) = default;
};

// Calls the function for Encrypted, then for Zip. An empty function stops the program.
void EnumerateBackupKinds(std::function<void(BackupKind)> const& function);

// The three tables, made on first use. Forward lookups of Encrypted and Zip
// always succeed.
// The extension of a backup file, without the dot: "encrypted", "zip".
Dmap<BackupKind, FileSystem::Path> const& MakeBackupKindToExtensionDmap();
// The word stored in "Places.json" and "Settings.json": "Encrypted", "Zip".
Dmap<BackupKind, Main::String> const& MakeBackupKindToStringDmap();
// The title shown to the user: "Encrypted", "Zip Archive".
Dmap<BackupKind, Main::String> const& MakeBackupKindToTitleDmap();

// The kind whose text is exactly the given one (bytes compared), or none.
std::optional<BackupKind> FindBackupKindByText(Dmap<BackupKind, Main::String> const& table, Main::String const& text);
std::optional<BackupKind> FindBackupKindByText(Dmap<BackupKind, FileSystem::Path> const& table,
                                               FileSystem::Path const& text);

// The static path "encrypted".
FileSystem::Path const& BackupKindExtension_Encrypted();

// Whether backing up or extracting with this kind needs the secret key.
bool BackupKindNeedsSecretKey(BackupKind kind);

// ---------------------------------------------------------------------------
// Paths of an item

enum class SourcePathIssueKind : uint32_t {
  NoName = 0,                // absolute, but naming the root, which has no name
  NotAbsolute = 1,           // not absolute after tilde expansion
  TildeExpansionFailed = 2,  // "~" or "~user" whose home folder cannot be found
};

enum class DestinationPathIssueKind : uint32_t {
  NotAbsolute = 0,
  TildeExpansionFailed = 1,
  InsideSource = 2,  // the source itself, or inside it
};

// The problem found in a path (kind of one of the two enumerations above) and
// the path it concerns.
struct PlacePathIssue {
  uint32_t kind = 0;
  FileSystem::Path path;
};

// Either the issue, or both path (tilde-expanded, absolute) and name (its last
// component). A path with "." or ".." components is analysed as the folder it
// means: "." is dropped, and the part up to the last ".." is resolved through
// the file system (folded by text when it cannot be), so "/home/u/." is named
// "u" and "/home/.." has no name. A path without them is kept as written.
struct PlacePathAnalysis {
  std::optional<PlacePathIssue> issue;
  std::optional<FileSystem::Path> path;
  std::optional<FileSystem::Path> name;
};

// Either the issue, or the usable destination (tilde-expanded, not resolved).
struct PlacePathsCheck {
  std::optional<PlacePathIssue> issue;
  std::optional<FileSystem::Path> destination;
};

PlacePathAnalysis AnalyzePlacePath(FileSystem::Path const& source);
PlacePathsCheck CheckPlacePaths(FileSystem::Path const& destination, std::optional<FileSystem::Path> const& source);
// The name of the source; with an issue, the source's last component as
// written, or its whole text when it has none or it is "." or "..".
Main::String MakeDefaultPlaceTitle(FileSystem::Path const& source);

}  // namespace Main::Core
