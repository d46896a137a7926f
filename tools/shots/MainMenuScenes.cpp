// The program's main menu as the primary window shows it: the menu bar, and
// under it each of its menus drawn open, every item enabled and the automatic
// update check marked.
#include "Scenes.hpp"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "Toolkit/Menu/Menu.hpp"
#include "Toolkit/Menu/StandardMenu.hpp"
#include "Ui/Access/MenuItemIds.hpp"
#include "Ui/App/InstanceImp.hpp"

namespace Qvshots {
namespace {

using namespace Main::Ui;

void EnableAll(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    action->setEnabled(true);
    if (action->menu() != nullptr) {
      EnableAll(action->menu());
    }
  }
}

Built BuildMainMenu() {
  InstallProgramResources();
  // The application object builds its menu without launching anything.
  auto instance = std::make_shared<App::InstanceImp>();
  instance->MakeMainMenu();
  MenuImp* bar = MenuImpFromMenu(instance->GetMainMenu());
  auto* widget = new QWidget();
  auto* column = new QVBoxLayout(widget);
  column->setContentsMargins(0, 0, 12, 12);
  // The bar as a program window gets it, access keys and all.
  instance->GetMainMenu()->SetAsMainMenu();
  QMenuBar* menuBar = MakeMainMenuBarForWindow(widget);
  column->addWidget(menuBar);
  auto* row = new QHBoxLayout();
  row->setContentsMargins(12, 0, 0, 0);
  row->setSpacing(12);
  for (MenuImp::Item const& item : bar->GetItems()) {
    QMenu* native = MenuImpFromMenu(item.submenu.get())->GetNativeMenu();
    EnableAll(native);
    if (item.id == StandardMenuItemId::kAppMenu) {
      item.submenu->SetItemState(MenuItemId::kCheckAutomatically, true);
    }
    native->adjustSize();
    auto* picture = new QLabel(widget);
    picture->setPixmap(native->grab());
    picture->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(picture, 0, Qt::AlignTop);
  }
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  widget->resize(widget->sizeHint());
  struct Holder {
    std::shared_ptr<App::InstanceImp> instance;
    std::unique_ptr<QWidget> widget;
  };
  auto holder = std::make_shared<Holder>();
  holder->instance = instance;
  // The bar only borrows the menus: the widget goes before the menus it shows.
  holder->widget.reset(widget);
  return Built{std::shared_ptr<void>(holder, holder.get()), widget};
}

// The bar with the keyboard in it, on the File title, as Alt alone and then
// Right leave it: the title is shown chosen.
Built BuildMainMenuKeyboard() {
  InstallProgramResources();
  auto instance = std::make_shared<App::InstanceImp>();
  instance->MakeMainMenu();
  instance->GetMainMenu()->SetAsMainMenu();
  auto* widget = new QWidget();
  auto* column = new QVBoxLayout(widget);
  column->setContentsMargins(0, 0, 0, 24);
  QMenuBar* menuBar = MakeMainMenuBarForWindow(widget);
  column->addWidget(menuBar);
  column->addStretch(1);
  widget->resize(menuBar->sizeHint().width() + 40, menuBar->sizeHint().height() + 24);
  // Once the window shows: the bar has the keyboard, on File (the pointer
  // resting on a title chooses it as the arrow keys do).
  QTimer::singleShot(0, widget, [widget, menuBar] {
    QApplication::setActiveWindow(widget);
    menuBar->setFocus(Qt::MenuBarFocusReason);
    QPointF const onFile = menuBar->actionGeometry(menuBar->actions()[1]).center();
    QMouseEvent move(QEvent::MouseMove, onFile, menuBar->mapToGlobal(onFile), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(menuBar, &move);
  });
  struct Holder {
    std::shared_ptr<App::InstanceImp> instance;
    std::unique_ptr<QWidget> widget;
  };
  auto holder = std::make_shared<Holder>();
  holder->instance = instance;
  holder->widget.reset(widget);
  return Built{std::shared_ptr<void>(holder, holder.get()), widget};
}

}  // namespace

QVSHOTS_SCENE("main-menu", false, BuildMainMenu);
QVSHOTS_SCENE("main-menu-keyboard", false, BuildMainMenuKeyboard);

}  // namespace Qvshots
