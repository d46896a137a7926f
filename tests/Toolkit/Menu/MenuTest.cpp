// Menus: validation and dispatch through the chain, shortcuts that are
// validated before they fire, context menus, and misuse.
#include "Toolkit/Menu/Menu.hpp"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QDialog>
#include <QEventLoop>
#include <QWindow>
#include <QMenuBar>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Toolkit/Controller/PlainController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/ModalWindow.hpp"
#include "Toolkit/Window/SimpleWindow.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

class FakeChain final : public MainMenuChain {
 public:
  std::map<long long, bool> answers;
  std::vector<std::pair<long long, Menu*>> resolved;
  std::vector<long long> handled;
  // Runs inside the command, once it is counted.
  std::function<void()> whileHandling;

  bool ChainResolveMainMenuItemEnabledFlag(long long itemId, Menu* menu) override {
    resolved.emplace_back(itemId, menu);
    auto found = answers.find(itemId);
    return found != answers.end() && found->second;
  }
  void ChainHandleMainMenuItemSelected(long long itemId) override {
    handled.push_back(itemId);
    if (whileHandling) {
      whileHandling();
    }
  }
};

class FakeContextDelegate final : public ContextMenuDelegate {
 public:
  std::vector<std::pair<Menu*, long long>> selected;
  // "shown" and "gone" with whether the native menu was visible then, and
  // "chose N", in the order they came.
  std::vector<std::string> heard;
  void HandleContextMenuItemSelected(Menu* menu, long long itemId) override {
    selected.emplace_back(menu, itemId);
    heard.push_back("chose " + std::to_string(itemId));
  }
  void HandleContextMenuShownFlagChanged(Menu* menu, bool shown) override {
    bool const visible = MenuImpFromMenu(menu)->GetNativeMenu()->isVisible();
    heard.push_back(std::string(shown ? "shown" : "gone") + (visible ? " (visible)" : " (hidden)"));
  }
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

}  // namespace
}  // namespace Main::Ui

// Exported by Qt for its own tests: a key typed on the window, delivered as the
// desktop delivers one (offered as a shortcut, then pressed; both spontaneous).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    QString const& text = QString(), bool autorep = false, ushort count = 1);

namespace Main::Ui {
namespace {

// What the desktop's accessibility bridge does while a screen reader listens
// to keys: it takes every typed key press and, once the reader has let it go,
// hands the program a copy (posted, so no longer spontaneous).
class KeyHoldingBridge final : public QObject {
 public:
  int held = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !event->spontaneous()) {
      return false;
    }
    auto const* key = static_cast<QKeyEvent*>(event);
    ++held;
    QCoreApplication::postEvent(watched, new QKeyEvent(QEvent::KeyPress, key->key(), key->modifiers(), key->text()));
    return true;
  }
};

