#include "Toolkit/Menu/Menu.hpp"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QProxyStyle>
#include <QSet>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Toolkit/Controller/ViewTree.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/View/ViewCore.hpp"
#include "Toolkit/View/ViewImp.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/NativeWindow.hpp"
#include "Toolkit/Window/WindowAppServices.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {

namespace {

MenuImp* gInstalledMainMenu = nullptr;

// A title as the native menu shows it: "&" is the program's character, not
// a mnemonic marker.
QString ToQString(String const& text) {
  return MakeQString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

class MainMenuShortcutFilter;
MainMenuShortcutFilter* gShortcutFilter = nullptr;

// Main-menu shortcuts, carried out by the application rather than by Qt's
// shortcut map (which needs a visible menu bar in an unblocked window). A
// typed key that matches an item goes first to the program window it is
// typed in (its controllers, then its views: RouteKeyToProgramWindow), then to
// the focused widget and its parents (a text field keeps its own Copy); only
// then is the item validated and carried out. A disabled item lets the key go
// on as an ordinary key, which the window does not route a second time.
//
// All of that happens at the key's shortcut override, and the key press that
// follows is used up. That press may come late, and not as it was typed: a
// command can run a loop of its own (an alert) in which other keys are typed,
// and the accessibility bridge takes every key press as it comes to the window,
// asks a screen reader about it, then hands the window a copy, which Qt would
// offer as a shortcut once more. Each shortcut carried out is remembered until
// its key press, or the copy of it, comes to the window or to a widget: that
// one goes nowhere, so no copy is offered again.
class MainMenuShortcutFilter final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (reentered_ || gInstalledMainMenu == nullptr) {
      return false;
    }
    if (event->type() == QEvent::KeyPress) {
      // The key press of a shortcut that was carried out, or its copy, on its
      // way to the window or from it to a widget.
      return TakeCarriedOutPress(static_cast<QKeyEvent*>(event)->keyCombination());
    }
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType()) {
      return false;
    }
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    MenuImp* menu = nullptr;
    QAction* item = nullptr;
    if (!FindItem(gInstalledMainMenu, QKeySequence(keyEvent->keyCombination()), &menu, &item) &&
        !FindItem(gInstalledMainMenu, WithoutShiftOfPunctuation(keyEvent->keyCombination()), &menu, &item)) {
      return false;
    }
    if (RouteKeyToProgramWindow(watched, keyEvent)) {
      UseUpKeyPress(keyEvent);
      return true;
    }
    event->ignore();
    reentered_ = true;
    QCoreApplication::sendEvent(watched, event);
    reentered_ = false;
    if (event->isAccepted()) {
      return true;
    }
    bool const enabled = menu->ValidateItem(item);
    item->setEnabled(enabled);
    if (!enabled) {
      return true;
    }
    ForgetKeyRoutedAhead();
    // Done before the command, which may replace the main menu and this
    // filter with it.
    UseUpKeyPress(keyEvent);
    QPointer<MainMenuShortcutFilter> const alive(this);
    menu->CarryOutValidatedItem(item);
    // Windows the command opened route their keys through filters of their
    // own, which run first: back in front, for the key press to come.
    if (alive != nullptr && gShortcutFilter == this) {
      QCoreApplication::instance()->installEventFilter(this);
    }
    return true;
  }

 private:
  // ":" is typed with Shift on most layouts, and the key event says so: an
  // item's ":" matches it without the Shift.
  static QKeySequence WithoutShiftOfPunctuation(QKeyCombination typed) {
    Qt::Key const key = typed.key();
    bool const letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    if (letter || !typed.keyboardModifiers().testFlag(Qt::ShiftModifier)) {
      return {};
    }
    return QKeySequence(QKeyCombination(typed.keyboardModifiers() & ~Qt::ShiftModifier, key));
  }

  // The key was handled at its shortcut override: the key press that follows
  // goes nowhere. Application filters installed later run first, and every
  // window routes its keys through one: back in front, this filter takes the
  // key press before a window's routing could act on it a second time. (Safe
  // here: the filter returns at once.)
  void UseUpKeyPress(QKeyEvent* overrideEvent) {
    overrideEvent->accept();
    carriedOut_.push_back(overrideEvent->keyCombination());
    // A key press that never came (its window went away first) is forgotten
    // in time; only a copy handed on again could have matched it.
    if (carriedOut_.size() > kCarriedOutKept) {
      carriedOut_.erase(carriedOut_.begin());
    }
    QCoreApplication::instance()->installEventFilter(this);
  }

  // Whether the key press is one whose shortcut was carried out; it is
  // forgotten then.
  bool TakeCarriedOutPress(QKeyCombination combination) {
    auto const found = std::find(carriedOut_.begin(), carriedOut_.end(), combination);
    if (found == carriedOut_.end()) {
      return false;
    }
    carriedOut_.erase(found);
    return true;
  }

  static bool FindItem(MenuImp* menu, QKeySequence const& typed, MenuImp** foundMenu, QAction** foundItem) {
    for (MenuImp::Item const& item : menu->GetItems()) {
      if (item.kind == MenuItemKind::Submenu) {
        if (FindItem(MenuImpFromMenu(item.submenu.get()), typed, foundMenu, foundItem)) {
          return true;
        }
      } else if (item.keyEquivalent.has_value() && KeyboardShortcut::MakeKeySequence(item.keyEquivalent) == typed) {
        *foundMenu = menu;
        *foundItem = item.nativeItem;
        return true;
      }
    }
    return false;
  }

  static constexpr size_t kCarriedOutKept = 8;

  bool reentered_ = false;
  // The shortcuts carried out whose key presses are still to come, oldest first.
  std::vector<QKeyCombination> carriedOut_;
};

