// Main::Ui::ToolbarButtonView::Holder: a toolbar button of a screen: a custom
// button showing a tinted catalogue glyph on the toolbar's button background,
// and a label under it with the button's title. The holder makes both and
// hands them to its delegate (the screen) to register under the given names;
// the screen places them with its layout. Their look follows the enabled flag
// and the window's frontness. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui::ToolbarButtonView {

// The screen: registers each view under its name and adds it to its root view.
class HolderDelegate : public virtual Interface {
 public:
  virtual void ToolbarButtonViewHolder_AddNamedView(std::shared_ptr<View> const& view, Main::String const& name) = 0;
};

using ButtonConfigurer = std::function<void(std::shared_ptr<CustomButtonView::Instance> const& button)>;

class Holder : public virtual Interface {
 public:
  virtual CustomButtonView::Instance* GetButtonView() = 0;
  virtual std::shared_ptr<LabelView::Instance> GetLabelView() = 0;
  // The button's delegate, then the configurer (may be empty) on the button,
  // then the label's text and the button's glyph.
  virtual void Configure(FileResource::ImageName imageName, Main::String const& title,
                         std::shared_ptr<CustomButtonView::Delegate> const& buttonDelegate,
                         ButtonConfigurer const& configurer) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // The button's flag; setting shows or hides the button and the label together.
  virtual bool IsVisible() = 0;
  virtual void SetVisible(bool visible) = 0;
};

class HolderImp : public std::enable_shared_from_this<HolderImp>,
                  public Initable,
                  public virtual Holder,
                  public virtual ViewDelegate {
 public:
  // A delegate reference that is empty (or already gone) stops the program,
  // and so does a delegate gone before the views are handed to it.
  static std::shared_ptr<Holder> Make(std::weak_ptr<HolderDelegate> delegate, Main::String buttonName,
                                      Main::String labelName);

  HolderImp(std::weak_ptr<HolderDelegate> delegate, Main::String buttonName, Main::String labelName);

  void PostInit() override;
  void Deinit() override;

  CustomButtonView::Instance* GetButtonView() override;
  std::shared_ptr<LabelView::Instance> GetLabelView() override;
  void Configure(FileResource::ImageName imageName, Main::String const& title,
                 std::shared_ptr<CustomButtonView::Delegate> const& buttonDelegate,
                 ButtonConfigurer const& configurer) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  bool IsVisible() override;
  void SetVisible(bool visible) override;

  // ViewDelegate of the button.
  void HandleLayout(View* view, double pixelsPerPoint) override;
  void HandleWindowChanged(View* view, Window* newWindowOrNull) override;
  void HandleWindowFrontnessChanged(View* view, WindowFrontness frontness) override;

 private:
  void UpdateAppearance();

  std::weak_ptr<HolderDelegate> delegate_;
  Main::String buttonName_;
  Main::String labelName_;
  std::shared_ptr<CustomButtonView::Instance> button_;
  std::shared_ptr<LabelView::Instance> label_;
  std::optional<FileResource::ImageName> imageName_;
};

}  // namespace Main::Ui::ToolbarButtonView
