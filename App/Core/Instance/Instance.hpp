// The core instance: the root of the program's non-visual side. It owns one
// node of each kind, starts them in a fixed order in the data folder, wires
// each to the nodes it follows, is the delegate through which the nodes reach
// one another, and shuts them down in reverse order. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Backuper/Cnode.hpp"
#include "Core/Extractor/Cnode.hpp"
#include "Core/History/Cnode.hpp"
#include "Core/Instance/Error.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "Core/Monitor/Cnode.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Core/Places/SelectedPlacesCnode.hpp"
#include "Core/ServiceDetector/Cnode.hpp"
#include "Core/Settings/Cnode.hpp"

namespace Main::Core {

class Instance : public virtual Main::Interface {
 public:
  // Makes the data folder, checks the crypto library and makes every node,
  // removing what a save of "Places.json" or "Settings.json" left there when
  // the program was killed during it; the first failure ends the start-up and
  // comes back. Runs once.
  virtual std::optional<Error> StartUp() = 0;
  // Unwires and releases the nodes in reverse order; the items and the
  // selection stay until the instance goes.
  virtual void ShutDown() = 0;
  // The folder that holds "Places.json" and "Settings.json". Set by StartUp.
  virtual FileSystem::Path const& GetDataFolderPath() = 0;
  // Every accessor stops the program when its node does not exist.
  virtual std::shared_ptr<KeyManager::Cnode> GetKeyManagerCnode() = 0;
  virtual std::shared_ptr<PlacesCnode> GetPlacesCnode() = 0;
  virtual std::shared_ptr<SelectedPlacesCnode> GetSelectedPlacesCnode() = 0;
  virtual bool HasBackuperCnode() = 0;
  virtual std::shared_ptr<Backuper::Cnode> GetBackuperCnode() = 0;
  virtual bool HasExtractorCnode() = 0;
  virtual std::shared_ptr<Extractor::Cnode> GetExtractorCnode() = 0;
  virtual std::shared_ptr<Monitor::Cnode> GetMonitorCnode() = 0;
  virtual std::shared_ptr<ServiceDetector::Cnode> GetServiceDetectorCnode() = 0;
  virtual std::shared_ptr<History::Cnode> GetHistoryCnode() = 0;
  virtual std::shared_ptr<Settings::Cnode> GetSettingsCnode() = 0;

 protected:
  Instance() = default;
};

class InstanceImp;

// Not started; no nodes yet.
std::shared_ptr<InstanceImp> MakeInstance();

}  // namespace Main::Core
