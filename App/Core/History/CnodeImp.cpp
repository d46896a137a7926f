/*
 * Keeps the History list of backups grouped by day, built from the monitor's per-item statuses and
 * rebuilt lazily: a Statuses signal or the deletion of a listed item marks the list stale, and the
 * next reader calls Rebuild, then asks the monitor for each status still missing. Counts and sizes
 * identify files by device and inode, so a file several items list counts once. ComputePruningInfo
 * and Prune share ForEachPrunableBackup, which decides per item which files are kept and which are
 * moved; Prune checks each chosen file again before the Trash move and then has the monitor
 * rescan. Attach and Detach must alternate, starting with Attach.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Monitor/BackupFileName.hpp"

namespace Main::Core::History {

namespace {

using PrunableVisitor = std::function<void(Monitor::BackupItem const& backup)>;

// PruningMode::EndMarker, or any value the switch does not name, stops the program.
int64_t GetKeptBackupCount(PruningMode mode) {
  switch (mode) {
    case PruningMode::Keep1MostRecentBackup:
      return 1;
    case PruningMode::Keep2MostRecentBackups:
      return 2;
    case PruningMode::Keep3MostRecentBackups:
      return 3;
    case PruningMode::Keep5MostRecentBackups:
      return 5;
    case PruningMode::Keep10MostRecentBackups:
      return 10;
    case PruningMode::EndMarker:
      break;
  }
  CHECK(false);
  return 0;
}

// Whether every backup of the scan lies in the item's current destination
// folder and is named after its current source. A status that was published
// before the item's paths changed fails this, so pruning never moves files
// that are no longer the item's backups.
bool ScanMatchesPlace(Place const& place, Monitor::ScanResult const& scan) {
  // An item without a source or destination, or whose paths fail analysis or checking, never
  // matches. Each backup must have a path equal to the checked destination plus a plain name that
  // parses as a backup of the source's name; a scan with no items matches.
  if (!place.source || !place.destination) {
    return false;
  }
  PlacePathAnalysis const analysis = AnalyzePlacePath(*place.source);
  if (analysis.issue) {
    return false;
  }
  PlacePathsCheck const check = CheckPlacePaths(*place.destination, place.source);
  if (check.issue) {
    return false;
  }
  for (Monitor::BackupItem const& backup : scan.items) {
    if (!backup.path) {
      return false;
    }
    std::optional<FileSystem::Path> const name = FileSystem::GetPathNameQ(*backup.path);
    if (!name || !FileSystem::IsPlainComponentName(*name) ||
        FileSystem::AppendPathComponent(*check.destination, *name) != *backup.path ||
        !Monitor::ParseBackupFileNameQ(*name, *analysis.name)) {
      return false;
    }
  }
  return true;
}

// One file, whichever item lists it and by whichever folder path.
using FileKey = std::pair<uint64_t, uint64_t>;

// Device and inode identify the file itself, so two items that reach it through different folder
// paths give the same key.
FileKey GetFileKey(Monitor::BackupItem const& backup) { return {backup.device, backup.inode}; }

struct FileKeyHash {
  // Combines device and inode into one value for the hash sets and maps below.
  size_t operator()(FileKey const& key) const noexcept {
    return std::hash<uint64_t>{}(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
  }
};

// How many of the paths name nothing now: what a Trash move that refused
// some of them took.
long long CountGone(std::vector<FileSystem::Path> const& paths) {
  // A path counts as gone whenever lstat fails on it, whatever the reason for the failure.
  return std::count_if(paths.begin(), paths.end(), [](FileSystem::Path const& path) {
    struct stat status {};
    return ::lstat(path.GetCString(), &status) != 0;
  });
}

}  // namespace

class CnodeImp final : public Cnode {
 public:
  explicit CnodeImp(std::shared_ptr<CnodeDelegate> const& delegate) : delegate_(delegate) {}

  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<Changeflow::NodeBase> const& source,
                               Main::String const& signal, Main::String const& matchedKey,
                               Changeflow::SignalData const& data) override;

  void Attach() override;
  void Detach() override;
  std::unordered_map<Date, std::vector<Item>> const& GetItemsByDate() override;
  std::vector<Date> const& GetDates() override;
  int64_t GetDateIndex(Date date) override;
  int64_t GetBackupCount() override;
  int64_t GetTotalByteCount() override;
  bool HasEncryptedBackups() override;
  bool IsScanning() override { return scanningFlag_; }
  PruningInfo ComputePruningInfo(std::optional<PlaceId> placeId, PruningMode mode) override;
  void Prune(std::optional<PlaceId> placeId, PruningMode mode,
             std::function<void(PruneOutcome const&)> completion = {}) override;

 private:
  std::shared_ptr<CnodeDelegate> LockDelegate() const { return Main::LockWeakDelegateChecked(delegate_); }
  bool ComputeScanningFlag();
  void BringUpToDate();
  bool ListedPlaceIsGone();
  void Rebuild();
  void ForEachPrunableBackup(std::optional<PlaceId> placeId, PruningMode mode, PrunableVisitor const& visitor);

  // Weak, so the node never keeps its delegate alive.
  std::weak_ptr<CnodeDelegate> delegate_;
  bool attached_ = false;
  // False means the list fields below are stale and the next reader rebuilds them.
  bool listValid_ = false;
  std::unordered_map<Date, std::vector<Item>> itemsByDate_;
  std::vector<Date> dates_;
  // Each listed day's position in dates_, filled from dates_ by Rebuild.
  std::unordered_map<Date, int64_t> dateIndexes_;
  int64_t backupCount_ = 0;
  int64_t totalByteCount_ = 0;
  int64_t encryptedBackupCount_ = 0;
  // The value last announced through ScanningFlag; IsScanning returns it without asking the
  // monitor.
  bool scanningFlag_ = false;
  // The items whose backups the list holds.
  std::vector<PlaceId> listedPlaceIds_;
};

Main::String const& Cnode::Signal_History() {
  static Main::String const name = Main::MakeStringFromLiteral("History");
  return name;
}

Main::String const& Cnode::Signal_ScanningFlag() {
  static Main::String const name = Main::MakeStringFromLiteral("ScanningFlag");
  return name;
}

std::shared_ptr<Cnode> MakeCnode(std::shared_ptr<CnodeDelegate> const& delegate) {
  CHECK(delegate);
  return std::make_shared<CnodeImp>(delegate);
}

void CnodeImp::Changeflow_HandleSignal(Changeflow::Context& context,
                                       std::shared_ptr<Changeflow::NodeBase> const& source,
                                       Main::String const& signal, Main::String const&,
                                       Changeflow::SignalData const&) {
  // The node listens only to the monitor's Statuses; any other source or signal stops the program.
  std::shared_ptr<Monitor::Cnode> const monitor = LockDelegate()->GetMonitorCnode();
  CHECK(source.get() == static_cast<Changeflow::NodeBase*>(monitor.get()));
  CHECK(signal == Monitor::Cnode::Signal_Statuses());

  // The list is only marked stale here: History tells readers to fetch it again, and the rebuild
  // waits for their first read. History goes out in a new context made without a node, while
  // ScanningFlag uses the monitor's context and is sent only when the flag changed.
  listValid_ = false;
  Changeflow::ContextPtr const historyContext = Changeflow::MakeContext(nullptr);
  EmitWithoutData(*historyContext, Signal_History());

  bool const scanning = ComputeScanningFlag();
  if (scanning != scanningFlag_) {
    scanningFlag_ = scanning;
    EmitWithoutData(context, Signal_ScanningFlag());
  }
}

void CnodeImp::Attach() {
  CHECK(!attached_);
  attached_ = true;
  std::shared_ptr<Monitor::Cnode> const monitor = LockDelegate()->GetMonitorCnode();
  // Registers for Statuses, then marks the list stale and takes the flag without emitting
  // ScanningFlag.
  monitor->AddListener(shared_from_this(), Monitor::Cnode::Signal_Statuses());
  listValid_ = false;
  scanningFlag_ = ComputeScanningFlag();
}

void CnodeImp::Detach() {
  CHECK(attached_);
  attached_ = false;
  std::shared_ptr<Monitor::Cnode> const monitor = LockDelegate()->GetMonitorCnode();
  monitor->RemoveListener(shared_from_this());
}

std::unordered_map<Date, std::vector<Item>> const& CnodeImp::GetItemsByDate() {
  BringUpToDate();
  return itemsByDate_;
}

std::vector<Date> const& CnodeImp::GetDates() {
  BringUpToDate();
  return dates_;
}

int64_t CnodeImp::GetDateIndex(Date date) {
  BringUpToDate();
  auto const found = dateIndexes_.find(date);
  CHECK(found != dateIndexes_.end());
  return found->second;
}

int64_t CnodeImp::GetBackupCount() {
  BringUpToDate();
  return backupCount_;
}

int64_t CnodeImp::GetTotalByteCount() {
  BringUpToDate();
  return totalByteCount_;
}

bool CnodeImp::HasEncryptedBackups() {
  BringUpToDate();
  return encryptedBackupCount_ > 0;
}

// True as soon as one current item has no status from the monitor; with no items it is false.
bool CnodeImp::ComputeScanningFlag() {
  std::shared_ptr<CnodeDelegate> const delegate = LockDelegate();
  std::shared_ptr<PlacesCnode> const places = delegate->GetPlacesCnode();
  std::shared_ptr<Monitor::Cnode> const monitor = delegate->GetMonitorCnode();
  int64_t const count = places->GetPlaceCount();
  for (int64_t i = 0; i < count; ++i) {
    if (!monitor->HasPlaceStatus(places->GetPlaceIdAt(i))) {
      return true;
    }
  }
  return false;
}

bool CnodeImp::ListedPlaceIsGone() {
  std::shared_ptr<PlacesCnode> const places = LockDelegate()->GetPlacesCnode();
  // A listed id the items node no longer has means an item was deleted after the last rebuild.
  return std::any_of(listedPlaceIds_.begin(), listedPlaceIds_.end(),
                     [&places](PlaceId id) { return !places->HasPlace(id); });
}

void CnodeImp::BringUpToDate() {
  // The monitor announces nothing when an item is deleted; a list that still
  // holds a deleted item's backups is rebuilt, so that no reader is handed an
  // id the items node no longer knows.
  if (listValid_ && !ListedPlaceIsGone()) {
    return;
  }
  listValid_ = true;
  Rebuild();

  std::shared_ptr<CnodeDelegate> const delegate = LockDelegate();
  std::shared_ptr<PlacesCnode> const places = delegate->GetPlacesCnode();
  std::shared_ptr<Monitor::Cnode> const monitor = delegate->GetMonitorCnode();
  int64_t const count = places->GetPlaceCount();
  // Missing statuses are requested only after the rebuild; their arrival through Statuses marks
  // the list stale again.
  for (int64_t i = 0; i < count; ++i) {
    int64_t const id = places->GetPlaceIdAt(i);
    if (!monitor->HasPlaceStatus(id)) {
      monitor->RequestPlaceStatus(id);
    }
  }
}

void CnodeImp::Rebuild() {
  itemsByDate_.clear();
  dates_.clear();
  dateIndexes_.clear();
  listedPlaceIds_.clear();
  backupCount_ = 0;
  totalByteCount_ = 0;
  encryptedBackupCount_ = 0;

  std::shared_ptr<CnodeDelegate> const delegate = LockDelegate();
  std::shared_ptr<PlacesCnode> const places = delegate->GetPlacesCnode();
  std::shared_ptr<Monitor::Cnode> const monitor = delegate->GetMonitorCnode();

  int64_t const count = places->GetPlaceCount();
  for (int64_t i = 0; i < count; ++i) {
    int64_t const id = places->GetPlaceIdAt(i);
    // Items without a status, with a failed scan or with no backups are left out of the list and
    // out of listedPlaceIds_.
    if (!monitor->HasPlaceStatus(id)) {
      continue;
    }
    Monitor::ScanResult const& scan = monitor->GetPlaceStatus(id).scan;
    if (scan.error || scan.items.empty()) {
      continue;
    }
    listedPlaceIds_.push_back(id);
    for (size_t j = 0; j < scan.items.size(); ++j) {
      Monitor::BackupItem const& backup = scan.items[j];
      // A backup is in progress when its index equals the scan's inProgressIndex.
      Item item{id, backup, scan.inProgressIndex == static_cast<long long>(j)};
      itemsByDate_[Date{backup.year, backup.month, backup.day}].push_back(std::move(item));
    }
  }

  for (auto& [date, items] : itemsByDate_) {
    // Within a day, later hour and minute come first, so 10:05 precedes 09:59. At the same minute
    // different items go in byte order of title, then by id; one item's backups at the same minute
    // compare equal and keep their scan order through stable_sort.
    std::stable_sort(items.begin(), items.end(), [&places](Item const& a, Item const& b) {
      if (a.backup.hour != b.backup.hour) {
        return a.backup.hour > b.backup.hour;
      }
      if (a.backup.minute != b.backup.minute) {
        return a.backup.minute > b.backup.minute;
      }
      if (a.placeId == b.placeId) {
        return false;
      }
      std::string const& titleA = places->GetPlace(a.placeId).title.GetStdString();
      std::string const& titleB = places->GetPlace(b.placeId).title.GetStdString();
      if (titleA != titleB) {
        return titleA < titleB;
      }
      return a.placeId < b.placeId;
    });
    dates_.push_back(date);
  }

  // Days newest first: year, then month, then day, each descending.
  std::sort(dates_.begin(), dates_.end(), [](Date const& a, Date const& b) {
    if (a.year != b.year) {
      return a.year > b.year;
    }
    if (a.month != b.month) {
      return a.month > b.month;
    }
    return a.day > b.day;
  });
  for (size_t i = 0; i < dates_.size(); ++i) {
    bool const inserted = dateIndexes_.emplace(dates_[i], static_cast<int64_t>(i)).second;
    CHECK(inserted);
  }

  // A file that several items list (two items of one name backing up into
  // one folder) is listed under each of them but counted once; the file being
  // written is not counted, whichever item lists it.
  std::unordered_set<FileKey, FileKeyHash> inProgress;
  // In-progress keys are gathered first, so a file being written stays out of the counts even when
  // another item lists it earlier as finished.
  for (auto const& [date, items] : itemsByDate_) {
    for (Item const& item : items) {
      if (item.isInProgress) {
        inProgress.insert(GetFileKey(item.backup));
      }
    }
  }
  std::unordered_set<FileKey, FileKeyHash> seen;
  for (auto const& [date, items] : itemsByDate_) {
    for (Item const& item : items) {
      CHECK(item.backup.kind == BackupKind::Encrypted || item.backup.kind == BackupKind::Zip);
      FileKey const key = GetFileKey(item.backup);
      // Only a file's first listing counts. It counts as encrypted even when in progress, while
      // the count and size leave in-progress files out. Example: a finished 100-byte Zip file
      // listed by two items adds 1 and 100 once.
      if (!seen.insert(key).second) {
        continue;
      }
      if (item.backup.kind == BackupKind::Encrypted) {
        ++encryptedBackupCount_;
      }
      if (inProgress.count(key) == 0) {
        ++backupCount_;
        totalByteCount_ += item.backup.size;
      }
    }
  }
}

void CnodeImp::ForEachPrunableBackup(std::optional<PlaceId> placeId, PruningMode mode,
                                     PrunableVisitor const& visitor) {
  CHECK(visitor);
  // keep is 1, 2, 3, 5 or 10.
  int64_t const keep = GetKeptBackupCount(mode);
  std::shared_ptr<CnodeDelegate> const delegate = LockDelegate();
  std::shared_ptr<PlacesCnode> const places = delegate->GetPlacesCnode();
  std::shared_ptr<Monitor::Cnode> const monitor = delegate->GetMonitorCnode();
  int64_t const placeCount = places->GetPlaceCount();

  // Which items list each file, and the current list of each item that has
  // one. An item whose current list is unknown (no status yet, a failed scan,
  // a list older than its paths) has nothing to prune and may list any file
  // its grammar takes: its base is kept, and such files stay.
  std::unordered_map<FileKey, int64_t, FileKeyHash> listings;
  std::vector<FileSystem::Path> unknownBases;
  std::unordered_map<int64_t, Monitor::ScanResult const*> currentScans;
  // An item whose status is current adds each listed file to listings; otherwise its source name
  // joins unknownBases when its source and destination are set and its source analyses without
  // issue.
  for (int64_t i = 0; i < placeCount; ++i) {
    int64_t const id = places->GetPlaceIdAt(i);
    Place const& place = places->GetPlace(id);
    if (monitor->HasPlaceStatus(id)) {
      Monitor::ScanResult const& scan = monitor->GetPlaceStatus(id).scan;
      if (!scan.error && ScanMatchesPlace(place, scan)) {
        for (Monitor::BackupItem const& backup : scan.items) {
          ++listings[GetFileKey(backup)];
        }
        currentScans.emplace(id, &scan);
        continue;
      }
    }
    if (place.source && place.destination) {
      PlacePathAnalysis const analysis = AnalyzePlacePath(*place.source);
      if (!analysis.issue) {
        unknownBases.push_back(*analysis.name);
      }
    }
  }
  // A file belongs elsewhere when two or more current lists include it, or when its name parses as
  // a backup of any item whose list is unknown. Example: a file listed by items A and B has a
  // listings count of 2, so neither item keeps or moves it.
  auto const isListedElsewhere = [&](Monitor::BackupItem const& backup, FileSystem::Path const& name) {
    auto const found = listings.find(GetFileKey(backup));
    if (found != listings.end() && found->second > 1) {
      return true;
    }
    return std::any_of(unknownBases.begin(), unknownBases.end(), [&name](FileSystem::Path const& base) {
      return Monitor::ParseBackupFileNameQ(name, base).has_value();
    });
  };

  auto const walkPlace = [&](PlaceId id) {
    // An item deleted since the caller chose it has nothing to prune either.
    auto const current = currentScans.find(id);
    if (current == currentScans.end()) {
      return;
    }
    Monitor::ScanResult const& scan = *current->second;
    size_t const count = scan.items.size();
    // With a file in progress, one listed file leaves nothing finished to walk; without one, only
    // an empty list stops the walk.
    if (scan.inProgressIndex ? count <= 1 : count == 0) {
      return;
    }
    // The dereferences here and below hold because an item in currentScans passed
    // ScanMatchesPlace, which required a source that analyses without issue and a named path for
    // every backup.
    FileSystem::Path const base = *AnalyzePlacePath(*places->GetPlace(id).source).name;
    // Only the item's own files in the writer's form take part: a user's file
    // that merely reads as a backup is neither kept nor moved, and neither is
    // a file another item lists too.
    int64_t kept = 0;
    // Eligible files are taken in scan order: the first keep are kept and each later one goes to
    // the visitor. Example: keep 2 with eligible files A, B, C, D visits C and D; the in-progress
    // file and ineligible files neither count toward keep nor get visited.
    for (size_t j = 0; j < count; ++j) {
      Monitor::BackupItem const& backup = scan.items[j];
      if (scan.inProgressIndex == static_cast<long long>(j)) {
        continue;
      }
      FileSystem::Path const name = *FileSystem::GetPathNameQ(*backup.path);
      if (!Monitor::IsWrittenBackupFileName(name, base) || isListedElsewhere(backup, name)) {
        continue;
      }
      if (kept < keep) {
        ++kept;
        continue;
      }
      visitor(backup);
    }
  };

  // With an id only that item is walked, and an id without a current scan yields nothing.
  if (placeId) {
    walkPlace(*placeId);
    return;
  }
  for (int64_t i = 0; i < placeCount; ++i) {
    walkPlace(places->GetPlaceIdAt(i));
  }
}

PruningInfo CnodeImp::ComputePruningInfo(std::optional<PlaceId> placeId, PruningMode mode) {
  PruningInfo info;
  // Sums the count and bytes over exactly the files Prune would select from the same statuses.
  ForEachPrunableBackup(placeId, mode, [&info](Monitor::BackupItem const& backup) {
    ++info.backupCount;
    info.byteCount += backup.size;
  });
  return info;
}

void CnodeImp::Prune(std::optional<PlaceId> placeId, PruningMode mode,
                     std::function<void(PruneOutcome const&)> completion) {
  std::vector<Monitor::BackupItem> found;
  ForEachPrunableBackup(placeId, mode, [&found](Monitor::BackupItem const& backup) { found.push_back(backup); });
  // When nothing is selected, the completion gets a default outcome and the monitor is not asked
  // to rescan.
  if (found.empty()) {
    if (completion) {
      completion(PruneOutcome{});
    }
    return;
  }

  // The rescan closure holds the node weakly and does nothing once the node is gone or detached.
  std::weak_ptr<CnodeImp> const weakSelf = std::static_pointer_cast<CnodeImp>(shared_from_this());
  auto const refresh = [weakSelf, placeId](bool) {
    std::shared_ptr<CnodeImp> const self = weakSelf.lock();
    if (!self || !self->attached_) {
      return;
    }
    std::shared_ptr<Monitor::Cnode> const monitor = self->LockDelegate()->GetMonitorCnode();
    // Rescans only the pruned item, or every item when no id was given.
    if (placeId) {
      monitor->RefreshPlaceStatus(*placeId);
    } else {
      monitor->RefreshAllPlaceStatuses();
    }
  };

  // Only the very files the scan found go to the Trash: whatever has taken a
  // backup's name since the scan stays where it is.
  std::vector<FileSystem::Path> paths;
  for (Monitor::BackupItem const& backup : found) {
    struct stat status {};
    // A file is kept for the move only while it is a regular file with the device and inode the
    // scan recorded; a symbolic link or a different file now at that path is skipped.
    if (::lstat(backup.path->GetCString(), &status) == 0 && S_ISREG(status.st_mode) &&
        GetFileKey(backup) == FileKey{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)}) {
      paths.push_back(*backup.path);
    }
  }
  // If every file changed, the rescan still runs so the list catches up, and the completion gets a
  // default outcome.
  if (paths.empty()) {
    refresh(false);
    if (completion) {
      completion(PruneOutcome{});
    }
    return;
  }
  // On success every path counts as moved; after a failure, the paths lstat no longer finds count
  // as moved and the rest as left. Example: 4 paths with 3 gone give 3 moved and 1 left. The
  // completion runs before the rescan.
  auto const moved = [refresh, paths, completion](std::optional<FileSystem::TrashFailure> const& failure) {
    if (completion) {
      long long const total = static_cast<long long>(paths.size());
      long long const gone = failure ? CountGone(paths) : total;
      completion(PruneOutcome{gone, total - gone, failure});
    }
    refresh(!failure);
  };
  // When MoveItemsToTrash returns false, the completion here reports nothing moved, every path
  // left and an EINVAL failure.
  if (!FileSystem::MoveItemsToTrash(paths, moved) && completion) {
    completion(PruneOutcome{0, static_cast<long long>(paths.size()), FileSystem::TrashFailure{EINVAL, std::nullopt}});
  }
}

}  // namespace Main::Core::History
