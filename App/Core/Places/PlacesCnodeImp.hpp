#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "Core/Places/PlacesCnode.hpp"

namespace Main::Core {

class PlacesCnodeImp final : public Main::Initable, public PlacesCnode {
 public:
  explicit PlacesCnodeImp(std::shared_ptr<PlacesCnodeDelegate> const& delegate);
  ~PlacesCnodeImp() override = default;

  void PostInit() override;

  std::optional<FileSystem::Path> const& GetFilePathQ() override;
  int64_t GetPlaceCount() override;
  PlaceId GetPlaceIdAt(int64_t index) override;
  int64_t GetPlacePosition(PlaceId id) override;
  Place const& GetPlace(PlaceId id) override;
  bool HasPlace(PlaceId id) override;
  PlaceId Create(Changeflow::Context& context, Place&& place, int64_t position) override;
  void Delete(Changeflow::Context& context, PlaceId id) override;
  void Update(Changeflow::Context& context, PlaceId id, Place&& place) override;
  void Move(Changeflow::Context& context, PlaceId id, int64_t position) override;
  std::optional<FileError> Load(Changeflow::Context& context) override;
  bool Save(Changeflow::Context& context) override;
  int GetSavingError() override;

 private:
  void RebuildPositionIndexIfNeeded();
  void EmitWithPlaceId(Changeflow::Context& context, Main::String const& signal, Main::String const& key, PlaceId id);

  std::weak_ptr<PlacesCnodeDelegate> delegate_;
  std::optional<FileSystem::Path> filePath_;
  int savingError_ = 0;
  int64_t nextId_ = 1;
  std::unordered_map<int64_t, Place> places_;
  std::vector<int64_t> order_;
  bool positionIndexValid_ = false;
  std::unordered_map<int64_t, int64_t> positionIndex_;
};

// Reading and writing "Places.json" on their own, for the node and its tests.
// A file larger than this is taken as damaged (BadContents) and not read: the
// list the program writes never comes near it.
inline constexpr int64_t kMaxPlacesFileSize = 16 * 1024 * 1024;
// The longest title in bytes. A longer one in the file makes it damaged; a
// longer one handed to Create or Update is cut to it at a character boundary.
inline constexpr size_t kMaxPlaceTitleSize = 4096;
struct PlacesFileContents {
  std::vector<Place> places;  // in file order
};
// Nothing at the path reads as an empty list; an item that is not a regular
// file is ReadFailed.
std::optional<FileError> ReadPlacesFile(FileSystem::Path const& path, PlacesFileContents& contents);
// The file's text; none when a text of a place is not valid UTF-8 or a place
// lacks a source or a destination.
std::optional<std::string> RenderPlacesFile(std::vector<Place const*> const& places);

}  // namespace Main::Core
