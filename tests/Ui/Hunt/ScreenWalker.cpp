#include "Ui/Hunt/ScreenWalker.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QUrl>
#include <QWheelEvent>

#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Toolkit/Appearance.hpp"
#include "Toolkit/ColorCore.hpp"

// Qt's own entry for a typed key's shortcut (what its test library calls).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, QString const& text, bool autoRepeat,
                                               ushort count);

namespace Main::Ui::Hunt {
namespace {

bool IsShownWindow(QWidget* widget) {
  Qt::WindowType const type = widget->windowType();
  return widget->isVisible() && !widget->isMinimized() &&
         (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) && widget->width() > 0 &&
         widget->height() > 0;
}

// The widgets of a kind a user can reach in the window: shown, enabled, not
// empty, and in this window rather than one of its own child windows.
template <class W>
std::vector<W*> Reachable(QWidget* window) {
  std::vector<W*> found;
  QList<W*> all = window->findChildren<W*>();
  if (auto* self = qobject_cast<W*>(window)) {
    all.prepend(self);
  }
  for (W* widget : all) {
    if (widget->isVisible() && widget->isEnabled() && widget->window() == window && widget->width() > 0 &&
        widget->height() > 0) {
      found.push_back(widget);
    }
  }
  return found;
}

QPoint CenterInWindow(QWidget* widget, QWidget* window) {
  return widget == window ? widget->rect().center() : widget->mapTo(window, widget->rect().center());
}

// A key press and its release as the keyboard sends them: the shortcut map
// first, then the widget with the focus.
void TypeKey(QWidget* front, int key, Qt::KeyboardModifiers modifiers, QString const& text) {
  QWidget* receiver = QApplication::focusWidget();
  if (receiver == nullptr || receiver->window() != front) {
    receiver = front;
  }
  QPointer<QWidget> const alive(receiver);
  if (qt_sendShortcutOverrideEvent(receiver, 0, key, modifiers, text, false, 1)) {
    return;
  }
  if (alive.isNull()) {
    return;
  }
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(receiver, &press);
  if (alive.isNull()) {
    return;
  }
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(receiver, &release);
}

// Whether the pointer's events can reach the widget now: it shows, and no
// modal window or open menu stands in front of its window. Once a click has
// closed its window or brought up a sheet, the rest of a double click lands
// elsewhere.
bool Reaches(QPointer<QWidget> const& widget) {
  if (widget.isNull() || !widget->isVisible() || !widget->window()->isVisible()) {
    return false;
  }
  QWidget* const window = widget->window();
  QWidget* const popup = QApplication::activePopupWidget();
  if (popup != nullptr && popup != window) {
    return false;
  }
  QWidget* const modal = QApplication::activeModalWidget();
  return popup != nullptr || modal == nullptr || modal == window;
}

void SendMouse(QPointer<QWidget> const& widget, QEvent::Type type, QPoint local, Qt::MouseButton button) {
  if (!Reaches(widget)) {
    return;
  }
  Qt::MouseButtons const held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
  Qt::MouseButton const which = type == QEvent::MouseMove ? Qt::NoButton : button;
  QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), which, held, Qt::NoModifier);
  QApplication::sendEvent(widget.data(), &event);
}

struct KeyChoice {
  int key;
  Qt::KeyboardModifiers modifiers;
  char const* text;
  char const* name;
};

