// The first page of the key set-up flow: why a secret key is needed (worded
// for the purpose of the screen that opened the flow), the choice between a
// new key and an imported one, Cancel and Continue. Continue with an import
// asks for the key file in an open panel. Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controller/StackController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/RadioView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Ui/KeySetup/KeySetup.hpp"

namespace Main::Ui::KeySetup::Initial {

class ControllerDelegate : public virtual Interface {
 public:
  virtual Purpose InitialController_GetPurpose() = 0;
  virtual StackController* InitialController_GetStackController() = 0;
  virtual void InitialController_Cancel() = 0;
  virtual void InitialController_ContinueToNew() = 0;
  virtual void InitialController_ContinueToImport(FileSystem::Path const& path) = 0;
};

class Controller : public virtual Framer::PlainController {
 public:
  // An empty delegate stops the program.
  static std::shared_ptr<Controller> Create(std::weak_ptr<ControllerDelegate> delegate,
                                            std::shared_ptr<CoreAccess> core);

  // Applies the purpose, lays the page out and fits the sheet to it.
  virtual void Engage() = 0;
  // 500 points (rounded to pixels) by the bottom of "End". Engaged only.
  virtual Size GetPreferredSize() = 0;
  // Lays the page out again and fits the sheet to it.
  virtual void Relayout() = 0;
};

class ControllerImp : public Framer::PlainControllerImp,
                      public virtual Controller,
                      public virtual SystemButtonView::Delegate,
                      public virtual RadioView::GroupDelegate {
 public:
  ControllerImp(std::weak_ptr<ControllerDelegate> delegate, std::shared_ptr<CoreAccess> core);

  void PostInit() override;
  void Layout(double pixelsPerPoint) override;

  void Engage() override;
  Size GetPreferredSize() override;
  void Relayout() override;

  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override;
  void HandleSelectionChanged(RadioView::Group* group, RadioView::Instance* selected) override;

  // For tests and pictures.
  LabelView::Instance* GetIntroLabel() const { return introLabel_.get(); }
  RadioView::Instance* GetNewUserRadioButton() const { return newUserRadio_.get(); }
  RadioView::Instance* GetExistingUserRadioButton() const { return existingUserRadio_.get(); }
  RadioView::Group* GetRadioGroup() const { return radioGroup_.get(); }
  SystemButtonView::Instance* GetCancelButton() const { return cancelButton_.get(); }
  SystemButtonView::Instance* GetContinueButton() const { return continueButton_.get(); }

 private:
  std::shared_ptr<ControllerDelegate> LockDelegate() const;
  void UpdateNewWarningFlag();
  void UpdateContinueButton();
  void LayoutAndFit();
  void SelectKeyFile();

  std::weak_ptr<ControllerDelegate> delegate_;
  std::shared_ptr<CoreAccess> core_;
  std::shared_ptr<LabelView::Instance> introLabel_;
  std::shared_ptr<RadioView::Instance> newUserRadio_;
  std::shared_ptr<ImageView::Instance> newWarningImage_;
  std::shared_ptr<LabelView::Instance> newWarningLabel_;
  std::shared_ptr<RadioView::Instance> existingUserRadio_;
  std::shared_ptr<RadioView::Group> radioGroup_;
  std::shared_ptr<SystemButtonView::Instance> cancelButton_;
  std::shared_ptr<SystemButtonView::Instance> continueButton_;
  std::shared_ptr<BoxView::Instance> end_;
};

}  // namespace Main::Ui::KeySetup::Initial
