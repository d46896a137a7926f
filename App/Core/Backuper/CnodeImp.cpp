/*
 * Runs a backup of the selected places as a node driven by a state machine. Public commands and
 * signals from the places and selection nodes post events to that machine, which calls back into
 * the Hsm_ steps here. Those steps keep queues of waiting, active and done place ids, plus one
 * record per place. Each place is measured, then archived, each in a background job whose result
 * comes back on the main thread through a JobLink; a result whose link is no longer job_ is
 * ignored. Drive wraps every entry into the machine, and the queries check the phase they need
 * before reading queues and records.
 */
#include "Core/Backuper/CnodeImp.hpp"

#include <algorithm>
#include <atomic>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Threading.hpp"
#include "CommonCpp/Time.hpp"
#include "Core/Backuper/PlaceWork.hpp"

namespace Main::Core::Backuper {

// The link between the node and one background job. The job holds the link,
// never the node: a node that is gone, or that has moved on to another step,
// answers every report of the job with stop and never hears its result. The
// key manager is copied in on the main thread, so the job reads the key
// without touching the node; an encrypting job also holds its own retention
// of the key until its result is back on the main thread, so the key cannot
// be unloaded under it when the run ends early (shut-down).
class JobLink final : public InternalDelegate {
 public:
  JobLink(std::weak_ptr<CnodeImp> node, std::shared_ptr<KeyManager::Cnode> keyManager)
      : node_(std::move(node)), keyManager_(std::move(keyManager)) {}

  std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() override { return keyManager_; }

  void HandleSourceMeasurementProgress(int64_t measuredBytes, bool& stop) override {
    // A null node here means the node was destroyed, the link was abandoned, or the node now runs
    // another job. In each case the job is told to stop instead of reporting into a step it no
    // longer belongs to.
    if (std::shared_ptr<CnodeImp> const node = CurrentNode()) {
      node->HandleSourceMeasurementProgress(measuredBytes, stop);
    } else {
      stop = true;
    }
  }

  void HandleArchivingProgress(int64_t processedBytes, int64_t totalBytes, bool& stop) override {
    if (std::shared_ptr<CnodeImp> const node = CurrentNode()) {
      node->HandleArchivingProgress(processedBytes, totalBytes, stop);
    } else {
      stop = true;
    }
  }

  // Main thread.
  void RetainKey() {
    // One retention per link. Finish gives it back exactly once, even when the node is already
    // gone.
    CHECK(!keyRetained_);
    keyManager_->RetainKey();
    keyRetained_ = true;
  }
  // Main thread, when the job's result arrives.
  void Finish() {
    // The flag makes repeated calls harmless, so the release runs only for a link that took the
    // key.
    if (keyRetained_) {
      keyRetained_ = false;
      keyManager_->ReleaseKey();
    }
  }
  // Atomic because CurrentNode can read it from the job's side while the main thread sets it.
  void Abandon() { abandoned_.store(true); }
  std::weak_ptr<CnodeImp> const& GetNode() const { return node_; }

 private:
  // The node, when it is alive and this is still its job.
  std::shared_ptr<CnodeImp> CurrentNode() const {
    if (abandoned_.load()) {
      return nullptr;
    }
    std::shared_ptr<CnodeImp> node = node_.lock();
    // Comparing with job_ makes an old link go quiet as soon as the node starts a new job, even if
    // the old job is still running.
    if (!node || node->job_.get() != this) {
      return nullptr;
    }
    return node;
  }

