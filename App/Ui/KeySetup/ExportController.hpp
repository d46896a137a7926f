// The key export sheet: asks for a passphrase twice, seals the secret key with
// it into a key file at the path the settings section chose, and keeps that
// file readable by its owner only. Main thread only; the key derivation and
// the write run synchronously in the button or Return handler.
#pragma once

#include <memory>
#include <optional>

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Controls/SystemButtonView.hpp"
#include "Toolkit/Controls/TextFieldView.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/Panels/Alert.hpp"
#include "Ui/KeySetup/KeySetup.hpp"

namespace Main::Ui::KeySetup::Export {

class ControllerDelegate : public virtual Interface {
 public:
  // The sheet is finished: cancelled, exported, or a failure alert dismissed.
  virtual void KeyExport_HandleDone() = 0;
};

class Controller : public virtual Framer::PlainController {
 public:
  // An empty delegate or a null core stops the program.
  static std::shared_ptr<Controller> Create(std::weak_ptr<ControllerDelegate> delegate,
                                            std::shared_ptr<CoreAccess> core);

  // Shows the sheet for the target path with both fields empty. Engaged already stops the program.
  virtual void Engage(FileSystem::Path const& path) = 0;
  // 500 points (rounded to pixels) by the bottom of "End". Engaged only.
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
  // Escape and the sheet's close button.
  void HandleCloseRequest() override;
  // Escape cancels; Return exports after the full check.
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) override;

  void Engage(FileSystem::Path const& path) override;
  Size GetPreferredSize() override;

  void SystemButtonView_HandlePressed(SystemButtonView::Instance* sender) override;
  void TextFieldView_HandleTextChanged(TextFieldView::Instance* field) override;
  void TextFieldView_HandleEnter(TextFieldView::Instance* field) override;
  void TextFieldView_HandleUnfocused(TextFieldView::Instance* field) override;

  // For tests and pictures.
  TextFieldView::Instance* GetPassphraseField() const { return passphraseField_.get(); }
  TextFieldView::Instance* GetConfirmationField() const { return confirmationField_.get(); }
  LabelView::Instance* GetMismatchLabel() const { return mismatchLabel_.get(); }
  SystemButtonView::Instance* GetCancelButton() const { return cancelButton_.get(); }
  SystemButtonView::Instance* GetExportButton() const { return exportButton_.get(); }
  std::optional<FileSystem::Path> const& GetPathQ() const { return pathQ_; }

 private:
  void CheckField(TextFieldView::Instance* field) const;
  void RunTypingCheck();
  void RunFullCheck();
  void ExportIfEnabled();
  void Export();
  void Fail(AlertStyle style, char const* message, char const* informativeText);
  void Finish();

  std::weak_ptr<ControllerDelegate> delegate_;
  std::shared_ptr<CoreAccess> core_;
  std::shared_ptr<LabelView::Instance> introLabel_;
  std::shared_ptr<LabelView::Instance> passphraseLabel_;
  std::shared_ptr<TextFieldView::Instance> passphraseField_;
  std::shared_ptr<LabelView::Instance> confirmationLabel_;
  std::shared_ptr<TextFieldView::Instance> confirmationField_;
  std::shared_ptr<LabelView::Instance> mismatchLabel_;
  std::shared_ptr<SystemButtonView::Instance> cancelButton_;
  std::shared_ptr<SystemButtonView::Instance> exportButton_;
  std::shared_ptr<BoxView::Instance> end_;
  std::optional<FileSystem::Path> pathQ_;
};

}  // namespace Main::Ui::KeySetup::Export
