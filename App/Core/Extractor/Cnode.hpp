// The extractor node: restores one backup file (Zip or encrypted) into a folder
// the user chose, one extraction at a time, on the background queue. It holds
// the secret key for the whole run of an encrypted extraction and announces
// every step with change-flow signals. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Extractor/Error.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "Core/Model/Place.hpp"

namespace Main::Core::Extractor {

enum class Phase : uint32_t {
  Measuring = 0,    // a Zip backup is being measured
  Unarchiving = 1,  // items are being written
};

class CnodeDelegate : public virtual Main::Interface {
 public:
  virtual std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() = 0;
};

class Cnode : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  // Signals, each in a context of the node's own.
  static Main::String const& Signal_ExtractionWillBegin();  // "ExtractionWillBegin", no data
  static Main::String const& Signal_MeasurementProgress();  // "MeasurementProgress", no data
  static Main::String const& Signal_UnarchivingProgress();  // "UnarchivingProgress", no data
  // Both end signals carry "ErrorQ" (std::optional<Error>), "Canceled" (bool)
  // and "DestinationPaths" (std::vector<FileSystem::Path>: the items created
  // directly inside the destination in byte order, or the destination alone;
  // empty after an error or a cancellation).
  static Main::String const& Signal_ExtractionWillEnd();  // "ExtractionWillEnd": still extracting
  static Main::String const& Signal_ExtractionDidEnd();   // "ExtractionDidEnd": no longer extracting
  // The data keys, one set per end signal (same texts).
  static Main::String const& DataKey_ErrorQ();
  static Main::String const& DataKey_Canceled();
  static Main::String const& DataKey_DestinationPaths();
  static Main::String const& Key_ErrorQ();
  static Main::String const& Key_Canceled();
  static Main::String const& Key_DestinationPaths();

  virtual void Attach() = 0;
  // Asks a running extraction to stop at its next progress report.
  virtual void Detach() = 0;
  virtual bool IsExtracting() const = 0;
  // The queries below stop the program unless an extraction runs.
  virtual std::optional<PlaceId> GetPlaceIdQ() const = 0;
  // The backup file's name (its whole path when it has no last component).
  virtual FileSystem::Path const& GetBackupName() const = 0;
  virtual Phase GetPhase() const = 0;
  // Only in the Measuring phase.
  virtual int64_t GetMeasuredByteCount() const = 0;
  // Only in the Unarchiving phase.
  virtual int64_t GetUnarchivedByteCount() const = 0;
  virtual int64_t GetTotalByteCount() const = 0;
  // The seconds still needed at the average rate so far; none before the
  // first second of writing, while nothing is written, or once all is written.
  virtual std::optional<int64_t> GetRemainingSecondsQ() const = 0;
  // Starts extracting the backup into the existing destination folder. For an
  // encrypted backup the key must be loaded. Stops the program while another
  // extraction runs.
  virtual void Extract(std::optional<PlaceId> placeIdQ, BackupKind kind, FileSystem::Path const& backup,
                       FileSystem::Path const& destination) = 0;
  // Only while extracting; takes effect at the job's next progress report.
  virtual void Cancel() = 0;
  // A claim on the failure alert of the finished run: cleared at every completion.
  virtual bool IsErrorReported() const = 0;
  virtual void MarkErrorReported() = 0;

 protected:
  Cnode() = default;
};

// Keeps a weak reference to the delegate; a null delegate stops the program.
std::shared_ptr<Cnode> MakeCnode(std::shared_ptr<CnodeDelegate> const& delegate);

}  // namespace Main::Core::Extractor
