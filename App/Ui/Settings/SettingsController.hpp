// The Settings screen: a top bar holding a segmented control with the one
// segment "Secret Key", and below it the selected segment's content, the
// secret-key section. The primary window makes the screen on its first
// display, engages it then and refreshes it each time it shows it. The screen
// owns the section, installs it on engage and takes it down on disengage,
// keeping the same section object for the next engage. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/SegmentorView.hpp"
#include "Ui/KeySetup/KeySetup.hpp"
#include "Ui/KeySetup/SettingsSection.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"

namespace Main::Ui::Settings {

// Nothing is asked of the primary window yet.
class ControllerDelegate : public virtual Interface {};

class Controller : public virtual Framer::PlainController {
 public:
  // A null delegate or core stops the program.
  static std::shared_ptr<Controller> Create(std::shared_ptr<ControllerDelegate> const& delegate,
                                            std::shared_ptr<KeySetup::CoreAccess> core);

  // Selects "Secret Key" and installs its section, which reads the key state.
  virtual void Engage() = 0;
  // The installed section reads the key state again.
  virtual void Refresh() = 0;
};

// The segments, by index.
enum class Segment : uint32_t {
  SecretKey = 0,
};

class ControllerImp final : public Framer::PlainControllerImp,
                            public virtual Controller,
                            public virtual SegmentorView::Delegate,
                            public virtual KeySetup::Settings::ControllerDelegate {
 public:
  ControllerImp(std::weak_ptr<Ui::Settings::ControllerDelegate> delegate, std::shared_ptr<KeySetup::CoreAccess> core);

  void PostInit() override;
  void Layout(double pixelsPerPoint) override;
  void Disengage() override;

  void Engage() override;
  void Refresh() override;

  void HandleSegmentorViewSelectionChange(SegmentorView::Instance* segmentor) override;

  // For tests and pictures.
  ToolbarView::Instance* GetToolbar() const { return toolbar_.get(); }
  SegmentorView::Instance* GetSegmentor() const { return segmentor_.get(); }
  KeySetup::Settings::Controller* GetKeySettingsSectionQ() const { return keySettingsSection_.get(); }
  Ui::Controller* GetInstalledSegmentControllerQ() const { return installed_; }

 private:
  KeySetup::Settings::Controller* GetOrMakeKeySettingsSection();
  void InstallSelectedSegment();
  void RemoveInstalledSegment();

  std::weak_ptr<Ui::Settings::ControllerDelegate> delegate_;
  std::shared_ptr<KeySetup::CoreAccess> core_;
  std::shared_ptr<ToolbarView::Instance> toolbar_;
  std::shared_ptr<SegmentorView::Instance> segmentor_;
  std::shared_ptr<KeySetup::Settings::Controller> keySettingsSection_;
  Segment selected_ = Segment::SecretKey;
  Ui::Controller* installed_ = nullptr;
};

}  // namespace Main::Ui::Settings
