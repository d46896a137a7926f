/*
 * Runs one extraction at a time: Extract records the item, backup name and starting phase, retains
 * the secret key when the backup kind needs one, and starts RunExtraction on a background thread
 * with this node as its InternalDelegate. The job's progress reports arrive on the main thread
 * through the two Handle methods. These update the phase and byte counts, emit a progress signal
 * and pass back a cancel requested by Cancel or Detach. The result is posted back to Complete,
 * which emits ExtractionWillEnd while the getters still work, then clears the run's state and
 * releases the key before emitting ExtractionDidEnd.
 */
#include "Core/Extractor/CnodeImp.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/Threading.hpp"
#include "CommonCpp/Time.hpp"

namespace Main::Core::Extractor {

namespace {

// Each text is built once on first use and shared by the DataKey_ and Key_ getters below, so both
// getters of a pair return the very same string.
Main::String const& ErrorQText() {
  static Main::String const text = Main::MakeStringFromLiteral("ErrorQ");
  return text;
}
Main::String const& CanceledText() {
  static Main::String const text = Main::MakeStringFromLiteral("Canceled");
  return text;
}
Main::String const& DestinationPathsText() {
  static Main::String const text = Main::MakeStringFromLiteral("DestinationPaths");
  return text;
}

// The created items, in byte order of their names, or the destination itself
// when the job named none.
std::vector<FileSystem::Path> MakeDestinationPaths(FileSystem::Path const& destination,
                                                   ExtractionResult const& result) {
  // A failed or canceled run yields an empty list, even though the items finished before the stop
  // stay in the destination.
  std::vector<FileSystem::Path> paths;
  if (result.errorQ || result.canceled) {
    return paths;
  }
  if (result.createdNames.empty()) {
    paths.push_back(destination);
    return paths;
  }
  // Pointers to the chosen names are sorted instead of copies, since the map outlives the call.
  // Example: chosen names "b", "ab" and "a" give destination/a, destination/ab, destination/b.
  std::vector<std::string const*> names;
  names.reserve(result.createdNames.size());
  for (auto const& entry : result.createdNames) {
    names.push_back(&entry.second.GetStdString());
  }
  // std::string compares bytes as unsigned values; a prefix comes first.
  std::sort(names.begin(), names.end(), [](std::string const* a, std::string const* b) { return *a < *b; });
  for (std::string const* name : names) {
    paths.push_back(FileSystem::AppendPathComponent(destination, FileSystem::MakePath(*name)));
  }
  return paths;
}

}  // namespace

Main::String const& Cnode::Signal_ExtractionWillBegin() {
  static Main::String const name = Main::MakeStringFromLiteral("ExtractionWillBegin");
  return name;
}
Main::String const& Cnode::Signal_MeasurementProgress() {
  static Main::String const name = Main::MakeStringFromLiteral("MeasurementProgress");
  return name;
}
Main::String const& Cnode::Signal_UnarchivingProgress() {
  static Main::String const name = Main::MakeStringFromLiteral("UnarchivingProgress");
  return name;
}
Main::String const& Cnode::Signal_ExtractionWillEnd() {
  static Main::String const name = Main::MakeStringFromLiteral("ExtractionWillEnd");
  return name;
}
Main::String const& Cnode::Signal_ExtractionDidEnd() {
  static Main::String const name = Main::MakeStringFromLiteral("ExtractionDidEnd");
  return name;
}
// Because DataKey_ and Key_ return the same strings, a listener may read the data of
// ExtractionWillEnd and of ExtractionDidEnd with either set.
Main::String const& Cnode::DataKey_ErrorQ() { return ErrorQText(); }
Main::String const& Cnode::DataKey_Canceled() { return CanceledText(); }
Main::String const& Cnode::DataKey_DestinationPaths() { return DestinationPathsText(); }
Main::String const& Cnode::Key_ErrorQ() { return ErrorQText(); }
Main::String const& Cnode::Key_Canceled() { return CanceledText(); }
Main::String const& Cnode::Key_DestinationPaths() { return DestinationPathsText(); }

std::shared_ptr<Cnode> MakeCnode(std::shared_ptr<CnodeDelegate> const& delegate) {
  // A null delegate stops the program; the node keeps only a weak reference to it.
  CHECK(delegate);
  return std::make_shared<CnodeImp>(delegate);
}

CnodeImp::CnodeImp(std::shared_ptr<CnodeDelegate> const& delegate) : delegate_(delegate) {}

void CnodeImp::Attach() {}

void CnodeImp::Detach() {
  // The core is shutting down: a running job stops at its next report instead
  // of writing on after the program meant to quit. The job keeps this node
  // and the key manager it needs alive until its completion.
  if (extracting_) {
    cancelRequested_ = true;
  }
}

bool CnodeImp::IsExtracting() const {
  return extracting_;
}

// These getters stop the program when no extraction runs; the byte counts also require the
// matching phase, so callers read GetPhase first.
std::optional<int64_t> CnodeImp::GetPlaceIdQ() const {
  CHECK(extracting_);
  return placeIdQ_;
}

FileSystem::Path const& CnodeImp::GetBackupName() const {
  CHECK(extracting_);
  CHECK(backupNameQ_);
  return *backupNameQ_;
}

Phase CnodeImp::GetPhase() const {
  CHECK(extracting_);
  return phase_;
}

int64_t CnodeImp::GetMeasuredByteCount() const {
  CHECK(extracting_);
  CHECK(phase_ == Phase::Measuring);
  return measuredByteCount_;
}

int64_t CnodeImp::GetUnarchivedByteCount() const {
  CHECK(extracting_);
  CHECK(phase_ == Phase::Unarchiving);
  return unarchivedByteCount_;
}

int64_t CnodeImp::GetTotalByteCount() const {
  CHECK(extracting_);
  CHECK(phase_ == Phase::Unarchiving);
  return totalByteCount_;
}

std::optional<int64_t> CnodeImp::GetRemainingSecondsQ() const {
  CHECK(extracting_);
  if (!unarchivingStartTimeQ_) {
    return std::nullopt;
  }
  // The remaining time is extrapolated linearly from the unarchiving start: elapsed × (total −
  // done) / done. Example: 10 s elapsed with 25 of 100 bytes done gives 10 × 75 / 25 = 30 s. There
  // is no estimate during the first second, with nothing done, or once done reaches total; a clock
  // that went back counts as 0 s elapsed.
  double const elapsed = std::max(GetUnixTimePrecise() - *unarchivingStartTimeQ_, 0.0);
  if (elapsed < 1.0) {
    return std::nullopt;
  }
  // The start time is set only by HandleUnarchivingProgress, which also sets the Unarchiving
  // phase, so the phase checks in these getters hold here.
  int64_t const done = GetUnarchivedByteCount();
  int64_t const total = GetTotalByteCount();
  if (done == 0 || total <= done) {
    return std::nullopt;
  }
  double const remaining = elapsed * (static_cast<double>(total - done) / static_cast<double>(done));
  return static_cast<int64_t>(remaining);
}

void CnodeImp::Extract(std::optional<PlaceId> placeIdQ, BackupKind kind, FileSystem::Path const& backup,
                       FileSystem::Path const& destination) {
  // Must run on the main thread with no extraction running and a Zip or encrypted backup; any
  // other case stops the program.
  CHECK(IsMainThread());
  CHECK(!extracting_);
  CHECK(kind == BackupKind::Encrypted || kind == BackupKind::Zip);
  extracting_ = true;
  placeIdQ_ = placeIdQ;
  std::optional<FileSystem::Path> name = FileSystem::GetPathNameQ(backup);
  // The shown name falls back to the whole backup path when the path has no last component.
  backupNameQ_ = std::move(name).value_or(backup);
  // The key is retained here on the main thread before the job starts, because the job asks
  // GetKeyManagerCnode for it from the background thread and that call requires it to be set.
  if (BackupKindNeedsSecretKey(kind)) {
    runKeyManager_ = LockWeakDelegateChecked(delegate_)->GetKeyManagerCnode();
    CHECK(runKeyManager_);
    runKeyManager_->RetainKey();
  }
  // An encrypted backup knows its total in advance and has no measuring pass.
  phase_ = kind == BackupKind::Encrypted ? Phase::Unarchiving : Phase::Measuring;
  // The counters and the start time are cleared so a previous run's values never feed the getters
  // or the remaining-time estimate.
  measuredByteCount_ = 0;
  unarchivedByteCount_ = 0;
  totalByteCount_ = 0;
  unarchivingStartTimeQ_.reset();
  cancelRequested_ = false;
  EmitWithoutData(Signal_ExtractionWillBegin());

  // The job and its completion both hold this pointer, keeping the node alive until Complete has
  // run even if the core drops it.
  std::shared_ptr<CnodeImp> self = std::dynamic_pointer_cast<CnodeImp>(shared_from_this());
  CHECK(self);
  RunInBackground([self, kind, backup, destination] {
    ExtractionResult result = RunExtraction(kind, backup, destination, self);
    PostToMainThread([self, kind, destination, result = std::move(result)] {
      self->Complete(kind, destination, result);
    });
  });
}

void CnodeImp::Cancel() {
  CHECK(extracting_);
  // The request takes effect only when the job next reports progress and a handler sets *cancel.
  cancelRequested_ = true;
}

bool CnodeImp::IsErrorReported() const {
  return errorReported_;
}

void CnodeImp::MarkErrorReported() {
  errorReported_ = true;
}

std::shared_ptr<KeyManager::Cnode> CnodeImp::GetKeyManagerCnode() {
  // Set before the job started and cleared only by its completion.
  CHECK(runKeyManager_);
  return runKeyManager_;
}

void CnodeImp::HandleMeasurementProgress(int64_t measuredBytes, bool* cancel) {
  CHECK(IsMainThread());
  CHECK(extracting_);
  // Each report overwrites the phase, so a Zip job moves from Measuring to Unarchiving on its
  // first unarchiving report.
  phase_ = Phase::Measuring;
  measuredByteCount_ = measuredBytes;
  EmitWithoutData(Signal_MeasurementProgress());
  if (cancelRequested_) {
    *cancel = true;
  }
}

void CnodeImp::HandleUnarchivingProgress(int64_t doneBytes, int64_t totalBytes, bool* cancel) {
  CHECK(IsMainThread());
  CHECK(extracting_);
  phase_ = Phase::Unarchiving;
  unarchivedByteCount_ = doneBytes;
  totalByteCount_ = totalBytes;
  // Only the first unarchiving report starts the clock that GetRemainingSecondsQ measures from.
  if (!unarchivingStartTimeQ_) {
    unarchivingStartTimeQ_ = GetUnixTimePrecise();
  }
  EmitWithoutData(Signal_UnarchivingProgress());
  if (cancelRequested_) {
    *cancel = true;
  }
}

void CnodeImp::Complete(BackupKind kind, FileSystem::Path const& destination, ExtractionResult const& result) {
  std::optional<Error> const errorQ = result.errorQ;
  // An error takes precedence: canceled is reported only when there is no error.
  bool const canceled = !errorQ && result.canceled;
  std::vector<FileSystem::Path> const destinationPaths = MakeDestinationPaths(destination, result);

  // The data points at these locals, which stay alive through both Emit calls.
  Changeflow::SignalData const willEndData{{DataKey_ErrorQ(), &errorQ},
                                           {DataKey_Canceled(), &canceled},
                                           {DataKey_DestinationPaths(), &destinationPaths}};
  {
    // ExtractionWillEnd goes out while extracting_ is still true, so its listeners may still call
    // the getters; the block destroys its context before any state is cleared.
    Changeflow::ContextPtr context = Changeflow::MakeContext(shared_from_this());
    Emit(*context, Signal_ExtractionWillEnd(), willEndData);
  }

  CHECK(extracting_);
  extracting_ = false;
  placeIdQ_.reset();
  // The key retained by Extract is released here once, under the same kind test.
  if (BackupKindNeedsSecretKey(kind)) {
    CHECK(runKeyManager_);
    runKeyManager_->ReleaseKey();
    runKeyManager_.reset();
  }
  // The error-reported mark belongs to one run and is cleared for the next one.
  errorReported_ = false;

  Changeflow::SignalData const didEndData{{Key_ErrorQ(), &errorQ},
                                          {Key_Canceled(), &canceled},
                                          {Key_DestinationPaths(), &destinationPaths}};
  // ExtractionDidEnd sees the node idle, so a listener on the main thread may call Extract again.
  Changeflow::ContextPtr context = Changeflow::MakeContext(shared_from_this());
  Emit(*context, Signal_ExtractionDidEnd(), didEndData);
}

// Every signal sent without data goes out in a new context whose source is this node.
void CnodeImp::EmitWithoutData(Main::String const& signal) {
  Changeflow::ContextPtr context = Changeflow::MakeContext(shared_from_this());
  NodeBase::EmitWithoutData(*context, signal);
}

}  // namespace Main::Core::Extractor
