/*
 * Keeps the published status of each item and runs the scans that fill it. A request puts the id
 * in pendingPlaceIds_. When no job is running, RequestRemainingPlaceStatusesIfAny copies the
 * queued items into one background job tagged with a new generation. CompleteScan takes the job's
 * results on the main thread only while that generation is still the running one. Ids stay queued
 * until their result is taken, so an item changed meanwhile is marked in rescanPlaceIds_ and
 * queued again rather than given a stale result. Backuper signals name the file being written, and
 * MarkBackupBeingWritten reapplies that mark after each publication.
 */
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/Threading.hpp"
#include "CommonCpp/Time.hpp"
#include "Core/Backuper/Cnode.hpp"
#include "Core/Model/OrderedIdSet.hpp"
#include "Core/Monitor/Cnode.hpp"

namespace Main::Core::Monitor {

namespace {

// An application inactive for longer than this has every item rescanned.
constexpr double kInactiveRescanSeconds = 900.0;

SourceState ComputeSourceState(Place const& place) {
  PlacePathAnalysis const analysis = AnalyzePlacePath(*place.source);
  if (analysis.issue) {
    // Adding 2 skips Present (0) and Missing (1): an issue of kind k becomes state k + 2, so this
    // relies on the issue kinds keeping the order of the enum's values from NoName on.
    return static_cast<SourceState>(analysis.issue->kind + 2);
  }
  // Present or Missing is decided on the expanded path, not on the path as written.
  return FileSystem::Exists(*analysis.path) ? SourceState::Present : SourceState::Missing;
}

DestinationState ComputeDestinationState(Place const& place) {
  PlacePathsCheck const check = CheckPlacePaths(*place.destination, place.source);
  if (check.issue) {
    // As for the source, a check issue of kind k becomes state k + 2, past Usable (0) and
    // NotADirectory (1).
    return static_cast<DestinationState>(check.issue->kind + 2);
  }
  std::optional<FileSystem::FileKind> const kind = FileSystem::GetFileKindQ(*check.destination);
  // No kind (nothing exists yet), a folder or a link leaves the destination Usable; only a regular
  // file or another kind of entry makes it NotADirectory.
  if (kind == FileSystem::FileKind::RegularFile || kind == FileSystem::FileKind::Other) {
    return DestinationState::NotADirectory;
  }
  return DestinationState::Usable;
}

using StopFlag = std::shared_ptr<std::atomic<bool>>;

}  // namespace

// Made only through MakeCnode as a shared_ptr, which shared_from_this in Attach, Detach and the
// scan code depends on.
class CnodeImp final : public Cnode {
 public:
  explicit CnodeImp(std::shared_ptr<CnodeDelegate> const& delegate) : delegate_(delegate) {}

  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  void Attach() override;
  void Detach() override;
  bool HasPlaceStatus(int64_t placeId) override { return statuses_.find(placeId) != statuses_.end(); }
  void RequestPlaceStatus(int64_t placeId) override;
  PlaceStatus const& GetPlaceStatus(int64_t placeId) override;
  void RefreshAllPlaceStatuses() override;
  void RefreshPlaceStatus(int64_t placeId) override;
  void HandleApplicationDidBecomeActive() override;
  void HandleApplicationDidResignActive() override;

 private:
  using Results = std::unordered_map<int64_t, PlaceStatus>;

  std::shared_ptr<CnodeDelegate> LockDelegate() const { return Main::LockWeakDelegateChecked(delegate_); }
  void Reset();
  // No scan result is expected any more; the job that would deliver it is
  // told to stop.
  void ForgetRunningScan();
  void RequestRemainingPlaceStatusesIfAny(bool replaceAll);
  void CompleteScan(uint64_t generation, Results&& results, bool replaceAll);
  void MarkBackupBeingWritten();
  void EmitStatuses(Changeflow::Context& context) { EmitWithoutData(context, Signal_Statuses()); }
  static int64_t ReadPlaceId(Changeflow::SignalData const& data);

