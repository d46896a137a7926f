// The About window's content: the program's icon, name and version, a link to
// its web site and the copyright notice, laid out by "About.layout" in a
// content 400 points wide (rounded to pixels) and as tall as "End". Escape
// without modifiers closes the window. As the window opens, assistive
// technology is told its version and copyright notice. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Geometry.hpp"

namespace Main::Ui::About {

// The product's web site: the About link (shown without its scheme) and the
// Help menu open it.
inline constexpr char kWebsiteAddress[] = "https://quorvane.example.org";
inline constexpr double kContentWidthPt = 400;

// The site's address as the link shows it: without "https://".
String MakeLinkText(String const& address);
// "Version %*%" with the version, or empty without one.
String MakeVersionText(std::optional<String> const& version);

class ControllerDelegate : public virtual Interface {};

class Controller : public virtual Framer::PlainController {
 public:
  // Sizes the content for the root view's own density. Engaged already stops the program.
  virtual void Engage() = 0;
  // The content's size at the density, after a layout pass for it. Engaged only.
  virtual Size GetSizeForPixelsPerPoint(double pixelsPerPoint) = 0;
};

// An empty delegate stops the program.
std::shared_ptr<Controller> MakeController(std::weak_ptr<ControllerDelegate> delegate);

class ControllerImp : public Framer::PlainControllerImp,
                      public virtual Controller,
                      public virtual CustomButtonView::Delegate {
 public:
  explicit ControllerImp(std::weak_ptr<ControllerDelegate> delegate);

  void PostInit() override;
  void Layout(double pixelsPerPoint) override;
  bool HandleKeyboardInput(KeyboardInput const& input, KeyboardInputExtraState const& extraState) override;

  void Engage() override;
  Size GetSizeForPixelsPerPoint(double pixelsPerPoint) override;

  // The window has just been shown: a screen reader reads of a window that
  // opens its title and the control that takes the focus (the link), so it is
  // told the rest of what the window says, the version and the notice, once
  // the window is in front (what it says of the window's coming to the front
  // would cut the telling short).
  void AnnounceShown();
  using Framer::PlainControllerImp::HandleWindowFrontnessChanged;
  void HandleWindowFrontnessChanged(WindowFrontness frontness) override;

  // Opens the full address of the site; another sender stops the program.
  void HandleCustomButtonViewPress(CustomButtonView::Instance* button) override;

  // For tests and pictures.
  ImageView::Instance* GetLogoImage() const { return logo_.get(); }
  LabelView::Instance* GetTitleLabel() const { return title_.get(); }
  LabelView::Instance* GetSubtitleLabel() const { return subtitle_.get(); }
  CustomButtonView::Instance* GetLinkButton() const { return link_.get(); }
  LabelView::Instance* GetCopyrightLabel() const { return copyright_.get(); }
  BoxView::Instance* GetEnd() const { return end_.get(); }
  // The opener of the site's address (the desktop's by default).
  void SetUrlOpenerForTesting(std::function<void(String const&)> opener) { openUrl_ = std::move(opener); }

 private:
  void SizeForPixelsPerPoint(double pixelsPerPoint);
  void RegisterNamedView(char const* name, View* view);
  void Announce();

  std::weak_ptr<ControllerDelegate> delegate_;
  std::shared_ptr<ImageView::Instance> logo_;
  std::shared_ptr<LabelView::Instance> title_;
  std::shared_ptr<LabelView::Instance> subtitle_;
  std::shared_ptr<CustomButtonView::Instance> link_;
  std::shared_ptr<LabelView::Instance> copyright_;
  std::shared_ptr<BoxView::Instance> end_;
  std::function<void(String const&)> openUrl_;
  // Shown, and not yet told, until the window comes to the front.
  bool announceInFront_ = false;
};

}  // namespace Main::Ui::About
