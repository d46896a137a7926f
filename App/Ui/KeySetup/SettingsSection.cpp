#include "Ui/KeySetup/SettingsSection.hpp"

#include <QTimer>

#include <string>
#include <utility>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/StringOps.hpp"
#include "Core/KeyManager/Cnode.hpp"
#include "Toolkit/Controller/EngagementGuard.hpp"
#include "Toolkit/Controls/ControlHelpers.hpp"
#include "Toolkit/Controls/ScrollView.hpp"
#include "Toolkit/Controls/StatusAnnouncement.hpp"
#include "Toolkit/Panels/FilePanels.hpp"
#include "Ui/KeySetup/Pages.hpp"
#include "Ui/Theme/Theme.hpp"

namespace Main::Ui::KeySetup::Settings {

namespace Keychain = Core::Keychain;

KeyStatus DetermineKeyStatus(Core::KeyManager::Cnode& keyManager) {
  if (keyManager.IsKeyLoaded()) {
    return KeyStatus{KeyStatus::Present, std::nullopt};
  }
  const Keychain::Result result = keyManager.LoadKey();
  switch (result.code) {
    case Keychain::Success:
      return KeyStatus{KeyStatus::Present, std::nullopt};
    case Keychain::NotFound:
      return KeyStatus{KeyStatus::Missing, std::nullopt};
    case Keychain::Canceled:
      return KeyStatus{KeyStatus::UnavailableCancelled, std::nullopt};
    default:
      return KeyStatus{KeyStatus::UnavailableWithError, result};
  }
}

String MakeUnavailableText(KeyStatus const& status) {
  if (status.kind == KeyStatus::UnavailableCancelled) {
    return String("Could not access the secret key. Use the Refresh button below to try again.");
  }
  CHECK(status.kind == KeyStatus::UnavailableWithError && status.loadFailure.has_value());
  return String("Could not access the secret key (error code: " + std::to_string(status.loadFailure->detail) +
                "). Please check that the app can access the keyring, and use the Refresh button below to try "
                "again.");
}

namespace {

class ListenerCnodeImp final : public ListenerCnode {
 public:
  ListenerCnodeImp(std::weak_ptr<ListenerCnodeDelegate> delegate, std::shared_ptr<CoreAccess> core)
      : delegate_(std::move(delegate)), core_(std::move(core)) {}

  void Engage() override { core_->GetKeyManagerCnode()->AddListener(shared_from_this(), Signal()); }
  void Disengage() override { core_->GetKeyManagerCnode()->RemoveListener(shared_from_this()); }

  void Changeflow_HandleSignal(Changeflow::Context& context, std::shared_ptr<NodeBase> const& source,
                               String const& signal, String const& /*matchedKey*/,
                               Changeflow::SignalData const& /*data*/) override {
    if (context.GetOrigin() == shared_from_this()) {
      return;
    }
    CHECK(source == std::static_pointer_cast<NodeBase>(core_->GetKeyManagerCnode()));
    CHECK(signal == Signal());
    LockWeakDelegateChecked(delegate_)->KeySettingsListener_HandleKeyState();
  }

 private:
  static String const& Signal() { return Core::KeyManager::Cnode::Signal_KeyState(); }