QWidget* FocusedEditorQ(char const* slotSignature) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) {
    return nullptr;
  }
  return focus->metaObject()->indexOfMethod(slotSignature) >= 0 ? focus : nullptr;
}

char const* EditSlotSignature(StandardMenuAction action) {
  switch (action) {
    case StandardMenuAction::Undo: return "undo()";
    case StandardMenuAction::Redo: return "redo()";
    case StandardMenuAction::Cut: return "cut()";
    case StandardMenuAction::Copy: return "copy()";
    case StandardMenuAction::Paste: return "paste()";
    case StandardMenuAction::Delete: return "del()";
    case StandardMenuAction::SelectAll: return "selectAll()";
    default: return nullptr;
  }
}

// Whether a sheet, an application-modal window, an alert or a panel is up.
// The application's Quit waits meanwhile: on this desktop quitting ends every
// modal loop at once, and each would return as if it had been answered.
bool IsAnyModalRunning() {
  if (GetWindowAppServices()->HasModalWindows()) {
    return true;
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->windowModality() != Qt::NonModal) {
      return true;
    }
  }
  return false;
}

// Whether the active window has the title-bar button of the action. Only the
// program's own windows are closed, minimised or zoomed from the menu: an
// alert or a panel is answered through its own buttons.
bool ActiveWindowTakes(StandardMenuAction action, QWidget* active) {
  Window* window = WindowFromNativeWindowQ(active);
  if (window == nullptr) {
    return false;
  }
  WindowImp* imp = WindowImp::FromWindow(window);
  switch (action) {
    case StandardMenuAction::PerformClose:
      return imp->IsUserClosable();
    case StandardMenuAction::PerformMiniaturize:
      return imp->IsUserMinimizable();
    default:
      return imp->IsUserZoomable();
  }
}

