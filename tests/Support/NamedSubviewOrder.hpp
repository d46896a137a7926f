// The stacking order of a screen's named views, as the screen tests check it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Toolkit/View/View.hpp"

namespace Main::Testing {

// The names the subviews of the screen's root view are registered under,
// bottom to top; "?" for a subview under no name.
template <class Screen>
std::vector<std::string> NamedSubviewOrder(Screen& screen) {
  std::map<Ui::View*, std::string> names;
  for (auto const& [name, view] : screen.GetViews()) {
    names[view] = name.GetStdString();
  }
  std::vector<std::string> order;
  for (std::shared_ptr<Ui::View> const& view : screen.GetRootView()->GetSubviews()) {
    order.push_back(names.contains(view.get()) ? names[view.get()] : "?");
  }
  return order;
}

}  // namespace Main::Testing
