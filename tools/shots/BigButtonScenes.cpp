// The big button in every state: primary ("Back Up", "Done") and secondary
// ("Cancel"), each resting, held down and disabled, on a form's background.
// Its "-inactive" variant shows the window behind another. The images are
// the program's own, read from the Resources folder beside qvshots.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QObject>

#include <memory>
#include <utility>
#include <vector>

#include "CommonCpp/FileSystem/KnownFolders.hpp"
#include "CommonCpp/Interface.hpp"
#include "Scenes.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/FileResource/Registry.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowImp.hpp"
#include "Ui/Theme/Theme.hpp"
#include "Ui/Toolbar/BigButtonView.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

// Holds the middle column down while the window is in front. A press in a
// window behind activates it first, so the inactive variant shows those
// buttons resting, as a user would meet them.
class HeldDownWhileInFront final : public QObject {
 public:
  explicit HeldDownWhileInFront(std::vector<QAbstractButton*> buttons) : buttons_(std::move(buttons)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::Show) {
      bool const inFront = static_cast<QWidget*>(watched)->isActiveWindow();
      for (QAbstractButton* button : buttons_) {
        button->setDown(inFront);
      }
    }
    return false;
  }

 private:
  std::vector<QAbstractButton*> buttons_;
};

struct BigButtonScene {
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<BoxView::Instance> root = BoxView::Make();
  std::vector<std::shared_ptr<BigButtonView::Instance>> buttons;
  std::vector<std::shared_ptr<BigButtonView::Instance>> heldDown;
  std::unique_ptr<HeldDownWhileInFront> holder;
};

// Columns: resting, held down, disabled. Rows: "Back Up", "Cancel", "Done".
Built BuildBigButtons() {
  InstallProgramResources();
  auto scene = std::make_shared<BigButtonScene>();
  struct Row {
    char const* title;
    BigButtonView::Kind kind;
  };
  Row const rows[] = {{"Back Up", BigButtonView::kPrimary},
                      {"Cancel", BigButtonView::kSecondary},
                      {"Done", BigButtonView::kPrimary}};
  constexpr double kWidth = 150;
  constexpr double kHeight = 32;
  double y = 20;
  for (Row const& row : rows) {
    double x = 20;
    for (int column = 0; column < 3; ++column) {
      std::shared_ptr<BigButtonView::Instance> button = BigButtonView::InstanceImp::Make();
      button->SetTextQ(Main::String(row.title));
      button->SetKind(row.kind);
      button->SetEnabled(column != 2);
      button->SetFramePt({{x, y}, {kWidth, kHeight}});
      scene->root->AddSubviewPtr(button.get());
      scene->buttons.push_back(button);
      if (column == 1) {
        scene->heldDown.push_back(button);
      }
      x += kWidth + 20;
    }
    y += kHeight + 18;
  }
  scene->root->SetBgColorQ(Theme::FormBgColor());
  scene->window->SetContentSizePt({3 * kWidth + 80, y + 2});
  scene->window->SetTitleQ(Main::String("Quorvane"));
  scene->window->SetRootViewQ(scene->root);
  std::vector<QAbstractButton*> natives;
  for (auto const& button : scene->heldDown) {
    if (auto* native = dynamic_cast<QAbstractButton*>(ViewCoreImp::FromView(button.get())->GetNativeView())) {
      natives.push_back(native);
    }
  }
  QWidget* const widget = scene->window->GetNativeWindow();
  scene->holder = std::make_unique<HeldDownWhileInFront>(std::move(natives));
  widget->installEventFilter(scene->holder.get());
  return Built{std::move(scene), widget};
}

QVSHOTS_SCENE("big-button", true, BuildBigButtons);

}  // namespace
}  // namespace Qvshots