bool IsWindowAction(StandardMenuAction action) {
  switch (action) {
    case StandardMenuAction::PerformClose:
    case StandardMenuAction::PerformMiniaturize:
    case StandardMenuAction::PerformZoom:
    case StandardMenuAction::ToggleFullScreen:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<bool> ResolveStandardActionOnDesktopQ(StandardMenuAction action) {
  if (char const* slot = EditSlotSignature(action)) {
    if (FocusedEditorQ(slot) != nullptr) {
      return true;
    }
    return std::nullopt;
  }
  if (IsWindowAction(action)) {
    if (QWidget* active = QApplication::activeWindow()) {
      return ActiveWindowTakes(action, active);
    }
    return std::nullopt;
  }
  switch (action) {
    case StandardMenuAction::Terminate:
      return !IsAnyModalRunning();
    case StandardMenuAction::Hide:
    case StandardMenuAction::ArrangeInFront:
      return true;
    default:
      // Other applications, spelling, substitutions, transformations and
      // speech have no desktop counterpart here: the chain decides.
      return std::nullopt;
  }
}

bool PerformStandardActionOnDesktop(StandardMenuAction action) {
  if (char const* slot = EditSlotSignature(action)) {
    QWidget* editor = FocusedEditorQ(slot);
    if (editor == nullptr) {
      return false;
    }
    std::string name(slot);
    name.resize(name.size() - 2);
    QMetaObject::invokeMethod(editor, name.c_str());
    return true;
  }
  if (IsWindowAction(action)) {
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
      return false;
    }
    if (!ActiveWindowTakes(action, window)) {
      return true;  // disabled: nothing happens, and nobody else is asked
    }
    switch (action) {
      case StandardMenuAction::PerformClose:
        window->close();
        break;
      case StandardMenuAction::PerformMiniaturize:
        window->showMinimized();
        break;
      case StandardMenuAction::PerformZoom:
        window->isMaximized() ? window->showNormal() : window->showMaximized();
        break;
      default:
        window->isFullScreen() ? window->showNormal() : window->showFullScreen();
        break;
    }
    return true;
  }
  switch (action) {
    case StandardMenuAction::Hide:
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isWindow() && window->windowType() != Qt::Popup) {
          window->showMinimized();
        }
      }
      return true;
    case StandardMenuAction::Terminate:
      // A quit request: the application frame asks the program whether it may quit.
      if (!IsAnyModalRunning()) {
        QCoreApplication::quit();
      }
      return true;
    case StandardMenuAction::ArrangeInFront:
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() != Qt::Popup) {
          window->raise();
        }
      }
      return true;
    default:
      return false;
  }
}

std::shared_ptr<Menu> Menu::Make(MenuKind kind) { return std::make_shared<MenuImp>(kind); }

MenuImp* MenuImpFromMenu(Menu* menu) {
  auto* imp = dynamic_cast<MenuImp*>(menu);
  CHECK(imp != nullptr);
  return imp;
}

MenuImp* GetInstalledMainMenuQ() { return gInstalledMainMenu; }

namespace {

// A title of the menu bar with its access key marked: its first letter or
// digit that no title before it took. The text stays as it is; the desktop
// underlines the key, and Alt with it opens the menu.
QString WithAccessKey(String const& title, QSet<QChar>* taken) {
  QString const text = MakeQString(title);
  QString marked;
  bool placed = false;
  for (QChar const character : text) {
    if (character == QLatin1Char('&')) {
      marked += QStringLiteral("&&");
      continue;
    }
    if (!placed && character.isLetterOrNumber() && !taken->contains(character.toLower())) {
      taken->insert(character.toLower());
      marked += QLatin1Char('&');
      placed = true;
    }
    marked += character;
  }
  return marked;
}

// F10 opens the bar's first menu with its first item chosen, as a keyboard
// opens a menu: the arrows move through the items and from menu to menu,
// Return carries the item out and Escape closes the menu.
void OpenFirstMenuFromKeyboard(QMenuBar* bar) {
  for (QAction* const title : bar->actions()) {
    if (!title->isVisible() || !title->isEnabled() || title->menu() == nullptr) {
      continue;
    }
    bar->setActiveAction(title);
    QMenu* const menu = title->menu();
    for (QAction* const item : menu->actions()) {
      if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
        menu->setActiveAction(item);
        break;
      }
    }
    return;
  }
}