  std::weak_ptr<CnodeImp> const node_;
  std::shared_ptr<KeyManager::Cnode> const keyManager_;
  bool keyRetained_ = false;
  std::atomic<bool> abandoned_{false};
};

namespace {

bool SameOrder(Main::OrderedIdSet const& a, Main::OrderedIdSet const& b) {
  return a.GetIds() == b.GetIds();
}

}  // namespace

// Each accessor builds its name once, as a function-local static on first call, and returns the
// same object afterwards. Listeners and emitters can therefore share one string per signal.
#define BACKUPER_SIGNAL(accessor, text)         \
  Main::String const& Cnode::accessor() {       \
    static Main::String const name(text);       \
    return name;                                \
  }

BACKUPER_SIGNAL(Signal_DidBecomeIdle, "DidBecomeIdle")
BACKUPER_SIGNAL(Signal_BackingUpWillBegin, "BackingUpWillBegin")
BACKUPER_SIGNAL(Signal_BackingUpDidEnd, "BackingUpDidEnd")
BACKUPER_SIGNAL(Signal_PlaceMeasurementWillBegin, "PlaceMeasurementWillBegin")
BACKUPER_SIGNAL(Signal_PlaceMeasurementDidEnd, "PlaceMeasurementDidEnd")
BACKUPER_SIGNAL(Signal_PlaceMeasurementProgress, "PlaceMeasurementProgress")
BACKUPER_SIGNAL(Signal_PlaceArchivingWillBegin, "PlaceArchivingWillBegin")
BACKUPER_SIGNAL(Signal_PlaceArchivingDidEnd, "PlaceArchivingDidEnd")
BACKUPER_SIGNAL(Signal_PlaceArchivingOutputProgressDidBegin, "PlaceArchivingOutputProgressDidBegin")
BACKUPER_SIGNAL(Signal_PlaceArchivingProgress, "PlaceArchivingProgress")
BACKUPER_SIGNAL(Signal_IrregularPlacesChange, "IrregularPlacesChange")
BACKUPER_SIGNAL(Signal_BackingUpFinalized, "BackingUpFinalized")
BACKUPER_SIGNAL(DataKey_Canceled, "Canceled")

#undef BACKUPER_SIGNAL

std::shared_ptr<Cnode> Create(std::shared_ptr<CnodeDelegate> const& delegate) {
  CHECK(delegate);
  // The node gets the Initable deleter, so it is torn down through Deinit when the last owner lets
  // go.
  std::shared_ptr<CnodeImp> node(new CnodeImp(delegate), Main::InitableDeleter{});
  // The self pointer must be set before PostInit. The state machine created there may emit at
  // once, and emitting builds contexts from self_.
  node->SetSelf(node);
  node->PostInit();
  return node;
}

CnodeImp::CnodeImp(std::shared_ptr<CnodeDelegate> const& delegate) : delegate_(delegate) {
  CHECK(delegate);
  // A load factor of 1.0 keeps the bucket count at least equal to the number of records as the map
  // grows.
  records_.max_load_factor(1.0f);
}

CnodeImp::~CnodeImp() = default;

void CnodeImp::PostInit() {
  Initable::PostInit();
  hsm_ = CreateCnodeHsm(this);
  hsm_->Start();
}

void CnodeImp::Deinit() {
  // The job is abandoned before the machine stops, so a result that is still in flight finds no
  // current node and is dropped.
  AbandonJob();
  if (hsm_) {
    hsm_->Stop();
  }
  Initable::Deinit();
}

std::shared_ptr<CnodeDelegate> CnodeImp::LockDelegate() const {
  return Main::LockWeakDelegateChecked(delegate_);
}

std::shared_ptr<PlacesCnode> CnodeImp::GetPlaces() const {
  std::shared_ptr<PlacesCnode> places = LockDelegate()->GetPlacesCnode();
  CHECK(places);
  return places;
}

PlaceRecord& CnodeImp::RecordOf(PlaceId id) {
  // Creates a default record when the id has none yet. Queries that must not add entries use
  // FindRecord instead.
  return records_[id];
}

PlaceRecord const* CnodeImp::FindRecord(PlaceId id) const {
  auto const found = records_.find(id);
  return found == records_.end() ? nullptr : &found->second;
}

Changeflow::ContextPtr CnodeImp::MakeOwnContext() {
  std::shared_ptr<CnodeImp> const self = self_.lock();
  if (!self) {
    // The node is being destroyed, so nobody can receive the signal any more.
    return nullptr;  // being destroyed: nobody can hear it any more
  }
  return Changeflow::MakeContext(std::static_pointer_cast<Changeflow::NodeBase>(std::static_pointer_cast<Cnode>(self)));
}

void CnodeImp::EmitInNewContext(Main::String const& signal) {
  if (Changeflow::ContextPtr const context = MakeOwnContext()) {
    EmitWithoutData(*context, signal);
  }
}

template <class F>
void CnodeImp::Drive(F&& function) {
  // Entries can nest, for example when a listener of a signal emitted inside one post calls a
  // command. Only the outermost return frees the contexts kept for nested posts.
  ++driveDepth_;
  function();
  if (--driveDepth_ == 0) {
    keptContexts_.clear();
  }
}

Changeflow::Context& CnodeImp::ContextForPost(Changeflow::Context& given) {
  // At depth 1 the post is handled before the caller returns, so the caller's context is still
  // alive. Deeper calls get a context of their own, kept until the outermost Drive ends. Example:
  // BackUp called from a listener during another post runs at depth 2, so it uses its own context.
  if (driveDepth_ <= 1) {
    return given;  // handled before the caller returns
  }
  Changeflow::ContextPtr context = MakeOwnContext();
  CHECK(context);
  keptContexts_.push_back(context);
  return *context;
}

void CnodeImp::AbandonJob() {
  if (job_) {
    job_->Abandon();
    job_.reset();
  }
}

void CnodeImp::DropVanishedPlaces(Main::OrderedIdSet& queue) {
  std::shared_ptr<PlacesCnode> const places = GetPlaces();
  // The ids are copied first because Remove changes the queue being walked.
  std::vector<int64_t> const ids = queue.GetIds();
  for (int64_t const id : ids) {
    if (!places->HasPlace(id)) {
      queue.Remove(id);
      records_.erase(id);
    }
  }
}

// ---------------------------------------------------------------------------
// Change flow

void CnodeImp::Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                                       Main::String const& signal, Main::String const&,
                                       Changeflow::SignalData const&) {
  std::shared_ptr<CnodeDelegate> const delegate = LockDelegate();
  std::shared_ptr<PlacesCnode> const places = delegate->GetPlacesCnode();
  std::shared_ptr<SelectedPlacesCnode> const selection = delegate->GetSelectedPlacesCnode();
  // Only two sources are listened to, the places node and the selection node. Any other source
  // fails the check below.
  if (places && source.get() == static_cast<Changeflow::NodeBase*>(places.get())) {
    CHECK(signal == PlacesCnode::Signal_Total());
    Drive([&] { hsm_->PostPlacesTotallyChanged(ContextForPost(context)); });
    return;
  }
  CHECK(selection && source.get() == static_cast<Changeflow::NodeBase*>(selection.get()));
  CHECK(signal == SelectedPlacesCnode::Signal_Generic());
  Drive([&] { hsm_->PostSelectedPlacesChanged(ContextForPost(context)); });
}