  std::weak_ptr<ListenerCnodeDelegate> delegate_;
  std::shared_ptr<CoreAccess> core_;
};

}  // namespace

std::shared_ptr<ListenerCnode> ListenerCnode::Make(std::weak_ptr<ListenerCnodeDelegate> delegate,
                                                   std::shared_ptr<CoreAccess> core) {
  CHECK(!delegate.expired());
  CHECK(core != nullptr);
  return std::make_shared<ListenerCnodeImp>(std::move(delegate), std::move(core));
}

std::shared_ptr<Controller> Controller::Create(std::weak_ptr<ControllerDelegate> delegate,
                                               std::shared_ptr<CoreAccess> core) {
  CHECK(!delegate.expired());
  CHECK(core != nullptr);
  return MakeShared<ControllerImp>(std::move(delegate), std::move(core));
}

ControllerImp::ControllerImp(std::weak_ptr<Settings::ControllerDelegate> delegate, std::shared_ptr<CoreAccess> core)
    : delegate_(std::move(delegate)), core_(std::move(core)) {}

void ControllerImp::RegisterDocumentView(char const* name, View* view) {
  RegisterView(*this, GetRootView(), name, view);
}

void ControllerImp::PostInit() {
  Framer::ScrollControllerImp::PostInit();
  auto self = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  CHECK(self != nullptr);
  ScrollView::Instance* scrollView = GetScrollView();
  scrollView->SetBgColorQ(Theme::FormBgColor());
  scrollView->SetScrollingDisabledIfContentFitsViewport(true);

  auto makeLabel = [](char const* text) {
    std::shared_ptr<LabelView::Instance> label = LabelView::Make();
    label->SetMaxLineCountQ(std::nullopt);
    label->SetText(String(text));
    return label;
  };
  std::shared_ptr<SystemButtonView::Delegate> const buttonDelegate = self;
  auto makeButton = [&buttonDelegate](String const& title) {
    std::shared_ptr<SystemButtonView::Instance> button = SystemButtonView::Make();
    button->SetTitle(title);
    button->SetDelegate(buttonDelegate);
    return button;
  };
  auto makeImage = [](Image const& image) {
    std::shared_ptr<ImageView::Instance> view = ImageView::Make();
    view->SetImageQ(image);
    return view;
  };

  missingInfoImage_ = makeImage(Theme::RegularInfoImage());
  missingIntroLabel_ = makeLabel(
      "Quorvane uses a secret key to encrypt and decrypt backups. You will be asked to set up a secret key before "
      "you create your first backup or extract an existing one.");
  setUpButton_ = makeButton(AppendEllipsis(String("Set up Secret Key")));
  presentInfoImage_ = makeImage(Theme::RegularInfoImage());
  presentIntro1Label_ = makeLabel("Quorvane uses a secret key to encrypt and decrypt backups.");
  presentIntro2Label_ = makeLabel("It is highly recommended to make a secure copy of the key.");
  presentIntro2Label_->SetFont(StandardBoldFont());
  presentIntro2Label_->SetTextColor(Theme::IntroTextColor());
  presentIntro3Label_ = makeLabel(
      "\u2022 You can export the key securely below, to be used on another computer, or to store in a safe place."
      "\n\n"
      "\u2022 If you're using a password manager, you can store a copy of the key there."
      "\n\n"
      "You can view the original key via Passwords and Keys, under Passwords > Login > Quorvane Secret Key.");
  exportButton_ = makeButton(AppendEllipsis(String("Export Secret Key")));
  unavailableWarningImage_ = makeImage(Theme::RegularWarningImage());
  unavailableIntroLabel_ = makeLabel("");
  refreshButton_ = makeButton(String("Refresh"));
  end_ = BoxView::Make();

  RegisterDocumentView("MissingInfoImage", missingInfoImage_.get());
  RegisterDocumentView("MissingIntroLabel", missingIntroLabel_.get());
  RegisterDocumentView("MissingSetUpButton", setUpButton_.get());
  RegisterDocumentView("PresentInfoImage", presentInfoImage_.get());
  RegisterDocumentView("PresentIntro1Label", presentIntro1Label_.get());
  RegisterDocumentView("PresentIntro2Label", presentIntro2Label_.get());
  RegisterDocumentView("PresentIntro3Label", presentIntro3Label_.get());
  RegisterDocumentView("PresentExportButton", exportButton_.get());
  RegisterDocumentView("UnavailableWarningImage", unavailableWarningImage_.get());
  RegisterDocumentView("UnavailableIntroLabel", unavailableIntroLabel_.get());
  RegisterDocumentView("UnavailableRefreshButton", refreshButton_.get());
  RegisterDocumentView("End", end_.get());

  listener_ = ListenerCnode::Make(self, core_);
  SetFlag("Missing", false);
  SetFlag("Present", false);
  SetFlag("Unavailable", false);
}

void ControllerImp::LayoutDocument(double pixelsPerPoint, Rect rect) {
  Framer::ScrollControllerImp::LayoutDocument(pixelsPerPoint, rect);
  static Framer::LayoutResource resource(FileResource::LayoutName("KeySetup-Settings.layout"));
  FrameViewsInDocument(resource, rect, pixelsPerPoint);
}

double ControllerImp::GetDocumentHeight() {
  const Rect frame = end_->GetFramePt();
  return frame.origin.y + frame.size.height;
}

void ControllerImp::Disengage() {
  listener_->Disengage();
  Framer::ScrollControllerImp::Disengage();
}

void ControllerImp::Engage() {
  EngageBase([this] {
    listener_->Engage();
    UpdateKeyState();
    // Opening Settings moves no focus into the section: a screen reader is
    // told what it says of the key.
    for (LabelView::Instance* label : {missingIntroLabel_.get(), presentIntro1Label_.get(), presentIntro2Label_.get(),
                                       unavailableIntroLabel_.get()}) {
      if (label->IsVisible()) {
        AnnounceStatus(label, label->GetText());
      }
    }
  });
}

void ControllerImp::Refresh() { UpdateKeyState(); }

void ControllerImp::UpdateKeyState() {
  const KeyStatus status = DetermineKeyStatus(*core_->GetKeyManagerCnode());
  const bool missing = status.kind == KeyStatus::Missing;
  const bool present = status.kind == KeyStatus::Present;
  const bool unavailable = !missing && !present;
  for (View* view : {static_cast<View*>(missingInfoImage_.get()), static_cast<View*>(missingIntroLabel_.get()),
                     static_cast<View*>(setUpButton_.get())}) {
    view->SetVisible(missing);
  }
  for (View* view : {static_cast<View*>(presentInfoImage_.get()), static_cast<View*>(presentIntro1Label_.get()),
                     static_cast<View*>(presentIntro2Label_.get()), static_cast<View*>(presentIntro3Label_.get()),
                     static_cast<View*>(exportButton_.get())}) {
    view->SetVisible(present);
  }
  for (View* view : {static_cast<View*>(unavailableWarningImage_.get()),
                     static_cast<View*>(unavailableIntroLabel_.get()), static_cast<View*>(refreshButton_.get())}) {
    view->SetVisible(unavailable);
  }
  SetFlag("Missing", missing);
  SetFlag("Present", present);
  SetFlag("Unavailable", unavailable);
  if (unavailable) {
    unavailableIntroLabel_->SetText(MakeUnavailableText(status));
  }
  GetRootView()->InvalidateLayout();
  GetScrollView()->FlashScrollers();
}

void ControllerImp::SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) {
  if (sender == setUpButton_.get()) {
    if (!driver_) {
      driver_ = Driver::Create(std::dynamic_pointer_cast<ControllerImp>(shared_from_this()), core_);
    }
    driver_->ShowKeySetupController();
  } else if (sender == exportButton_.get()) {
    ExportKey();
  } else if (sender == refreshButton_.get()) {
    UpdateKeyState();
  } else {
    CHECK(false);
  }
}

