// The items node: the ordered list of places, each under an id handed out from
// 1 upward, kept in "Places.json" in the data folder. Every change is written
// to the file at once and then announced. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Model/FileError.hpp"
#include "Core/Model/Place.hpp"

namespace Main::Core {

class PlacesCnodeDelegate : public virtual Main::Interface {
 public:
  virtual FileSystem::Path const& GetDataFolderPath() = 0;
};

class PlacesCnode : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  // Signals. "Create", "Delete" and "Update" carry the id (int64) under "PlaceID".
  static Main::String const& Signal_Total();        // "Total": every Load
  static Main::String const& Signal_Create();       // "Create"
  static Main::String const& Signal_Delete();       // "Delete"
  static Main::String const& Signal_Update();       // "Update"
  static Main::String const& Signal_Reorder();      // "Reorder", no data
  static Main::String const& Signal_SavingFailed();  // "kSavingFailed", no data
  // The data key "PlaceID", one accessor per signal that carries it.
  static Main::String const& DataKey_PlaceID();  // of "Create"
  static Main::String const& Key_PlaceID();      // of "Delete"
  static Main::String const& Key_PlaceID2();     // of "Update"

  // The data folder followed by "Places.json".
  virtual std::optional<FileSystem::Path> const& GetFilePathQ() = 0;
  virtual int64_t GetPlaceCount() = 0;
  // An index outside the list stops the program.
  virtual PlaceId GetPlaceIdAt(int64_t index) = 0;
  // An id that is not listed stops the program (also for GetPlace).
  virtual int64_t GetPlacePosition(PlaceId id) = 0;
  virtual Place const& GetPlace(PlaceId id) = 0;
  virtual bool HasPlace(PlaceId id) = 0;
  // Inserts the place (with a source and a destination) at 0 <= position <= count.
  // Create and Update cut a title longer than the file allows (4096 bytes).
  virtual PlaceId Create(Changeflow::Context& context, Place&& place, int64_t position) = 0;
  virtual void Delete(Changeflow::Context& context, PlaceId id) = 0;
  // A place equal to the stored one changes, writes and announces nothing.
  virtual void Update(Changeflow::Context& context, PlaceId id, Place&& place) = 0;
  // 0 <= position < count; the current position changes nothing.
  virtual void Move(Changeflow::Context& context, PlaceId id, int64_t position) = 0;
  // Replaces the list with the file's; ids restart at 1. Emits "Total".
  virtual std::optional<FileError> Load(Changeflow::Context& context) = 0;
  // Writes the file; a failure emits "kSavingFailed". The list keeps its state.
  virtual bool Save(Changeflow::Context& context) = 0;
  // Why the last failed write failed: the system's error number, 0 when the
  // system gave none.
  virtual int GetSavingError() = 0;

 protected:
  PlacesCnode() = default;
};

// A null delegate stops the program.
std::shared_ptr<PlacesCnode> MakePlacesCnode(std::shared_ptr<PlacesCnodeDelegate> const& delegate);

}  // namespace Main::Core