void CnodeImp::Attach() {
  CHECK(!attached_);
  std::shared_ptr<CnodeDelegate> const delegate = LockDelegate();
  std::shared_ptr<CnodeImp> const self = self_.lock();
  CHECK(self);
  std::shared_ptr<Changeflow::NodeBase> const listener = std::static_pointer_cast<Cnode>(self);
  std::shared_ptr<PlacesCnode> const places = delegate->GetPlacesCnode();
  std::shared_ptr<SelectedPlacesCnode> const selection = delegate->GetSelectedPlacesCnode();
  CHECK(places && selection);
  places->AddListener(listener, PlacesCnode::Signal_Total());
  selection->AddListener(listener, SelectedPlacesCnode::Signal_Generic());
  attached_ = true;
}

void CnodeImp::Detach() {
  if (attached_) {
    std::shared_ptr<CnodeDelegate> const delegate = LockDelegate();
    std::shared_ptr<CnodeImp> const self = self_.lock();
    CHECK(self);
    std::shared_ptr<Changeflow::NodeBase> const listener = std::static_pointer_cast<Cnode>(self);
    delegate->GetPlacesCnode()->RemoveListener(listener);
    delegate->GetSelectedPlacesCnode()->RemoveListener(listener);
    attached_ = false;
  }
  // The reset is posted whether or not the node was attached, so Detach always returns the machine
  // to its initial state.
  Drive([&] { hsm_->PostReset(); });
}

// ---------------------------------------------------------------------------
// Commands and queries

Phase CnodeImp::GetPhase() {
  if (hsm_->IsIdle()) {
    return Phase::Idle;
  }
  if (hsm_->IsBackingUp()) {
    return Phase::BackingUp;
  }
  CHECK(hsm_->IsFinalizing());
  return Phase::Finalizing;
}

void CnodeImp::BackUp(Changeflow::Context& context) {
  CHECK(hsm_->IsIdle());
  Drive([&] { hsm_->PostBackUp(ContextForPost(context)); });
}

void CnodeImp::Cancel() {
  CHECK(hsm_->IsBackingUp());
  Drive([&] { hsm_->PostCancel(); });
}

void CnodeImp::Finalize(Changeflow::Context& context) {
  CHECK(hsm_->IsFinalizing());
  Drive([&] { hsm_->PostFinalizeBackingUp(ContextForPost(context)); });
}

int64_t CnodeImp::GetPlaceCountToMeasure() {
  CHECK(hsm_->IsBackingUp());
  return placeIdsToMeasure_.GetCount();
}

bool CnodeImp::IsMeasuringPlace() {
  CHECK(hsm_->IsBackingUp());
  return measuringPlaceId_.has_value();
}

Place const& CnodeImp::GetMeasuringPlace() {
  CHECK(measuringPlaceId_);
  return RecordOf(*measuringPlaceId_).place;
}

int64_t CnodeImp::GetMeasuredPlaceCount() {
  CHECK(measuringPlaceId_ && !archivingPlaceId_);
  // While measuring, no place is being archived. A measured place is therefore either waiting for
  // archiving or done.
  return placeIdsToArchive_.GetCount() + donePlaceIds_.GetCount();
}

int64_t CnodeImp::GetPlaceCountDuringMeasurement() {
  CHECK(measuringPlaceId_ && !archivingPlaceId_);
  return GetPlaceCount();
}

int64_t CnodeImp::GetMeasuredByteCount() {
  CHECK(measuringPlaceId_);
  int64_t sum = 0;
  // Adds up the records of every place in the run, including done ones. Places removed from the
  // run had their records erased, so they no longer count.
  for (auto const& [id, record] : records_) {
    sum += record.measuredBytes;
  }
  return sum;
}

bool CnodeImp::IsArchivingPlace() {
  CHECK(hsm_->IsBackingUp());
  return archivingPlaceId_.has_value();
}

int64_t CnodeImp::GetArchivingPlaceId() {
  CHECK(archivingPlaceId_);
  return *archivingPlaceId_;
}

Place const& CnodeImp::GetArchivingPlace() {
  CHECK(archivingPlaceId_);
  return RecordOf(*archivingPlaceId_).place;
}

std::optional<FileSystem::Path> const& CnodeImp::GetArchivingPlaceBackupFilePath() {
  CHECK(archivingPlaceId_);
  return RecordOf(*archivingPlaceId_).prepared.backupFilePath;
}

int64_t CnodeImp::GetArchivedPlaceCount() {
  CHECK(archivingPlaceId_);
  return donePlaceIds_.GetCount();
}

int64_t CnodeImp::GetPlaceCountDuringArchiving() {
  CHECK(!measuringPlaceId_ && archivingPlaceId_);
  return GetPlaceCount();
}

int64_t CnodeImp::GetArchivedByteCount() {
  CHECK(archivingPlaceId_);
  int64_t sum = 0;
  for (auto const& [id, record] : records_) {
    sum += record.processedBytes;
  }
  return sum;
}

int64_t CnodeImp::GetByteCountToArchive() {
  CHECK(archivingPlaceId_);
  int64_t sum = 0;
  for (auto const& [id, record] : records_) {
    // A place that has started archiving counts its archiver's total; any other place counts its
    // measured size.
    sum += record.archivingStarted ? record.totalBytesToArchive : record.measuredBytes;
  }
  // The result never drops below what is already archived. Example: 120 bytes processed against a
  // sum of 100 gives 120.
  return std::max(GetArchivedByteCount(), sum);
}

std::optional<int64_t> CnodeImp::GetRemainingSecondsQ() {
  CHECK(hsm_->IsBackingUp());
  // Nothing to estimate until the archiving clock has run at least once.
  if (!archivingSeconds_ && !archivingSince_) {
    return std::nullopt;
  }
  double elapsed = archivingSeconds_.value_or(0.0);
  if (archivingSince_) {
    elapsed += std::max(Main::GetUnixTimePrecise() - *archivingSince_, 0.0);
  }
  // Below one second of archiving, the estimate would be too noisy to show.
  if (elapsed < 1.0) {
    return std::nullopt;
  }
  int64_t const done = GetArchivedByteCount();
  int64_t const total = GetByteCountToArchive();
  if (done == 0 || total <= done) {
    return std::nullopt;
  }
  // Linear extrapolation from the speed so far. Example: 10 s elapsed, 200 of 1000 bytes done,
  // gives 10 × 800 / 200 = 40 s.
  return static_cast<int64_t>(elapsed * static_cast<double>(total - done) / static_cast<double>(done));
}

PlaceStatus CnodeImp::GetPlaceStatus(PlaceId placeId) {
  CHECK(GetPlaces()->HasPlace(placeId));
  auto const finished = [this, placeId] {
    PlaceRecord const* const record = FindRecord(placeId);
    // A done place without a record counts as succeeded; only a stored error makes it failed.
    return record && record->error ? PlaceStatus::Failed : PlaceStatus::Succeeded;
  };
  if (hsm_->IsIdle()) {
    return PlaceStatus::None;
  }
  if (hsm_->IsBackingUp()) {
    if (placeIdsToMeasure_.Contains(placeId)) {
      return PlaceStatus::WaitingForMeasurement;
    }
    if (measuringPlaceId_ == placeId) {
      return PlaceStatus::Measuring;
    }
    if (placeIdsToArchive_.Contains(placeId)) {
      return PlaceStatus::WaitingForArchiving;
    }
    if (archivingPlaceId_ == placeId) {
      return PlaceStatus::Archiving;
    }
    if (donePlaceIds_.Contains(placeId)) {
      return finished();
    }
    return PlaceStatus::None;
  }
  CHECK(hsm_->IsFinalizing());
  // While finalizing, only places that still have a record get a result.
  return FindRecord(placeId) ? finished() : PlaceStatus::None;
}

int64_t CnodeImp::GetPlaceCount() {
  CHECK(hsm_->IsBackingUp() || hsm_->IsFinalizing());
  // Each place in the run is in exactly one of these five spots, so their sum is the size of the
  // run.
  return placeIdsToMeasure_.GetCount() + (measuringPlaceId_ ? 1 : 0) + placeIdsToArchive_.GetCount() +
         (archivingPlaceId_ ? 1 : 0) + donePlaceIds_.GetCount();
}

int64_t CnodeImp::GetSucceededPlaceCount() {
  CHECK(hsm_->IsBackingUp() || hsm_->IsFinalizing());
  int64_t count = 0;
  for (int64_t const id : donePlaceIds_.GetIds()) {
    PlaceRecord const* const record = FindRecord(id);
    if (!record || !record->error) {
      ++count;
    }
  }
  return count;
}

int64_t CnodeImp::GetSinglePlaceId() {
  CHECK(GetPlaceCount() == 1);
  CHECK(!donePlaceIds_.IsEmpty());
  return donePlaceIds_.GetIds().front();
}

