// The base of the program's ordinary windows: a concrete window chooses its
// features once (close and minimise buttons, resizability, title bar) and may
// give a name under which its frame is remembered.
#pragma once

#include "Toolkit/View/Window.hpp"

namespace Main::Ui {

class SimpleWindowImp : public WindowImp {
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

}  // namespace Main::Ui
