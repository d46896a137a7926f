// What a prune would move to the Trash.
#pragma once

namespace Main::Core::History {

struct PruningInfo {
  long long backupCount = 0;
  long long byteCount = 0;
};

}  // namespace Main::Core::History
