// Menus: validation and dispatch through the chain, shortcuts that are
// validated before they fire, context menus, and misuse.
#include "Toolkit/Menu/Menu.hpp"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Toolkit/View/Window.hpp"

namespace Main::Ui {
namespace {

class FakeChain final : public MainMenuChain {
 public:
  std::map<long long, bool> answers;
  std::vector<std::pair<long long, Menu*>> resolved;
  std::vector<long long> handled;

  bool ChainResolveMainMenuItemEnabledFlag(long long itemId, Menu* menu) override {
    resolved.emplace_back(itemId, menu);
    auto found = answers.find(itemId);
    return found != answers.end() && found->second;
  }
  void ChainHandleMainMenuItemSelected(long long itemId) override { handled.push_back(itemId); }
};

class FakeContextDelegate final : public ContextMenuDelegate {
 public:
  std::vector<std::pair<Menu*, long long>> selected;
  void HandleContextMenuItemSelected(Menu* menu, long long itemId) override { selected.emplace_back(menu, itemId); }
};

KeyboardInput CmdKey(ModifiableCharKey key) {
  KeyboardModifiers modifiers;
  modifiers.cmd = true;
  return KeyboardInput::MakeModifiableCharKey(key, modifiers);
}

constexpr ModifiableCharKey kKeyG = 6;

// The least main menu that installs: an application menu with Services and a
// Window menu, plus a File menu with commands 42 (Command-G), 43 and 45
// (Command-":").
struct MainMenuWorld {
  std::shared_ptr<Menu> root = Menu::Make(MenuKind::Main);
  std::shared_ptr<Menu> file = Menu::Make(MenuKind::Main);
  FakeChain chain;

  MainMenuWorld() {
    auto appMenu = Menu::Make(MenuKind::Main);
    appMenu->AddSystemSubmenu(4, SystemSubmenuKind::Services, MakeStringFromLiteral("Services"),
                              Menu::Make(MenuKind::Main));
    root->AddSubmenu(0, String(), appMenu);
    file->AddItemWithKeyEquivalent(42, MakeStringFromLiteral("Go"), CmdKey(kKeyG));
    file->AddSeparator();
    file->AddItem(43, MakeStringFromLiteral("Other"));
    file->AddItemWithKeyEquivalent(45, MakeStringFromLiteral("Colon"), CmdKey(36));
    root->AddSubmenu(44, MakeStringFromLiteral("File"), file);
    root->AddSubmenu(1, MakeStringFromLiteral("Window"), Menu::Make(MenuKind::Main));
    root->SetMainMenuChain(&chain);
  }

  MenuImp* File() { return MenuImpFromMenu(file.get()); }
  QAction* FileAction(long long id) { return File()->GetItemById(id).nativeItem; }
};

TEST(MenuTest, MainMenuItemsAreValidatedAndCarriedOutThroughTheChain) {
  MainMenuWorld world;
  world.chain.answers = {{42, true}, {43, false}};

  // Showing the menu asks the chain for each item, passing the submenu that
  // holds it; the separator is not asked about.
  Q_EMIT world.File()->GetNativeMenu()->aboutToShow();
  EXPECT_EQ(world.chain.resolved, (std::vector<std::pair<long long, Menu*>>{
                                      {42, world.file.get()}, {43, world.file.get()}, {45, world.file.get()}}));
  EXPECT_TRUE(world.FileAction(42)->isEnabled());
  EXPECT_FALSE(world.FileAction(43)->isEnabled());
  EXPECT_TRUE(world.File()->ValidateItem(world.File()->GetItems()[1].nativeItem));  // the separator

  // Choosing an item validates it once more, then hands it to the chain.
  world.FileAction(42)->trigger();
  EXPECT_EQ(world.chain.handled, std::vector<long long>{42});
  world.chain.answers[42] = false;  // disabled meanwhile: nothing is carried out
  world.FileAction(42)->trigger();
  EXPECT_EQ(world.chain.handled, std::vector<long long>{42});

  // Without a chain at the root, items are disabled and choosing them does nothing.
  world.root->SetMainMenuChain(nullptr);
  EXPECT_FALSE(world.File()->ValidateItem(world.FileAction(43)));
}

TEST(MenuTest, CheckMarksAndUnknownIds) {
  MainMenuWorld world;
  EXPECT_FALSE(world.file->GetItemState(42));
  world.file->SetItemState(42, true);
  EXPECT_TRUE(world.file->GetItemState(42));
  EXPECT_TRUE(world.FileAction(42)->isChecked());
  world.file->SetItemState(42, false);
  EXPECT_FALSE(world.file->GetItemState(42));
  // Ids are per menu: the File menu's id is not the root's.
  EXPECT_THROW(world.root->GetItemState(42), std::out_of_range);
  EXPECT_THROW(world.file->GetItemState(-1), std::out_of_range);
}

// A focusable widget that may keep a key for itself.
class KeyTaker final : public QWidget {
 public:
  bool takesShortcuts = false;
  std::vector<int> pressed;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride && takesShortcuts) {
      event->accept();
      return true;
    }
    return QWidget::event(event);
  }
  void keyPressEvent(QKeyEvent* event) override { pressed.push_back(event->key()); }
};

