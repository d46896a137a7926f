// The base of the program's ordinary windows: a concrete window chooses its
// features once (close and minimise buttons, resizability, title bar) and may
// give a name under which its frame is remembered.
#pragma once

#include <optional>

#include "CommonCpp/String.hpp"
#include "Toolkit/View/Window.hpp"
#include "Toolkit/Window/WindowCore.hpp"
#include "Toolkit/Window/WindowCoreImp.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {

// What the simple core asks of its facade beyond the base delegate.
class SimpleWindowCoreImpDelegate : public virtual WindowCoreDelegate {
 public:
  // Window flags (Qt::WindowFlags) of the native window, written over the
  // incoming ones.
  virtual void AdjustWindowFlags(Qt::WindowFlags* flags) = 0;
  virtual void HandleNativeWindowMade(QWidget* nativeWindow) = 0;
  // The settings name under which the frame is saved and restored.
  virtual std::optional<Main::String> GetFrameAutosaveNameQ() = 0;
  // Whether the user may resize the window.
  virtual bool IsUserResizable() = 0;
};

class SimpleWindowImp : public WindowImp, public virtual SimpleWindowCoreImpDelegate {
 public:
  struct Features {
    bool closable = false;
    bool miniaturizable = false;
    bool resizable = false;
    bool titleVisible = false;
    bool fullSizeContentView = false;
    bool excludedFromWindowsMenu = false;
  };

  // The window flags of a set of features.
  static Qt::WindowFlags WindowFlagsForFeatures(Features const& features);

 protected:
  UniquePtr<WindowCore> MakeCore() override;

  // Closable, miniaturizable, resizable and title visible; subclasses call it
  // and change fields. Asked once, the first time the window is built.
  virtual void GetFeatures(Features* features);
  // Empty: subclasses give a name to have the frame remembered.
  std::optional<Main::String> GetFrameAutosaveNameQ() override;

  void AdjustWindowFlags(Qt::WindowFlags* flags) override;
  void HandleNativeWindowMade(QWidget* nativeWindow) override;
  bool IsUserResizable() override;

  Features const& ReadFeatures();

 private:
  Features features_;
  bool featuresRead_ = false;
};

// The core of a simple window: its native window follows the facade's features.
class SimpleWindowCoreImp : public WindowCoreImp {
 public:
  // Initialised (its native window made); a null delegate stops the program.
  static UniquePtr<WindowCore> Make(SimpleWindowCoreImpDelegate* delegate);

  explicit SimpleWindowCoreImp(SimpleWindowCoreImpDelegate* delegate);

 protected:
  void AdjustWindowFlags(Qt::WindowFlags* flags) override;
  void HandleNativeWindowMade(QWidget* nativeWindow) override;
  std::optional<Main::String> GetFrameAutosaveNameQ() override;
  bool IsUserResizable() override;

 private:
  SimpleWindowCoreImpDelegate* simpleDelegate_;
};

}  // namespace Main::Ui