int64_t CnodeImp::GetSingleFailedPlaceId() {
  // Requires that exactly one place in the run has not succeeded. The loop below then finds it
  // among the done places.
  CHECK(GetSucceededPlaceCount() + 1 == GetPlaceCount());
  for (int64_t const id : donePlaceIds_.GetIds()) {
    PlaceRecord const* const record = FindRecord(id);
    if (record && record->error) {
      return id;
    }
  }
  // Reached only if the precondition above is broken. The return value just satisfies the
  // compiler.
  CHECK(false);
  return 0;
}

void CnodeImp::EnumerateErrors(std::function<void(PlaceId, Error const&)> const& function) {
  CHECK(hsm_->IsBackingUp() || hsm_->IsFinalizing());
  for (int64_t const id : donePlaceIds_.GetIds()) {
    PlaceRecord const* const record = FindRecord(id);
    if (record && record->error) {
      CHECK(function);
      function(id, *record->error);
    }
  }
}

void CnodeImp::EnumeratePlaceIds(std::function<void(PlaceId)> const& function) {
  CHECK(hsm_->IsBackingUp() || hsm_->IsFinalizing());
  auto const call = [&function](PlaceId id) {
    CHECK(function);
    function(id);
  };
  // Visits places in the order they advance through the run: done, archiving, waiting for
  // archiving, measuring, waiting for measurement.
  for (int64_t const id : donePlaceIds_.GetIds()) {
    call(id);
  }
  if (archivingPlaceId_) {
    call(*archivingPlaceId_);
  }
  for (int64_t const id : placeIdsToArchive_.GetIds()) {
    call(id);
  }
  if (measuringPlaceId_) {
    call(*measuringPlaceId_);
  }
  for (int64_t const id : placeIdsToMeasure_.GetIds()) {
    call(id);
  }
}

// ---------------------------------------------------------------------------
// Progress of the background work

std::shared_ptr<KeyManager::Cnode> CnodeImp::GetKeyManagerCnode() {
  return LockDelegate()->GetKeyManagerCnode();
}

void CnodeImp::HandleSourceMeasurementProgress(int64_t measuredBytes, bool& stop) {
  // Outside measurement a report is ignored, and stop is left as the job passed it in.
  if (!hsm_->IsMeasuring()) {
    return;
  }
  // A cancel request, or the removal of the current place from the selection, tells the job to
  // stop at its next report.
  if (cancelRequested_ || discardMeasuring_) {
    stop = true;
    return;
  }
  CHECK(measuringPlaceId_);
  Drive([&] { hsm_->PostMeasurePlaceProgress(*measuringPlaceId_, measuredBytes); });
}

void CnodeImp::HandleArchivingProgress(int64_t processedBytes, int64_t totalBytes, bool& stop) {
  if (!hsm_->IsArchiving()) {
    return;
  }
  if (cancelRequested_ || discardArchiving_) {
    stop = true;
    return;
  }
  CHECK(archivingPlaceId_);
  Drive([&] { hsm_->PostArchivePlaceProgress(*archivingPlaceId_, processedBytes, totalBytes); });
}

// ---------------------------------------------------------------------------
// Steps of the state machine

void CnodeImp::Hsm_Reset() {
  // Abandoning first keeps a late result of the old run out of the cleared state.
  AbandonJob();
  selectedPlaceIds_.Clear();
  records_.clear();
  placeIdsToMeasure_.Clear();
  placeIdsToArchive_.Clear();
  donePlaceIds_.Clear();
  measuringPlaceId_.reset();
  archivingPlaceId_.reset();
  cancelRequested_ = false;
  discardMeasuring_ = false;
  discardArchiving_ = false;
  archivingSeconds_.reset();
  archivingSince_.reset();
}

void CnodeImp::Hsm_RetainKey() {
  // This is the run's own retention, separate from the per-job retention a JobLink takes for
  // encrypting archives.
  std::shared_ptr<KeyManager::Cnode> const keyManager = LockDelegate()->GetKeyManagerCnode();
  CHECK(keyManager);
  keyManager->RetainKey();
}

void CnodeImp::Hsm_ReleaseKey() {
  std::shared_ptr<KeyManager::Cnode> const keyManager = LockDelegate()->GetKeyManagerCnode();
  CHECK(keyManager);
  keyManager->ReleaseKey();
}

void CnodeImp::Hsm_TakeSelectedPlaces() {
  std::shared_ptr<SelectedPlacesCnode> const selection = LockDelegate()->GetSelectedPlacesCnode();
  CHECK(selection);
  selectedPlaceIds_ = selection->GetSelectedPlaceIds();
}

void CnodeImp::Hsm_QueueSelectedPlacesForMeasurement() {
  // Runs only at the start of a run, so no earlier queue is overwritten.
  CHECK(placeIdsToMeasure_.IsEmpty());
  placeIdsToMeasure_ = selectedPlaceIds_;
}

bool CnodeImp::Hsm_HasPlacesToMeasure() {
  // An item deleted while the run ignored selection changes (after a cancel
  // request) must not reach its measuring step.
  DropVanishedPlaces(placeIdsToMeasure_);
  return !placeIdsToMeasure_.IsEmpty();
}