  std::weak_ptr<CnodeDelegate> delegate_;
  // The published statuses; references from GetPlaceStatus point into this map, so they last only
  // until it next changes.
  std::unordered_map<int64_t, PlaceStatus> statuses_;
  // Ids waiting for a result, in request order, including those of the job now running; an id
  // leaves only when CompleteScan takes its result, or when the item goes or the queue is rebuilt.
  Main::OrderedIdSet pendingPlaceIds_;
  // Pending ids whose item changed or was asked to refresh after being queued: their result from
  // the running job is thrown away and they are queued again.
  std::unordered_set<int64_t> rescanPlaceIds_;
  uint64_t nextScanGeneration_ = 1;
  // Set only while a job's result is expected; a result is taken only when its generation equals
  // this, and nextScanGeneration_ only grows, so an old job can never match a later one.
  std::optional<uint64_t> runningScanGenerationQ_;
  // Shared with the running job; setting it makes the job stop before its next item and post
  // nothing.
  StopFlag runningScanStopFlag_;
  // The item and file the backuper is writing, set when archiving begins and cleared when it ends.
  std::optional<int64_t> archivingPlaceIdQ_;
  std::optional<FileSystem::Path> archivingBackupFilePathQ_;
  // When the application last resigned active, in seconds; consumed by the next activation.
  std::optional<double> resignedActiveTimeQ_;
};

Main::String const& Cnode::Signal_Statuses() {
  static Main::String const name = Main::MakeStringFromLiteral("Statuses");
  return name;
}

std::shared_ptr<Cnode> MakeCnode(std::shared_ptr<CnodeDelegate> const& delegate) {
  CHECK(delegate);
  return std::make_shared<CnodeImp>(delegate);
}

int64_t CnodeImp::ReadPlaceId(Changeflow::SignalData const& data) {
  auto const found = data.find(PlacesCnode::DataKey_PlaceID());
  CHECK(found != data.end() && found->second != nullptr);
  return *static_cast<int64_t const*>(found->second);
}

void CnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                       std::shared_ptr<Changeflow::NodeBase> const& source,
                                       Main::String const& signal, Main::String const&,
                                       Changeflow::SignalData const& data) {
  std::shared_ptr<CnodeDelegate> const delegate = LockDelegate();
  std::shared_ptr<PlacesCnode> const places = delegate->GetPlacesCnode();
  std::shared_ptr<Backuper::Cnode> const backuper = delegate->GetBackuperCnode();

  if (source.get() == static_cast<Changeflow::NodeBase*>(places.get())) {
    if (signal == PlacesCnode::Signal_Total()) {
      // Total replaces every item: all statuses, both queues and the running job are dropped, and
      // listeners are told to ask again.
      statuses_.clear();
      pendingPlaceIds_.Clear();
      rescanPlaceIds_.clear();
      ForgetRunningScan();
      EmitStatuses(context);
    } else if (signal == PlacesCnode::Signal_Delete()) {
      int64_t const id = ReadPlaceId(data);
      // A deleted item leaves every set at once; a result for it still on its way is dropped by
      // CompleteScan's HasPlace check.
      statuses_.erase(id);
      if (pendingPlaceIds_.Contains(id)) {
        pendingPlaceIds_.Remove(id);
      }
      rescanPlaceIds_.erase(id);
    } else if (signal == PlacesCnode::Signal_Update()) {
      int64_t const id = ReadPlaceId(data);
      // An item changed while queued keeps its place but its coming result is discarded; one
      // already published loses its status, so the next request scans it anew.
      if (pendingPlaceIds_.Contains(id)) {
        rescanPlaceIds_.insert(id);
      } else if (statuses_.erase(id) > 0) {
        EmitStatuses(context);
      }
    } else {
      CHECK(false);
    }
    return;
  }

  // Only the items node and the backuper are listened to; a signal from any other source stops the
  // program.
  CHECK(source.get() == static_cast<Changeflow::NodeBase*>(backuper.get()));
  if (signal == Backuper::Cnode::Signal_PlaceArchivingWillBegin()) {
    archivingPlaceIdQ_ = backuper->GetArchivingPlaceId();
    archivingBackupFilePathQ_ = backuper->GetArchivingPlaceBackupFilePath();
    // The mark is set only if the published listing already holds the file's exact path.
    MarkBackupBeingWritten();
    EmitStatuses(*Changeflow::MakeContext(nullptr));
  } else if (signal == Backuper::Cnode::Signal_PlaceArchivingOutputProgressDidBegin()) {
    CHECK(archivingPlaceIdQ_);
    // The file now exists, so a rescan lists it and CompleteScan marks it; an item nobody has
    // asked about is not scanned.
    if (HasPlaceStatus(*archivingPlaceIdQ_)) {
      RefreshPlaceStatus(*archivingPlaceIdQ_);
    }
  } else if (signal == Backuper::Cnode::Signal_PlaceArchivingDidEnd()) {
    // The id is kept before the reset so that the item can be rescanned after the mark is cleared,
    // picking up the finished file's size.
    std::optional<int64_t> const id = archivingPlaceIdQ_;
    archivingPlaceIdQ_.reset();
    archivingBackupFilePathQ_.reset();
    MarkBackupBeingWritten();
    EmitStatuses(*Changeflow::MakeContext(nullptr));
    if (id) {
      RefreshPlaceStatus(*id);
    }
  } else {
    CHECK(false);
  }
}

