// The secret-key section of the Settings screen: whether a key exists and the
// one action that fits: set one up when there is none, export it when it is
// there, try again when the keyring could not be read. It follows the key
// manager's "KeyState" while engaged, so that a key created, imported or
// deleted elsewhere shows at once. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Ui/KeySetup/Driver.hpp"
#include "Ui/KeySetup/ExportController.hpp"
#include "Ui/KeySetup/KeySetup.hpp"

namespace Main::Ui::KeySetup::Settings {

// The Settings screen that holds the section; the section never calls it.
class ControllerDelegate : public virtual Interface {};

// One look at the key.
struct KeyStatus {
  enum Kind : uint32_t {
    Missing = 0,
    Present = 1,
    UnavailableWithError = 2,
    UnavailableCancelled = 3,
  };
  uint32_t kind = Missing;
  // The load's result, for UnavailableWithError only.
  std::optional<Core::Keychain::Result> loadFailure;
};

// Loads the key unless it is loaded (a loaded key stays loaded) and names the outcome.
KeyStatus DetermineKeyStatus(Core::KeyManager::Cnode& keyManager);
// The text of the Unavailable group for an unavailable status.
String MakeUnavailableText(KeyStatus const& status);

class ListenerCnodeDelegate : public virtual Interface {
 public:
  virtual void KeySettingsListener_HandleKeyState() = 0;
};

// Hears the key manager's "KeyState" between Engage and Disengage.
class ListenerCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // An empty delegate or a null core stops the program.
  static std::shared_ptr<ListenerCnode> Make(std::weak_ptr<ListenerCnodeDelegate> delegate,
                                             std::shared_ptr<CoreAccess> core);
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
};

class Controller : public virtual Framer::ScrollController {
 public:
  // An empty delegate or a null core stops the program.
  static std::shared_ptr<Controller> Create(std::weak_ptr<ControllerDelegate> delegate,
                                            std::shared_ptr<CoreAccess> core);
  // Starts following "KeyState", then shows the state.
  virtual void Engage() = 0;
  // Shows the state anew (each time the Settings screen shows).
  virtual void Refresh() = 0;
};

class ControllerImp : public Framer::ScrollControllerImp,
                      public virtual Controller,
                      public virtual SystemButtonView::Delegate,
                      public virtual ListenerCnodeDelegate,
                      public virtual DriverDelegate,
                      public virtual Export::ControllerDelegate {
 public:
  ControllerImp(std::weak_ptr<Settings::ControllerDelegate> delegate, std::shared_ptr<CoreAccess> core);

  void PostInit() override;
  void LayoutDocument(double pixelsPerPoint, Rect rect) override;
  double GetDocumentHeight() override;
  void Disengage() override;

  void Engage() override;
  void Refresh() override;

  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override;
  void KeySettingsListener_HandleKeyState() override;

  Purpose KeySetupDriver_GetPurpose() override;
  Ui::Controller* KeySetupDriver_GetPresentingController() override;
  void KeySetupDriver_HandleKeyCreated() override;

  void KeyExport_HandleDone() override;

  // For tests and pictures.
  LabelView::Instance* GetUnavailableIntroLabel() const { return unavailableIntroLabel_.get(); }
  LabelView::Instance* GetPresentIntro2Label() const { return presentIntro2Label_.get(); }
  LabelView::Instance* GetPresentIntro3Label() const { return presentIntro3Label_.get(); }
  SystemButtonView::Instance* GetSetUpButton() const { return setUpButton_.get(); }
  SystemButtonView::Instance* GetExportButton() const { return exportButton_.get(); }
  SystemButtonView::Instance* GetRefreshButton() const { return refreshButton_.get(); }
  Driver* GetDriverQ() const { return driver_.get(); }
  Export::Controller* GetExportControllerQ() const { return export_.get(); }
  ListenerCnode* GetListener() const { return listener_.get(); }

 private:
  void UpdateKeyState();
  void UpdateKeyStateSoon();
  void ExportKey();
  void RegisterDocumentView(char const* name, View* view);

  std::weak_ptr<Settings::ControllerDelegate> delegate_;
  std::shared_ptr<CoreAccess> core_;
  std::shared_ptr<ImageView::Instance> missingInfoImage_;
  std::shared_ptr<LabelView::Instance> missingIntroLabel_;
  std::shared_ptr<SystemButtonView::Instance> setUpButton_;
  std::shared_ptr<ImageView::Instance> presentInfoImage_;
  std::shared_ptr<LabelView::Instance> presentIntro1Label_;
  std::shared_ptr<LabelView::Instance> presentIntro2Label_;
  std::shared_ptr<LabelView::Instance> presentIntro3Label_;
  std::shared_ptr<SystemButtonView::Instance> exportButton_;
  std::shared_ptr<ImageView::Instance> unavailableWarningImage_;
  std::shared_ptr<LabelView::Instance> unavailableIntroLabel_;
  std::shared_ptr<SystemButtonView::Instance> refreshButton_;
  std::shared_ptr<BoxView::Instance> end_;
  std::shared_ptr<ListenerCnode> listener_;
  std::shared_ptr<Driver> driver_;
  std::shared_ptr<Export::Controller> export_;
  bool updatePending_ = false;
};

}  // namespace Main::Ui::KeySetup::Settings
