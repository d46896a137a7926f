// Main::Ui::BigButtonView: the large button of the Places screen and of the
// extraction progress views. A custom button whose background images, title
// colours and keyboard shortcut follow its kind (primary or secondary) and its
// window's frontness; owners set the title, delegate and enabled flag through
// the custom button's own operations. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::BigButtonView {

// 0: primary ("Back Up", "Done"), the initial kind, pressed by Ctrl+Return
// too; 1: secondary ("Cancel"). Another value is kept but changes no look.
using Kind = uint32_t;
inline constexpr Kind kPrimary = 0;
inline constexpr Kind kSecondary = 1;

class Instance : public virtual CustomButtonView::Instance {
 public:
  virtual Kind GetKind() = 0;
  // A different kind restyles the button for it; an equal one changes nothing.
  virtual void SetKind(Kind kind) = 0;
};

// The custom button's core, carrying out the shortcut through the window's key
// routing (its views come before the main menu's items) rather than through a
// Qt shortcut: Ctrl+Return is also the key of a main-menu item, and one press
// must reach exactly one of them.
class CoreImp : public CustomButtonView::CoreImp {
 public:
  explicit CoreImp(ViewCoreDelegate* coreDelegate);

  NativeViewProtocol* MakeNativeView() override;
  // Presses the enabled button for its own shortcut.
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) override;
};

class InstanceImp : public CustomButtonView::InstanceImp, public virtual Instance {
 public:
  // A new big button, set up: medium system font of 14, primary, styled for
  // its window's frontness (in front while it has no window).
  static std::shared_ptr<Instance> Make();

  InstanceImp() = default;

  void PostInit() override;
  void HandleWindowChanged(Window* newWindowOrNull) override;
  void HandleWindowFrontnessChanged(WindowFrontness frontness) override;

  Kind GetKind() override;
  void SetKind(Kind kind) override;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override;

 private:
  WindowFrontness GetCurrentFrontness();
  void UpdateAppearance(Kind kind, WindowFrontness frontness);

  Kind kind_ = kPrimary;
};

// The shortcut of a primary big button: Ctrl+Return.
KeyboardInput GetPrimaryKeyboardInput();

}  // namespace Main::Ui::BigButtonView
