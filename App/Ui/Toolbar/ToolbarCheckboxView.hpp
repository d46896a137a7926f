// Main::Ui::ToolbarCheckboxView: a checkbox on a toolbar button's background
// with a disclosure arrow. Clicking the box changes its state as any
// checkbox's; pressing the background pops up "Select All" / "Deselect All",
// which set the state to on or off. Only the user's real changes reach the
// delegate, which then reads GetState. The control also makes a label for its
// owner to register and place. The parts are placed by
// "ToolbarCheckboxView.layout". Main thread only.
#pragma once

#include <memory>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Interface.hpp"
#include "Toolkit/Controls/BoxView.hpp"
#include "Toolkit/Controls/CheckboxView.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/Controls/ImageView.hpp"
#include "Toolkit/Controls/LabelView.hpp"
#include "Toolkit/Menu/Menu.hpp"
#include "Ui/Toolbar/NamedSubviews.hpp"

namespace Main::Ui {

class ToolbarCheckboxView;

class ToolbarCheckboxViewDelegate : public virtual Interface {
 public:
  virtual void ToolbarCheckboxView_HandleStateChanged(ToolbarCheckboxView* control) = 0;
};

class ToolbarCheckboxView : public virtual BoxView::Instance {
 public:
  using View::SetDelegate;

  // Empty when none was given; one given and since gone stops the program.
  // (GetDelegateQ is the view's own.)
  virtual std::shared_ptr<ToolbarCheckboxViewDelegate> GetCheckboxDelegateQ() = 0;
  // Held weakly.
  virtual void SetDelegate(std::shared_ptr<ToolbarCheckboxViewDelegate> const& delegate) = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual CheckboxView::State GetState() = 0;
  // Shows the state; the delegate is not told.
  virtual void SetState(CheckboxView::State state) = 0;
  virtual std::shared_ptr<LabelView::Instance> GetLabelView() = 0;
  // The label's text, which also names the control's parts for assistive technology.
  virtual void SetTitle(Main::String const& title) = 0;
};

class ToolbarCheckboxViewImp : public BoxView::InstanceImp,
                               public NamedSubviewsMixin,
                               public virtual ToolbarCheckboxView,
                               public virtual CustomButtonView::Delegate,
                               public virtual CheckboxView::Delegate,
                               public virtual ContextMenuDelegate {
 public:
  using ToolbarCheckboxView::SetDelegate;

  static std::shared_ptr<ToolbarCheckboxView> Make();

  void PostInit() override;
  void HandleLayout(double pixelsPerPoint) override;
  void HandleWindowChanged(Window* newWindowOrNull) override;
  void HandleWindowFrontnessChanged(WindowFrontness frontness) override;

  std::shared_ptr<ToolbarCheckboxViewDelegate> GetCheckboxDelegateQ() override;
  void SetDelegate(std::shared_ptr<ToolbarCheckboxViewDelegate> const& delegate) override;
  bool IsEnabled() override;
  void SetEnabled(bool enabled) override;
  CheckboxView::State GetState() override;
  void SetState(CheckboxView::State state) override;
  std::shared_ptr<LabelView::Instance> GetLabelView() override;
  void SetTitle(Main::String const& title) override;

  // From its own parts; anything else stops the program.
  void HandleCustomButtonViewPress(CustomButtonView::Instance* button) override;
  void HandleCheckboxViewStateChange(CheckboxView::Instance* sender) override;
  void HandleContextMenuItemSelected(Menu* menu, long long itemId) override;
  void HandleContextMenuShownFlagChanged(Menu* menu, bool shown) override;

  // The menu, for the program's checks of what it shows.
  Menu* GetMenu() const { return menu_.get(); }

 private:
  void ReportStateChanged();
  void UpdateAppearance();

  OptionalWeakDelegate<ToolbarCheckboxViewDelegate> delegate_;
  bool enabled_ = true;
  std::shared_ptr<CustomButtonView::Instance> button_;
  std::shared_ptr<CheckboxView::Instance> checkbox_;
  std::shared_ptr<ImageView::Instance> disclosure_;
  std::shared_ptr<LabelView::Instance> label_;
  std::shared_ptr<Menu> menu_;
};

}  // namespace Main::Ui