TEST(MenuTest, AShortcutIsCarriedOutOnlyWhileItsItemWouldBeEnabled) {
  MainMenuWorld world;
  world.root->SetAsMainMenu();
  EXPECT_EQ(GetInstalledMainMenuQ(), world.root.get());
  KeyTaker window;
  window.setFocusPolicy(Qt::StrongFocus);
  window.show();
  window.activateWindow();
  window.setFocus();
  QApplication::processEvents();
  // A key press sent by the program is offered as a shortcut first, as a typed one is.
  auto const typeCtrl = [&](Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(&window, &press);
  };

  // Disabled now, although the menu never showed it: the key goes on to the widget.
  world.chain.answers[42] = false;
  typeCtrl(Qt::Key_G);
  EXPECT_TRUE(world.chain.handled.empty());
  EXPECT_FALSE(world.FileAction(42)->isEnabled());
  EXPECT_EQ(window.pressed, std::vector<int>{Qt::Key_G});

  // Enabled: the command is carried out once, and the key is used up.
  world.chain.answers[42] = true;
  typeCtrl(Qt::Key_G);
  EXPECT_EQ(world.chain.handled, std::vector<long long>{42});
  EXPECT_EQ(window.pressed, std::vector<int>{Qt::Key_G});

  // A widget that keeps the key for itself comes first; other keys are left alone.
  window.takesShortcuts = true;
  world.chain.resolved.clear();
  typeCtrl(Qt::Key_G);
  window.takesShortcuts = false;
  typeCtrl(Qt::Key_H);
  EXPECT_TRUE(world.chain.resolved.empty());
  EXPECT_EQ(world.chain.handled, std::vector<long long>{42});
  EXPECT_EQ(window.pressed, (std::vector<int>{Qt::Key_G, Qt::Key_G, Qt::Key_H}));

  // ":" comes with the Shift that typing it takes.
  world.chain.answers[45] = true;
  QKeyEvent colon(QEvent::KeyPress, Qt::Key_Colon, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral(":"));
  QApplication::sendEvent(&window, &colon);
  EXPECT_EQ(world.chain.handled, (std::vector<long long>{42, 45}));
}

// Takes every key its window offers it.
class KeyCounter final : public WindowKeyboardInputListenerOwner {
 public:
  int offered = 0;
  bool CanHandleKeyboardInput() override { return true; }
  bool HandleKeyboardInput(KeyboardInput const&, KeyboardInputExtraState const&) override {
    ++offered;
    return true;
  }
};

TEST(MenuTest, AShortcutTypedInAWindowIsEitherCarriedOutOrRoutedNeverBoth) {
  MainMenuWorld world;
  world.root->SetAsMainMenu();
  // Made after the menu is installed, as a program's windows are: the
  // window's key routing is then an application filter that runs first.
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  KeyCounter counter;
  WindowKeyboardInputListener listener(&counter);
  window->AddKeyboardInputListener(&listener);
  window->Show();
  QApplication::processEvents();
  auto const typeCtrlG = [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier);
    QWidget* focus = QApplication::focusWidget();
    QApplication::sendEvent(focus != nullptr ? focus : window->GetNativeWindow(), &press);
  };

  world.chain.answers[42] = true;
  typeCtrlG();
  EXPECT_EQ(world.chain.handled, std::vector<long long>{42});
  EXPECT_EQ(counter.offered, 0);

  // Disabled: the command does not run, and the window routes the key.
  world.chain.answers[42] = false;
  typeCtrlG();
  EXPECT_EQ(world.chain.handled, std::vector<long long>{42});
  EXPECT_EQ(counter.offered, 1);

  window->RemoveKeyboardInputListener(&listener);
  window->Close();
}

