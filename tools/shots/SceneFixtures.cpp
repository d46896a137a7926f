#include "SceneFixtures.hpp"

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "CommonCpp/Changeflow/Context.hpp"

namespace Qvshots {

Main::Core::InstanceImp* SceneCore() {
  struct StartedCore {
    StartedCore() {
      setenv("XDG_DATA_HOME", folder.path().toLocal8Bit().constData(), 1);
      core->StartUp();
    }
    ~StartedCore() { core->ShutDown(); }
    QTemporaryDir folder;
    std::shared_ptr<Main::Core::InstanceImp> core = Main::Core::MakeInstance();
  };
  static StartedCore started;
  return started.core.get();
}

void RemoveAllItems(Main::Core::InstanceImp* core) {
  std::shared_ptr<Main::Core::PlacesCnode> const places = core->GetPlacesCnode();
  Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
  core->GetSelectedPlacesCnode()->DeselectAll(*context);
  while (places->GetPlaceCount() > 0) {
    places->Delete(*context, places->GetPlaceIdAt(0));
  }
}

void MakeSparseFile(std::string const& path, int64_t size) {
  { std::ofstream touch(path); }
  std::filesystem::resize_file(path, static_cast<uintmax_t>(size));
}

}  // namespace Qvshots