// Keys a user types, the program's own commands among them. Quitting and
// closing the primary window end the walk, and hiding leaves nothing to act
// on: the walk leaves those to its end.
KeyChoice const kKeys[] = {
    {Qt::Key_Return, Qt::NoModifier, "\r", "Return"},
    {Qt::Key_Enter, Qt::KeypadModifier, "\r", "Enter"},
    {Qt::Key_Escape, Qt::NoModifier, "\x1b", "Escape"},
    {Qt::Key_Tab, Qt::NoModifier, "\t", "Tab"},
    {Qt::Key_Backtab, Qt::ShiftModifier, "", "Shift+Tab"},
    {Qt::Key_Space, Qt::NoModifier, " ", "Space"},
    {Qt::Key_Up, Qt::NoModifier, "", "Up"},
    {Qt::Key_Down, Qt::NoModifier, "", "Down"},
    {Qt::Key_Left, Qt::NoModifier, "", "Left"},
    {Qt::Key_Right, Qt::NoModifier, "", "Right"},
    {Qt::Key_Home, Qt::NoModifier, "", "Home"},
    {Qt::Key_End, Qt::NoModifier, "", "End"},
    {Qt::Key_PageUp, Qt::NoModifier, "", "PageUp"},
    {Qt::Key_PageDown, Qt::NoModifier, "", "PageDown"},
    {Qt::Key_Delete, Qt::NoModifier, "\x7f", "Delete"},
    {Qt::Key_Backspace, Qt::NoModifier, "\b", "Backspace"},
    {Qt::Key_Up, Qt::ShiftModifier, "", "Shift+Up"},
    {Qt::Key_Down, Qt::ShiftModifier, "", "Shift+Down"},
    {Qt::Key_N, Qt::ControlModifier, "\x0e", "Ctrl+N"},
    {Qt::Key_Return, Qt::ControlModifier, "\r", "Ctrl+Return"},
    {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "\x10", "Ctrl+Shift+P"},
    {Qt::Key_1, Qt::ControlModifier, "1", "Ctrl+1"},
    {Qt::Key_2, Qt::ControlModifier, "2", "Ctrl+2"},
    {Qt::Key_R, Qt::ControlModifier, "\x12", "Ctrl+R"},
    {Qt::Key_T, Qt::ControlModifier, "\x14", "Ctrl+T"},
    {Qt::Key_Comma, Qt::ControlModifier, ",", "Ctrl+,"},
    {Qt::Key_Z, Qt::ControlModifier, "\x1a", "Ctrl+Z"},
    {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a", "Ctrl+Shift+Z"},
    {Qt::Key_X, Qt::ControlModifier, "\x18", "Ctrl+X"},
    {Qt::Key_C, Qt::ControlModifier, "\x03", "Ctrl+C"},
    {Qt::Key_V, Qt::ControlModifier, "\x16", "Ctrl+V"},
    {Qt::Key_A, Qt::ControlModifier, "\x01", "Ctrl+A"},
    {Qt::Key_A, Qt::NoModifier, "a", "a"},
};

// Texts typed into fields: paths of the walk and what users mistype.
std::vector<QString> const& OddTexts() {
  static std::vector<QString> const texts = {
      QString(),
      QStringLiteral(" "),
      QStringLiteral("Backups"),
      QStringLiteral("relative/folder"),
      QStringLiteral("../.."),
      QStringLiteral("/nonexistent/quorvane-hunt"),
      QString::fromUtf8("Fotos \xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"),
      QString(300, QLatin1Char('x')),
  };
  return texts;
}

bool MenuItemLeftToTheEnd(QString const& text) {
  return text.contains(QLatin1String("Quit")) || text.contains(QLatin1String("Hide")) ||
         text.contains(QLatin1String("Close Window"));
}

}  // namespace

std::string Describe(QWidget* widget) {
  if (widget == nullptr) {
    return "(none)";
  }
  std::string text = widget->metaObject()->className();
  if (!widget->objectName().isEmpty()) {
    text += " '" + widget->objectName().toStdString() + "'";
  }
  QString name;
  if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && !button->text().isEmpty()) {
    name = button->text();
  } else if (!widget->accessibleName().isEmpty()) {
    name = widget->accessibleName();
  } else if (widget->isWindow()) {
    name = widget->windowTitle();
  }
  if (!name.isEmpty()) {
    text += " \"" + name.left(60).toStdString() + "\"";
  }
  return text;
}

void ClickInWindow(QWidget* window, QPoint inWindow, Qt::MouseButton button, bool twice) {
  QWidget* under = window->childAt(inWindow);
  if (under == nullptr) {
    under = window;
  }
  QPointer<QWidget> const target(under);
  QPoint const local = under == window ? inWindow : under->mapFrom(window, inWindow);
  SendMouse(target, QEvent::MouseMove, local, Qt::NoButton);
  SendMouse(target, QEvent::MouseButtonPress, local, button);
  SendMouse(target, QEvent::MouseButtonRelease, local, button);
  if (twice) {
    SendMouse(target, QEvent::MouseButtonDblClick, local, button);
    SendMouse(target, QEvent::MouseButtonRelease, local, button);
  }
}

ScreenWalker::ScreenWalker(uint64_t seed, std::vector<std::string> paths, std::string saveFolder,
                           std::function<void(std::string const&)> say)
    : random_(seed), paths_(std::move(paths)), saveFolder_(std::move(saveFolder)), say_(std::move(say)) {}

void ScreenWalker::Say(std::string const& what) {
  if (say_) {
    say_(what);
  }
}

size_t ScreenWalker::Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }

bool ScreenWalker::Chance(int percent) { return static_cast<int>(Pick(100)) < percent; }

std::string const& ScreenWalker::AnyPath() { return paths_[Pick(paths_.size())]; }

QWidget* ScreenWalker::Front() {
  if (QWidget* popup = QApplication::activePopupWidget()) {
    return popup;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    return modal;
  }
  std::vector<QWidget*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (IsShownWindow(widget)) {
      windows.push_back(widget);
    }
  }
  if (windows.empty()) {
    return nullptr;
  }
  QWidget* const active = QApplication::activeWindow();
  if (active != nullptr && IsShownWindow(active) && Chance(80)) {
    return active;
  }
  QWidget* const chosen = windows[Pick(windows.size())];
  chosen->activateWindow();
  return chosen;
}

