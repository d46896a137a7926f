#include "Core/Places/PlacesCnodeImp.hpp"

#include <cerrno>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "Core/Model/JsonFile.hpp"

namespace Main::Core {

namespace {

std::string const& Key_Version() {
  static std::string const key = "Version";
  return key;
}
std::string const& Key_Places() {
  static std::string const key = "Places";
  return key;
}
std::string const& Key_Title() {
  static std::string const key = "Title";
  return key;
}
std::string const& Key_SourcePath() {
  static std::string const key = "SourcePath";
  return key;
}
std::string const& Key_DestinationPath() {
  static std::string const key = "DestinationPath";
  return key;
}
std::string const& Key_BackupKind() {
  static std::string const key = "BackupKind";
  return key;
}

// The member converted to valid UTF-8 text; none when it does not convert.
std::optional<std::string> ReadTextMemberQ(::Json::Value const& object, std::string const& key) {
  std::optional<std::string> text = JsonFile::ConvertToStdStringQ(object[key]);
  if (!text || !Main::IsValidUtf8(*text)) {
    return std::nullopt;
  }
  return text;
}

std::optional<Place> ReadPlaceQ(::Json::Value const& element) {
  if (!element.isObject() || element.size() != 4) {
    return std::nullopt;
  }
  for (std::string const* key : {&Key_Title(), &Key_SourcePath(), &Key_DestinationPath(), &Key_BackupKind()}) {
    if (!element.isMember(*key)) {
      return std::nullopt;
    }
  }
  std::optional<std::string> title = ReadTextMemberQ(element, Key_Title());
  std::optional<std::string> source = ReadTextMemberQ(element, Key_SourcePath());
  std::optional<std::string> destination = ReadTextMemberQ(element, Key_DestinationPath());
  std::optional<std::string> kindText = ReadTextMemberQ(element, Key_BackupKind());
  if (!title || !source || !destination || !kindText || title->size() > kMaxPlaceTitleSize) {
    return std::nullopt;
  }
  Place place;
  place.title = Main::String(std::move(*title));
  place.source = FileSystem::MakePathQFromBytes(std::move(*source));
  place.destination = FileSystem::MakePathQFromBytes(std::move(*destination));
  std::optional<BackupKind> kind =
      FindBackupKindByText(MakeBackupKindToStringDmap(), Main::String(std::move(*kindText)));
  if (!place.source || !place.destination || !kind) {
    return std::nullopt;
  }
  place.backupKind = *kind;
  return place;
}

// Cuts the title to kMaxPlaceTitleSize bytes, before the character that
// crosses the limit.
void LimitTitle(Place& place) {
  std::string const& bytes = place.title.GetStdString();
  if (bytes.size() <= kMaxPlaceTitleSize) {
    return;
  }
  size_t end = kMaxPlaceTitleSize;
  while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
    --end;
  }
  place.title = Main::String(bytes.substr(0, end));
}

}  // namespace

std::optional<FileError> ReadPlacesFile(FileSystem::Path const& path, PlacesFileContents& contents) {
  contents.places.clear();
  JsonFile::VersionedDocument document = JsonFile::ReadVersionedDocument(path, kMaxPlacesFileSize);
  if (!document.root) {
    return document.error;
  }
  ::Json::Value const& root = *document.root;
  if (!root.isMember(Key_Places()) || !root[Key_Places()].isArray()) {
    return FileError::BadContents;
  }
  std::vector<Place> places;
  for (::Json::Value const& element : root[Key_Places()]) {
    std::optional<Place> place = ReadPlaceQ(element);
    if (!place) {
      return FileError::BadContents;
    }
    places.push_back(std::move(*place));
  }
  if (root.size() != 2) {
    return FileError::BadContents;
  }
  contents.places = std::move(places);
  return std::nullopt;
}