int64_t CnodeImp::Hsm_PopPlaceToMeasure() {
  CHECK(!placeIdsToMeasure_.IsEmpty());
  // Takes ids in selection order, because the ordered set keeps the order in which ids were added.
  int64_t const id = placeIdsToMeasure_.GetIds().front();
  placeIdsToMeasure_.Remove(id);
  return id;
}

void CnodeImp::Hsm_SetMeasuringPlaceId(std::optional<int64_t> id) {
  measuringPlaceId_ = id;
}

void CnodeImp::Hsm_QueuePlaceForArchiving(PlaceId id) {
  placeIdsToArchive_.Add(id);
}

bool CnodeImp::Hsm_HasPlacesToArchive() {
  DropVanishedPlaces(placeIdsToArchive_);
  return !placeIdsToArchive_.IsEmpty();
}

int64_t CnodeImp::Hsm_PopPlaceToArchive() {
  CHECK(!placeIdsToArchive_.IsEmpty());
  int64_t const id = placeIdsToArchive_.GetIds().front();
  placeIdsToArchive_.Remove(id);
  return id;
}

void CnodeImp::Hsm_SetArchivingPlaceId(std::optional<int64_t> id) {
  archivingPlaceId_ = id;
}

void CnodeImp::Hsm_SetPlaceError(PlaceId id, Error const& error) {
  RecordOf(id).error = error;
}

void CnodeImp::Hsm_CopyPlace(PlaceId id) {
  RecordOf(id).place = GetPlaces()->GetPlace(id);
}

void CnodeImp::Hsm_ResetMeasuredBytes(PlaceId id) {
  RecordOf(id).measuredBytes = 0;
}

void CnodeImp::Hsm_SetMeasuredBytes(PlaceId id, int64_t measuredBytes) {
  RecordOf(id).measuredBytes = measuredBytes;
}

void CnodeImp::Hsm_ResetArchivingProgress(PlaceId id) {
  PlaceRecord& record = RecordOf(id);
  record.archivingStarted = true;
  record.processedBytes = 0;
  record.totalBytesToArchive = 0;
}

void CnodeImp::Hsm_SetArchivingProgress(PlaceId id, int64_t processedBytes, int64_t totalBytes) {
  PlaceRecord& record = RecordOf(id);
  record.processedBytes = processedBytes;
  record.totalBytesToArchive = totalBytes;
}

void CnodeImp::Hsm_AddDonePlace(PlaceId id) {
  donePlaceIds_.Add(id);
}

void CnodeImp::Hsm_RequestCancel() {
  cancelRequested_ = true;
}

bool CnodeImp::Hsm_IsCancelRequested() {
  return cancelRequested_;
}

void CnodeImp::Hsm_ClearMeasuringDiscard() {
  discardMeasuring_ = false;
}

void CnodeImp::Hsm_ClearArchivingDiscard() {
  discardArchiving_ = false;
}

void CnodeImp::Hsm_StartArchivingClock() {
  archivingSince_ = Main::GetUnixTimePrecise();
}

void CnodeImp::Hsm_StopArchivingClock() {
  // With no running clock, since equals now and the total stays unchanged. Otherwise the span is
  // added. Example: 3 s, then 5 s after a pause, gives 8 s.
  double const since = archivingSince_.value_or(Main::GetUnixTimePrecise());
  archivingSeconds_ = archivingSeconds_.value_or(0.0) + std::max(Main::GetUnixTimePrecise() - since, 0.0);
  archivingSince_.reset();
}

void CnodeImp::Hsm_MeasurePlace(PlaceId id) {
  std::shared_ptr<PlacesCnode> const places = GetPlaces();
  if (!places->HasPlace(id)) {
    // Deleted by a listener of the step's first signal: the selection change
    // that follows the deletion is already queued; the item leaves the run.
    hsm_->PostMeasurePlaceDiscarded(id);
    return;
  }
  // Preparation errors fail the place without starting any job.
  PreparedPlace prepared = PreparePlace(places->GetPlace(id));
  if (prepared.error) {
    hsm_->PostMeasurePlaceFailed(id, *prepared.error);
    return;
  }
  // The previous job is abandoned before the new link becomes job_, so only one link ever counts
  // as current.
  AbandonJob();
  auto link = std::make_shared<JobLink>(self_, LockDelegate()->GetKeyManagerCnode());
  job_ = link;
  // The prepared data is moved into the job, so the background side reads only its own copy and
  // the link.
  Main::RunInBackground([link, id, prepared = std::move(prepared)] {
    SourceMeasurement const result = MeasureSource(prepared, link);
    Main::PostToMainThread([link, id, result] {
      // Finish runs on the main thread before the node check, so a retained key is released even
      // when the node is gone.
      link->Finish();
      if (std::shared_ptr<CnodeImp> const node = link->GetNode().lock()) {
        node->Drive([&] { node->HandleMeasureDone(link.get(), id, result); });
      }
    });
  });
}