TEST(MenuTest, AWindowMenuBarSharesTheInstalledMenus) {
  MainMenuWorld world;
  world.root->SetAsMainMenu();
  QWidget window;
  QMenuBar* bar = MakeMainMenuBarForWindow(&window);
  ASSERT_EQ(bar->actions().size(), 3);
  EXPECT_EQ(bar->actions()[1]->menu(), world.File()->GetNativeMenu());
  EXPECT_EQ(bar->actions()[1]->text(), QStringLiteral("File"));
}

TEST(MenuTest, ContextMenusReportToTheirDelegate) {
  auto root = Menu::Make(MenuKind::Context);
  auto submenu = Menu::Make(MenuKind::Context);
  submenu->AddItem(7, MakeStringFromLiteral("Inner"));
  root->AddItem(5, MakeStringFromLiteral("Outer & more"));
  root->AddSubmenu(6, MakeStringFromLiteral("More"), submenu);
  FakeContextDelegate delegate;
  root->SetContextMenuDelegate(&delegate);

  MenuImp* rootImp = MenuImpFromMenu(root.get());
  EXPECT_EQ(rootImp->GetItemById(5).nativeItem->text(), QStringLiteral("Outer && more"));
  EXPECT_TRUE(root->IsItemEnabled(5));
  root->SetItemEnabled(5, false);
  EXPECT_FALSE(root->IsItemEnabled(5));
  rootImp->GetItemById(5).nativeItem->setEnabled(true);
  rootImp->GetItemById(5).nativeItem->trigger();
  MenuImpFromMenu(submenu.get())->GetItemById(7).nativeItem->trigger();
  // A submenu's item reaches the root's delegate with the root menu.
  EXPECT_EQ(delegate.selected,
            (std::vector<std::pair<Menu*, long long>>{{root.get(), 5}, {root.get(), 7}}));
}

TEST(MenuDeathTest, MisuseStopsTheProgram) {
  std::vector<std::function<void()>> const misuses = {
      [] { Menu::Make(MenuKind::Context)->GetMainMenuChain(); },
      [] { Menu::Make(MenuKind::Context)->SetMainMenuChain(nullptr); },
      [] { Menu::Make(MenuKind::Main)->SetContextMenuDelegate(nullptr); },
      [] { Menu::Make(MenuKind::Context)->AddStandardItem(1, StandardMenuAction::Copy, String()); },
      [] {
        Menu::Make(MenuKind::Context)
            ->AddSystemSubmenu(1, SystemSubmenuKind::Services, String(), Menu::Make(MenuKind::Context));
      },
      [] { Menu::Make(MenuKind::Main)->AddSubmenu(1, String(), nullptr); },
      [] {
        auto menu = Menu::Make(MenuKind::Main);
        menu->AddItem(1, String());
        menu->SetItemEnabled(1, false);
      },
      [] {
        auto menu = Menu::Make(MenuKind::Main);
        menu->AddItem(1, String());
        menu->AddItem(1, String());
        menu->GetItemState(1);
      },
      [] {
        auto menu = Menu::Make(MenuKind::Main);
        menu->AddItem(1, String());
        menu->GetItemState(1);
        menu->AddItem(1, String());
      },
      [] {
        auto menu = Menu::Make(MenuKind::Main);
        menu->AddSubmenu(1, String(), Menu::Make(MenuKind::Main));
        menu->GetItemState(1);
      },
      [] {
        auto menu = Menu::Make(MenuKind::Main);  // item 0 is a command
        menu->AddItem(0, String());
        menu->AddSubmenu(1, String(), Menu::Make(MenuKind::Main));
        menu->SetAsMainMenu();
      },
      [] {
        auto menu = Menu::Make(MenuKind::Main);  // Services is a plain submenu
        auto appMenu = Menu::Make(MenuKind::Main);
        appMenu->AddSubmenu(4, String(), Menu::Make(MenuKind::Main));
        menu->AddSubmenu(0, String(), appMenu);
        menu->AddSubmenu(1, String(), Menu::Make(MenuKind::Main));
        menu->SetAsMainMenu();
      },
      [] {
        MainMenuWorld first;
        MainMenuWorld second;
        first.root->SetAsMainMenu();
        second.root->SetAsMainMenu();
      },
      [] { Menu::Make(MenuKind::Context)->SetAsMainMenu(); },
      [] {
        QWidget window;
        Menu::Make(MenuKind::Main)->PopUpInNativeView(&window, 0, 0);
      },
      [] { Menu::Make(MenuKind::Context)->PopUpInView(nullptr, 0, 0); },
  };
  for (size_t index = 0; index < misuses.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_DEATH(misuses[index](), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui
