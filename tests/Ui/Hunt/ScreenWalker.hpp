// A seeded random walk over whatever the application shows, acting as a user
// can: only on the window in front (the modal one when one is up, the popup
// when a menu is open), only on visible and enabled widgets, with events
// delivered to the widget under the pointer. Every step says what it did, so
// a run that stops the program can be told again from its seed and step.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace Main::Ui::Hunt {

class ScreenWalker {
 public:
  // paths: folders and files a panel, a drop or a typed text may name (none
  // of them may be a folder the walk must not back up or extract into).
  // saveFolder: where a save panel puts what it saves. say: told what each
  // step does before it acts, so that a step that stops the program is known.
  ScreenWalker(uint64_t seed, std::vector<std::string> paths, std::string saveFolder,
               std::function<void(std::string const&)> say);

  // One random action on the window in front; answers what it did.
  std::string Step();

  // Ends what stands in front of the windows (menus, panels, alerts,
  // sheets) one at a time; false when nothing was left to end.
  static bool DismissFront();

  // The widget the user acts on now: the open popup, else the modal window,
  // else a visible window (the active one mostly); null when none shows.
  QWidget* Front();

 private:
  std::string ClickButton(QWidget* front);
  std::string ClickAnywhere(QWidget* front, bool twice);
  std::string Wheel(QWidget* front);
  std::string Key(QWidget* front);
  std::string TypeText(QWidget* front);
  std::string Drop(QWidget* front);
  std::string AnswerPanel(QWidget* panel);
  std::string AnswerMenu(QWidget* menu);
  std::string SwitchAppearance();
  std::string ResizeWindow(QWidget* front);
  void Say(std::string const& what);

  // A uniform choice in [0, count).
  size_t Pick(size_t count);
  bool Chance(int percent);
  std::string const& AnyPath();

  std::mt19937_64 random_;
  std::vector<std::string> paths_;
  std::string saveFolder_;
  std::function<void(std::string const&)> say_;
  int saved_ = 0;
  bool dark_ = false;
};

// Describes a widget for the step log: its class, object name and text.
std::string Describe(QWidget* widget);

// A click as Qt delivers one: to the deepest widget under the point of the
// window (the events go up to its parents when it ignores them).
void ClickInWindow(QWidget* window, QPoint inWindow, Qt::MouseButton button, bool twice);

}  // namespace Main::Ui::Hunt