// The bar's look: the style of the application, but for the title the
// keyboard is on while the bar has the keyboard (Alt alone, or Escape out of
// a menu), which is shown chosen as the title of an open menu is; the base
// style draws nothing for it, and the keyboard would be nowhere to be seen.
class MenuBarStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  // One for every bar, living as long as the application.
  static MenuBarStyle* Get() {
    static MenuBarStyle* const style = [] {
      auto* made = new MenuBarStyle(QStyleFactory::create(QApplication::style()->name()));
      made->setParent(qApp);
      return made;
    }();
    return style;
  }

  void drawControl(ControlElement element, QStyleOption const* option, QPainter* painter,
                   QWidget const* widget) const override {
    if (element == CE_MenuBarItem && widget != nullptr && widget->hasFocus() &&
        option->state.testFlag(State_Selected)) {
      if (auto const* item = qstyleoption_cast<QStyleOptionMenuItem const*>(option)) {
        QStyleOptionMenuItem chosen(*item);
        chosen.state |= State_Sunken;
        QProxyStyle::drawControl(element, &chosen, painter, widget);
        return;
      }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

// The bar by keyboard, past what Qt's bar does itself:
// - F10 opens the first menu (OpenFirstMenuFromKeyboard).
// - Alt (or Meta) alone takes the keyboard to the bar when it is tapped, and
//   back when it is tapped again; held, it shows the bar's access keys. Qt's
//   bar acts on the key as it is typed, ahead of the accessibility bridge; the
//   copy that the bridge hands the window afterwards would tap it a second time
//   and take the keyboard straight back (or close the menu that Alt and a
//   letter opened). Such a copy goes nowhere. (A typed key comes to the window
//   from the desktop; only a copy comes to it from the program.)
// - The keyboard goes back to the window's control it came from when it is
//   left on the bar with no menu chosen: Escape or Alt that ends the bar's turn
//   may leave it there (after Alt with a letter was typed in the bar, Qt no
//   longer knows where it came from), where nothing shows or tells of it.
class MenuBarKeyboard final : public QObject {
 public:
  explicit MenuBarKeyboard(QMenuBar* bar) : QObject(bar), bar_(bar) {
    auto* const f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, [this] { OpenFirstMenuFromKeyboard(bar_); });
    QCoreApplication::instance()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
      if (old != nullptr && now != nullptr && (now == bar_ || qobject_cast<QMenu*>(now) != nullptr) &&
          old != bar_ && old->window() == bar_->window()) {
        cameFrom_ = old;
      }
    });
  }
  ~MenuBarKeyboard() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    QEvent::Type const type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
      return false;
    }
    if (watched == bar_) {
      // Once the bar has done with the key.
      QTimer::singleShot(0, this, [this] { GiveBackIfLeft(); });
      return false;
    }
    int const key = static_cast<QKeyEvent const*>(event)->key();
    return !event->spontaneous() && (key == Qt::Key_Alt || key == Qt::Key_Meta) &&
           watched == bar_->window()->windowHandle();
  }

 private:
  void GiveBackIfLeft() {
    if (QApplication::focusWidget() != bar_ || bar_->activeAction() != nullptr ||
        QApplication::activePopupWidget() != nullptr || cameFrom_ == nullptr || !cameFrom_->isVisible() ||
        !cameFrom_->isEnabled()) {
      return;
    }
    cameFrom_->setFocus(Qt::MenuBarFocusReason);
  }

  QMenuBar* bar_;
  QPointer<QWidget> cameFrom_;
};

}  // namespace

