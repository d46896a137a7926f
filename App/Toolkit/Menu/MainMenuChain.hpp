// The main-menu command chain: who decides whether a main-menu item is enabled
// and who carries it out. The application object asks itself first, then the
// front windows; a window asks its sheet alone, or else itself and then its
// root controller; a controller asks itself before its subcontrollers. The
// first answer wins; an item nobody answers is disabled.
#pragma once

#include <functional>
#include <optional>

#include "CommonCpp/Interface.hpp"

namespace Main::Ui {

class Menu;

// The entry of the chain; the application object implements it.
class MainMenuChain : public virtual Interface {
 public:
  // Whether the item is enabled; false when nobody answers. `menu` is the
  // (sub)menu holding the item, so a resolver may update its check mark.
  virtual bool ChainResolveMainMenuItemEnabledFlag(long long itemId, Menu* menu) = 0;
  // Carries out the item; nothing happens when nobody handles it.
  virtual void ChainHandleMainMenuItemSelected(long long itemId) = 0;
};

// One link of the chain: every window core and every controller. The
// "remaining chain" of a link is the link itself and everything behind it.
class MainMenuChainLink : public virtual Interface {
 public:
  // Empty leaves the item to the rest of the chain; a value ends the walk.
  virtual std::optional<bool> RemainingChainResolveMainMenuItemEnabledFlagQ(long long itemId,
                                                                            Menu* menu) = 0;
  // True means handled and ends the walk.
  virtual bool RemainingChainHandleMainMenuItemSelected(long long itemId) = 0;
};

// A walk over links: the visitor gets each link (null stands for the owner of
// the walk itself) and a stop flag shared by the whole walk.
using MainMenuChainLinkVisitor = std::function<void(MainMenuChainLink* link, bool* stop)>;

// Runs the remaining chain of a composite link. `forEachLink` visits the
// links in chain order (null for the owner itself); `ownResolveQ` answers for
// the owner. The first value met is the answer; empty when none.
std::optional<bool> ResolveMainMenuItemEnabledFlagAlongLinksQ(
    std::function<void(MainMenuChainLinkVisitor const&)> const& forEachLink,
    std::function<std::optional<bool>()> const& ownResolveQ, long long itemId, Menu* menu);

// The same walk for a selection: the first link that handles it ends it.
bool HandleMainMenuItemSelectedAlongLinks(
    std::function<void(MainMenuChainLinkVisitor const&)> const& forEachLink,
    std::function<bool()> const& ownHandle, long long itemId);

}  // namespace Main::Ui