void CnodeImp::HandleMeasureDone(JobLink const* link, PlaceId id, SourceMeasurement const& result) {
  // The result belongs to a job of an earlier step or an earlier run.
  if (job_.get() != link) {
    return;  // a job of an earlier step or run
  }
  job_.reset();
  if (!hsm_->IsMeasuring()) {
    return;
  }
  if (result.error) {
    hsm_->PostMeasurePlaceFailed(id, *result.error);
  } else if (result.stopped) {
    if (discardMeasuring_) {
      hsm_->PostMeasurePlaceDiscarded(id);
    } else {
      hsm_->PostMeasurementCanceled();
    }
  } else {
    // The measured total is kept for archiving, which passes it to the archiver as the expected
    // size.
    RecordOf(id).measuredTotalBytes = result.totalBytes;
    hsm_->PostMeasurePlaceSucceeded(id);
  }
}

void CnodeImp::Hsm_PreparePlaceForArchiving(PlaceId id) {
  std::shared_ptr<PlacesCnode> const places = GetPlaces();
  // A place that has vanished gets an empty preparation. Hsm_ArchivePlace then discards it before
  // that preparation is used.
  RecordOf(id).prepared = places->HasPlace(id) ? PreparePlace(places->GetPlace(id)) : PreparedPlace{};
}

void CnodeImp::Hsm_ArchivePlace(PlaceId id) {
  std::shared_ptr<PlacesCnode> const places = GetPlaces();
  if (!places->HasPlace(id)) {
    hsm_->PostArchivePlaceDiscarded(id);  // deleted, as in Hsm_MeasurePlace
    return;
  }
  Place const& place = places->GetPlace(id);
  PlaceRecord& record = RecordOf(id);
  if (record.prepared.error) {
    hsm_->PostArchivePlaceFailed(id, *record.prepared.error);
    return;
  }
  AbandonJob();
  BackupKind const kind = place.backupKind;
  auto link = std::make_shared<JobLink>(self_, LockDelegate()->GetKeyManagerCnode());
  // Only kinds that encrypt hold the key for the length of the job.
  if (BackupKindNeedsSecretKey(kind)) {
    link->RetainKey();
  }
  job_ = link;
  // The prepared data and the measured total are copied into the job, so the record may change or
  // be erased while the job runs.
  Main::RunInBackground([link, id, kind, prepared = record.prepared, total = record.measuredTotalBytes] {
    long long const totalBytes = total;
    ArchivingOutcome const outcome = ArchiveSource(kind, prepared, totalBytes, link);
    Main::PostToMainThread([link, id, prepared, outcome] {
      link->Finish();
      if (std::shared_ptr<CnodeImp> const node = link->GetNode().lock()) {
        node->Drive([&] { node->HandleArchiveDone(link.get(), id, prepared, outcome); });
      }
    });
  });
}

void CnodeImp::HandleArchiveDone(JobLink const* link, PlaceId id, PreparedPlace const& prepared,
                                 ArchivingOutcome const& outcome) {
  if (job_.get() != link) {
    return;
  }
  job_.reset();
  if (!hsm_->IsArchiving()) {
    return;
  }
  // Checked in this order: an error wins; a success stores the final path; a stop without discard
  // is a cancel; a discarded stop first removes any partial backup file.
  if (outcome.error) {
    hsm_->PostArchivePlaceFailed(id, *outcome.error);
  } else if (!outcome.stopped) {
    // The name the file finally got (another "-N" when the chosen one was
    // taken while the backup was written).
    RecordOf(id).prepared.backupFilePath = outcome.backupFilePath;
    hsm_->PostArchivePlaceSucceeded(id);
  } else if (!discardArchiving_) {
    hsm_->PostArchivingCanceled();
  } else if (std::optional<Error> const removal = RemoveBackupFileIfPresent(prepared, outcome)) {
    hsm_->PostArchivePlaceFailed(id, *removal);
  } else {
    hsm_->PostArchivePlaceDiscarded(id);
  }
}

void CnodeImp::Hsm_DropDiscardedPlace(PlaceId id) {
  // A place that is already done keeps its record and result even after it leaves the selection.
  if (donePlaceIds_.Contains(id)) {
    return;
  }
  records_.erase(id);
  if (placeIdsToMeasure_.Contains(id)) {
    placeIdsToMeasure_.Remove(id);
  }
  if (placeIdsToArchive_.Contains(id)) {
    placeIdsToArchive_.Remove(id);
  }
}

void CnodeImp::Hsm_HandlePlacesTotallyChanged(Changeflow::Context& context) {
  // With nothing waiting there is nothing to drop, and no signal is emitted. The current measuring
  // or archiving place is never touched here.
  if (placeIdsToMeasure_.IsEmpty() && placeIdsToArchive_.IsEmpty()) {
    return;
  }
  for (int64_t const id : placeIdsToMeasure_.GetIds()) {
    records_.erase(id);
  }
  for (int64_t const id : placeIdsToArchive_.GetIds()) {
    records_.erase(id);
  }
  // After a reload the ids may name other items or none: the waiting ones
  // leave the run.
  placeIdsToMeasure_.Clear();
  placeIdsToArchive_.Clear();
  EmitWithoutData(context, Signal_IrregularPlacesChange());
}

