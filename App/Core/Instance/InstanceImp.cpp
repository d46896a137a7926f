/*
 * Implements the core instance. StartUp makes the data folder, checks libsodium, then creates the
 * nodes in a fixed order: key manager, places, selection, backuper, extractor, monitor, service
 * detector, history and settings. The instance is the delegate of every node after the key
 * manager. A failure returns at once and keeps the nodes made so far, so accessors still reach
 * those nodes while the later ones stop the program. ShutDown takes the nodes down in reverse
 * order, skipping any that were never made. The destructor releases whatever is still held.
 */
#include "Core/Instance/InstanceImp.hpp"

#include <sys/stat.h>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/FileSystem/FileAttributes.hpp"
#include "CommonCpp/FileSystem/FileOperations.hpp"
#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/FileSystem/PathOperations.hpp"
#include "CommonCpp/Threading.hpp"
#include "Core/Cryptor/Sodium.hpp"

namespace Main::Core {

namespace {

// Whether the path is a folder, or a symbolic link to one.
bool IsFolder(FileSystem::Path const& path) {
  // stat follows symbolic links, so a link to a folder counts; any stat failure, such as a missing
  // path or no permission, gives false.
  struct stat status {};
  return ::stat(path.GetCString(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Lets each accessor return its member by reference after CHECK has stopped the program on a null
// node; the accessor's return value is then a copy of that shared_ptr.
template <class T>
std::shared_ptr<T> const& Checked(std::shared_ptr<T> const& node) {
  CHECK(node);
  return node;
}

}  // namespace

std::shared_ptr<InstanceImp> MakeInstance() {
  return std::make_shared<InstanceImp>();
}

// Releases in the reverse of StartUp's creation order, whether or not ShutDown has already cleared
// some members.
InstanceImp::~InstanceImp() {
  settings_.reset();
  history_.reset();
  serviceDetector_.reset();
  monitor_.reset();
  extractor_.reset();
  backuper_.reset();
  selectedPlaces_.reset();
  places_.reset();
  keyManager_.reset();
}

// started_ is set before anything can fail, so a second call stops the program even after a failed
// start.
std::optional<Error> InstanceImp::StartUp() {
  CHECK(IsMainThread());
  CHECK(!started_);
  started_ = true;

  std::optional<FileSystem::Path> const applicationSupport = FileSystem::GetApplicationSupportFolderQ();
  CHECK(applicationSupport);
  // The path is stored before any check, so the error can carry it and GetDataFolderPath works
  // even when creation fails.
  dataFolderPath_ = FileSystem::AppendPathComponent(*applicationSupport, FileSystem::MakePathFromLiteral("Quorvane"));
  if (!FileSystem::Exists(*dataFolderPath_)) {
    if (!FileSystem::CreateDirectory(*dataFolderPath_, true, Platform::FolderAccess::Private)) {
      return Error{Error::DataFolderNotCreated, std::nullopt, std::nullopt, dataFolderPath_};
    }
  } else if (!IsFolder(*dataFolderPath_)) {
    // Something else took the folder's name: nothing could be saved there.
    return Error{Error::DataFolderNotCreated, std::nullopt, std::nullopt, dataFolderPath_};
  }

  // Checked before any node is made, because the key manager is meant to be made only after
  // libsodium is initialised.
  if (!IsSodiumReady()) {
    return Error{Error::CryptoNotReady, std::nullopt, std::nullopt, std::nullopt};
  }

  // shared_from_this requires the instance to be owned by a shared_ptr, which MakeInstance
  // provides; this one reference is cast to each delegate interface below.
  std::shared_ptr<InstanceImp> const self = shared_from_this();

  keyManager_ = KeyManager::MakeCnode();
  // Engaged first, because later nodes reach it through GetKeyManagerCnode.
  keyManager_->Engage();

  places_ = MakePlacesCnode(std::static_pointer_cast<PlacesCnodeDelegate>(self));
  selectedPlaces_ = MakeSelectedPlacesCnode(std::static_pointer_cast<SelectedPlacesCnodeDelegate>(self));
  selectedPlaces_->Attach();
  // A save cut off before its rename (the program was killed) leaves its
  // temporary file beside the file it was saving.
  FileSystem::RemoveWriteFileLeftovers(*places_->GetFilePathQ());
  {
    // Nobody hears the "Total" of the first load.
    Changeflow::ContextPtr const inert = Changeflow::MakeInertContext();
    // A load error returns with the key manager, places and selection nodes still held; ShutDown
    // handles such a partial start.
    if (std::optional<FileError> const error = places_->Load(*inert)) {
      return Error{Error::PlacesFileFailed, error, std::nullopt, places_->GetFilePathQ()};
    }
  }

  // Every node from here on is made only after the places have loaded successfully.
  backuper_ = Backuper::Create(std::static_pointer_cast<Backuper::CnodeDelegate>(self));
  backuper_->Attach();

  extractor_ = Extractor::MakeCnode(std::static_pointer_cast<Extractor::CnodeDelegate>(self));
  extractor_->Attach();

  monitor_ = Monitor::MakeCnode(std::static_pointer_cast<Monitor::CnodeDelegate>(self));
  monitor_->Attach();

  serviceDetector_ = ServiceDetector::Create(std::static_pointer_cast<ServiceDetector::CnodeDelegate>(self));
  // This node has no Attach; DetectServices starts it, and ShutDown detaches it like the others.
  serviceDetector_->DetectServices();

  history_ = History::MakeCnode(std::static_pointer_cast<History::CnodeDelegate>(self));
  history_->Attach();

  settings_ = Settings::Create(std::static_pointer_cast<Settings::CnodeDelegate>(self));
  FileSystem::RemoveWriteFileLeftovers(*settings_->GetFilePathQ());
  // Settings report a load failure through GetLoadErrorQ rather than a return value; by then every
  // other node exists.
  settings_->Load();
  if (std::optional<FileError> const error = settings_->GetLoadErrorQ()) {
    return Error{Error::SettingsFileFailed, std::nullopt, error, settings_->GetFilePathQ()};
  }
  // Success means every node exists.
  return std::nullopt;
}

// Each null check skips a node that a failed StartUp never made.
void InstanceImp::ShutDown() {
  CHECK(IsMainThread());
  if (settings_) {
    // Settings are reset to defaults instead of detached before being released.
    settings_->ResetToDefaults();
    settings_.reset();
  }
  if (history_) {
    history_->Detach();
    history_.reset();
  }
  if (serviceDetector_) {
    serviceDetector_->Detach();
    serviceDetector_.reset();
  }
  if (monitor_) {
    monitor_->Detach();
    monitor_.reset();
  }
  // A running extraction is told to stop; its job keeps the node (and the key
  // manager holding its key) alive until it has finished.
  if (extractor_) {
    extractor_->Detach();
    extractor_.reset();
  }
  if (backuper_) {
    backuper_->Detach();
    backuper_.reset();
  }
  if (selectedPlaces_) {
    // The selection is detached but not released, and places_ is not reset at all, so both last
    // until the destructor.
    selectedPlaces_->Detach();
  }
  if (keyManager_) {
    // Disengaged last, after every node that could retain the key has been detached.
    keyManager_->Disengage();
    keyManager_.reset();
  }
}

// Stops the program if called before StartUp has set the path.
FileSystem::Path const& InstanceImp::GetDataFolderPath() {
  CHECK(dataFolderPath_);
  return *dataFolderPath_;
}

std::shared_ptr<KeyManager::Cnode> InstanceImp::GetKeyManagerCnode() {
  return Checked(keyManager_);
}

std::shared_ptr<PlacesCnode> InstanceImp::GetPlacesCnode() {
  return Checked(places_);
}

std::shared_ptr<SelectedPlacesCnode> InstanceImp::GetSelectedPlacesCnode() {
  return Checked(selectedPlaces_);
}

// Lets a caller ask whether the node exists without tripping Checked, for example during start-up
// before it is made or after ShutDown has released it.
bool InstanceImp::HasBackuperCnode() {
  return backuper_ != nullptr;
}

std::shared_ptr<Backuper::Cnode> InstanceImp::GetBackuperCnode() {
  return Checked(backuper_);
}

bool InstanceImp::HasExtractorCnode() {
  return extractor_ != nullptr;
}

std::shared_ptr<Extractor::Cnode> InstanceImp::GetExtractorCnode() {
  return Checked(extractor_);
}

std::shared_ptr<Monitor::Cnode> InstanceImp::GetMonitorCnode() {
  return Checked(monitor_);
}

std::shared_ptr<ServiceDetector::Cnode> InstanceImp::GetServiceDetectorCnode() {
  return Checked(serviceDetector_);
}

std::shared_ptr<History::Cnode> InstanceImp::GetHistoryCnode() {
  return Checked(history_);
}

std::shared_ptr<Settings::Cnode> InstanceImp::GetSettingsCnode() {
  return Checked(settings_);
}

}  // namespace Main::Core
