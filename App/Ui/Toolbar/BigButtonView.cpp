#include "Ui/Toolbar/BigButtonView.hpp"

#include "Toolkit/View/Window.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::BigButtonView {

namespace {

constexpr NoncharKey kReturnKey = 7;
constexpr int64_t kTitleFontSize = 14;

// The native button keeps no shortcut of its own: a Qt shortcut would compete
// with the main menu's item of the same key, and Qt carries out neither of two
// that match. The core answers the key when the window routes it.
class NativeBigButtonView final : public NativeCustomButtonView {
 public:
  using NativeCustomButtonView::NativeCustomButtonView;
  void SetKeyboardInputQ(std::optional<KeyboardInput> const& /*inputQ*/) override {}
};

}  // namespace

CoreImp::CoreImp(ViewCoreDelegate* coreDelegate) : CustomButtonView::CoreImp(coreDelegate) {}

NativeViewProtocol* CoreImp::MakeNativeView() { return new NativeBigButtonView(this); }

bool CoreImp::HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& /*extraState*/) {
  std::optional<KeyboardInput> const shortcut = GetKeyboardInputQ();
  if (!shortcut || !(*shortcut == input) || !IsEnabled()) {
    return false;
  }
  HandlePress();
  return true;
}

KeyboardInput GetPrimaryKeyboardInput() {
  KeyboardModifiers modifiers;
  modifiers.cmd = true;
  return KeyboardInput::MakeNoncharKey(kReturnKey, modifiers);
}

std::shared_ptr<Instance> InstanceImp::Make() { return MakeShared<InstanceImp>(); }

UniquePtr<ViewCoreImp> InstanceImp::MakeCore(ViewCoreDelegate* coreDelegate) {
  return MakeViewCore<CoreImp>(coreDelegate);
}

void InstanceImp::PostInit() {
  CustomButtonView::InstanceImp::PostInit();
  CoreOrDie()->SetObservingKeyboardInput(true);
  SetFont(Font::MakeMediumSystem(kTitleFontSize));
  BeginObservingWindowFrontness();
  UpdateAppearance(kind_, GetCurrentFrontness());
}

void InstanceImp::HandleWindowFrontnessChanged(WindowFrontness frontness) {
  CustomButtonView::InstanceImp::HandleWindowFrontnessChanged(frontness);
  UpdateAppearance(kind_, frontness);
}

// The window announces changes of its frontness only: a button moved into
// another window takes that window's look at once.
void InstanceImp::HandleWindowChanged(Window* newWindowOrNull) {
  CustomButtonView::InstanceImp::HandleWindowChanged(newWindowOrNull);
  UpdateAppearance(kind_, GetCurrentFrontness());
}

Kind InstanceImp::GetKind() { return kind_; }

void InstanceImp::SetKind(Kind kind) {
  if (kind == kind_) {
    return;
  }
  kind_ = kind;
  UpdateAppearance(kind_, GetCurrentFrontness());
}

WindowFrontness InstanceImp::GetCurrentFrontness() {
  Window* window = GetWindowQ();
  return window != nullptr ? window->GetFrontness() : WindowFrontness::Main;
}

void InstanceImp::UpdateAppearance(Kind kind, WindowFrontness frontness) {
  if (kind != kPrimary && kind != kSecondary) {
    return;
  }
  bool const primary = kind == kPrimary;
  if (frontness == WindowFrontness::Main) {
    SetBgImageQ(primary ? Theme::BigButtonPrimaryBgImage() : Theme::BigButtonSecondaryBgImage());
  } else if (frontness == WindowFrontness::NotMain) {
    SetBgImageQ(Theme::BigButtonInactiveBgImage());
  }
  SetPressedBgImageQ(primary ? Theme::BigButtonPrimaryPressedBgImage() : Theme::BigButtonSecondaryPressedBgImage());
  SetDisabledBgImageQ(Theme::BigButtonDisabledBgImage(frontness));
  SetTextColor(Theme::BigButtonTitleColor(frontness));
  SetDisabledTextColorQ(Theme::BigButtonDisabledTitleColor(frontness));
  SetKeyboardInputQ(primary ? std::optional<KeyboardInput>(GetPrimaryKeyboardInput()) : std::nullopt);
}

}  // namespace Main::Ui::BigButtonView
