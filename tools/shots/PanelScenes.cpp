// Scenes of the alerts and the file panels, built as the program builds them
// but shown without their modal loops: the remove-item alert (its action
// button first, "Cancel" the default) and the open panel that chooses a file
// or a folder, in a folder of its own.
#include "Scenes.hpp"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QTemporaryDir>

#include <memory>

#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/Panels/FilePanels.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

Main::String S(char const* text) {
  return Main::MakeString(QString::fromUtf8(text));
}

Built BuildAlert() {
  std::shared_ptr<QMessageBox> box(
      MakeAlertBox(kAlertStyleWarning, S("Remove item?"), S("No files or backups will be removed."),
                   {{S("Remove"), {}}, {S("Cancel"), {}}}, 1, 1));
  return Built{box, box.get()};
}

struct OpenPanelScene {
  QTemporaryDir folder;
  std::unique_ptr<QFileDialog> dialog;
};

Built BuildOpenPanel() {
  auto scene = std::make_shared<OpenPanelScene>();
  QDir root(scene->folder.path());
  root.mkdir("Documents");
  root.mkdir("Photos");
  QFile(root.filePath("Notes.txt")).open(QIODevice::WriteOnly);
  scene->dialog.reset(MakeOpenPanelDialog(kOpenPanelChooseFiles | kOpenPanelChooseFolders, std::nullopt,
                                          std::nullopt, S("Choose"),
                                          Main::MakeString(scene->folder.path())));
  scene->dialog->resize(560, 360);
  // The folder is listed by a background thread: wait for its three items.
  auto* model = scene->dialog->findChild<QFileSystemModel*>();
  QElapsedTimer waited;
  waited.start();
  while (model != nullptr && model->rowCount(model->index(scene->folder.path())) < 3 && waited.elapsed() < 3000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return Built{scene, scene->dialog.get()};
}

}  // namespace

QVSHOTS_SCENE("alert", false, BuildAlert);
QVSHOTS_SCENE("open-panel", false, BuildOpenPanel);

}  // namespace Qvshots
