// The history node: every backup of every item, grouped by the day written in
// its file name (days newest first, backups within a day newest first), the
// totals the History screen shows, and pruning (keep the 1, 2, 3, 5 or 10 most
// recent backups of each item, move the older ones to the Trash). It reads the
// monitor's statuses and rebuilds its list lazily. Main thread only.
//
// The list holds whatever the scanner takes for an item's backups, a file
// that several items list under each of them. Pruning is narrower: it keeps
// and moves only files named exactly as the program names backups (see
// Monitor::IsWrittenBackupFileName) that no other item lists or, lacking a
// current list, may list; everything else stays where it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/History/Date.hpp"
#include "Core/History/PruningInfo.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Settings/Modes.hpp"

namespace Main::Core::History {

// One listed backup.
struct Item {
  PlaceId placeId = 0;
  Monitor::BackupItem backup;
  // The file the backuper is writing now.
  bool isInProgress = false;
};

class CnodeDelegate : public virtual Main::Interface {
 public:
  virtual std::shared_ptr<PlacesCnode> GetPlacesCnode() = 0;
  virtual std::shared_ptr<Monitor::Cnode> GetMonitorCnode() = 0;
};

class Cnode : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  // "History" (read the list again) and "ScanningFlag" (IsScanning changed),
  // both without data.
  static Main::String const& Signal_History();
  static Main::String const& Signal_ScanningFlag();

  // Listens to the monitor's "Statuses".
  virtual void Attach() = 0;
  virtual void Detach() = 0;
  // The readers bring the list up to date first (and ask the monitor for the
  // statuses still missing). References stay valid until the list is rebuilt.
  virtual std::unordered_map<Date, std::vector<Item>> const& GetItemsByDate() = 0;
  virtual std::vector<Date> const& GetDates() = 0;
  // A day that is not listed stops the program.
  virtual int64_t GetDateIndex(Date date) = 0;
  // Finished backups only (not the one being written); a file that several
  // items list counts once.
  virtual int64_t GetBackupCount() = 0;
  virtual int64_t GetTotalByteCount() = 0;
  virtual bool HasEncryptedBackups() = 0;
  // Some item has no status yet (as of the last "Statuses").
  virtual bool IsScanning() = 0;
  // What Prune with the same arguments would move; no id means every item.
  virtual PruningInfo ComputePruningInfo(std::optional<PlaceId> placeId, PruningMode mode) = 0;
  // Moves the backups ComputePruningInfo counts to the Trash, then has the
  // monitor rescan. Nothing to prune: nothing happens. The completion, when
  // given, is called once with how the move went: when it has ended, or at
  // once when nothing went to the Trash.
  virtual void Prune(std::optional<PlaceId> placeId, PruningMode mode,
                     std::function<void(PruneOutcome const&)> completion = {}) = 0;

 protected:
  Cnode() = default;
};

// A null delegate stops the program. The node keeps a weak reference to it.
std::shared_ptr<Cnode> MakeCnode(std::shared_ptr<CnodeDelegate> const& delegate);

}  // namespace Main::Core::History