// The key manager raises "KeyState" before it removes a deleted key's item:
// a look at the keyring right then would load the key again. The update
// waits for the next turn of the event loop, when the change is complete.
void ControllerImp::KeySettingsListener_HandleKeyState() { UpdateKeyStateSoon(); }

void ControllerImp::UpdateKeyStateSoon() {
  if (updatePending_) {
    return;
  }
  updatePending_ = true;
  std::weak_ptr<ControllerImp> weak = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  QTimer::singleShot(0, [weak] {
    auto self = weak.lock();
    if (!self) {
      return;
    }
    self->updatePending_ = false;
    if (self->IsEngaged()) {
      self->UpdateKeyState();
    }
  });
}

Purpose ControllerImp::KeySetupDriver_GetPurpose() { return Purpose::FromSettings; }

Ui::Controller* ControllerImp::KeySetupDriver_GetPresentingController() { return this; }

void ControllerImp::KeySetupDriver_HandleKeyCreated() { UpdateKeyState(); }

void ControllerImp::ExportKey() {
  Window* window = GetRootView()->GetWindowQ();
  CHECK(window != nullptr);
  std::weak_ptr<ControllerImp> weak = std::dynamic_pointer_cast<ControllerImp>(shared_from_this());
  EngagementGuard const guard(this);
  RunSavePanel(kPanelSheet, window, String(kEncryptedKeyExtension), String("Export Secret Key"), std::nullopt,
               [weak, guard](std::optional<FileSystem::Path> path) {
                 if (!path || !guard.Holds()) {
                   return;
                 }
                 auto self = weak.lock();
                 if (!self->export_) {
                   self->export_ = Export::Controller::Create(self, self->core_);
                 }
                 self->export_->Engage(*path);
                 self->ShowModalSubcontroller(self->export_.get(), kModalPresentationSheet);
               });
}

void ControllerImp::KeyExport_HandleDone() {
  HideModalSubcontroller();
  export_->Disengage();
}

}  // namespace Main::Ui::KeySetup::Settings
