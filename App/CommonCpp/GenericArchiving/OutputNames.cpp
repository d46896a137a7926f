/*
 * Helpers for placing output inside a chosen folder. MakeNonExistingPathQ probes the file system
 * for a name not yet in use, trying numbered variants by policy. ChooseOutputPathQ resolves a
 * destination through its links and reports the kind of item it ends at, together with the name to
 * use. Both only inspect the file system and create nothing, so a name found free may be taken
 * before the caller uses it.
 */
#include "CommonCpp/GenericArchiving/OutputNames.hpp"

#include <string>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"

namespace Main::GenericArchiving {

using FileSystem::FileKind;
using FileSystem::Path;

NonExistingPath MakeNonExistingPathQ(ExistingFileNamePolicy policy, Main::String const& folderPrefix,
                                     FileSystem::Path const& name) {
  Path const candidate = FileSystem::MakePath(folderPrefix.GetStdString() + name.GetStdString());
  if (!FileSystem::Exists(candidate)) {
    // The free name is returned as passed in, not rebuilt from the candidate.
    return {false, name};
  }
  char const* separator = nullptr;
  switch (policy) {
    case ExistingFileNamePolicy::AddSpaceNumber:
      separator = " ";
      break;
    case ExistingFileNamePolicy::AddHyphenNumber:
      separator = "-";
      break;
    // GiveUp, and any value outside the enum, report the name as taken without trying numbers.
    default:
      return {true, std::nullopt};
  }

  std::string stem;
  std::string extension;
  // Example: prefix "/out/", name "a.tar", AddSpaceNumber give stem "/out/a" and extension ".tar",
  // so "/out/a 2.tar", then "/out/a 3.tar" and so on are tried.
  if (auto const dotExtension = FileSystem::GetPathDotExtensionQ(candidate)) {
    stem = FileSystem::MakePathWithoutExtension(candidate).GetStdString();
    extension = dotExtension->GetStdString();
  } else {
    // With no extension, a trailing separator is dropped so that the number follows the name
    // itself, as in "/out/dir 2".
    stem = FileSystem::MakePathWithoutTrailingSeparator(candidate).GetStdString();
  }
  stem += separator;
  for (int number = 2; number <= 999; ++number) {
    std::string text = stem;
    text += std::to_string(number);
    text += extension;
    Path const numbered = FileSystem::MakePath(std::move(text));
    if (!FileSystem::Exists(numbered)) {
      auto numberedName = FileSystem::GetPathNameQ(numbered);
      CHECK(numberedName);
      // Only the last component is returned, for the caller to join with its own folder prefix.
      return {false, std::move(*numberedName)};
    }
  }
  // Every numbered name from 2 to 999 exists.
  return {true, std::nullopt};
}

OutputDestination ChooseOutputPathQ(FileSystem::Path const& destination,
                                    std::optional<FileSystem::Path> const& name) {
  std::optional<Path> const ownName = FileSystem::GetPathNameQ(destination);
  // A name is needed from one side or the other.
  CHECK(ownName || name);

  auto const problem = [&](OutputPathProblem::Kind kind) {
    OutputDestination result;
    result.problem = OutputPathProblem{kind, destination};
    return result;
  };

  FileSystem::FullyResolvePathResult const resolved =
      FileSystem::FullyResolvePath(destination, FileSystem::FullyResolvePathOptions{});
  if (!resolved.path) {
    // tooManyPasses tells a long link chain or cycle apart from a path that cannot be resolved.
    return problem(resolved.tooManyPasses ? OutputPathProblem::TooManyPasses : OutputPathProblem::Unresolvable);
  }
  auto const kind = FileSystem::GetFileKindQ(*resolved.path);
  if (!kind) {
    return problem(OutputPathProblem::Unresolvable);
  }
  if (*kind == FileKind::Other) {
    return problem(OutputPathProblem::NotFileOrDirectory);
  }
  if (*kind != FileKind::RegularFile && *kind != FileKind::Directory) {
    // A link cannot remain after full resolution unless one appeared meanwhile:
    // report the destination as unresolvable rather than stopping the program.
    return problem(OutputPathProblem::Unresolvable);
  }

  OutputDestination result;
  result.resolvedPath = resolved.path;
  result.fileKind = *kind;
  // A given name wins over the destination's own last component, which was taken before
  // resolution.
  result.name = name ? name : ownName;
  return result;
}

}  // namespace Main::GenericArchiving