QMenuBar* MakeMainMenuBarForWindow(QWidget* window) {
  CHECK(window != nullptr);
  CHECK(gInstalledMainMenu != nullptr);
  auto* bar = new QMenuBar(window);
  QSet<QChar> taken;
  for (MenuImp::Item const& item : gInstalledMainMenu->GetItems()) {
    if (item.submenu) {
      MenuImpFromMenu(item.submenu.get())->GetNativeMenu()->setTitle(WithAccessKey(item.title, &taken));
    }
    bar->addAction(item.nativeItem);
  }
  // A bar the desktop shows itself (a global menu) is opened the desktop's way.
  if (!bar->isNativeMenuBar()) {
    bar->setStyle(MenuBarStyle::Get());
    new MenuBarKeyboard(bar);
  }
  return bar;
}

QMenuBar* MakeMainMenuBarForWindow(Window* window) {
  WindowImp* imp = WindowImp::FromWindow(window);
  QMenuBar* bar = MakeMainMenuBarForWindow(NativeWindowFromWindow(window));
  imp->SetMenuBar(bar);
  return bar;
}

MenuImp::MenuImp(MenuKind kind) : kind_(kind), nativeMenu_(std::make_unique<QMenu>()) {
  CHECK(kind == MenuKind::Main || kind == MenuKind::Context);
  // Enable states are shown right before the menu opens: main-menu items are
  // asked of the chain; context items keep what the program set.
  if (kind_ == MenuKind::Main) {
    QObject::connect(nativeMenu_.get(), &QMenu::aboutToShow, nativeMenu_.get(), [this] { ValidateAllItems(); });
  } else {
    // Qt's menu says so from its hide event, once its window is hidden, and
    // before the action of a chosen item is triggered.
    QObject::connect(nativeMenu_.get(), &QMenu::aboutToHide, nativeMenu_.get(), [this] { ReportShownFlag(false); });
  }
}

MenuImp::~MenuImp() {
  if (gInstalledMainMenu == this) {
    gInstalledMainMenu = nullptr;
    delete gShortcutFilter;
    gShortcutFilter = nullptr;
  }
  // The native items go with the native menu; submenus go with their records.
  for (Item& item : items_) {
    if (item.submenu) {
      MenuImpFromMenu(item.submenu.get())->parent_ = nullptr;
    }
  }
}

std::shared_ptr<Menu> MenuImp::GetSharedPtr() { return shared_from_this(); }

MainMenuChain* MenuImp::GetMainMenuChain() {
  CHECK(kind_ == MenuKind::Main);
  return chain_;
}

void MenuImp::SetMainMenuChain(MainMenuChain* chain) {
  CHECK(kind_ == MenuKind::Main);
  chain_ = chain;
}

ContextMenuDelegate* MenuImp::GetContextMenuDelegate() {
  CHECK(kind_ == MenuKind::Context);
  return contextDelegate_;
}

void MenuImp::SetContextMenuDelegate(ContextMenuDelegate* delegate) {
  CHECK(kind_ == MenuKind::Context);
  contextDelegate_ = delegate;
}

void MenuImp::AddItem(long long id, String const& title) {
  Item item;
  item.kind = MenuItemKind::Command;
  item.id = id;
  item.title = title;
  AppendItem(std::move(item));
}

void MenuImp::AddItemWithKeyEquivalent(long long id, String const& title, KeyboardInput const& keyEquivalent) {
  Item item;
  item.kind = MenuItemKind::Command;
  item.id = id;
  item.title = title;
  item.keyEquivalent = keyEquivalent;
  AppendItem(std::move(item));
}

void MenuImp::AddStandardItem(long long id, StandardMenuAction action, String const& title) {
  CHECK(kind_ == MenuKind::Main);
  Item item;
  item.kind = MenuItemKind::Standard;
  item.id = id;
  item.standardAction = action;
  item.title = title;
  AppendItem(std::move(item));
}

void MenuImp::AddStandardItemWithKeyEquivalent(long long id, StandardMenuAction action, String const& title,
                                               KeyboardInput const& keyEquivalent) {
  CHECK(kind_ == MenuKind::Main);
  Item item;
  item.kind = MenuItemKind::Standard;
  item.id = id;
  item.standardAction = action;
  item.title = title;
  item.keyEquivalent = keyEquivalent;
  AppendItem(std::move(item));
}

