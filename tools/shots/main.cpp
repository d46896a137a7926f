// qvshots [--scale PIXELS_PER_POINT] OUTPUT_FOLDER [SCENE...]: renders every
// scene of the program's user interface offscreen, in the light and the dark
// appearance, on a screen of 2 pixels per point (or the scale given), into
// OUTPUT_FOLDER/<scene>-light.png and <scene>-dark.png (and
// <scene>-inactive-light.png / -dark.png where the window's frontness
// matters), so that a person can look at what the program shows. A developer
// tool, never installed.
#include "Scenes.hpp"

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/Interface.hpp"
#include "Toolkit/Animator/Animator.hpp"
#include "Toolkit/ColorCore.hpp"
#include "Toolkit/FileResource/Registry.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace Qvshots {

std::vector<Scene>& GetScenes() {
  static std::vector<Scene> scenes;
  return scenes;
}

void InstallProgramResources() {
  static Main::Ui::FileResource::BundleRegistryDelegate delegate(Main::FileSystem::GetMainBundle());
  static Main::UniquePtr<Main::Ui::FileResource::Registry> const registry = [] {
    Main::UniquePtr<Main::Ui::FileResource::Registry> made = Main::Ui::FileResource::Registry::Make(&delegate);
    made->LoadImageCatalogue();
    return made;
  }();
  Main::Ui::FileResource::SetApplicationRegistry(registry.get());
}

namespace {

// The appearance follows the application palette: a dark window colour makes
// every dynamic colour and image resolve for the dark appearance.
QPalette MakePalette(bool dark) {
  return Main::Ui::ColorNs::GetStandardPalette(dark ? Main::Ui::Appearance::Dark : Main::Ui::Appearance::Default);
}

bool Render(Scene const& scene, bool dark, bool inactive, QString const& path) {
  QApplication::setPalette(MakePalette(dark));
  Built const built = scene.build();
  QWidget* const widget = built.widget;
  if (widget == nullptr) {
    return false;
  }
  widget->show();
  // The platform makes a shown window active by itself: for the inactive
  // variant another window is put in front of the scene's.
  QWidget front;
  if (inactive) {
    front.setGeometry(0, 0, 10, 10);
    front.show();
    QApplication::setActiveWindow(&front);
  } else {
    widget->activateWindow();
  }
  // A layout pass can frame views whose own passes it posts: let those run too.
  for (int round = 0; round < 4; ++round) {
    QApplication::processEvents();
  }
  // Pixel for pixel what the screen shows.
  double const pixelsPerPoint = widget->devicePixelRatioF();
  QImage image(widget->size() * pixelsPerPoint, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelsPerPoint);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    widget->render(&painter);
  }
  return image.save(path, "PNG");
}

}  // namespace

}  // namespace Qvshots

int main(int argc, char** argv) {
  // The screen's pixels per point: Qt scales the whole offscreen screen.
  char const* scale = "2";
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--scale") {
    scale = argv[2];
    first = 3;
  }
  char* scaleEnd = nullptr;
  double const pixelsPerPoint = std::strtod(scale, &scaleEnd);
  if (argc <= first || *scaleEnd != '\0' || !(pixelsPerPoint > 0)) {
    std::fprintf(stderr, "usage: qvshots [--scale PIXELS_PER_POINT] OUTPUT_FOLDER [SCENE...]\n");
    return 2;
  }
  setenv("QT_SCALE_FACTOR", scale, 1);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // The scenes' windows remember their frames and their cores keep their
  // data: in folders of this run, never in the user's own.
  QTemporaryDir const home;
  if (!home.isValid()) {
    std::fprintf(stderr, "qvshots: cannot make a temporary folder\n");
    return 1;
  }
  setenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")).constData(), 1);
  setenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")).constData(), 1);
  QApplication app(argc, argv);
  std::unique_ptr<Main::Ui::Animator::Instance> const animator = Main::Ui::Animator::MakeInstance();
  Main::Ui::Animator::SetProcessInstance(animator.get());
  QDir const folder(QString::fromLocal8Bit(argv[first]));
  if (!QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "qvshots: cannot make %s\n", argv[first]);
    return 1;
  }
  std::set<std::string> const wanted(argv + first + 1, argv + argc);
  int failures = 0;
  int rendered = 0;
  for (Qvshots::Scene const& scene : Qvshots::GetScenes()) {
    if (!wanted.empty() && wanted.count(scene.name) == 0) {
      continue;
    }
    for (bool const inactive : {false, true}) {
      if (inactive && !scene.hasInactiveVariant) {
        continue;
      }
      for (bool const dark : {false, true}) {
        QString const name = QString::fromStdString(scene.name) + (inactive ? "-inactive" : "") +
                             (dark ? "-dark" : "-light") + ".png";
        if (Qvshots::Render(scene, dark, inactive, folder.filePath(name))) {
          ++rendered;
        } else {
          std::fprintf(stderr, "qvshots: %s failed\n", name.toLocal8Bit().constData());
          ++failures;
        }
      }
    }
  }
  Main::Ui::Animator::SetProcessInstance(nullptr);
  std::printf("%d pictures in %s\n", rendered, argv[first]);
  return failures == 0 ? 0 : 1;
}
