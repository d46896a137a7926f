// The key import page: asks for the passphrase of a key file, opens the file
// with it and stores the key through the key manager. A page of the key
// set-up flow (mode KeySetup, with Back) or a sheet of its own for a key file
// handed to the program (mode OpenedKeyFile). A wrong passphrase keeps the
// page up for another try; every other failure is reported after its alert.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controller/StackController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Ui/KeySetup/KeySetup.hpp"

namespace Main::Ui::KeySetup::Import {

enum class Mode : uint32_t {
  KeySetup = 0,       // a page of the key set-up stack
  OpenedKeyFile = 1,  // a sheet of the primary window
};

class ControllerDelegate : public virtual Interface {
 public:
  // Mode KeySetup only: the stack that shows the page.
  virtual StackController* KeyImport_GetStackController() = 0;
  virtual void KeyImport_HandleBack() = 0;
  virtual void KeyImport_HandleCancel() = 0;
  // The key is in the keyring and loaded.
  virtual void KeyImport_HandleSucceeded() = 0;
  // The user dismissed the alert of a failure.
  virtual void KeyImport_HandleFailed() = 0;
};

class Controller : public virtual Framer::PlainController {
 public:
  // An empty delegate stops the program.
  static std::shared_ptr<Controller> Create(std::weak_ptr<ControllerDelegate> delegate,
                                            std::shared_ptr<CoreAccess> core);

  // Shows the page for the key file, with an empty passphrase field.
  virtual void Engage(Mode mode, FileSystem::Path const& path) = 0;
  // Engaged only.
  virtual Size GetPreferredSize() = 0;
};

class ControllerImp : public Framer::PlainControllerImp,
                      public virtual Controller,
                      public virtual SystemButtonView::Delegate,
                      public virtual TextFieldView::Delegate {
 public:
  ControllerImp(std::weak_ptr<ControllerDelegate> delegate, std::shared_ptr<CoreAccess> core);

  void PostInit() override;
  void Layout(double pixelsPerPoint) override;
  String GetTitle() override;
  std::optional<String> GetSheetNameQ() override { return GetTitle(); }
  // The user closed the sheet (mode OpenedKeyFile): Cancel.
  void HandleCloseRequest() override;
  // The field takes the focus once the page is in its window.
  void HandleWindowChanged(Window* newWindowOrNull) override;
  using Framer::PlainControllerImp::HandleWindowChanged;

  void Engage(Mode mode, FileSystem::Path const& path) override;
  Size GetPreferredSize() override;

  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override;
  void TextFieldView_HandleTextChanged(TextFieldView::Instance* field) override;
  void TextFieldView_HandleUnfocused(TextFieldView::Instance* field) override;
  void TextFieldView_HandleEnter(TextFieldView::Instance* field) override;

  // For tests and pictures.
  LabelView::Instance* GetIntroLabel() const { return introLabel_.get(); }
  TextFieldView::Instance* GetPassphraseField() const { return passphraseField_.get(); }
  SystemButtonView::Instance* GetBackButton() const { return backButton_.get(); }
  SystemButtonView::Instance* GetCancelButton() const { return cancelButton_.get(); }
  SystemButtonView::Instance* GetImportButton() const { return importButton_.get(); }
  Mode GetModeQ() const { return mode_; }
  std::optional<FileSystem::Path> const& GetPathQ() const { return pathQ_; }

 private:
  std::shared_ptr<ControllerDelegate> LockDelegate() const;
  void FitHeight();
  void UpdateImportButton();
  void Cancel();
  void Import();
  // A one-button critical alert; after OK the delegate hears of the failure
  // unless the page stays up.
  void ShowAlert(String const& message, String const& informativeText, bool reportFailure);

  std::weak_ptr<ControllerDelegate> delegate_;
  std::shared_ptr<CoreAccess> core_;
  std::shared_ptr<LabelView::Instance> introLabel_;
  std::shared_ptr<LabelView::Instance> passphraseLabel_;
  std::shared_ptr<TextFieldView::Instance> passphraseField_;
  std::shared_ptr<SystemButtonView::Instance> backButton_;
  std::shared_ptr<SystemButtonView::Instance> cancelButton_;
  std::shared_ptr<SystemButtonView::Instance> importButton_;
  std::shared_ptr<BoxView::Instance> end_;
  Mode mode_ = Mode::KeySetup;
  std::optional<FileSystem::Path> pathQ_;
};

}  // namespace Main::Ui::KeySetup::Import
