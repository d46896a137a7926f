// Scenes of the About window over a plain owner window, and of the three
// outcomes of an update check as their alerts show them (built, not run).
#include "Scenes.hpp"

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/About/AboutWindow.hpp"
#include "Ui/App/UpdaterImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

struct AboutHolder {
  ~AboutHolder() {
    if (about) {
      about->Close();
    }
    about.reset();
    if (owner) {
      owner->Close();
    }
  }
  std::shared_ptr<WindowImp> owner;
  std::shared_ptr<About::Window> about;
};

Built BuildAbout() {
  InstallProgramResources();
  auto holder = std::make_shared<AboutHolder>();
  holder->owner = WindowImp::Make();
  holder->owner->Show();
  holder->about = About::WindowImp::Make(holder->owner.get());
  holder->about->Show();
  return Built{holder, NativeWindowFromWindow(holder->about.get())};
}

Built BuildUpdateAlert(App::UpdateOutcome::Kind kind) {
  App::UpdateOutcome outcome;
  outcome.kind = kind;
  outcome.currentVersion = QStringLiteral("1.0.0");
  outcome.latestVersion = kind == App::UpdateOutcome::Kind::Newer ? QStringLiteral("1.2.0") : outcome.currentVersion;
  outcome.page = QStringLiteral("https://quorvane.example.org/download");
  outcome.reason = QStringLiteral("The update server could not be reached (Connection refused).");
  App::UpdateAlertTexts const texts = App::MakeUpdateAlertTexts(outcome);
  std::vector<AlertButton> buttons{{Main::MakeString(texts.button1), {}}};
  std::optional<int64_t> cancelIndex;
  if (!texts.button2.isEmpty()) {
    buttons.push_back({Main::MakeString(texts.button2), {}});
    cancelIndex = 1;
  }
  std::shared_ptr<QMessageBox> box(MakeAlertBox(texts.style, Main::MakeString(texts.message),
                                                Main::MakeString(texts.informative), buttons, 0, cancelIndex));
  return Built{box, box.get()};
}

QVSHOTS_SCENE("about", false, BuildAbout);
QVSHOTS_SCENE("update-current", false, [] { return BuildUpdateAlert(App::UpdateOutcome::Kind::UpToDate); });
QVSHOTS_SCENE("update-newer", false, [] { return BuildUpdateAlert(App::UpdateOutcome::Kind::Newer); });
QVSHOTS_SCENE("update-failed", false, [] { return BuildUpdateAlert(App::UpdateOutcome::Kind::Failed); });

}  // namespace
}  // namespace Qvshots
