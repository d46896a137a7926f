// Main::Ui::ToolbarSplitPopUpView: a two-part toolbar button. The left part
// shows a glyph and toggles between mode 0 and mode 1; the right part shows a
// disclosure arrow and pops up, under the left part, a menu with one item per
// mode, the current one checked. A mode the user chooses (with either part)
// is reported once to the delegate; the program's own SetMode is silent. The
// control also makes a label for its owner to register and place. The parts
// are placed by "ToolbarSplitPopUpView.layout". Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/Image.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Ui/Toolbar/NamedSubviews.hpp"

namespace Main::Ui {

class ToolbarSplitPopUpView;

class ToolbarSplitPopUpViewDelegate : public virtual Interface {
 public:
  // The user chose another mode; read it with GetMode.
  virtual void ToolbarSplitPopUpView_HandleModeChanged(std::shared_ptr<ToolbarSplitPopUpView> const& control) = 0;
};

class ToolbarSplitPopUpView : public virtual BoxView::Instance {
 public:
  using View::SetDelegate;

  // Held weakly; one that was given and is gone when the control reports stops the program.
  virtual void SetDelegate(std::shared_ptr<ToolbarSplitPopUpViewDelegate> const& delegate) = 0;
  // Index 0: the title of item 0; any other index: the title of item 1.
  virtual void SetItemTitle(int32_t index, Main::String const& title) = 0;
  // The left part's glyph and the image shown instead in mode 1 in the main
  // window (none: no image there); appends the two menu items with the titles
  // given so far (a second call appends two more).
  virtual void Setup(FileResource::ImageName imageName, std::optional<Image> const& onImageQ) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual uint32_t GetMode() = 0;
  virtual void SetMode(uint32_t mode) = 0;
  virtual std::shared_ptr<LabelView::Instance> GetLabelView() = 0;
  // The label's text, which also names the control's parts for assistive technology.
  virtual void SetTitle(Main::String const& title) = 0;
};

class ToolbarSplitPopUpViewImp : public BoxView::InstanceImp,
                                 public NamedSubviewsMixin,
                                 public virtual ToolbarSplitPopUpView,
                                 public virtual CustomButtonView::Delegate,
                                 public virtual ContextMenuDelegate {
 public:
  using ToolbarSplitPopUpView::SetDelegate;

  static std::shared_ptr<ToolbarSplitPopUpView> Make();

  void PostInit() override;
  void HandleLayout(double pixelsPerPoint) override;
  void HandleWindowChanged(Window* newWindowOrNull) override;
  void HandleWindowFrontnessChanged(WindowFrontness frontness) override;

  void SetDelegate(std::shared_ptr<ToolbarSplitPopUpViewDelegate> const& delegate) override;
  void SetItemTitle(int32_t index, Main::String const& title) override;
  void Setup(FileResource::ImageName imageName, std::optional<Image> const& onImageQ) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  uint32_t GetMode() override;
  void SetMode(uint32_t mode) override;
  std::shared_ptr<LabelView::Instance> GetLabelView() override;
  void SetTitle(Main::String const& title) override;

  // From its own parts; anything else stops the program.
  void HandleCustomButtonViewPress(CustomButtonView::Instance* button) override;
  void HandleContextMenuItemSelected(Menu* menu, long long itemId) override;
  void HandleContextMenuShownFlagChanged(Menu* menu, bool shown) override;

  // The menu, for the program's checks of what it shows.
  Menu* GetMenu() const { return menu_.get(); }

 private:
  void SelectMode(uint32_t mode);
  void UpdateMenuItemStates();
  void UpdateAppearance();

  OptionalWeakDelegate<ToolbarSplitPopUpViewDelegate> delegate_;
  bool enabled_ = true;
  uint32_t mode_ = 0;
  Main::String itemTitle0_;
  Main::String itemTitle1_;
  std::optional<FileResource::ImageName> imageName_;
  std::optional<Image> onImage_;
  std::shared_ptr<CustomButtonView::Instance> left_;
  std::shared_ptr<CustomButtonView::Instance> right_;
  std::shared_ptr<LabelView::Instance> label_;
  std::shared_ptr<Menu> menu_;
};

}  // namespace Main::Ui
