// The program's menus: an ordered list of items known by numeric ids, over a
// QMenu whose actions the menu makes and owns. A main menu (the menu bar and
// every submenu under it) is enabled and carried out through the main-menu
// command chain; a context menu reports its items to a delegate and the
// program sets their enabled flags itself.
//
// Item ids are one vocabulary: 0 the application menu, 1 the Window menu, 2 to
// 41 the standard items, 42 upward the shell's own; -1 an item without id.
#pragma once

#include <QPointF>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/KeyboardInput.hpp"
#include "Toolkit/Menu/MainMenuChain.hpp"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace Main::Ui {

class View;
class Window;

enum class MenuKind : int32_t { Main = 0, Context = 1 };

enum class MenuItemKind : int32_t { Command = 0, Standard = 1, Separator = 2, Submenu = 3, SystemSubmenu = 4 };

// The desktop's own commands. Where the desktop carries one out (a text field
// copies, a window closes) the chain is not asked; otherwise the chain decides.
enum class StandardMenuAction : int32_t {
  Hide = 0,
  HideOtherApplications = 1,
  UnhideAllApplications = 2,
  Terminate = 3,
  PerformClose = 4,
  Undo = 5,
  Redo = 6,
  Cut = 7,
  Copy = 8,
  Paste = 9,
  Delete = 10,
  SelectAll = 11,
  ShowGuessPanel = 12,
  CheckSpelling = 13,
  ToggleContinuousSpellChecking = 14,
  ToggleGrammarChecking = 15,
  ToggleAutomaticSpellingCorrection = 16,
  OrderFrontSubstitutionsPanel = 17,
  ToggleSmartInsertDelete = 18,
  ToggleAutomaticQuoteSubstitution = 19,
  ToggleAutomaticDashSubstitution = 20,
  ToggleAutomaticLinkDetection = 21,
  ToggleAutomaticDataDetection = 22,
  ToggleAutomaticTextReplacement = 23,
  UppercaseWord = 24,
  LowercaseWord = 25,
  CapitalizeWord = 26,
  StartSpeaking = 27,
  StopSpeaking = 28,
  PerformMiniaturize = 29,
  PerformZoom = 30,
  ToggleFullScreen = 31,
  ArrangeInFront = 32,
};

// 0 the Services menu. The desktop fills none here: the submenu stays empty.
enum class SystemSubmenuKind : int32_t { Services = 0 };

class ContextMenuDelegate : public virtual Interface {
 public:
  // `menu` is the root context menu.
  virtual void HandleContextMenuItemSelected(class Menu* menu, long long itemId) = 0;
  // The root context menu has come up on the screen (once a pop-up call has
  // shown it), or has gone (once it is hidden, however it closed: an item
  // chosen, Escape, a click elsewhere). Its going is reported before an item
  // chosen in it.
  virtual void HandleContextMenuShownFlagChanged(class Menu* menu, bool shown) = 0;
};

class Menu : public virtual Interface {
 public:
  static std::shared_ptr<Menu> Make(MenuKind kind);

  virtual std::shared_ptr<Menu> GetSharedPtr() = 0;
  virtual MenuKind GetKind() = 0;
  // Main menus only.
  virtual MainMenuChain* GetMainMenuChain() = 0;
  virtual void SetMainMenuChain(MainMenuChain* chain) = 0;
  // Context menus only.
  virtual ContextMenuDelegate* GetContextMenuDelegate() = 0;
  virtual void SetContextMenuDelegate(ContextMenuDelegate* delegate) = 0;

  virtual void AddItem(long long id, String const& title) = 0;
  virtual void AddItemWithKeyEquivalent(long long id, String const& title, KeyboardInput const& keyEquivalent) = 0;
  // Main menus only.
  virtual void AddStandardItem(long long id, StandardMenuAction action, String const& title) = 0;
  virtual void AddStandardItemWithKeyEquivalent(long long id, StandardMenuAction action, String const& title,
                                                KeyboardInput const& keyEquivalent) = 0;
  virtual void AddSeparator() = 0;
  // The menu takes the submenu over; null stops the program.
  virtual void AddSubmenu(long long id, String const& title, std::shared_ptr<Menu> submenu) = 0;
  // Main menus only.
  virtual void AddSystemSubmenu(long long id, SystemSubmenuKind kind, String const& title,
                                std::shared_ptr<Menu> submenu) = 0;

  // Command and standard items only. The check mark.
  virtual bool GetItemState(long long id) = 0;
  virtual void SetItemState(long long id, bool on) = 0;
  // Context menus only: a main menu's items are enabled by the chain.
  virtual bool IsItemEnabled(long long id) = 0;
  virtual void SetItemEnabled(long long id, bool enabled) = 0;

  // Installs this main menu as the application's, once.
  virtual void SetAsMainMenu() = 0;

  // Context menus only. Pop up at a point of the window's root view (top-down
  // points); nothing happens while the window is hidden. The delegate hears
  // when the menu comes up and when it goes.
  virtual void PopUpInWindow(Window* window, double x, double y) = 0;
  // The same at a point of the view (in its bounds coordinates), placed on the
  // pixel grid of its window; a view in no window stops the program.
  virtual void PopUpInView(View* view, double x, double y) = 0;
  virtual void PopUpBelowView(View* view) = 0;
  // The same over a native view.
  virtual void PopUpInNativeView(QWidget* nativeView, double x, double y) = 0;
};