void MenuImp::AddSeparator() {
  Item item;
  item.kind = MenuItemKind::Separator;
  item.id = -1;
  AppendItem(std::move(item));
}

void MenuImp::AddSubmenu(long long id, String const& title, std::shared_ptr<Menu> submenu) {
  CHECK(submenu != nullptr);
  Item item;
  item.kind = MenuItemKind::Submenu;
  item.id = id;
  item.title = title;
  item.submenu = std::move(submenu);
  AppendItem(std::move(item));
}

void MenuImp::AddSystemSubmenu(long long id, SystemSubmenuKind kind, String const& title,
                               std::shared_ptr<Menu> submenu) {
  CHECK(kind_ == MenuKind::Main);
  CHECK(submenu != nullptr);
  CHECK(kind == SystemSubmenuKind::Services);
  Item item;
  item.kind = MenuItemKind::SystemSubmenu;
  item.id = id;
  item.systemSubmenuKind = kind;
  item.title = title;
  item.submenu = std::move(submenu);
  AppendItem(std::move(item));
}

void MenuImp::AppendItem(Item item) {
  MenuImp* submenu = nullptr;
  if (item.submenu) {
    submenu = MenuImpFromMenu(item.submenu.get());
    CHECK(submenu->kind_ == kind_);
    CHECK(submenu->parent_ == nullptr);
  }
  size_t const index = items_.size();
  if (idMapBuilt_ && item.id != -1) {
    CHECK(idMap_.emplace(item.id, index).second);
  }
  if (item.kind == MenuItemKind::Separator) {
    item.nativeItem = nativeMenu_->addSeparator();
  } else if (submenu != nullptr) {
    submenu->nativeMenu_->setTitle(ToQString(item.title));
    item.nativeItem = nativeMenu_->addMenu(submenu->nativeMenu_.get());
    submenu->parent_ = this;
  } else {
    item.nativeItem = nativeMenu_->addAction(ToQString(item.title));
    QAction* nativeItem = item.nativeItem;
    QObject::connect(nativeItem, &QAction::triggered, nativeMenu_.get(),
                     [this, nativeItem] { HandleNativeMenuItemSelected(nativeItem); });
  }
  item.nativeItem->setData(QVariant::fromValue<qlonglong>(item.id));
  if (item.keyEquivalent.has_value()) {
    // Shown in the menu's shortcut column; the application carries the
    // shortcut out itself (see MainMenuShortcutFilter).
    item.nativeItem->setText(item.nativeItem->text() + QLatin1Char('\t') +
                             KeyboardShortcut::MakeKeySequence(item.keyEquivalent).toString(QKeySequence::NativeText));
  }
  items_.push_back(std::move(item));
}

size_t MenuImp::IndexForId(long long id) {
  if (!idMapBuilt_) {
    idMap_.clear();
    for (size_t index = 0; index < items_.size(); ++index) {
      if (items_[index].id != -1) {
        CHECK(idMap_.emplace(items_[index].id, index).second);
      }
    }
    idMapBuilt_ = true;
  }
  // An id the menu does not hold is a programming error that ends the program.
  return idMap_.at(id);
}

MenuImp::Item const& MenuImp::GetItemById(long long id) { return items_[IndexForId(id)]; }

size_t MenuImp::IndexForNativeItem(QAction* nativeItem) {
  CHECK(nativeItem != nullptr);
  long long const id = nativeItem->data().toLongLong();
  CHECK(id != -1);
  size_t const index = IndexForId(id);
  CHECK(items_[index].nativeItem == nativeItem);
  return index;
}

MenuImp::Item& MenuImp::StateItemById(long long id) {
  Item& item = items_[IndexForId(id)];
  CHECK(item.kind == MenuItemKind::Command || item.kind == MenuItemKind::Standard);
  return item;
}

