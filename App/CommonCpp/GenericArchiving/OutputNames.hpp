// Where output goes when the program writes into a folder the user chose: a
// free name for a new top-level item, and the resolved destination folder.
#pragma once

#include <cstdint>
#include <optional>

#include "CommonCpp/FileSystem/FileKind.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/String.hpp"

namespace Main::GenericArchiving {

// What to do when a name is taken.
enum class ExistingFileNamePolicy : uint32_t {
  GiveUp = 0,           // no name is chosen
  AddSpaceNumber = 1,   // "stem 2.ext", "stem 3.ext", ...
  AddHyphenNumber = 2,  // "stem-2.ext", "stem-3.ext", ...
};

struct NonExistingPath {
  bool taken = false;                         // no usable name was found
  std::optional<FileSystem::Path> name;       // one component; present exactly when taken is false
};

// A free name inside the folder: the name itself when nothing exists there
// (a dangling symbolic link counts as existing), else by policy a numbered
// name (2 to 999). folderPrefix is the folder's path ending with a separator.
NonExistingPath MakeNonExistingPathQ(ExistingFileNamePolicy policy, Main::String const& folderPrefix,
                                     FileSystem::Path const& name);

struct OutputPathProblem {
  enum Kind : uint32_t {
    NotFileOrDirectory = 0,  // resolves to something that is neither a regular file nor a directory
    TooManyPasses = 1,       // a chain of links too long, or a cycle
    Unresolvable = 2,        // cannot be resolved or does not exist
  };
  Kind kind = NotFileOrDirectory;
  FileSystem::Path path;     // the destination exactly as passed in
};

struct OutputDestination {
  std::optional<OutputPathProblem> problem;
  std::optional<FileSystem::Path> resolvedPath;
  FileSystem::FileKind fileKind = FileSystem::FileKind::RegularFile;
  std::optional<FileSystem::Path> name;
};

// Resolves the destination fully and says what is there and which name to
// use: the given name, or else the destination's own last component (taken
// before resolution, so a link keeps the name the user sees). The
// destination must have a last component, or a name must be given.
OutputDestination ChooseOutputPathQ(FileSystem::Path const& destination,
                                    std::optional<FileSystem::Path> const& name);

}  // namespace Main::GenericArchiving
