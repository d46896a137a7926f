#include "Core/Model/Place.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"
#include "CommonCpp/StringOps.hpp"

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

namespace {

bool IsDotComponent(std::string const& component) { return component == "." || component == ".."; }

// The components of an absolute path, separators tidied.
std::vector<std::string> SplitAbsolutePath(FileSystem::Path const& path) {
  std::vector<std::string> components = SplitStdString(FileSystem::MakeTidyPathQ(path)->GetStdString(), "/");
  std::erase(components, std::string());
  return components;
}

// The absolute path without "." and ".." components, naming what the system
// would reach. "." is dropped; the part up to the last ".." is resolved
// through the file system, as the system itself walks it (a link's ".." is
// the parent of its target), and folded by text only when it cannot be
// resolved (a missing folder). A path with neither stays as written.
FileSystem::Path MakeMeantPath(FileSystem::Path const& path) {
  std::vector<std::string> const components = SplitAbsolutePath(path);
  if (std::none_of(components.begin(), components.end(), IsDotComponent)) {
    return path;
  }
  size_t rest = 0;
  std::string text;
  for (size_t i = components.size(); i-- > 0;) {
    if (components[i] != "..") {
      continue;
    }
    std::string prefix;
    for (size_t j = 0; j <= i; ++j) {
      prefix += "/" + components[j];
    }
    if (char* const resolved = ::realpath(prefix.c_str(), nullptr)) {
      text = resolved;
      std::free(resolved);
    } else {
      text = FileSystem::MakeCompactPathQ(FileSystem::MakePath(prefix))->GetStdString();
    }
    rest = i + 1;
    break;
  }
  for (size_t i = rest; i < components.size(); ++i) {
    if (components[i] != ".") {
      if (text.empty() || text.back() != '/') {
        text += '/';
      }
      text += components[i];
    }
  }
  return FileSystem::MakePath(text.empty() ? std::string("/") : text);
}

}  // namespace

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
  FileSystem::Path meant = MakeMeantPath(path);
  std::optional<FileSystem::Path> name = FileSystem::GetPathNameQ(meant);
  if (!name) {
    return {PlacePathIssue{static_cast<uint32_t>(SourcePathIssueKind::NoName), path}, {}, {}};
  }
  return {std::nullopt, std::move(meant), name};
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
  // The source as its analysis means it, so that "a/.." is checked as the
  // folder it names.
  PlacePathAnalysis const analysis = AnalyzePlacePath(*source);
  FileSystem::Path const s = ResolveOrKeep(analysis.path ? *analysis.path : *source);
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
  std::optional<FileSystem::Path> name = FileSystem::GetPathNameQ(source);
  if (name && !IsDotComponent(name->GetStdString())) {
    return name->GetString();
  }
  return source.GetString();
}

}  // namespace Main::Core