bool MenuImp::GetItemState(long long id) {
  Item& item = StateItemById(id);
  return item.nativeItem->isCheckable() && item.nativeItem->isChecked();
}

void MenuImp::SetItemState(long long id, bool on) {
  Item& item = StateItemById(id);
  // Only items that show a check mark become checkable; choosing one does
  // not toggle it: the program sets the state.
  if (on) {
    item.nativeItem->setCheckable(true);
  }
  QSignalBlocker const blocker(item.nativeItem);
  item.nativeItem->setChecked(on);
}

bool MenuImp::IsItemEnabled(long long id) {
  CHECK(kind_ == MenuKind::Context);
  return StateItemById(id).nativeItem->isEnabled();
}

void MenuImp::SetItemEnabled(long long id, bool enabled) {
  CHECK(kind_ == MenuKind::Context);
  StateItemById(id).nativeItem->setEnabled(enabled);
}

MenuImp* MenuImp::GetRoot() {
  MenuImp* root = this;
  while (root->parent_ != nullptr) {
    root = root->parent_;
  }
  return root;
}

bool MenuImp::ValidateItem(QAction* nativeItem) {
  CHECK(kind_ == MenuKind::Main);
  CHECK(nativeItem != nullptr);
  if (nativeItem->data().toLongLong() == -1) {
    return true;
  }
  Item const& item = items_[IndexForNativeItem(nativeItem)];
  if (item.kind == MenuItemKind::Submenu || item.kind == MenuItemKind::SystemSubmenu) {
    return true;
  }
  if (item.kind == MenuItemKind::Standard) {
    if (std::optional<bool> const desktop = ResolveStandardActionOnDesktopQ(item.standardAction)) {
      return *desktop;
    }
  }
  MenuImp* root = GetRoot();
  if (root->chain_ == nullptr) {
    return false;
  }
  return root->chain_->ChainResolveMainMenuItemEnabledFlag(item.id, this);
}

void MenuImp::ValidateAllItems() {
  CHECK(kind_ == MenuKind::Main);
  for (Item const& item : items_) {
    if (item.kind == MenuItemKind::Command || item.kind == MenuItemKind::Standard) {
      item.nativeItem->setEnabled(ValidateItem(item.nativeItem));
    }
  }
}

void MenuImp::HandleNativeMenuItemSelected(QAction* sender) {
  CHECK(sender != nullptr);
  if (sender->data().toLongLong() == -1) {
    return;
  }
  Item const& item = items_[IndexForNativeItem(sender)];
  MenuImp* root = GetRoot();
  if (kind_ == MenuKind::Context) {
    if (root->contextDelegate_ != nullptr) {
      root->contextDelegate_->HandleContextMenuItemSelected(root, item.id);
    }
    return;
  }
  // The last word on a main-menu item comes right before it is carried out:
  // a stale menu never runs a command that is disabled now.
  if (!ValidateItem(sender)) {
    return;
  }
  CarryOutValidatedItem(sender);
}

void MenuImp::CarryOutValidatedItem(QAction* nativeItem) {
  CHECK(kind_ == MenuKind::Main);
  Item const& item = items_[IndexForNativeItem(nativeItem)];
  MenuImp* root = GetRoot();
  if (item.kind == MenuItemKind::Standard && PerformStandardActionOnDesktop(item.standardAction)) {
    return;
  }
  if (root->chain_ != nullptr) {
    root->chain_->ChainHandleMainMenuItemSelected(item.id);
  }
}

