// What a prune would move to the Trash.
#pragma once

#include <optional>

#include "CommonCpp/FileSystem/FileOperations.hpp"

namespace Main::Core::History {

struct PruningInfo {
  long long backupCount = 0;
  long long byteCount = 0;
};

// How a prune went: how many backups the Trash took, how many it was given
// stayed where they were, and why the first of those stayed.
struct PruneOutcome {
  long long movedCount = 0;
  long long unmovedCount = 0;
  std::optional<FileSystem::TrashFailure> failure;
};

}  // namespace Main::Core::History