class MenuImp final : public std::enable_shared_from_this<MenuImp>, public virtual Menu {
 public:
  struct Item {
    MenuItemKind kind = MenuItemKind::Command;
    long long id = -1;
    StandardMenuAction standardAction = StandardMenuAction::Hide;
    SystemSubmenuKind systemSubmenuKind = SystemSubmenuKind::Services;
    String title;
    std::optional<KeyboardInput> keyEquivalent;
    std::shared_ptr<Menu> submenu;
    QAction* nativeItem = nullptr;  // owned by the native menu
  };

  explicit MenuImp(MenuKind kind);
  ~MenuImp() override;
  MenuImp(MenuImp const&) = delete;
  MenuImp& operator=(MenuImp const&) = delete;

  std::shared_ptr<Menu> GetSharedPtr() override;
  MenuKind GetKind() override { return kind_; }
  MainMenuChain* GetMainMenuChain() override;
  void SetMainMenuChain(MainMenuChain* chain) override;
  ContextMenuDelegate* GetContextMenuDelegate() override;
  void SetContextMenuDelegate(ContextMenuDelegate* delegate) override;
  void AddItem(long long id, String const& title) override;
  void AddItemWithKeyEquivalent(long long id, String const& title, KeyboardInput const& keyEquivalent) override;
  void AddStandardItem(long long id, StandardMenuAction action, String const& title) override;
  void AddStandardItemWithKeyEquivalent(long long id, StandardMenuAction action, String const& title,
                                        KeyboardInput const& keyEquivalent) override;
  void AddSeparator() override;
  void AddSubmenu(long long id, String const& title, std::shared_ptr<Menu> submenu) override;
  void AddSystemSubmenu(long long id, SystemSubmenuKind kind, String const& title,
                        std::shared_ptr<Menu> submenu) override;
  bool GetItemState(long long id) override;
  void SetItemState(long long id, bool on) override;
  bool IsItemEnabled(long long id) override;
  void SetItemEnabled(long long id, bool enabled) override;
  void SetAsMainMenu() override;
  void PopUpInWindow(Window* window, double x, double y) override;
  void PopUpInView(View* view, double x, double y) override;
  void PopUpBelowView(View* view) override;
  void PopUpInNativeView(QWidget* nativeView, double x, double y) override;

  // A native item of a menu chosen by the user (or by its shortcut).
  void HandleNativeMenuItemSelected(QAction* sender);
  // Whether a main-menu item is enabled now: the desktop's answer for a
  // standard action it carries out, else the chain's; an item without id is
  // enabled; a menu without a chain at its root disables the rest.
  bool ValidateItem(QAction* nativeItem);
  // Carries out an item already found enabled: the desktop's action for a
  // standard item it takes, else the chain.
  void CarryOutValidatedItem(QAction* nativeItem);
  // Validates every item of this menu (not of its submenus) and shows the result.
  void ValidateAllItems();

  QMenu* GetNativeMenu() const { return nativeMenu_.get(); }
  MenuImp* GetParentQ() const { return parent_; }
  std::vector<Item> const& GetItems() const { return items_; }
  // The item with that id; an id the menu does not hold stops the program.
  Item const& GetItemById(long long id);

 private:
  // Pops up at a point of the widget's own coordinates, on the pixel grid.
  void PopUpAtNativePoint(QWidget* nativeView, QPointF local, double pixelsPerPoint);
  // Tells the context delegate of a root menu that it came up or went.
  void ReportShownFlag(bool shown);
  size_t IndexForId(long long id);
  size_t IndexForNativeItem(QAction* nativeItem);
  Item& StateItemById(long long id);
  void AppendItem(Item item);
  MenuImp* GetRoot();

  MenuKind const kind_;
  std::unique_ptr<QMenu> nativeMenu_;
  MenuImp* parent_ = nullptr;
  MainMenuChain* chain_ = nullptr;
  ContextMenuDelegate* contextDelegate_ = nullptr;
  // A root context menu's coming up has been reported and its going not yet.
  bool shownReported_ = false;
  std::vector<Item> items_;
  bool idMapBuilt_ = false;
  std::unordered_map<long long, size_t> idMap_;
};

MenuImp* MenuImpFromMenu(Menu* menu);

// The installed main menu, or null before SetAsMainMenu (and after the menu
// that was installed is gone).
MenuImp* GetInstalledMainMenuQ();
// A menu bar over the installed main menu's top-level menus, made a child of
// the window (which lays it out). Every program window that shows the main
// menu gets one; the menus themselves are shared.
QMenuBar* MakeMainMenuBarForWindow(QWidget* window);
// The same for one of the program's windows, in one call: the window lays the
// bar out along its top and keeps its content size below it (a window takes
// one bar, once).
QMenuBar* MakeMainMenuBarForWindow(Window* window);

// How the desktop carries out a standard action: empty when nothing on the
// desktop takes it now (the chain decides), else whether it is enabled.
std::optional<bool> ResolveStandardActionOnDesktopQ(StandardMenuAction action);
// Carries the action out on the desktop; false when nothing takes it.
bool PerformStandardActionOnDesktop(StandardMenuAction action);

}  // namespace Main::Ui
