// Scenes of the "New Item" sheet over a window, as the Files screen shows it:
// as suggested from the last-used values (nothing to warn about), with a
// suggested destination still to be made, and with a destination typed
// inside the source. The files live in a fixed folder under the temporary
// folder, so the pictures show the same paths at every run.
#include "Scenes.hpp"

#include <QDir>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "SceneFixtures.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Ui/NewPlace/NewPlaceController.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

class Holder final : public NewPlace::ControllerDelegate {
 public:
  ~Holder() override {
    if (sheet && sheet->IsEngaged()) {
      host->HideModalSubcontroller();
      sheet->Disengage();
    }
    if (window) {
      window->Close();
    }
  }
  void NewPlaceController_Close() override {}
  void NewPlaceController_HandlePlaceAdded(Main::Core::PlaceId /*placeId*/) override {}

  std::shared_ptr<SheetHostController> host;
  std::shared_ptr<SheetHostWindow> window;
  std::shared_ptr<NewPlace::Controller> sheet;
};

// A home folder of fixed name with the folders the scenes name.
std::string SceneHome() {
  std::string const home = QDir::tempPath().toStdString() + "/qvshots-newplace/home/ann";
  for (char const* folder : {"Documents", "Pictures", "Music", "Backups/Documents", "Backups/Pictures"}) {
    std::filesystem::create_directories(home + "/" + folder);
  }
  return home;
}

Main::FileSystem::Path PathOf(std::string const& text) { return Main::FileSystem::MakePath(std::string(text)); }

enum class Look { Suggested, WillBeCreated, InsideSource };

Built BuildSheet(Look look) {
  InstallProgramResources();
  Main::Core::InstanceImp* const core = SceneCore();
  std::string const home = SceneHome();
  {
    Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
    core->GetSettingsCnode()->SetLastUsedPlaceSettings(*context, PathOf(home + "/Documents"),
                                                       PathOf(home + "/Backups/Documents"),
                                                       Main::Core::BackupKind::Encrypted);
  }
  auto holder = std::make_shared<Holder>();
  holder->host = Main::MakeShared<SheetHostController>();
  holder->host->Engage();
  holder->host->GetRootView()->SetBgColorQ(Theme::WindowBgColor());
  holder->window = Main::MakeShared<SheetHostWindow>(holder->host, Size{700, 520});
  holder->window->SetTitleQ(Main::String("Quorvane"));
  holder->window->Show();
  holder->sheet = NewPlace::ControllerImp::Make(std::static_pointer_cast<NewPlace::ControllerDelegate>(holder),
                                                [core] { return static_cast<Main::Core::Instance*>(core); });
  auto* sheet = dynamic_cast<NewPlace::ControllerImp*>(holder->sheet.get());
  sheet->Engage(PathOf(home + (look == Look::WillBeCreated ? "/Music" : "/Pictures")));
  if (look == Look::InsideSource) {
    // As typed by the user.
    auto* field = dynamic_cast<TextFieldView::Instance*>(sheet->FindNamedView(Main::String("DestinationTextField")));
    field->SetText(Main::String(home + "/Pictures/Backups"));
    field->GetDelegate()->TextFieldView_HandleTextChanged(field);
    field->FocusIfPossible();
  }
  double const pixelsPerPoint = holder->host->GetRootView()->GetPixelsPerPoint();
  Size const size = sheet->GetPreferredSize(pixelsPerPoint);
  sheet->GetRootView()->SetFramePt(Rect{{0, 0}, size});
  holder->host->ShowModalSubcontroller(sheet, kModalPresentationSheet);
  return Built{holder, NativeWindowFromWindow(sheet->GetRootView()->GetWindowQ())};
}

QVSHOTS_SCENE("newplace-suggested", false, [] { return BuildSheet(Look::Suggested); });
QVSHOTS_SCENE("newplace-will-be-created", false, [] { return BuildSheet(Look::WillBeCreated); });
QVSHOTS_SCENE("newplace-inside-source", false, [] { return BuildSheet(Look::InsideSource); });

}  // namespace
}  // namespace Qvshots