// A command that runs a loop of its own (an alert), answered with a key: the
// key press of the shortcut comes after the loop, and while a screen reader
// listens it comes once more as a copy. The command runs once, whether the
// bridge takes key presses before the menu's shortcuts or after them.
TEST(MenuTest, AShortcutWhoseCommandRunsALoopIsCarriedOutOnceWhenItsKeyPressIsHandedOnAgain) {
  for (bool const bridgeInFront : {false, true}) {
    SCOPED_TRACE(bridgeInFront ? "the bridge in front" : "the bridge behind");
    KeyHoldingBridge bridge;
    QApplication::instance()->installEventFilter(&bridge);
    MainMenuWorld world;
    world.root->SetAsMainMenu();
    KeyTaker window;
    window.setFocusPolicy(Qt::StrongFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    window.setFocus();
    QApplication::processEvents();
    ASSERT_NE(window.windowHandle(), nullptr);
    world.chain.answers[42] = true;
    world.chain.whileHandling = [&] {
      if (bridgeInFront) {
        // The bridge starts listening anew (a reader came): it is in front.
        QApplication::instance()->installEventFilter(&bridge);
      }
      QEventLoop loop;
      QTimer::singleShot(0, &loop, [&] {
        qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        qt_handleKeyEvent(window.windowHandle(), QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::processEvents();
        loop.quit();
      });
      loop.exec();
    };

    qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier);
    qt_handleKeyEvent(window.windowHandle(), QEvent::KeyRelease, Qt::Key_G, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(world.chain.handled, std::vector<long long>{42});
    // The answer reached the window once; the shortcut's key press never did.
    EXPECT_EQ(window.pressed, std::vector<int>{Qt::Key_Return});
    EXPECT_GE(bridge.held, 1);
    world.chain.whileHandling = nullptr;

    // The next press of the same shortcut is carried out again, once.
    qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(world.chain.handled, (std::vector<long long>{42, 42}));
    EXPECT_EQ(window.pressed, std::vector<int>{Qt::Key_Return});
    QApplication::instance()->removeEventFilter(&bridge);
  }
}

// Counts the keys its window offers it; takes them while told to.
class KeyCounter final : public WindowKeyboardInputListenerOwner {
 public:
  int offered = 0;
  bool takes = true;
  bool CanHandleKeyboardInput() override { return true; }
  bool HandleKeyboardInput(KeyboardInput const&, KeyboardInputExtraState const&) override {
    ++offered;
    return takes;
  }
};

TEST(MenuTest, AShortcutTypedInAWindowIsEitherCarriedOutOrRoutedNeverBoth) {
  Testing::AnimatorScope animator;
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

  // The window is offered the key first; declined, the command runs, and the
  // key press that follows is not offered again.
  world.chain.answers[42] = true;
  counter.takes = false;
  typeCtrlG();
  EXPECT_EQ(world.chain.handled, std::vector<long long>{42});
  EXPECT_EQ(counter.offered, 1);

  // Taken by the window: the command does not run.
  counter.takes = true;
  typeCtrlG();
  EXPECT_EQ(world.chain.handled, std::vector<long long>{42});
  EXPECT_EQ(counter.offered, 2);

  window->RemoveKeyboardInputListener(&listener);
  window->Close();
}

using Log = std::vector<std::string>;

// A root controller that takes Command-G while told to; it logs each key it
// is offered and each close request.
class ShortcutController final : public PlainControllerImp {
 public:
  explicit ShortcutController(Log* log) : log_(log) {}
  void Engage() { EngageBase([] {}); }
  bool takes = false;
  bool closable = false;
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const&) override {
    log_->push_back("controller");
    return takes && input == CmdKey(kKeyG);
  }
  bool IsClosable() override { return closable; }
  void HandleCloseRequest() override { log_->push_back("close-request"); }

 private:
  Log* log_;
};

class LoggingKeyOwner final : public WindowKeyboardInputListenerOwner {
 public:
  explicit LoggingKeyOwner(Log* log) : log_(log) {}
  bool takes = false;
  bool CanHandleKeyboardInput() override { return true; }
  bool HandleKeyboardInput(KeyboardInput const&, KeyboardInputExtraState const&) override {
    log_->push_back("listener");
    return takes;
  }

 private:
  Log* log_;
};

class ShortcutWindow final : public SimpleWindowImp {
 public:
  explicit ShortcutWindow(std::shared_ptr<Controller> controller, std::optional<String> autosaveName = std::nullopt)
      : controller_(std::move(controller)), autosaveName_(std::move(autosaveName)) {}

 protected:
  std::optional<Size> GetInitialContentSizeQ() override { return Size{240, 160}; }
  std::shared_ptr<Controller> MakeRootController() override { return controller_; }
  std::optional<String> GetFrameAutosaveNameQ() override { return autosaveName_; }

 private:
  std::shared_ptr<Controller> controller_;
  std::optional<String> autosaveName_;
};

// A program window with a controller and a view that may take Command-G,
// under a main menu whose item 42 has the same shortcut.
struct ShortcutWorld {
  Testing::AnimatorScope animator;
  MainMenuWorld menus;
  Log log;
  std::shared_ptr<ShortcutController> controller;
  std::shared_ptr<ShortcutWindow> window;
  LoggingKeyOwner owner{&log};
  WindowKeyboardInputListener listener{&owner};

  ShortcutWorld() {
    menus.root->SetAsMainMenu();
    controller = MakeShared<ShortcutController>(&log);
    controller->Engage();
    window = MakeShared<ShortcutWindow>(controller);
    window->AddKeyboardInputListener(&listener);
    window->Show();
    QApplication::setActiveWindow(window->GetNativeWindow());
    QApplication::processEvents();
  }
  ~ShortcutWorld() {
    window->RemoveKeyboardInputListener(&listener);
    if (window->IsVisible()) {
      window->Close();
    }
  }

  void Type(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QWidget* focus = QApplication::focusWidget();
    QApplication::sendEvent(focus != nullptr ? focus : window->GetNativeWindow(), &press);
  }
};

TEST(MenuTest, AShortcutGoesToTheWindowsControllersThenItsViewsThenTheMenu) {
  ShortcutWorld world;
  struct Case {
    char const* name;
    bool controllerTakes;
    bool viewTakes;
    bool itemEnabled;
    Log offers;
    std::vector<long long> carriedOut;
  };
  std::vector<Case> const cases = {
      {"the controller tree first", true, true, true, {"controller"}, {}},
      {"then the window's views", false, true, true, {"controller", "listener"}, {}},
      {"then the menu; the window is not asked again", false, false, true, {"controller", "listener"}, {42}},
      {"a disabled item's shortcut does nothing", false, false, false, {"controller", "listener"}, {}},
  };
  for (Case const& c : cases) {
    world.log.clear();
    world.menus.chain.handled.clear();
    world.controller->takes = c.controllerTakes;
    world.owner.takes = c.viewTakes;
    world.menus.chain.answers[42] = c.itemEnabled;
    world.Type(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(world.log, c.offers) << c.name;
    EXPECT_EQ(world.menus.chain.handled, c.carriedOut) << c.name;
  }
  // A key no item carries is routed once, as the key press.
  world.log.clear();
  world.Type(Qt::Key_J, Qt::ControlModifier);
  EXPECT_EQ(world.log, (Log{"controller", "listener"}));
}

// While a sheet, an application-modal window or an alert is up, Quit waits
// (quitting would end every modal loop as if it had been answered); Close
// Window and Minimize act only on a program window that has the button.
TEST(MenuTest, DesktopCommandsFollowTheModalWindowsAndTheWindowsButtons) {
  ShortcutWorld world;
  auto const enabled = [](StandardMenuAction action) { return ResolveStandardActionOnDesktopQ(action); };
  using Action = StandardMenuAction;
  EXPECT_EQ(enabled(Action::Terminate), true);
  EXPECT_EQ(enabled(Action::PerformClose), true);
  EXPECT_EQ(enabled(Action::PerformMiniaturize), true);
  EXPECT_EQ(enabled(Action::PerformZoom), true);

  // A sheet: its owner keeps the menu's commands away from it, and the sheet
  // itself has no close button; neither the menu nor the desktop closes it.
  auto sheetController = MakeShared<ShortcutController>(&world.log);
  sheetController->Engage();
  std::shared_ptr<ModalWindow> sheet = ModalWindow::Make(world.controller.get(), sheetController.get(), 0);
  sheet->Show();
  QWidget* nativeSheet = NativeWindowFromWindow(sheet.get());
  QApplication::setActiveWindow(nativeSheet);
  EXPECT_EQ(enabled(Action::Terminate), false);
  EXPECT_EQ(enabled(Action::PerformClose), false);
  EXPECT_EQ(enabled(Action::PerformMiniaturize), false);
  EXPECT_TRUE(PerformStandardActionOnDesktop(Action::PerformClose));  // taken, and nothing happens
  EXPECT_FALSE(nativeSheet->close());
  EXPECT_TRUE(sheet->IsVisible());
  sheet->Close();
  EXPECT_FALSE(sheet->IsVisible());
  QApplication::setActiveWindow(world.window->GetNativeWindow());
  EXPECT_EQ(enabled(Action::Terminate), true);

  // Application-modal windows, without and with a close button; then a
  // foreign alert over the program.
  struct Seen {
    std::optional<bool> quit, close, minimize;
    bool closedByDesktop = false;
  };
  auto const runModal = [&](bool closable) {
    auto sub = MakeShared<ShortcutController>(&world.log);
    sub->closable = closable;
    sub->Engage();
    std::shared_ptr<ModalWindow> modal = ModalWindow::Make(world.controller.get(), sub.get(), 1);
    Seen seen;
    QTimer::singleShot(0, [&] {
      QApplication::setActiveWindow(NativeWindowFromWindow(modal.get()));
      seen.quit = enabled(Action::Terminate);
      seen.close = enabled(Action::PerformClose);
      seen.minimize = enabled(Action::PerformMiniaturize);
      world.log.clear();
      // The desktop's close of a window without a close button is refused;
      // with one, it is the subcontroller's close request.
      seen.closedByDesktop = NativeWindowFromWindow(modal.get())->close();
      if (!seen.closedByDesktop) {
        modal->Close();
      }
    });
    modal->Show();
    return seen;
  };
  Seen const fixed = runModal(false);
  EXPECT_EQ(fixed.quit, false);
  EXPECT_EQ(fixed.close, false);
  EXPECT_EQ(fixed.minimize, false);
  EXPECT_FALSE(fixed.closedByDesktop);
  EXPECT_TRUE(world.log.empty());
  Seen const closable = runModal(true);
  EXPECT_EQ(closable.quit, false);
  EXPECT_EQ(closable.close, true);
  EXPECT_EQ(closable.minimize, false);
  EXPECT_EQ(world.log, Log{"close-request"});

  QApplication::setActiveWindow(world.window->GetNativeWindow());
  QDialog alert;
  alert.setWindowModality(Qt::ApplicationModal);
  alert.show();
  QApplication::setActiveWindow(&alert);
  EXPECT_EQ(enabled(Action::Terminate), false);
  EXPECT_EQ(enabled(Action::PerformClose), false);
  alert.close();
  QApplication::setActiveWindow(world.window->GetNativeWindow());
  EXPECT_EQ(enabled(Action::Terminate), true);
}

TEST(MenuTest, AWindowMenuBarSharesTheInstalledMenus) {
  MainMenuWorld world;
  world.root->SetAsMainMenu();
  QWidget window;
  QMenuBar* bar = MakeMainMenuBarForWindow(&window);
  ASSERT_EQ(bar->actions().size(), 3);
  EXPECT_EQ(bar->actions()[1]->menu(), world.File()->GetNativeMenu());
  // The title as it is, with its access key marked.
  EXPECT_EQ(bar->actions()[1]->text(), QStringLiteral("&File"));
}

// Each title of the bar gets the first letter or digit that no title before
// it took as its access key; its text stays as it is, an "&" in it included.
TEST(MenuTest, EachTitleOfTheBarGetsAnAccessKeyOfItsOwn) {
  std::shared_ptr<Menu> root = Menu::Make(MenuKind::Main);
  root->AddSubmenu(0, MakeStringFromLiteral("Quorvane"), Menu::Make(MenuKind::Main));
  root->AddSubmenu(1, MakeStringFromLiteral("Window"), Menu::Make(MenuKind::Main));
  root->AddSubmenu(2, MakeStringFromLiteral("File"), Menu::Make(MenuKind::Main));
  root->AddSubmenu(3, MakeStringFromLiteral("Find"), Menu::Make(MenuKind::Main));
  root->AddSubmenu(4, MakeStringFromLiteral("Q&A"), Menu::Make(MenuKind::Main));
  root->AddSubmenu(5, MakeStringFromLiteral("Fwq"), Menu::Make(MenuKind::Main));
  root->SetAsMainMenu();
  QWidget window;
  QMenuBar* bar = MakeMainMenuBarForWindow(&window);
  QStringList titles;
  for (QAction* title : bar->actions()) {
    titles << title->text();
  }
  EXPECT_EQ(titles, (QStringList{"&Quorvane", "&Window", "&File", "F&ind", "Q&&&A", "Fwq"}));
  // A second bar marks the same keys.
  QWidget other;
  EXPECT_EQ(MakeMainMenuBarForWindow(&other)->actions()[3]->text(), QStringLiteral("F&ind"));
}

// F10 opens the bar's first menu with its first item chosen; the arrows and
// Return go on from there as in any open menu.
TEST(MenuTest, F10OpensTheFirstMenuWithItsFirstItemChosen) {
  MainMenuWorld world;
  world.root->SetAsMainMenu();
  QWidget window;
  QMenuBar* bar = MakeMainMenuBarForWindow(&window);
  window.resize(300, 200);
  window.show();
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
  ASSERT_NE(window.windowHandle(), nullptr);
  // The application menu holds only Services: its first item.
  qt_handleKeyEvent(window.windowHandle(), QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
  QApplication::processEvents();
  QAction* const first = bar->actions()[0];
  EXPECT_EQ(bar->activeAction(), first);
  ASSERT_NE(first->menu(), nullptr);
  EXPECT_TRUE(first->menu()->isVisible());
  ASSERT_FALSE(first->menu()->actions().isEmpty());
  EXPECT_EQ(first->menu()->activeAction(), first->menu()->actions()[0]);
  first->menu()->hide();
}

TEST(MenuTest, AProgramWindowGetsTheMenuBarInOneCallAndKeepsItsContentBelowIt) {
  ShortcutWorld world;
  QMenuBar* bar = MakeMainMenuBarForWindow(world.window.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentWidget(), world.window->GetNativeWindow());
  EXPECT_EQ(world.window->GetMenuBarQ(), bar);
  ASSERT_EQ(bar->actions().size(), 3);
  // Offscreen the bar is inside the window; a desktop's global menu takes no room.
  int const barHeight = bar->isNativeMenuBar() ? 0 : bar->sizeHint().height();
  EXPECT_TRUE(bar->isNativeMenuBar() || barHeight > 0);
  auto const expectLaidOut = [&](double width, double height) {
    Rect const root = world.window->GetRootView()->GetFramePt();
    EXPECT_DOUBLE_EQ(root.origin.y, barHeight);
    EXPECT_DOUBLE_EQ(root.size.width, width);
    EXPECT_DOUBLE_EQ(root.size.height, height);
    EXPECT_EQ(world.window->GetNativeWindow()->height(), static_cast<int>(height) + barHeight);
    if (barHeight > 0) {
      EXPECT_EQ(bar->geometry(), QRect(0, 0, static_cast<int>(width), barHeight));
    }
  };
  expectLaidOut(240, 160);
  world.window->SetContentSize(Size{300, 200});
  expectLaidOut(300, 200);

  // A frame remembered under the window's name was remembered with its bar:
  // the next window of that name gets it back as it was.
  auto const makeNamed = [&] {
    auto controller = MakeShared<ShortcutController>(&world.log);
    controller->Engage();
    return MakeShared<ShortcutWindow>(controller, MakeStringFromLiteral("Barred Window"));
  };
  Rect saved;
  {
    std::shared_ptr<ShortcutWindow> first = makeNamed();
    first->Show();
    MakeMainMenuBarForWindow(first.get());
    first->SetFramePt(Rect{{30, 40}, {320, 240}});
    saved = first->GetFramePt();
    first->Close();
  }
  std::shared_ptr<ShortcutWindow> second = makeNamed();
  MakeMainMenuBarForWindow(second.get());
  second->Show();  // the desktop's frame is known once the window is shown
  EXPECT_DOUBLE_EQ(second->GetFramePt().size.width, saved.size.width);
  EXPECT_DOUBLE_EQ(second->GetFramePt().size.height, saved.size.height);
  EXPECT_DOUBLE_EQ(second->GetRootView()->GetFramePt().size.height, second->GetNativeWindow()->height() - barHeight);
}

TEST(MenuTest, ContextMenusReportToTheirDelegate) {
  Testing::AnimatorScope animator;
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

  // Over a hidden window nothing pops up.
  std::shared_ptr<WindowImp> hidden = WindowImp::Make();
  root->PopUpInWindow(hidden.get(), 10, 10);
  EXPECT_FALSE(rootImp->GetNativeMenu()->isVisible());
}

// The delegate hears the menu come up once it shows and go once it is hidden,
// however it closes, and an item chosen only after the menu has gone.
TEST(MenuTest, AContextMenusDelegateHearsItComeUpAndGo) {
  Testing::AnimatorScope animator;
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  window->SetContentSizePt({300, 200});
  window->SetRootViewQ(root);
  window->MakeKeyAndOrderFront();
  struct Case {
    char const* name;
    int key;
    std::vector<std::string> heard;
  };
  for (Case const& c : {Case{"an item chosen", Qt::Key_Return, {"shown (visible)", "gone (hidden)", "chose 5"}},
                        Case{"Escape", Qt::Key_Escape, {"shown (visible)", "gone (hidden)"}}}) {
    SCOPED_TRACE(c.name);
    auto menu = Menu::Make(MenuKind::Context);
    menu->AddItem(5, MakeStringFromLiteral("Outer"));
    auto submenu = Menu::Make(MenuKind::Context);
    submenu->AddItem(7, MakeStringFromLiteral("Inner"));
    menu->AddSubmenu(6, MakeStringFromLiteral("More"), submenu);
    FakeContextDelegate delegate;
    menu->SetContextMenuDelegate(&delegate);
    menu->PopUpInWindow(window.get(), 10, 10);
    QMenu* const native = MenuImpFromMenu(menu.get())->GetNativeMenu();
    ASSERT_TRUE(native->isVisible());
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"shown (visible)"});
    // A submenu coming up and going says nothing of the root.
    QMenu* const nativeSubmenu = MenuImpFromMenu(submenu.get())->GetNativeMenu();
    nativeSubmenu->popup(native->geometry().topRight());
    nativeSubmenu->hide();
    native->setActiveAction(MenuImpFromMenu(menu.get())->GetItemById(5).nativeItem);
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    QApplication::sendEvent(native, &press);
    EXPECT_FALSE(native->isVisible());
    EXPECT_EQ(delegate.heard, c.heard);
  }
}

TEST(MenuTest, PopUpBelowViewOpensAtTheViewsBottomLeftInItsOwnCoordinates) {
  Testing::AnimatorScope animator;
  auto menu = Menu::Make(MenuKind::Context);
  menu->AddItem(1, MakeStringFromLiteral("Only"));
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  std::shared_ptr<View> root = BoxView::Make();
  std::shared_ptr<View> outer = BoxView::Make();
  std::shared_ptr<View> button = BoxView::Make();
  window->SetContentSizePt({300, 200});
  window->SetRootViewQ(root);
  root->AddSubviewPtr(outer.get());
  outer->AddSubviewPtr(button.get());
  outer->SetFramePt({{40, 30}, {200, 120}});
  outer->SetBoundsOriginPt(10, 20);  // its content scrolled by (10, 20)
  button->SetFramePt({{50, 40}, {60, 20}});
  button->SetBoundsOriginPt(5, 7);
  window->MakeKeyAndOrderFront();
  QWidget* const rootWidget = Testing::WidgetOf(root.get());

  menu->PopUpBelowView(button.get());
  QMenu* const native = MenuImpFromMenu(menu.get())->GetNativeMenu();
  ASSERT_TRUE(native->isVisible());
  // (0, 20) in the button's coordinates is (-5, 13) from its top left, which
  // sits at (40 + 50 - 10, 30 + 40 - 20) in the root; the menu opens 1 to the
  // left of it and 4 below.
  EXPECT_EQ(native->pos(), rootWidget->mapToGlobal(QPoint(80 - 5 - 1, 50 + 13 + 4)));
  native->hide();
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
      [] { Menu::Make(MenuKind::Context)->PopUpInWindow(nullptr, 0, 0); },
      [] {
        ShortcutWorld world;  // one bar per window
        MakeMainMenuBarForWindow(world.window.get());
        MakeMainMenuBarForWindow(world.window.get());
      },
  };
  for (size_t index = 0; index < misuses.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_DEATH(misuses[index](), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui
