// The application object as the rest of the program sees it: launch
// arguments, the resource registry and the animator, the open windows, the
// modal-window stack and the app-modal session, and termination.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Interface.hpp"

namespace Main::Ui {

class Window;

namespace FileResource {
class Registry;
}
namespace Animator {
class Instance;
}

// What main received; main keeps it on its stack for the whole run (Qt keeps
// a reference to the count).
struct LaunchArguments {
  int32_t argc = 0;
  char** argv = nullptr;
};

// What the process runs: the application, or a test run whose resources come
// from the tests bundle (any value other than App).
enum class AppRunKind : int32_t { App = 0, Tests = 1 };

// The program's answer to a quit request.
enum class TerminateReply : int32_t { Cancel = 0, Now = 1, Later = 2 };

class AppBase : public virtual Interface {
 public:
  virtual LaunchArguments* GetLaunchArguments() = 0;
  virtual AppRunKind GetRunKind() = 0;
  virtual FileResource::Registry* GetFileResourceRegistry() = 0;
  virtual Animator::Instance* GetAnimator() = 0;
  // The application's own windows, registered by their owner (a window never
  // registers itself); the list holds a share of each.
  virtual void AddWindow(std::shared_ptr<Window> const& window) = 0;
  virtual void RemoveWindow(std::shared_ptr<Window> const& window) = 0;
  // A modal window or an app-modal session (an alert) runs.
  virtual bool HasModalWindows() = 0;
  // Null during an app-modal session and when the stack is empty; the top entry
  // otherwise (itself null while a file panel runs).
  virtual Window* GetTopModalWindowQ() = 0;
  // The quit check: Now unless the program has work that must not be cut off.
  virtual TerminateReply ShouldTerminate() = 0;
  // Quits through the same path as the Quit command (the quit check is asked
  // unless a terminating window's closure was confirmed).
  virtual void Terminate() = 0;
};

class AppBaseInternal : public virtual Interface {
 public:
  virtual bool IsSettingUpWindows() = 0;
  // Windows shown application-modally, bottom first; null for a file panel.
  virtual void PushModalWindow(Window* window) = 0;
  virtual void RemoveModalWindow(Window* window) = 0;
  // An alert's own modal loop; sessions do not nest.
  virtual void BeginModalSession() = 0;
  virtual void EndModalSession() = 0;
  virtual bool IsInModalSession() = 0;
  // The closing of a window that quits the application was confirmed: the
  // quit that follows does not ask the quit check again.
  virtual void HandleTerminatingWindowClosureConfirmed() = 0;
  virtual bool IsTerminating() = 0;
};

// The process's application object, set by main before RunApp and kept for
// the whole run; null clears it.
void SetProcessAppBase(AppBase* app);
AppBase* GetProcessAppBaseQ();
// The same object's internal side; none set stops the program.
AppBaseInternal* GetProcessAppBaseInternal();

}  // namespace Main::Ui