void CnodeImp::Hsm_HandleSelectedPlacesChanged(Changeflow::Context& context) {
  std::shared_ptr<SelectedPlacesCnode> const selection = LockDelegate()->GetSelectedPlacesCnode();
  CHECK(selection);
  // The old selection is kept so that ids which left it can be found below.
  Main::OrderedIdSet const oldSelection = selectedPlaceIds_;
  selectedPlaceIds_ = selection->GetSelectedPlaceIds();

  Main::OrderedIdSet toMeasure;
  Main::OrderedIdSet toArchive;
  // Rebuilds both queues in the new selection order. An id already waiting for archiving stays
  // there; any other new id waits for measurement. Active and done places are skipped.
  for (int64_t const id : selectedPlaceIds_.GetIds()) {
    if (id == measuringPlaceId_ || id == archivingPlaceId_ || donePlaceIds_.Contains(id)) {
      continue;
    }
    if (placeIdsToArchive_.Contains(id)) {
      toArchive.Add(id);
    } else {
      toMeasure.Add(id);
    }
  }
  std::vector<int64_t> removed;
  for (int64_t const id : oldSelection.GetIds()) {
    if (!selectedPlaceIds_.Contains(id)) {
      removed.push_back(id);
    }
  }
  // When nothing was removed and both queues keep their order, nothing changed for the run, so no
  // signal is sent.
  if (removed.empty() && SameOrder(toMeasure, placeIdsToMeasure_) && SameOrder(toArchive, placeIdsToArchive_)) {
    return;
  }
  // Only waiting places lose their records here. Active places keep theirs until their job reports
  // back.
  for (int64_t const id : removed) {
    if (id != measuringPlaceId_ && id != archivingPlaceId_ && !donePlaceIds_.Contains(id)) {
      records_.erase(id);
    }
  }
  placeIdsToMeasure_ = toMeasure;
  placeIdsToArchive_ = toArchive;
  // Example: old selection {1,2,3}, new selection {3,1}, with 2 being measured. Then removed is
  // [2], discardMeasuring_ is set, and the measuring job is told to stop at its next report.
  for (int64_t const id : removed) {
    if (id == measuringPlaceId_) {
      discardMeasuring_ = true;
    }
    if (id == archivingPlaceId_) {
      discardArchiving_ = true;
    }
  }
  EmitWithoutData(context, Signal_IrregularPlacesChange());
}

void CnodeImp::Hsm_EmitDidBecomeIdle() {
  EmitInNewContext(Signal_DidBecomeIdle());
}

void CnodeImp::Hsm_EmitBackingUpWillBegin(Changeflow::Context& context) {
  EmitWithoutData(context, Signal_BackingUpWillBegin());
}

void CnodeImp::Hsm_EmitBackingUpDidEnd(bool canceled) {
  std::shared_ptr<CnodeImp> const self = self_.lock();
  if (!self) {
    return;
  }
  Changeflow::ContextPtr const context =
      Changeflow::MakeContext(std::static_pointer_cast<Changeflow::NodeBase>(std::static_pointer_cast<Cnode>(self)));
  Changeflow::SignalData data;
  // The data holds the address of a local, which is valid only while Emit runs.
  data.emplace(DataKey_Canceled(), &canceled);
  Emit(*context, Signal_BackingUpDidEnd(), data);
}

void CnodeImp::Hsm_EmitPlaceMeasurementWillBegin() {
  EmitInNewContext(Signal_PlaceMeasurementWillBegin());
}

void CnodeImp::Hsm_EmitPlaceMeasurementDidEnd() {
  EmitInNewContext(Signal_PlaceMeasurementDidEnd());
}

void CnodeImp::Hsm_EmitPlaceMeasurementProgress() {
  EmitInNewContext(Signal_PlaceMeasurementProgress());
}

void CnodeImp::Hsm_EmitPlaceArchivingWillBegin() {
  EmitInNewContext(Signal_PlaceArchivingWillBegin());
}

void CnodeImp::Hsm_EmitPlaceArchivingDidEnd() {
  EmitInNewContext(Signal_PlaceArchivingDidEnd());
}

void CnodeImp::Hsm_EmitPlaceArchivingOutputProgressDidBegin() {
  EmitInNewContext(Signal_PlaceArchivingOutputProgressDidBegin());
}

void CnodeImp::Hsm_EmitPlaceArchivingProgress() {
  EmitInNewContext(Signal_PlaceArchivingProgress());
}

void CnodeImp::Hsm_EmitBackingUpFinalized(Changeflow::Context& context) {
  EmitWithoutData(context, Signal_BackingUpFinalized());
}

}  // namespace Main::Core::Backuper