void CnodeImp::Attach() {
  // Drops whatever an earlier attachment left, so statuses are built only from signals received
  // from now on.
  Reset();
  std::shared_ptr<CnodeDelegate> const delegate = LockDelegate();
  std::shared_ptr<Changeflow::NodeBase> const self = shared_from_this();
  std::shared_ptr<PlacesCnode> const places = delegate->GetPlacesCnode();
  places->AddListener(self, PlacesCnode::Signal_Total());
  places->AddListener(self, PlacesCnode::Signal_Delete());
  places->AddListener(self, PlacesCnode::Signal_Update());
  std::shared_ptr<Backuper::Cnode> const backuper = delegate->GetBackuperCnode();
  backuper->AddListener(self, Backuper::Cnode::Signal_PlaceArchivingWillBegin());
  backuper->AddListener(self, Backuper::Cnode::Signal_PlaceArchivingDidEnd());
  backuper->AddListener(self, Backuper::Cnode::Signal_PlaceArchivingOutputProgressDidBegin());
}

void CnodeImp::Detach() {
  std::shared_ptr<CnodeDelegate> const delegate = LockDelegate();
  std::shared_ptr<Changeflow::NodeBase> const self = shared_from_this();
  delegate->GetPlacesCnode()->RemoveListener(self);
  delegate->GetBackuperCnode()->RemoveListener(self);
  // Listeners are removed first, so no signal can arrive after the state is cleared.
  Reset();
}

void CnodeImp::Reset() {
  statuses_.clear();
  pendingPlaceIds_.Clear();
  rescanPlaceIds_.clear();
  ForgetRunningScan();
  archivingPlaceIdQ_.reset();
  archivingBackupFilePathQ_.reset();
  resignedActiveTimeQ_.reset();
}

void CnodeImp::ForgetRunningScan() {
  // Clearing the generation makes CompleteScan ignore the job's result even if it was already
  // posted; the flag only spares the job its remaining work.
  runningScanGenerationQ_.reset();
  if (runningScanStopFlag_) {
    runningScanStopFlag_->store(true);
    runningScanStopFlag_.reset();
  }
}

void CnodeImp::RequestPlaceStatus(int64_t placeId) {
  // An id in pendingPlaceIds_ is either queued or in the running job; either way a result is
  // coming.
  if (HasPlaceStatus(placeId) || pendingPlaceIds_.Contains(placeId)) {
    return;
  }
  // A screen may still hold the id of an item deleted a moment ago.
  if (!LockDelegate()->GetPlacesCnode()->HasPlace(placeId)) {
    return;
  }
  pendingPlaceIds_.Add(placeId);
  // While a job runs the id just waits; CompleteScan starts the next job with it.
  if (!runningScanGenerationQ_) {
    RequestRemainingPlaceStatusesIfAny(false);
  }
}

PlaceStatus const& CnodeImp::GetPlaceStatus(int64_t placeId) {
  auto const found = statuses_.find(placeId);
  CHECK(found != statuses_.end());
  return found->second;
}

