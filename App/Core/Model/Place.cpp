#include "Core/Model/Place.hpp"

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"

namespace Main::Core {

void EnumerateBackupKinds(std::function<void(BackupKind)> const& function) {
  CHECK(function);
  function(BackupKind::Encrypted);
  function(BackupKind::Zip);
}

FileSystem::Path const& BackupKindExtension_Encrypted() {
  static FileSystem::Path const path = FileSystem::MakePath(Main::String("encrypted"));
  return path;
}

Dmap<BackupKind, FileSystem::Path> const& MakeBackupKindToExtensionDmap() {
  static Dmap<BackupKind, FileSystem::Path> const table = [] {
    Dmap<BackupKind, FileSystem::Path> made;
    EnumerateBackupKinds([&made](BackupKind kind) {
      switch (kind) {
        case BackupKind::Encrypted:
          made.Insert(kind, BackupKindExtension_Encrypted());
          return;
        case BackupKind::Zip:
          made.Insert(kind, FileSystem::MakePath(Main::String("zip")));
          return;
        case BackupKind::EndMarker:
          break;
      }
      CHECK(false);
    });
    return made;
  }();
  return table;
}

namespace {

Dmap<BackupKind, Main::String> MakeTextTable(char const* encrypted, char const* zip) {
  Dmap<BackupKind, Main::String> made;
  EnumerateBackupKinds([&](BackupKind kind) {
    switch (kind) {
      case BackupKind::Encrypted:
        made.Insert(kind, Main::String(encrypted));
        return;
      case BackupKind::Zip:
        made.Insert(kind, Main::String(zip));
        return;
      case BackupKind::EndMarker:
        break;
    }
    CHECK(false);
  });
  return made;
}

}  // namespace

Dmap<BackupKind, Main::String> const& MakeBackupKindToStringDmap() {
  static Dmap<BackupKind, Main::String> const table = MakeTextTable("Encrypted", "Zip");
  return table;
}

Dmap<BackupKind, Main::String> const& MakeBackupKindToTitleDmap() {
  static Dmap<BackupKind, Main::String> const table = MakeTextTable("Encrypted", "Zip Archive");
  return table;
}

std::optional<BackupKind> FindBackupKindByText(Dmap<BackupKind, Main::String> const& table, Main::String const& text) {
  return table.FindBackwardQ(text);
}

std::optional<BackupKind> FindBackupKindByText(Dmap<BackupKind, FileSystem::Path> const& table,
                                               FileSystem::Path const& text) {
  return table.FindBackwardQ(text);
}

bool BackupKindNeedsSecretKey(BackupKind kind) {
  switch (kind) {
    case BackupKind::Encrypted:
      return true;
    case BackupKind::Zip:
      return false;
    case BackupKind::EndMarker:
      break;
  }
  CHECK(false);
  return false;
}

PlacePathAnalysis AnalyzePlacePath(FileSystem::Path const& source) {
  FileSystem::Path path = source;
  if (FileSystem::IsTildePath(source)) {
    std::optional<FileSystem::Path> expanded = FileSystem::ExpandTildeQ(source);
    if (!expanded) {
      return {PlacePathIssue{static_cast<uint32_t>(SourcePathIssueKind::TildeExpansionFailed), source}, {}, {}};
    }
    path = *expanded;
  }
  if (!FileSystem::IsAbsolutePath(path)) {
    return {PlacePathIssue{static_cast<uint32_t>(SourcePathIssueKind::NotAbsolute), path}, {}, {}};
  }
  std::optional<FileSystem::Path> name = FileSystem::GetPathNameQ(path);
  if (!name) {
    return {PlacePathIssue{static_cast<uint32_t>(SourcePathIssueKind::NoName), path}, {}, {}};
  }
  return {std::nullopt, path, name};
}

namespace {

FileSystem::Path ResolveOrKeep(FileSystem::Path const& path) {
  FileSystem::FullyResolvePathOptions options;
  options.expandTilde = true;
  options.resolveInnerAliases = true;
  options.resolveFinalAlias = true;
  options.acceptOtherKinds = true;
  options.acceptMissing = true;
  FileSystem::FullyResolvePathResult resolved = FileSystem::FullyResolvePath(path, options);
  return resolved.path ? *resolved.path : path;
}

}  // namespace

PlacePathsCheck CheckPlacePaths(FileSystem::Path const& destination, std::optional<FileSystem::Path> const& source) {
  FileSystem::Path d = destination;
  if (FileSystem::IsTildePath(destination)) {
    std::optional<FileSystem::Path> expanded = FileSystem::ExpandTildeQ(destination);
    if (!expanded) {
      return {PlacePathIssue{static_cast<uint32_t>(DestinationPathIssueKind::TildeExpansionFailed), destination}, {}};
    }
    d = *expanded;
  }
  if (!FileSystem::IsAbsolutePath(d)) {
    return {PlacePathIssue{static_cast<uint32_t>(DestinationPathIssueKind::NotAbsolute), d}, {}};
  }
  if (!source) {
    return {std::nullopt, d};
  }
  FileSystem::Path const s = ResolveOrKeep(*source);
  FileSystem::Path const resolvedDestination = ResolveOrKeep(d);
  // Containment compares whole components, so /a/bc does not lie inside /a/b.
  if (s == resolvedDestination || FileSystem::IsInsidePathQ(s, resolvedDestination) == std::optional<bool>(true)) {
    return {PlacePathIssue{static_cast<uint32_t>(DestinationPathIssueKind::InsideSource), resolvedDestination}, {}};
  }
  return {std::nullopt, d};
}

Main::String MakeDefaultPlaceTitle(FileSystem::Path const& source) {
  PlacePathAnalysis const analysis = AnalyzePlacePath(source);
  if (!analysis.issue) {
    return analysis.name->GetString();
  }
  if (std::optional<FileSystem::Path> name = FileSystem::GetPathNameQ(source)) {
    return name->GetString();
  }
  return source.GetString();
}

}  // namespace Main::Core