void MenuImp::SetAsMainMenu() {
  CHECK(kind_ == MenuKind::Main);
  CHECK(parent_ == nullptr);
  CHECK(gInstalledMainMenu == nullptr);
  Item const& appMenuItem = GetItemById(0);
  CHECK(appMenuItem.kind == MenuItemKind::Submenu || appMenuItem.kind == MenuItemKind::SystemSubmenu);
  MenuImp* appMenu = MenuImpFromMenu(appMenuItem.submenu.get());
  // A program may leave the Services menu out (the desktop fills none); an
  // item with its id must be that menu.
  for (Item const& servicesItem : appMenu->GetItems()) {
    if (servicesItem.id == 4) {
      CHECK(servicesItem.kind == MenuItemKind::SystemSubmenu);
      CHECK(servicesItem.systemSubmenuKind == SystemSubmenuKind::Services);
      MenuImpFromMenu(servicesItem.submenu.get());
    }
  }
  Item const& windowMenuItem = GetItemById(1);
  CHECK(windowMenuItem.kind == MenuItemKind::Submenu || windowMenuItem.kind == MenuItemKind::SystemSubmenu);
  MenuImpFromMenu(windowMenuItem.submenu.get());
  // The desktop fills neither a Services menu nor a window list: both stay
  // as the program built them.
  gInstalledMainMenu = this;
  if (QCoreApplication::instance() != nullptr) {
    gShortcutFilter = new MainMenuShortcutFilter();
    QCoreApplication::instance()->installEventFilter(gShortcutFilter);
  }
}

void MenuImp::PopUpInNativeView(QWidget* nativeView, double x, double y) {
  CHECK(kind_ == MenuKind::Context);
  CHECK(nativeView != nullptr);
  if (!nativeView->window()->isVisible()) {
    return;
  }
  PopUpAtNativePoint(nativeView, QPointF(x, y), nativeView->devicePixelRatioF());
}

void MenuImp::PopUpAtNativePoint(QWidget* nativeView, QPointF local, double pixelsPerPoint) {
  CHECK(kind_ == MenuKind::Context);
  CHECK(nativeView != nullptr);
  QPointF const rounded(RoundPtToPixels(local.x() - 1, pixelsPerPoint), RoundPtToPixels(local.y() + 4, pixelsPerPoint));
  nativeMenu_->popup(nativeView->mapToGlobal(rounded).toPoint());
  if (nativeMenu_->isVisible()) {
    ReportShownFlag(true);
  }
}

void MenuImp::ReportShownFlag(bool shown) {
  if (parent_ != nullptr || shown == shownReported_) {
    return;
  }
  shownReported_ = shown;
  if (contextDelegate_ != nullptr) {
    contextDelegate_->HandleContextMenuShownFlagChanged(this, shown);
  }
}

void MenuImp::PopUpInWindow(Window* window, double x, double y) {
  CHECK(kind_ == MenuKind::Context);
  CHECK(window != nullptr);
  if (!window->IsVisible()) {
    return;
  }
  PopUpInView(window->GetRootView(), x, y);
}

void MenuImp::PopUpInView(View* view, double x, double y) {
  CHECK(kind_ == MenuKind::Context);
  CHECK(view != nullptr);
  Window* const window = view->GetWindowQ();
  CHECK(window != nullptr);
  if (!window->IsVisible()) {
    return;
  }
  View* const root = window->GetRootView();
  CHECK(root != nullptr);
  // The point in the root view's coordinates, which count from its bounds
  // origin; its widget's own coordinates count from its top left corner.
  std::optional<Point> const inRoot = ConvertPointQ(view, root, Point{x, y});
  CHECK(inRoot.has_value());
  Point const rootOrigin = root->GetBoundsPt().origin;
  auto* const rootImp = dynamic_cast<ViewImp*>(root);
  CHECK(rootImp != nullptr);
  PopUpAtNativePoint(rootImp->CoreOrDie()->GetNativeView(),
                     QPointF(inRoot->x - rootOrigin.x, inRoot->y - rootOrigin.y), window->GetBackingScaleFactor());
}

void MenuImp::PopUpBelowView(View* view) {
  CHECK(view != nullptr);
  PopUpInView(view, 0, view->GetBoundsPt().size.height);
}

}  // namespace Main::Ui