void CnodeImp::RefreshAllPlaceStatuses() {
  std::shared_ptr<PlacesCnode> const places = LockDelegate()->GetPlacesCnode();
  // The queue is rebuilt in the items node's order and the running job is forgotten, since every
  // item is scanned anew; with replaceAll, CompleteScan clears the old statuses only when the new
  // ones arrive.
  pendingPlaceIds_.Clear();
  int64_t const count = places->GetPlaceCount();
  for (int64_t i = 0; i < count; ++i) {
    pendingPlaceIds_.Add(places->GetPlaceIdAt(i));
  }
  rescanPlaceIds_.clear();
  ForgetRunningScan();
  // With no items nothing is queued, and the published statuses are left as they are.
  if (count > 0) {
    RequestRemainingPlaceStatusesIfAny(true);
  }
}

void CnodeImp::RefreshPlaceStatus(int64_t placeId) {
  // A queued or running id is only marked: CompleteScan discards its coming result and queues it
  // again.
  if (pendingPlaceIds_.Contains(placeId)) {
    rescanPlaceIds_.insert(placeId);
    return;
  }
  // The item may have gone while a Trash move or a backup was finishing.
  if (!LockDelegate()->GetPlacesCnode()->HasPlace(placeId)) {
    return;
  }
  pendingPlaceIds_.Add(placeId);
  if (!runningScanGenerationQ_) {
    RequestRemainingPlaceStatusesIfAny(false);
  }
}

void CnodeImp::HandleApplicationDidBecomeActive() {
  if (!resignedActiveTimeQ_) {
    return;
  }
  double const resigned = *resignedActiveTimeQ_;
  resignedActiveTimeQ_.reset();
  // The absolute difference also counts a clock set back: resigned at 1000 and active again at
  // 2000, or at 0, gives 1000 > 900, so every item is rescanned.
  double difference = Main::GetUnixTimePrecise() - resigned;
  if (difference < 0) {
    difference = -difference;
  }
  if (difference > kInactiveRescanSeconds) {
    RefreshAllPlaceStatuses();
  }
}

void CnodeImp::HandleApplicationDidResignActive() { resignedActiveTimeQ_ = Main::GetUnixTimePrecise(); }

void CnodeImp::RequestRemainingPlaceStatusesIfAny(bool replaceAll) {
  // Callers start a job only when none is expected and something is queued.
  CHECK(!runningScanGenerationQ_);
  CHECK(!pendingPlaceIds_.IsEmpty());

  // Every pending id names an existing item with both paths (a deleted item
  // leaves the queue at once, and the items node keeps no item without its
  // paths); an id that does not is dropped rather than scanned.
  std::shared_ptr<PlacesCnode> const places = LockDelegate()->GetPlacesCnode();
  // The items are copied by value, so the job works on its own copies rather than on the items
  // node.
  std::vector<std::pair<int64_t, Place>> jobPlaces;
  jobPlaces.reserve(static_cast<size_t>(pendingPlaceIds_.GetCount()));
  std::vector<int64_t> unscannable;
  for (int64_t const id : pendingPlaceIds_.GetIds()) {
    if (!places->HasPlace(id) || !places->GetPlace(id).source || !places->GetPlace(id).destination) {
      unscannable.push_back(id);
      continue;
    }
    jobPlaces.emplace_back(id, places->GetPlace(id));
  }
  for (int64_t const id : unscannable) {
    pendingPlaceIds_.Remove(id);
    rescanPlaceIds_.erase(id);
  }
  // When every queued id was dropped no job starts and runningScanGenerationQ_ stays empty, so the
  // next request starts one.
  if (jobPlaces.empty()) {
    return;
  }

  uint64_t const generation = nextScanGeneration_;
  runningScanGenerationQ_ = generation;
  nextScanGeneration_ = generation + 1;
  runningScanStopFlag_ = std::make_shared<std::atomic<bool>>(false);

  // The job holds the node only weakly: a node released by the core is never
  // touched again, and a stop request ends the job between two items.
  std::weak_ptr<CnodeImp> const weakSelf = std::static_pointer_cast<CnodeImp>(shared_from_this());
  StopFlag const stop = runningScanStopFlag_;
  Main::RunInBackground([weakSelf, stop, generation, jobPlaces = std::move(jobPlaces), replaceAll]() {
    auto results = std::make_shared<Results>();
    for (auto const& [id, place] : jobPlaces) {
      if (stop->load()) {
        return;
      }
      PlaceStatus status;
      status.sourceState = ComputeSourceState(place);
      status.destinationState = ComputeDestinationState(place);
      status.scan = ScanDestination(place);
      results->emplace(id, std::move(status));
    }
    // A stop that comes after the last item still keeps the job from posting.
    if (stop->load()) {
      return;
    }
    Main::PostToMainThread([weakSelf, generation, results, replaceAll]() {
      // A node released meanwhile is not touched; the results are simply dropped.
      std::shared_ptr<CnodeImp> const self = weakSelf.lock();
      if (!self) {
        return;
      }
      self->CompleteScan(generation, std::move(*results), replaceAll);
    });
  });
}

