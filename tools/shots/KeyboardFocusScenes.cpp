// Scenes of the keyboard focus ring on each kind of control that takes the
// focus by Tab: on the Files screen of the primary window (three items, two of
// them ticked), the focus on a toolbar button, the sidebar and "Back Up"; and a
// sheet's default push button ("Add"). The check boxes' ring shows in the
// "checkbox-radio" scene. The focus is put there as by Tab once the window is
// in front, as a user's Tab would.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QDir>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"
#include "SceneFixtures.hpp"
#include "SceneRun.hpp"
#include "Scenes.hpp"
#include "Toolkit/Color.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/NativeWindow.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/Navigator/NavigatorController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

// Once the watched window is in front, gives the focus as by Tab to the first
// of its Tab stops (in reading order) that the test picks.
class TabToOnceInFront final : public QObject {
 public:
  explicit TabToOnceInFront(std::function<bool(QWidget*)> pick) : pick_(std::move(pick)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ActivationChange) {
      auto* const window = static_cast<QWidget*>(watched);
      if (window->isActiveWindow()) {
        // After the layout passes and the list rebuilds that the showing
        // posted (they post passes of their own): a row's controls are made
        // and remade there.
        QMetaObject::invokeMethod(
            window,
            [this, window] {
              QMetaObject::invokeMethod(
                  window, [this, window] { TabTo(window); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
      }
    }
    return false;
  }

 private:
  void TabTo(QWidget* window) {
    for (QWidget* const stop : TabOrderInReadingOrder(window)) {
      if (pick_(stop)) {
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        stop->setFocus(Qt::TabFocusReason);
        return;
      }
    }
  }

  std::function<bool(QWidget*)> pick_;
};

bool IsNamed(QWidget* widget, char const* name) {
  QAccessibleInterface* const access = QAccessible::queryAccessibleInterface(widget);
  return access != nullptr && access->text(QAccessible::Name) == QString::fromUtf8(name);
}

// The folders the items back up, made once for the run: items over folders
// that exist show no warning.
std::string const& FocusSceneFolder() {
  static QTemporaryDir const folder;
  static std::string const path = [] {
    std::string const root = folder.path().toStdString();
    for (char const* name : {"Documents", "Photos", "Projects", "Backups"}) {
      QDir().mkpath(QString::fromStdString(root + "/" + name));
    }
    return root;
  }();
  return path;
}

// Three items, the first two ticked.
void MakeItems(Main::Core::InstanceImp* core) {
  std::shared_ptr<Main::Core::PlacesCnode> const places = core->GetPlacesCnode();
  Main::Changeflow::ContextPtr const context = Main::Changeflow::MakeContext(nullptr);
  RemoveAllItems(core);
  for (char const* title : {"Documents", "Photos", "Projects"}) {
    std::string const source = FocusSceneFolder() + "/" + title;
    int64_t const id = places->Create(
        *context,
        Main::Core::Place{Main::String(title), Main::FileSystem::MakePath(source),
                          Main::FileSystem::MakePath(FocusSceneFolder() + "/Backups"), Main::Core::BackupKind::Zip},
        places->GetPlaceCount());
    if (places->GetPlaceCount() <= 2) {
      core->GetSelectedPlacesCnode()->Select(*context, id);
    }
  }
}

struct FilesFocusScene {
  ~FilesFocusScene() { Main::Core::Keychain::SetItemStore(nullptr); }
  std::shared_ptr<SceneInstance> core;
  std::shared_ptr<Primary::Window> window;
  std::unique_ptr<TabToOnceInFront> tabber;
};

Built BuildFilesFocus(std::function<bool(QWidget*)> pick) {
  InstallProgramResources();
  auto scene = std::make_shared<FilesFocusScene>();
  MakeItems(SceneCore());
  Main::Core::Place const place{Main::String("Documents"), std::nullopt, std::nullopt, Main::Core::BackupKind::Zip};
  scene->core = std::make_shared<SceneInstance>(SceneCore(), std::make_shared<SceneBackuper>(Run{}, place));
  Main::Core::Keychain::SetItemStore(std::make_shared<FixedItemStore>(std::nullopt, false));
  Main::Core::Instance* const core = scene->core.get();
  scene->window = Primary::WindowImp::Make([core] { return core; });
  QWidget* const widget = NativeWindowFromWindow(scene->window.get());
  scene->tabber = std::make_unique<TabToOnceInFront>(std::move(pick));
  widget->installEventFilter(scene->tabber.get());
  return Built{std::move(scene), widget};
}

QVSHOTS_SCENE("focus-files-toolbar-button", false,
              [] { return BuildFilesFocus([](QWidget* stop) { return IsNamed(stop, "Refresh"); }); });
QVSHOTS_SCENE("focus-files-sidebar", false,
              [] { return BuildFilesFocus([](QWidget* stop) { return IsNamed(stop, "Sidebar"); }); });
QVSHOTS_SCENE("focus-files-back-up", false,
              [] { return BuildFilesFocus([](QWidget* stop) { return IsNamed(stop, "Back Up"); }); });

// A sheet's buttons: "Cancel" and the default "Add", which has the focus.
struct ButtonsFocusScene {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  std::vector<std::shared_ptr<View>> buttons;
  std::unique_ptr<TabToOnceInFront> tabber;
};

Built BuildDefaultButtonFocus() {
  auto scene = std::make_shared<ButtonsFocusScene>();
  scene->root->SetBgColorQ(Color::MakeSystemWindowBackground(1));
  double x = 24;
  for (char const* title : {"Cancel", "Add"}) {
    std::shared_ptr<SystemButtonView::Instance> button = SystemButtonView::Make();
    button->SetTitle(Main::String(title));
    if (std::string(title) == "Add") {
      button->SetKeyboardInputQ(KeyboardInput::MakeNoncharKey(7, {}));
    }
    Size const size = button->GetNaturalSizePt(2);
    button->SetFramePt({{x, 20}, size});
    x += size.width + 12;
    scene->root->AddSubviewPtr(button.get());
    scene->buttons.push_back(button);
  }
  scene->window->SetContentSizePt({x + 12, 72});
  scene->window->SetRootViewQ(scene->root);
  QWidget* const widget = scene->window->GetNativeWindow();
  scene->tabber = std::make_unique<TabToOnceInFront>([](QWidget* stop) { return IsNamed(stop, "Add"); });
  widget->installEventFilter(scene->tabber.get());
  return Built{std::move(scene), widget};
}

QVSHOTS_SCENE("focus-default-button", false, BuildDefaultButtonFocus);

}  // namespace
}  // namespace Qvshots
