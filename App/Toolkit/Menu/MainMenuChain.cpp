/*
 * Walks a composite link's chain with a visitor that the caller supplies. At each step it asks the
 * owner (a null link) or the link, and raises the stop flag on the first answer.
 */
#include "Toolkit/Menu/MainMenuChain.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Ui {

std::optional<bool> ResolveMainMenuItemEnabledFlagAlongLinksQ(
    std::function<void(MainMenuChainLinkVisitor const&)> const& forEachLink,
    std::function<std::optional<bool>()> const& ownResolveQ, long long itemId, Menu* menu) {
  CHECK(forEachLink);
  CHECK(ownResolveQ);
  std::optional<bool> answer;
  forEachLink([&](MainMenuChainLink* link, bool* stop) {
    CHECK(stop != nullptr);
    // Each visit overwrites answer, so the value returned is that of the last link visited. It is
    // the first value met only when forEachLink ends the walk once *stop is set.
    answer = link == nullptr ? ownResolveQ()
                             : link->RemainingChainResolveMainMenuItemEnabledFlagQ(itemId, menu);
    if (answer.has_value()) {
      *stop = true;
    }
  });
  return answer;
}

bool HandleMainMenuItemSelectedAlongLinks(
    std::function<void(MainMenuChainLinkVisitor const&)> const& forEachLink,
    std::function<bool()> const& ownHandle, long long itemId) {
  CHECK(forEachLink);
  CHECK(ownHandle);
  bool handled = false;
  forEachLink([&](MainMenuChainLink* link, bool* stop) {
    CHECK(stop != nullptr);
    handled = link == nullptr ? ownHandle() : link->RemainingChainHandleMainMenuItemSelected(itemId);
    if (handled) {
      *stop = true;
    }
  });
  return handled;
}

}  // namespace Main::Ui