void CnodeImp::CompleteScan(uint64_t generation, Results&& results, bool replaceAll) {
  // A result from a forgotten or superseded job is dropped; its ids are either gone from the queue
  // or queued for the job that replaced it.
  if (!runningScanGenerationQ_ || *runningScanGenerationQ_ != generation) {
    return;
  }
  runningScanGenerationQ_.reset();
  runningScanStopFlag_.reset();

  if (replaceAll) {
    statuses_.clear();
  }
  std::shared_ptr<PlacesCnode> const places = LockDelegate()->GetPlacesCnode();
  for (auto& [id, status] : results) {
    // An item deleted while the job ran, or changed since it was queued, gets no status from this
    // result.
    if (places->HasPlace(id) && rescanPlaceIds_.find(id) == rescanPlaceIds_.end()) {
      statuses_.insert_or_assign(id, std::move(status));
    }
  }

  // Still pending: the items requested while the job ran, then the ones whose
  // result came too late.
  Main::OrderedIdSet remaining;
  // For example, a job scanning 1 and 2 while 3 is requested and 2 is updated returns {1, 2}: 1 is
  // published, 2 is not, and the queue becomes 3 then 2.
  for (int64_t const id : pendingPlaceIds_.GetIds()) {
    if (results.find(id) == results.end() && places->HasPlace(id)) {
      remaining.Add(id);
    }
  }
  for (int64_t const id : rescanPlaceIds_) {
    if (!remaining.Contains(id) && places->HasPlace(id)) {
      remaining.Add(id);
    }
  }
  pendingPlaceIds_ = std::move(remaining);
  rescanPlaceIds_.clear();

  // Fresh statuses carry no in-progress mark, so it is set again from the backuper's current file
  // before publishing.
  MarkBackupBeingWritten();
  EmitStatuses(*Changeflow::MakeContext(shared_from_this()));

  // runningScanGenerationQ_ was reset above, so any remaining ids start the next job at once.
  if (!pendingPlaceIds_.IsEmpty() && !runningScanGenerationQ_) {
    RequestRemainingPlaceStatusesIfAny(false);
  }
}

void CnodeImp::MarkBackupBeingWritten() {
  // Every mark is cleared first, so at most one item's listing carries one, and none does when
  // nothing is being archived.
  for (auto& [id, status] : statuses_) {
    status.scan.inProgressIndex.reset();
  }
  if (!archivingPlaceIdQ_ || !archivingBackupFilePathQ_) {
    return;
  }
  auto const found = statuses_.find(*archivingPlaceIdQ_);
  if (found == statuses_.end()) {
    return;
  }
  std::vector<BackupItem> const& items = found->second.scan.items;
  for (size_t j = 0; j < items.size(); ++j) {
    // Paths are compared as exact strings, so the file is found only when the scan built the same
    // path the backuper reports.
    if (items[j].path && items[j].path->GetStdString() == archivingBackupFilePathQ_->GetStdString()) {
      found->second.scan.inProgressIndex = static_cast<long long>(j);
      return;
    }
  }
}

}  // namespace Main::Core::Monitor
