// The new-key page: creates the key through the key manager the moment it is
// engaged and shows the outcome, the advice to keep a copy or why creating it
// failed. Done ends the flow accordingly. Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Interface.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controller/StackController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Ui/KeySetup/KeySetup.hpp"

namespace Main::Ui::KeySetup::New {

class ControllerDelegate : public virtual Interface {
 public:
  virtual StackController* NewController_GetStackController() = 0;
  virtual void NewController_Cancel() = 0;
  // After every attempt to create the key, successful or not.
  virtual void NewController_HandleKeyCreated() = 0;
  virtual void NewController_HandleSucceeded() = 0;
  virtual void NewController_HandleFailed() = 0;
};

class Controller : public virtual Framer::PlainController {
 public:
  // An empty delegate stops the program.
  static std::shared_ptr<Controller> Create(std::weak_ptr<ControllerDelegate> delegate,
                                            std::shared_ptr<CoreAccess> core);

  // Creates the key and shows the outcome.
  virtual void Engage() = 0;
  // Engaged only.
  virtual Size GetPreferredSize() = 0;
};

class ControllerImp : public Framer::PlainControllerImp,
                      public virtual Controller,
                      public virtual SystemButtonView::Delegate {
 public:
  ControllerImp(std::weak_ptr<ControllerDelegate> delegate, std::shared_ptr<CoreAccess> core);

  void PostInit() override;
  void Layout(double pixelsPerPoint) override;
  // Escape is the stack's cancel request: the page has no Cancel button.
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) override;

  void Engage() override;
  Size GetPreferredSize() override;

  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override;

  // For tests and pictures.
  LabelView::Instance* GetIntroLabel() const { return introLabel_.get(); }
  LabelView::Instance* GetDetails1Label() const { return details1Label_.get(); }
  LabelView::Instance* GetDetails2Label() const { return details2Label_.get(); }
  SystemButtonView::Instance* GetDoneButton() const { return doneButton_.get(); }
  Core::Keychain::Result GetLastResult() const { return result_; }

 private:
  std::shared_ptr<ControllerDelegate> LockDelegate() const;
  void ShowOutcome();

  std::weak_ptr<ControllerDelegate> delegate_;
  std::shared_ptr<CoreAccess> core_;
  std::shared_ptr<ImageView::Instance> errorImage_;
  std::shared_ptr<LabelView::Instance> introLabel_;
  std::shared_ptr<ImageView::Instance> infoImage_;
  std::shared_ptr<LabelView::Instance> details1Label_;
  std::shared_ptr<LabelView::Instance> details2Label_;
  std::shared_ptr<SystemButtonView::Instance> doneButton_;
  std::shared_ptr<BoxView::Instance> end_;
  Core::Keychain::Result result_;
};

}  // namespace Main::Ui::KeySetup::New
