#include "SceneFixtures.hpp"

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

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

}  // namespace Qvshots
