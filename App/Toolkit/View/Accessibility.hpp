// What assistive technology (screen readers, voice control, switch access)
// announces of a view beyond what the control says of itself: a name where the
// control shows none of its own (a glyph button whose title is a label beside
// it, a field named by the label in front of it, an image that carries
// meaning), and a description that tells apart controls of the same name (the
// Source's and the Destination's "Change…"). A widget made anew for the view
// (a text field turned secure) keeps them. And whether a view has the
// keyboard focus. Main thread only.
#pragma once

#include "CommonCpp/String.hpp"

namespace Main::Ui {

class View;

// An empty text gives the control back its own name or none. A view without a
// core (not yet set up, or taken down) or a null view stops the program.
void SetAccessibleName(View* view, String const& name);
void SetAccessibleDescription(View* view, String const& description);

// Whether the view's own widget has the keyboard focus of its window.
bool HasKeyboardFocus(View* view);

}  // namespace Main::Ui