std::optional<std::string> RenderPlacesFile(std::vector<Place const*> const& places) {
  ::Json::Value root(::Json::objectValue);
  root[Key_Version()] = ::Json::Value(::Json::Int64(1));
  ::Json::Value list(::Json::arrayValue);
  for (Place const* place : places) {
    if (!place->source || !place->destination) {
      return std::nullopt;
    }
    ::Json::Value object(::Json::objectValue);
    object[Key_Title()] = ::Json::Value(place->title.GetStdString());
    object[Key_SourcePath()] = ::Json::Value(place->source->GetStdString());
    object[Key_DestinationPath()] = ::Json::Value(place->destination->GetStdString());
    object[Key_BackupKind()] = ::Json::Value(MakeBackupKindToStringDmap().Get(place->backupKind).GetStdString());
    list.append(std::move(object));
  }
  root[Key_Places()] = std::move(list);
  return JsonFile::RenderDocumentQ(root);
}

// ---------------------------------------------------------------------------

Main::String const& PlacesCnode::Signal_Total() {
  static Main::String const name = Main::MakeStringFromLiteral("Total");
  return name;
}
Main::String const& PlacesCnode::Signal_Create() {
  static Main::String const name = Main::MakeStringFromLiteral("Create");
  return name;
}
Main::String const& PlacesCnode::Signal_Delete() {
  static Main::String const name = Main::MakeStringFromLiteral("Delete");
  return name;
}
Main::String const& PlacesCnode::Signal_Update() {
  static Main::String const name = Main::MakeStringFromLiteral("Update");
  return name;
}
Main::String const& PlacesCnode::Signal_Reorder() {
  static Main::String const name = Main::MakeStringFromLiteral("Reorder");
  return name;
}
Main::String const& PlacesCnode::Signal_SavingFailed() {
  static Main::String const name = Main::MakeStringFromLiteral("kSavingFailed");
  return name;
}
Main::String const& PlacesCnode::DataKey_PlaceID() {
  static Main::String const name = Main::MakeStringFromLiteral("PlaceID");
  return name;
}
Main::String const& PlacesCnode::Key_PlaceID() {
  static Main::String const name = Main::MakeStringFromLiteral("PlaceID");
  return name;
}
Main::String const& PlacesCnode::Key_PlaceID2() {
  static Main::String const name = Main::MakeStringFromLiteral("PlaceID");
  return name;
}

std::shared_ptr<PlacesCnode> MakePlacesCnode(std::shared_ptr<PlacesCnodeDelegate> const& delegate) {
  CHECK(delegate);
  return Main::MakeShared<PlacesCnodeImp>(delegate);
}

PlacesCnodeImp::PlacesCnodeImp(std::shared_ptr<PlacesCnodeDelegate> const& delegate) : delegate_(delegate) {
  CHECK(delegate);
  places_.max_load_factor(1.0f);
  positionIndex_.max_load_factor(1.0f);
}

void PlacesCnodeImp::PostInit() {
  Main::Initable::PostInit();
  std::shared_ptr<PlacesCnodeDelegate> const delegate = Main::LockWeakDelegateChecked(delegate_);
  filePath_ = FileSystem::AppendPathComponent(delegate->GetDataFolderPath(),
                                              FileSystem::MakePathFromLiteral("Places.json"));
}

std::optional<FileSystem::Path> const& PlacesCnodeImp::GetFilePathQ() { return filePath_; }

int64_t PlacesCnodeImp::GetPlaceCount() { return static_cast<int64_t>(order_.size()); }

int64_t PlacesCnodeImp::GetPlaceIdAt(int64_t index) {
  CHECK(index >= 0 && index < GetPlaceCount());
  return order_[static_cast<size_t>(index)];
}

void PlacesCnodeImp::RebuildPositionIndexIfNeeded() {
  if (positionIndexValid_) {
    return;
  }
  positionIndex_.clear();
  for (size_t i = 0; i < order_.size(); ++i) {
    positionIndex_[order_[i]] = static_cast<int64_t>(i);
  }
  positionIndexValid_ = true;
}