std::string ScreenWalker::Step() {
  QWidget* const front = Front();
  if (front == nullptr) {
    Say("nothing shows");
    return "nothing shows";
  }
  if (qobject_cast<QMenu*>(front) != nullptr) {
    return AnswerMenu(front);
  }
  if (front == QApplication::activePopupWidget()) {
    if (Chance(40)) {
      std::string const what = "Escape in popup " + Describe(front);
      Say(what);
      TypeKey(front, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
      return what;
    }
    return ClickAnywhere(front, false);
  }
  if (qobject_cast<QFileDialog*>(front) != nullptr) {
    return AnswerPanel(front);
  }
  size_t const roll = Pick(100);
  if (roll < 36) {
    return ClickButton(front);
  }
  if (roll < 56) {
    return ClickAnywhere(front, Chance(20));
  }
  if (roll < 61) {
    return Wheel(front);
  }
  if (roll < 76) {
    return Key(front);
  }
  if (roll < 84) {
    return TypeText(front);
  }
  if (roll < 90) {
    return Drop(front);
  }
  if (roll < 92) {
    return SwitchAppearance();
  }
  if (roll < 93) {
    return ResizeWindow(front);
  }
  Say("wait");
  return "wait";
}

std::string ScreenWalker::ClickButton(QWidget* front) {
  std::vector<QAbstractButton*> const buttons = Reachable<QAbstractButton>(front);
  if (buttons.empty()) {
    return ClickAnywhere(front, false);
  }
  QAbstractButton* const button = buttons[Pick(buttons.size())];
  std::string const what = "click " + Describe(button) + " in " + Describe(front);
  Say(what);
  ClickInWindow(front, CenterInWindow(button, front), Qt::LeftButton, false);
  return what;
}

std::string ScreenWalker::ClickAnywhere(QWidget* front, bool twice) {
  QPoint const at(static_cast<int>(Pick(static_cast<size_t>(front->width()))),
                  static_cast<int>(Pick(static_cast<size_t>(front->height()))));
  std::string const what = std::string(twice ? "double-click " : "click ") + Describe(front->childAt(at)) + " at " +
                           std::to_string(at.x()) + "," + std::to_string(at.y()) + " in " + Describe(front);
  Say(what);
  ClickInWindow(front, at, Qt::LeftButton, twice);
  return what;
}

std::string ScreenWalker::Wheel(QWidget* front) {
  QPoint const at(static_cast<int>(Pick(static_cast<size_t>(front->width()))),
                  static_cast<int>(Pick(static_cast<size_t>(front->height()))));
  QWidget* under = front->childAt(at);
  if (under == nullptr) {
    under = front;
  }
  int const notches = static_cast<int>(Pick(9)) - 4;
  QPoint const local = under == front ? at : under->mapFrom(front, at);
  QWheelEvent wheel(QPointF(local), QPointF(under->mapToGlobal(local)), QPoint(), QPoint(0, notches * 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  std::string const what = "wheel " + std::to_string(notches) + " on " + Describe(under);
  Say(what);
  QApplication::sendEvent(under, &wheel);
  return what;
}

std::string ScreenWalker::Key(QWidget* front) {
  KeyChoice const& choice = kKeys[Pick(std::size(kKeys))];
  std::string const what = std::string("key ") + choice.name + " in " + Describe(front);
  Say(what);
  TypeKey(front, choice.key, choice.modifiers, QString::fromLatin1(choice.text));
  return what;
}

std::string ScreenWalker::TypeText(QWidget* front) {
  std::vector<QWidget*> fields;
  for (QLineEdit* field : Reachable<QLineEdit>(front)) {
    if (!field->isReadOnly()) {
      fields.push_back(field);
    }
  }
  for (QPlainTextEdit* area : Reachable<QPlainTextEdit>(front)) {
    if (!area->isReadOnly()) {
      fields.push_back(area);
    }
  }
  if (fields.empty()) {
    return Key(front);
  }
  QPointer<QWidget> const field(fields[Pick(fields.size())]);
  QString const text = Chance(60) ? QString::fromStdString(AnyPath()) : OddTexts()[Pick(OddTexts().size())];
  std::string const what = "type \"" + text.left(60).toStdString() + "\" into " + Describe(field);
  Say(what);
  QPointer<QWidget> const window(front);
  ClickInWindow(front, CenterInWindow(field, front), Qt::LeftButton, false);
  if (Chance(70) && !window.isNull()) {
    TypeKey(window, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  }
  for (QChar const c : text) {
    // A key may close the window (Return on a sheet, say): the rest is not typed.
    if (window.isNull() || field.isNull() || !field->isVisible()) {
      break;
    }
    int const key = c.isLetterOrNumber() && c.unicode() < 128 ? c.toUpper().unicode() : 0;
    TypeKey(window, key, Qt::NoModifier, QString(c));
  }
  return what;
}

std::string ScreenWalker::Drop(QWidget* front) {
  std::vector<QWidget*> targets;
  for (QWidget* widget : Reachable<QWidget>(front)) {
    if (widget->acceptDrops()) {
      targets.push_back(widget);
    }
  }
  if (targets.empty()) {
    return ClickAnywhere(front, false);
  }
  QPointer<QWidget> const target(targets[Pick(targets.size())]);
  QPoint const at(static_cast<int>(Pick(static_cast<size_t>(target->width()))),
                  static_cast<int>(Pick(static_cast<size_t>(target->height()))));
  QMimeData data;
  std::string what = "drop";
  if (Chance(10)) {
    data.setText(QStringLiteral("just text"));
    what += " a text";
  } else {
    QList<QUrl> urls;
    size_t const count = Chance(75) ? 1 : 1 + Pick(3);
    for (size_t n = 0; n < count; ++n) {
      if (Chance(5)) {
        urls.append(QUrl(QStringLiteral("https://example.org/file")));
        what += " https://example.org/file";
      } else {
        std::string const& path = AnyPath();
        urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
        what += " " + path;
      }
    }
    data.setUrls(urls);
  }
  what += " on " + Describe(target);
  Say(what);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target.data(), &enter);
  if (target.isNull() || !enter.isAccepted()) {
    Say("  refused");
    return what + " (refused)";
  }
  if (Chance(15)) {
    Say("  left");
    QDragLeaveEvent leave;
    QApplication::sendEvent(target.data(), &leave);
    return what + " (left)";
  }
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target.data(), &drop);
  return what;
}

std::string ScreenWalker::AnswerPanel(QWidget* panel) {
  auto* const dialog = qobject_cast<QFileDialog*>(panel);
  if (Chance(30)) {
    Say("cancel panel");
    dialog->reject();
    return "cancel panel";
  }
  std::string path;
  if (dialog->acceptMode() == QFileDialog::AcceptSave && Chance(80)) {
    path = saveFolder_ + "/saved-" + std::to_string(saved_++ % 3);
  } else {
    path = AnyPath();
  }
  dialog->selectFile(QString::fromStdString(path));
  std::string const what = "choose " + path + " in panel";
  Say(what);
  QMetaObject::invokeMethod(dialog, "accept");
  return what;
}

std::string ScreenWalker::AnswerMenu(QWidget* popup) {
  auto* const menu = qobject_cast<QMenu*>(popup);
  std::vector<QAction*> actions;
  for (QAction* action : menu->actions()) {
    if (action->isVisible() && action->isEnabled() && !action->isSeparator() &&
        !MenuItemLeftToTheEnd(action->text())) {
      actions.push_back(action);
    }
  }
  if (actions.empty() || Chance(15)) {
    Say("Escape in menu");
    TypeKey(menu, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    return "Escape in menu";
  }
  QAction* const action = actions[Pick(actions.size())];
  std::string const what = "menu item \"" + action->text().toStdString() + "\"";
  Say(what);
  QRect const geometry = menu->actionGeometry(action);
  if (geometry.isEmpty()) {
    action->trigger();
    menu->close();
    return what + " (triggered)";
  }
  ClickInWindow(menu, geometry.center(), Qt::LeftButton, false);
  return what;
}

std::string ScreenWalker::SwitchAppearance() {
  dark_ = !dark_;
  Say(dark_ ? "appearance dark" : "appearance light");
  QApplication::setPalette(ColorNs::GetStandardPalette(dark_ ? Appearance::Dark : Appearance::Default));
  return dark_ ? "appearance dark" : "appearance light";
}

std::string ScreenWalker::ResizeWindow(QWidget* front) {
  if (front->isModal() || front->windowType() != Qt::Window) {
    Say("wait");
    return "wait";
  }
  int const width = 300 + static_cast<int>(Pick(1100));
  int const height = 200 + static_cast<int>(Pick(800));
  std::string const what = "resize " + Describe(front) + " to " + std::to_string(width) + "x" + std::to_string(height);
  Say(what);
  front->resize(width, height);
  return what;
}

bool ScreenWalker::DismissFront() {
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return true;
  }
  QWidget* const modal = QApplication::activeModalWidget();
  if (modal == nullptr) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
        dialog->reject();
        return true;
      }
    }
    return false;
  }
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    QAbstractButton* const button = box->escapeButton() != nullptr ? box->escapeButton() : box->buttons().front();
    button->click();
    return true;
  }
  if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
    dialog->reject();
    return true;
  }
  // A sheet: its cancelling button answers Escape; one that has none is
  // answered through any of its buttons.
  TypeKey(modal, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
  if (QApplication::activeModalWidget() == modal) {
    std::vector<QAbstractButton*> const buttons = Reachable<QAbstractButton>(modal);
    if (!buttons.empty()) {
      QAbstractButton* const button = buttons[static_cast<size_t>(std::rand()) % buttons.size()];
      ClickInWindow(modal, CenterInWindow(button, modal), Qt::LeftButton, false);
    }
  }
  return true;
}

}  // namespace Main::Ui::Hunt
