// The monitor node: for each item of the items node, what lies in its
// destination (the backups the scanner finds there, or why it could not look),
// the state of its source and destination paths, and which listed file the
// backuper is writing now. Statuses are computed on demand: an item asked for
// is queued, the queued items are scanned together in one background job, and
// the newest job's results are published on the main thread with "Statuses".
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Monitor/Scanner.hpp"
#include "Core/Places/PlacesCnode.hpp"

namespace Main::Core::Backuper {
class Cnode;
}

namespace Main::Core::Monitor {

enum class SourceState : uint32_t {
  Present = 0,               // no issue, and something exists at the expanded path
  Missing = 1,               // no issue, but nothing exists there
  NoName = 2,                // the source path analysis reports NoName
  NotAbsolute = 3,           // ... NotAbsolute
  TildeExpansionFailed = 4,  // ... TildeExpansionFailed
};

enum class DestinationState : uint32_t {
  Usable = 0,                // no issue; a folder, a link, or nothing yet
  NotADirectory = 1,         // no issue, but a regular file or another kind of entry
  NotAbsolute = 2,           // the destination check reports NotAbsolute
  TildeExpansionFailed = 3,  // ... TildeExpansionFailed
  InsideSource = 4,          // ... InsideSource
};

struct PlaceStatus {
  SourceState sourceState = SourceState::Present;
  DestinationState destinationState = DestinationState::Usable;
  ScanResult scan;
};

class CnodeDelegate : public virtual Main::Interface {
 public:
  virtual std::shared_ptr<PlacesCnode> GetPlacesCnode() = 0;
  virtual std::shared_ptr<Backuper::Cnode> GetBackuperCnode() = 0;
};

class Cnode : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  // "Statuses", without data.
  static Main::String const& Signal_Statuses();

  // Listens to the items node ("Total", "Delete", "Update") and the backuper
  // (archiving begins, its file gets its first bytes, archiving ends).
  virtual void Attach() = 0;
  virtual void Detach() = 0;
  virtual bool HasPlaceStatus(int64_t placeId) = 0;
  // Queues the item for a scan unless it has a status or is queued already.
  // An id the items node does not have is ignored.
  virtual void RequestPlaceStatus(int64_t placeId) = 0;
  // An item without a published status stops the program. The reference stays
  // valid until the statuses next change.
  virtual PlaceStatus const& GetPlaceStatus(int64_t placeId) = 0;
  // Rescans every item; the published statuses stay readable meanwhile.
  virtual void RefreshAllPlaceStatuses() = 0;
  // Rescans the item; its published status stays readable meanwhile. An id
  // the items node does not have is ignored.
  virtual void RefreshPlaceStatus(int64_t placeId) = 0;
  // After more than 900 seconds inactive, every item is rescanned.
  virtual void HandleApplicationDidBecomeActive() = 0;
  virtual void HandleApplicationDidResignActive() = 0;

 protected:
  Cnode() = default;
};

// A null delegate stops the program. The node keeps a weak reference to it.
std::shared_ptr<Cnode> MakeCnode(std::shared_ptr<CnodeDelegate> const& delegate);

}  // namespace Main::Core::Monitor
