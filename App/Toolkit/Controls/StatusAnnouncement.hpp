// What a screen says to assistive technology of work as it happens (a run
// begins, a step ends, a page appears), in the words the screen shows for it.
//
// A screen reader hears of a change in a label only when the label has the
// keyboard focus; what changes elsewhere on the screen it reads when a
// notification appears. So every window gets, at its first announcement, a
// status bar of no size holding notifications: each announcement is a new
// notification named by its message and shown, which a screen reader speaks
// at once and without a role name (a notification inside a status bar), while
// the keyboard focus stays where it is. The last few stay in the window (the
// newest shown, the others hidden), so that a screen reader that asks for an
// announcement's name a moment later still finds it, and its status-bar
// command reads the latest one again.
//
// Announcements are made once the current pass of the event loop is done and
// what it left for the next pass has run (the layout, the focus given to a new
// page's first control), with the layout brought up to date: a screen reader
// speaks a change of focus first and the announcement after it, which cuts
// short whatever it was saying. The messages of one pass go out as one, in
// order (each a sentence of its own), so that none cuts another short, and a
// message given twice in one pass goes out once. A message is said only when
// its view shows, either when it is given or once the pass is done: a view
// that is hidden or lies clipped away (a progress strip of an activity that
// does not show) says nothing, and neither does a view whose window was never
// shown. A message from a sheet goes to the window the sheet is shown over,
// also when the sheet has closed meanwhile (one that ends with it): a screen
// reader would read a whole dialog again before each notification in it. Main
// thread only.
#pragma once

#include "CommonCpp/String.hpp"

namespace Main::Ui {

class View;

// An empty message says nothing, and so does a view whose native widget is not
// made yet; a null view, or one without a core, stops the program.
void AnnounceStatus(View* view, String const& message);

}  // namespace Main::Ui
