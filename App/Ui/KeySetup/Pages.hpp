// Helpers of the key pages: registering a named view, the page width, the
// preferred size and fitting the presenting stack or window to the content.
#pragma once

#include "Toolkit/Controller/FramerController.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/KeyboardInput.hpp"

namespace Main::Ui {
class StackController;
class View;
}  // namespace Main::Ui

namespace Main::Ui::KeySetup {

// The type of key files in the panels: "encrypted-key".
inline constexpr char kEncryptedKeyExtension[] = "encrypted-key";

// Registers the view under the name in the tables and appends it to the root view.
void RegisterView(Framer::LayoutTables& tables, View* root, char const* name, View* view);
// Sets the root view's width to the page width, rounded to its pixels.
void SetRootWidthToPage(View* root);
// The page width by the bottom of "End".
Size PagePreferredSize(View* root, View* end);
// Gives the stack's root view and then the page's the content height, and
// has the stack refit its window.
void FitStackToPage(StackController* stack, View* root, View* end);

}  // namespace Main::Ui::KeySetup
