// What assistive technology sees of the toolkit's lists: the list's scroll
// view is a list, and each row a list item named by the texts it shows, with
// its selected state; a row that a click selects (a sidebar entry) can be
// pressed through accessibility, which goes down the road of a click.
// Main thread only.
#pragma once

namespace Main::Ui::List {

// Installs the accessibility factory of lists and rows; later calls do nothing.
void InstallListAccessibility();

}  // namespace Main::Ui::List
