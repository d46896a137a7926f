// The source of a backup command (zip, encrypt), named and resolved as the
// backup engine names and resolves an item's source, and checked against the
// output's place.
#pragma once

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/FileSystem/PathResolution.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "Core/Model/Place.hpp"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace Qvtool {

// The real path of the folder that will hold the output, followed by the output's name.
inline std::optional<std::string> ResolveOutput(std::string const& output) {
  const std::string::size_type slash = output.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : output.substr(0, slash));
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) {
    return std::nullopt;
  }
  return std::string(resolved) + "/" + output.substr(slash == std::string::npos ? 0 : slash + 1);
}

struct ArchiveSource {
  // Present when the source can be archived into the output.
  std::optional<Main::GenericArchiving::OutputDestination> chosen;
  int status = 0;  // otherwise the command's exit status (a message is printed)
};

// The source given as sourceText, to be archived into outputText by command.
// A relative source is taken from the current folder; "." and ".." in it mean
// the folder they name ("dir/." is named "dir"). Refused: a source without a
// name (the root), a source that cannot be archived, an output whose folder
// does not exist, an output inside the source (it would archive itself while
// it grows).
inline ArchiveSource ChooseArchiveSource(const char* command, Main::FileSystem::Path const& source,
                                         std::string const& sourceText, std::string const& outputText) {
  ArchiveSource result;
  const std::optional<Main::FileSystem::Path> absolute = Main::FileSystem::MakeAbsolutePathQ(source);
  if (!absolute) {
    std::fprintf(stderr, "%s: the current folder cannot be read\n", command);
    result.status = 1;
    return result;
  }
  const Main::Core::PlacePathAnalysis analysis = Main::Core::AnalyzePlacePath(*absolute);
  if (analysis.issue) {
    std::fprintf(stderr, "%s: %s has no name to archive under (the root folder)\n", command, sourceText.c_str());
    result.status = 1;
    return result;
  }
  Main::GenericArchiving::OutputDestination chosen =
      Main::GenericArchiving::ChooseOutputPathQ(*analysis.path, analysis.name);
  if (chosen.problem) {
    std::fprintf(stderr, "%s: cannot archive %s (problem %u)\n", command, sourceText.c_str(),
                 static_cast<unsigned>(chosen.problem->kind));
    result.status = 1;
    return result;
  }
  const std::optional<std::string> resolvedOutput = ResolveOutput(outputText);
  if (!resolvedOutput) {
    std::fprintf(stderr, "%s: the folder of %s does not exist\n", command, outputText.c_str());
    result.status = 1;
    return result;
  }
  const std::optional<bool> inside =
      Main::FileSystem::IsInsidePathQ(*chosen.resolvedPath, Main::FileSystem::MakePath(*resolvedOutput));
  if (inside.value_or(false)) {
    std::fprintf(stderr, "%s: OUTPUT must not lie inside SOURCE\n", command);
    result.status = 2;
    return result;
  }
  result.chosen = std::move(chosen);
  return result;
}

}  // namespace Qvtool
