#include "Toolkit/Window/SimpleWindow.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Ui {

Qt::WindowFlags SimpleWindowImp::WindowFlagsForFeatures(Features const& features) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (features.closable) {
    flags |= Qt::WindowCloseButtonHint;
  }
  if (features.miniaturizable) {
    flags |= Qt::WindowMinimizeButtonHint;
  }
  if (features.resizable) {
    flags |= Qt::WindowMaximizeButtonHint;
  }
  return flags;
}

UniquePtr<WindowCore> SimpleWindowImp::MakeCore() { return SimpleWindowCoreImp::Make(this); }

void SimpleWindowImp::GetFeatures(Features* features) {
  features->closable = true;
  features->miniaturizable = true;
  features->resizable = true;
  features->titleVisible = true;
  features->fullSizeContentView = false;
  features->excludedFromWindowsMenu = false;
}

std::optional<Main::String> SimpleWindowImp::GetFrameAutosaveNameQ() { return std::nullopt; }

SimpleWindowImp::Features const& SimpleWindowImp::ReadFeatures() {
  if (!featuresRead_) {
    features_ = Features{};
    featuresRead_ = true;
    GetFeatures(&features_);
  }
  return features_;
}

void SimpleWindowImp::AdjustWindowFlags(Qt::WindowFlags* flags) { *flags = WindowFlagsForFeatures(ReadFeatures()); }

void SimpleWindowImp::HandleNativeWindowMade(QWidget* /*nativeWindow*/) {
  // Title visibility and the Windows menu have no counterpart in the
  // desktop's title bar; reading the features here fixes them.
  ReadFeatures();
}

bool SimpleWindowImp::IsUserResizable() { return ReadFeatures().resizable; }

// --- core ----------------------------------------------------------------------

UniquePtr<WindowCore> SimpleWindowCoreImp::Make(SimpleWindowCoreImpDelegate* delegate) {
  UniquePtr<SimpleWindowCoreImp> core = MakeUnique<SimpleWindowCoreImp>(delegate);
  return UniquePtr<WindowCore>(core.release());
}

SimpleWindowCoreImp::SimpleWindowCoreImp(SimpleWindowCoreImpDelegate* delegate)
    : WindowCoreImp(delegate), simpleDelegate_(delegate) {
  CHECK(simpleDelegate_ != nullptr);
}

void SimpleWindowCoreImp::AdjustWindowFlags(Qt::WindowFlags* flags) { simpleDelegate_->AdjustWindowFlags(flags); }

void SimpleWindowCoreImp::HandleNativeWindowMade(QWidget* nativeWindow) {
  simpleDelegate_->HandleNativeWindowMade(nativeWindow);
}

std::optional<Main::String> SimpleWindowCoreImp::GetFrameAutosaveNameQ() {
  return simpleDelegate_->GetFrameAutosaveNameQ();
}

bool SimpleWindowCoreImp::IsUserResizable() { return simpleDelegate_->IsUserResizable(); }

}  // namespace Main::Ui
