// The service detector: finds the local folders of the Dropbox and Google
// Drive clients from their own configuration files in the home folder. It
// detects once at start-up and emits no signals. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"

namespace Main::Core::ServiceDetector {

enum class Service : uint32_t {
  Dropbox = 0,      // "Dropbox"
  GoogleDrive = 1,  // "Google Drive"
  EndMarker = 2,
};

// Dropbox, then Google Drive. An empty function stops the program.
void EnumerateServices(std::function<void(Service)> const& function);
// The same; the flag is cleared before each call, and a call that sets it ends the walk.
void EnumerateServices(std::function<void(Service, bool*)> const& function);
// The service's title.
Main::String GetServiceTitle(Service service);

class CnodeDelegate : public virtual Main::Interface {};

class Cnode : public Changeflow::NodeBase, public virtual Main::Interface {
 public:
  // Forgets what was found, then looks for Dropbox and then for Google Drive.
  virtual void DetectServices() = 0;
  virtual void Detach() = 0;
  // Calls the function for each detected service, Dropbox first.
  virtual void EnumerateAvailableServices(std::function<void(Service)> const& function) = 0;
  virtual void EnumerateAvailableServices(std::function<void(Service, bool*)> const& function) = 0;
  virtual std::optional<Service> GetFirstServiceQ() = 0;
  // The folder of a detected service; asking for another stops the program.
  virtual FileSystem::Path const& GetServicePath(Service service) = 0;

 protected:
  Cnode() = default;
};

// A null delegate stops the program.
std::shared_ptr<Cnode> Create(std::shared_ptr<CnodeDelegate> const& delegate);

// The two detections on their own: Dropbox's ".dropbox/info.json" in the home
// folder, Google Drive's "Google/Drive/user_default/sync_config.db" in the
// Application Support folder. Any file that cannot be read as expected gives none.
std::optional<FileSystem::Path> DetectDropboxFolderQ(FileSystem::Path const& home);
std::optional<FileSystem::Path> DetectGoogleDriveFolderQ(FileSystem::Path const& applicationSupport);

}  // namespace Main::Core::ServiceDetector
