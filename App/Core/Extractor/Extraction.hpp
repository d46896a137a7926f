// The background job of one extraction: restores one backup file (Zip or
// encrypted) into a destination folder, reports its progress to the extractor
// node on the main thread at most every 0.2 s, and stops when a report answers
// with a cancel request.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Extractor/Error.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "Core/Model/Place.hpp"

namespace Main::Core::Extractor {

// What the job needs from the extractor node.
class InternalDelegate : public virtual Main::Interface {
 public:
  // The key manager that holds the retained key of the run. The only operation
  // called on the background thread.
  virtual std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() = 0;
  // Progress reports, run on the main thread while the job waits; the node sets
  // *cancel to true to stop the job (it never sets it to false).
  virtual void HandleMeasurementProgress(int64_t measuredBytes, bool* cancel) = 0;
  virtual void HandleUnarchivingProgress(int64_t doneBytes, int64_t totalBytes, bool* cancel) = 0;
};

struct ExtractionResult {
  // At most one of errorQ and canceled is set.
  std::optional<Error> errorQ;
  bool canceled = false;
  // Values: the names of the items created directly inside the destination;
  // empty unless the extraction succeeded.
  std::unordered_map<Main::String, Main::String> createdNames;
};

// The progress reports of one road come at most every this many seconds.
inline constexpr double kProgressReportInterval = 0.2;

// Runs on a background thread (a call on the main thread stops the program).
// Writes only inside the destination; the items finished stay there, also
// after a failure or a cancellation, and the file being written then is removed.
ExtractionResult RunExtraction(BackupKind kind, FileSystem::Path const& backup, FileSystem::Path const& destination,
                               std::shared_ptr<InternalDelegate> const& delegate);

}  // namespace Main::Core::Extractor
