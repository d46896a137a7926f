// The scenes qvshots renders: each builds a top-level widget showing one
// control, sheet or screen of the program, in the appearance in force when it
// is called. Scenes register themselves at start-up with QVSHOTS_SCENE.
#pragma once

class QWidget;

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qvshots {

// What a scene built: the top-level widget to render, and whatever keeps it
// and its views alive while it is rendered.
struct Built {
  std::shared_ptr<void> owner;
  QWidget* widget = nullptr;
};

struct Scene {
  std::string name;
  // Whether the scene also has an "-inactive" variant (its window not in front).
  bool hasInactiveVariant = false;
  std::function<Built()> build;
};

std::vector<Scene>& GetScenes();

// Makes the Resources folder beside qvshots the application's resources (the
// program's images and layouts), once; for scenes of the program's screens.
void InstallProgramResources();

struct SceneRegistration {
  SceneRegistration(std::string name, bool hasInactiveVariant, std::function<Built()> build) {
    GetScenes().push_back(Scene{std::move(name), hasInactiveVariant, std::move(build)});
  }
};

}  // namespace Qvshots

#define QVSHOTS_CONCAT_INNER(a, b) a##b
#define QVSHOTS_CONCAT(a, b) QVSHOTS_CONCAT_INNER(a, b)
#define QVSHOTS_SCENE(name, hasInactiveVariant, build) \
  static ::Qvshots::SceneRegistration QVSHOTS_CONCAT(qvshotsScene, __LINE__)(name, hasInactiveVariant, build)
