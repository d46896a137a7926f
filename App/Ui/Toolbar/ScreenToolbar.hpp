// What a screen with toolbars does to set them up: each bar registered under
// the name its layout uses, and titled buttons whose titles sit centred under
// them. A screen calls these in its stacking order (a view registered later
// lies above the earlier ones). Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "CommonCpp/String.hpp"
#include "Toolkit/Controls/CustomButtonView.hpp"
#include "Toolkit/FileResource/ResourceNames.hpp"
#include "Toolkit/View/View.hpp"
#include "Ui/Toolbar/ToolbarButtonView.hpp"
#include "Ui/Toolbar/ToolbarView.hpp"

namespace Main::Ui {

// Registers a view under its name and adds it to the screen's root view.
using AddNamedViewFunction = std::function<void(View* view, Main::String const& name)>;

// A bar of the kind, handed to the screen as "TopToolbar" or "BottomToolbar".
std::shared_ptr<ToolbarView::Instance> MakeScreenToolbar(ToolbarView::Kind kind,
                                                         AddNamedViewFunction const& addNamedView);

// A toolbar button with its glyph and title, the title centred under it.
std::shared_ptr<ToolbarButtonView::Holder> MakeTitledToolbarButton(
    std::weak_ptr<ToolbarButtonView::HolderDelegate> const& holderDelegate,
    std::shared_ptr<CustomButtonView::Delegate> const& buttonDelegate, Main::String const& buttonName,
    Main::String const& labelName, FileResource::ImageName imageName, Main::String const& title);

}  // namespace Main::Ui
