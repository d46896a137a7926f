/*
 * Factories a screen uses for its toolbars. One makes a bar, sets its kind and registers it
 * through the screen's callback. The other makes a button holder, which hands its own parts to its
 * delegate while it is made, then configures it and centres its title.
 */
#include "Ui/Toolbar/ScreenToolbar.hpp"

namespace Main::Ui {

std::shared_ptr<ToolbarView::Instance> MakeScreenToolbar(ToolbarView::Kind kind,
                                                         AddNamedViewFunction const& addNamedView) {
  std::shared_ptr<ToolbarView::Instance> const toolbar = ToolbarView::InstanceImp::Make();
  toolbar->SetKind(kind);
  // Only Top gives "TopToolbar"; every other kind is registered as "BottomToolbar".
  addNamedView(toolbar.get(),
               Main::String(kind == ToolbarView::Kind::Top ? "TopToolbar" : "BottomToolbar"));
  return toolbar;
}

std::shared_ptr<ToolbarButtonView::Holder> MakeTitledToolbarButton(
    std::weak_ptr<ToolbarButtonView::HolderDelegate> const& holderDelegate,
    std::shared_ptr<CustomButtonView::Delegate> const& buttonDelegate, Main::String const& buttonName,
    Main::String const& labelName, FileResource::ImageName imageName, Main::String const& title) {
  std::shared_ptr<ToolbarButtonView::Holder> const holder =
      ToolbarButtonView::HolderImp::Make(holderDelegate, buttonName, labelName);
  // The empty configurer leaves the button as the holder made it.
  holder->Configure(imageName, title, buttonDelegate, {});
  holder->GetLabelView()->SetHalignment(Halignment::Center);
  return holder;
}

}  // namespace Main::Ui
