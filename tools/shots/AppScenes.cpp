// The application's own alerts: "Startup Error" as a failed start-up shows it,
// and the saving-failure alert of a list that could not be saved on a full
// disk.
#include <QMessageBox>

#include <cerrno>
#include <memory>
#include <string>

#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Instance/Error.hpp"
#include "Scenes.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Ui/App/InstanceImp.hpp"

namespace Qvshots {

namespace {

using namespace Main::Ui;

Built BuildStartupError() {
  Main::Core::Error error;
  error.kind = Main::Core::Error::PlacesFileFailed;
  error.placesFileError = Main::Core::FileError::UnsupportedVersion;
  error.path = Main::FileSystem::MakePath(std::string("/home/user/.local/share/Quorvane/Places.json"));
  std::shared_ptr<QMessageBox> box(MakeAlertBox(kAlertStyleCritical, Main::String(std::string("Startup Error")),
                                                App::InstanceImp::MakeStartupErrorText(error),
                                                {{Main::String(std::string("Quit")), {}}}, 0, std::nullopt));
  return Built{box, box.get()};
}

Built BuildSavingFailed() {
  Main::FileSystem::Path const path =
      Main::FileSystem::MakePath(std::string("/home/user/.local/share/Quorvane/Places.json"));
  std::shared_ptr<QMessageBox> box(MakeAlertBox(kAlertStyleCritical, Main::String(std::string("Could not save the list of files.")),
                                                App::InstanceImp::MakeSavingFailedText(path, ENOSPC),
                                                {{Main::String(std::string("Retry")), {}},
                                                 {Main::String(std::string("Cancel")), {}}},
                                                0, 1));
  return Built{box, box.get()};
}

}  // namespace

QVSHOTS_SCENE("startup-error", false, BuildStartupError);
QVSHOTS_SCENE("saving-failed", false, BuildSavingFailed);

}  // namespace Qvshots
