// Scenes of an item's "Settings" segment in a window of its own: an item
// whose paths are fine, one whose source is gone and whose destination is
// still to be made (both warning lines), and the item's title on a top
// toolbar, too long for its room. The files live in a fixed folder under the
// temporary folder, so the pictures show the same paths at every run.
#include <QDir>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "SceneFixtures.hpp"
#include "Scenes.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/ExistingPlace/SettingsController.hpp"
#include "Ui/ExistingPlace/TopCnode.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

// A home folder of fixed name with the folders the scenes name.
std::string SceneHome() {
  std::string const home = QDir::tempPath().toStdString() + "/qvshots-itemsettings/home/ann";
  for (char const* folder : {"Pictures", "Backups/Pictures"}) {
    std::filesystem::create_directories(home + "/" + folder);
  }
  return home;
}

long long AddItem(Main::Core::InstanceImp* core, std::string const& title, std::string const& source,
                  std::string const& destination, Main::Core::BackupKind kind) {
  Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
  Main::Core::Place place{Main::String(std::string(title)), Main::FileSystem::MakePath(source),
                          Main::FileSystem::MakePath(destination), kind};
  std::shared_ptr<Main::Core::PlacesCnode> const places = core->GetPlacesCnode();
  return places->Create(*context, std::move(place), places->GetPlaceCount());
}

CoreGetter SceneGetter() {
  Main::Core::InstanceImp* const core = SceneCore();
  return [core] { return static_cast<Main::Core::Instance*>(core); };
}

// The item screen as far as the scenes go: the top node's label on a top
// toolbar, and the title typed in the form shown there.
class Screen final : public ExistingPlace::SettingsControllerDelegate,
                     public ExistingPlace::TopCnodeDelegate,
                     public ToolbarButtonView::HolderDelegate {
 public:
  ~Screen() override {
    if (settings && settings->IsEngaged()) {
      settings->Disengage();
    }
    if (top && engaged) {
      top->Disengage();
    }
    if (window) {
      window->Close();
    }
  }
  void SettingsController_SetIntermediateTitle(Main::String const& title) override {
    if (top) {
      top->SetIntermediateTopTitle(title);
    }
  }
  void TopCnode_AddView(std::shared_ptr<View> const& view, Main::String const&) override {
    root->AddSubviewPtr(view.get());
  }
  Main::Core::PlaceId TopCnode_GetPlaceId() override { return placeId; }
  void ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const&) override {
    root->AddSubviewPtr(view.get());
  }

  long long placeId = 0;
  bool engaged = false;
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();
  std::shared_ptr<ExistingPlace::SettingsController> settings;
  std::shared_ptr<ExistingPlace::TopCnode> top;
  std::shared_ptr<void> keep;
  std::shared_ptr<SheetHostWindow> window;
  std::shared_ptr<WindowImp> plainWindow;
};

enum class Look { Fine, Warnings };

Built BuildSettings(Look look) {
  InstallProgramResources();
  Main::Core::InstanceImp* const core = SceneCore();
  std::string const home = SceneHome();
  auto screen = std::make_shared<Screen>();
  screen->placeId =
      look == Look::Fine
          ? AddItem(core, "Pictures", home + "/Pictures", home + "/Backups/Pictures", Main::Core::BackupKind::Encrypted)
          : AddItem(core, "Music", home + "/Music", home + "/Backups/Music", Main::Core::BackupKind::Zip);
  screen->settings = ExistingPlace::SettingsController::Create(screen, SceneGetter());
  screen->settings->Engage(screen->placeId);
  screen->window = Main::MakeShared<SheetHostWindow>(screen->settings, Size{640, 400});
  screen->window->SetTitleQ(Main::String("Quorvane"));
  screen->window->Show();
  return Built{screen, NativeWindowFromWindow(screen->window.get())};
}

QVSHOTS_SCENE("item-settings", false, [] { return BuildSettings(Look::Fine); });
QVSHOTS_SCENE("item-settings-warnings", false, [] { return BuildSettings(Look::Warnings); });

// The top toolbar of an item's screen, narrow: "Back", the title between
// "Back" and "Remove", truncated at its end.
Built BuildLongTitle() {
  InstallProgramResources();
  Main::Core::InstanceImp* const core = SceneCore();
  std::string const home = SceneHome();
  auto screen = std::make_shared<Screen>();
  screen->placeId = AddItem(core, "Pictures of the summer holidays in the mountains, 2024", home + "/Pictures",
                            home + "/Backups/Pictures", Main::Core::BackupKind::Encrypted);
  double const width = 420;
  std::shared_ptr<ToolbarView::Instance> bar = ToolbarView::InstanceImp::Make();
  bar->SetKind(ToolbarView::Kind::Top);
  screen->root->AddSubviewPtr(bar.get());
  bar->SetFramePt({{0, 0}, {width, 58}});

  auto addButton = [&screen](FileResource::ImageName image, char const* title, double x) {
    std::shared_ptr<ToolbarButtonView::Holder> holder = ToolbarButtonView::HolderImp::Make(
        screen, Main::String(title), Main::String(std::string(title) + "Label"));
    holder->Configure(std::move(image), Main::String(title), nullptr, nullptr);
    holder->GetButtonView()->SetFramePt({{x, 5}, {36, 48}});
    holder->GetLabelView()->SetHalignment(Halignment::Center);
    holder->GetLabelView()->SetFramePt({{x - 22, 36}, {80, 14}});
    return holder;
  };
  auto back = addButton(FileResource::ImageName("ToolbarBack"), "Back", 12);
  back->GetLabelView()->SetVisible(false);
  auto remove = addButton(FileResource::ImageName("ToolbarRemove"), "Remove", width - 60);

  screen->top = ExistingPlace::TopCnode::Create(screen, SceneGetter());
  screen->top->Engage();
  screen->engaged = true;
  screen->top->GetLabelView()->SetFramePt({{70, 10}, {width - 140, 18}});

  screen->keep = std::make_shared<std::tuple<decltype(bar), decltype(back), decltype(remove)>>(bar, back, remove);
  screen->root->SetBgColorQ(Theme::WindowBgColor());
  screen->plainWindow = WindowImp::Make();
  screen->plainWindow->SetContentSizePt({width, 120});
  screen->plainWindow->SetTitleQ(Main::String("Quorvane"));
  screen->plainWindow->SetRootViewQ(screen->root);
  QWidget* const widget = screen->plainWindow->GetNativeWindow();
  return Built{screen, widget};
}

QVSHOTS_SCENE("item-settings-long-title", false, BuildLongTitle);

}  // namespace
}  // namespace Qvshots