int64_t PlacesCnodeImp::GetPlacePosition(PlaceId id) {
  RebuildPositionIndexIfNeeded();
  auto const found = positionIndex_.find(id);
  CHECK(found != positionIndex_.end());
  return found->second;
}

Place const& PlacesCnodeImp::GetPlace(PlaceId id) {
  auto const found = places_.find(id);
  CHECK(found != places_.end());
  return found->second;
}

bool PlacesCnodeImp::HasPlace(PlaceId id) { return places_.find(id) != places_.end(); }

void PlacesCnodeImp::EmitWithPlaceId(Changeflow::Context& context, Main::String const& signal,
                                     Main::String const& key, PlaceId id) {
  int64_t const value = id;
  Changeflow::SignalData data;
  data.emplace(key, &value);
  Emit(context, signal, data);
}

int64_t PlacesCnodeImp::Create(Changeflow::Context& context, Place&& place, int64_t position) {
  CHECK(position >= 0 && position <= GetPlaceCount());
  CHECK(place.source && place.destination);
  LimitTitle(place);
  int64_t const id = nextId_;
  ++nextId_;
  CHECK(places_.emplace(id, std::move(place)).second);
  order_.insert(order_.begin() + position, id);
  positionIndexValid_ = false;
  Save(context);
  EmitWithPlaceId(context, Signal_Create(), DataKey_PlaceID(), id);
  return id;
}

void PlacesCnodeImp::Delete(Changeflow::Context& context, PlaceId id) {
  CHECK(HasPlace(id));
  int64_t const position = GetPlacePosition(id);
  places_.erase(id);
  order_.erase(order_.begin() + position);
  positionIndexValid_ = false;
  Save(context);
  EmitWithPlaceId(context, Signal_Delete(), Key_PlaceID(), id);
}

void PlacesCnodeImp::Update(Changeflow::Context& context, PlaceId id, Place&& place) {
  auto const found = places_.find(id);
  CHECK(found != places_.end());
  LimitTitle(place);
  if (found->second == place) {
    return;
  }
  CHECK(place.source && place.destination);
  found->second = std::move(place);
  Save(context);
  EmitWithPlaceId(context, Signal_Update(), Key_PlaceID2(), id);
}

void PlacesCnodeImp::Move(Changeflow::Context& context, PlaceId id, int64_t position) {
  CHECK(HasPlace(id));
  int64_t const current = GetPlacePosition(id);
  if (current == position) {
    return;
  }
  CHECK(position >= 0 && position < GetPlaceCount());
  order_.erase(order_.begin() + current);
  order_.insert(order_.begin() + position, id);
  positionIndexValid_ = false;
  Save(context);
  EmitWithoutData(context, Signal_Reorder());
}

std::optional<FileError> PlacesCnodeImp::Load(Changeflow::Context& context) {
  CHECK(filePath_);
  nextId_ = 1;
  places_.clear();
  order_.clear();
  positionIndexValid_ = false;
  PlacesFileContents contents;
  std::optional<FileError> const error = ReadPlacesFile(*filePath_, contents);
  if (!error) {
    for (Place& place : contents.places) {
      int64_t const id = nextId_;
      ++nextId_;
      places_.emplace(id, std::move(place));
      order_.push_back(id);
    }
  }
  EmitWithoutData(context, Signal_Total());
  return error;
}

bool PlacesCnodeImp::Save(Changeflow::Context& context) {
  CHECK(filePath_);
  std::vector<Place const*> list;
  list.reserve(order_.size());
  for (int64_t const id : order_) {
    list.push_back(&places_.at(id));
  }
  std::optional<std::string> const text = RenderPlacesFile(list);
  errno = 0;
  bool const saved = text && FileSystem::WriteFile(*filePath_, *text);
  if (!saved) {
    savingError_ = text ? errno : 0;
    EmitWithoutData(context, Signal_SavingFailed());
  }
  return saved;
}

int PlacesCnodeImp::GetSavingError() { return savingError_; }

}  // namespace Main::Core
