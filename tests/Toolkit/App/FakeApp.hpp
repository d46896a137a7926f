// An application object for tests: records the hooks it hears in a log,
// answers its own main-menu items from a table, and walks fake front windows.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Toolkit/App/AppImpBase.hpp"
#include "Toolkit/Menu/Menu.hpp"

namespace Main::Ui::Testing {

// Stand-ins for windows: the walk compares window pointers and hands them to
// the front-window source, which never reads through them.
inline Window* FakeWindow(int index) {
  static int tokens[8];
  return reinterpret_cast<Window*>(&tokens[index]);
}

inline std::shared_ptr<Window> FakeSharedWindow(int index) {
  return std::shared_ptr<Window>(std::make_shared<int>(0), FakeWindow(index));
}

// A link that logs its name and answers what it was told.
class FakeLink final : public MainMenuChainLink {
 public:
  FakeLink(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

  std::optional<bool> resolveAnswer;
  bool handleAnswer = false;

  std::optional<bool> RemainingChainResolveMainMenuItemEnabledFlagQ(long long, Menu*) override {
    log_->push_back(name_);
    return resolveAnswer;
  }
  bool RemainingChainHandleMainMenuItemSelected(long long) override {
    log_->push_back(name_);
    return handleAnswer;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// A link that is its own answer followed by the links behind it, the way
// window cores and controllers are built.
class FakeCompositeLink final : public MainMenuChainLink {
 public:
  FakeCompositeLink(std::string name, std::vector<std::string>* log, std::vector<MainMenuChainLink*> behind)
      : own_(std::move(name), log), behind_(std::move(behind)) {}

  FakeLink& Own() { return own_; }

  std::optional<bool> RemainingChainResolveMainMenuItemEnabledFlagQ(long long itemId, Menu* menu) override {
    return ResolveMainMenuItemEnabledFlagAlongLinksQ(
        [this](MainMenuChainLinkVisitor const& v) { Visit(v); },
        [&] { return own_.RemainingChainResolveMainMenuItemEnabledFlagQ(itemId, menu); }, itemId, menu);
  }
  bool RemainingChainHandleMainMenuItemSelected(long long itemId) override {
    return HandleMainMenuItemSelectedAlongLinks(
        [this](MainMenuChainLinkVisitor const& v) { Visit(v); },
        [&] { return own_.RemainingChainHandleMainMenuItemSelected(itemId); }, itemId);
  }

 private:
  void Visit(MainMenuChainLinkVisitor const& visitor) {
    bool stop = false;
    visitor(nullptr, &stop);
    for (MainMenuChainLink* link : behind_) {
      if (stop) {
        return;
      }
      visitor(link, &stop);
    }
  }

  FakeLink own_;
  std::vector<MainMenuChainLink*> behind_;
};

class FakeFrontWindows final : public AppFrontWindows {
 public:
  Window* key = nullptr;
  Window* main = nullptr;
  std::set<Window*> withSheet;
  std::map<Window*, MainMenuChainLink*> links;

  Window* GetKeyWindowQ() override { return key; }
  Window* GetMainWindowQ() override { return main; }
  bool HasAttachedSheet(Window* window) override { return withSheet.count(window) != 0; }
  MainMenuChainLink* GetMainMenuChainLink(Window* window) override { return links.at(window); }
};

class FakeApp : public AppImpBase {
 public:
  std::vector<std::string> log;
  std::map<long long, bool> ownAnswers;
  std::set<long long> ownHandled;
  std::vector<TerminateReply> terminateReplies;  // answered in turn, then Now
  std::function<void()> setUpWindows;
  std::shared_ptr<Menu> mainMenu;

  FakeFrontWindows* InstallFakeFrontWindows() {
    auto windows = std::make_unique<FakeFrontWindows>();
    FakeFrontWindows* raw = windows.get();
    SetFrontWindows(std::move(windows));
    return raw;
  }

  TerminateReply ShouldTerminate() override {
    TerminateReply reply = TerminateReply::Now;
    if (!terminateReplies.empty()) {
      reply = terminateReplies.front();
      terminateReplies.erase(terminateReplies.begin());
    }
    log.push_back(reply == TerminateReply::Now ? "should-terminate:now" : "should-terminate:cancel");
    return reply;
  }
  void HandleWillFinishLaunching() override {
    AppImpBase::HandleWillFinishLaunching();
    log.push_back(GetFileResourceRegistry() != nullptr && GetAnimator() != nullptr ? "registry+animator" : "?");
  }
  void HandleWillTerminate() override {
    log.push_back("will-terminate");
    AppImpBase::HandleWillTerminate();
  }
  void PrepareFileResourceRegistry(FileResource::Registry* registry) override {
    log.push_back(registry == GetFileResourceRegistry() ? "catalogue" : "?");
  }
  void MakeMainMenu() override {
    log.push_back("make-menu");
    mainMenu = Menu::Make(MenuKind::Main);
    auto appMenu = Menu::Make(MenuKind::Main);
    appMenu->AddSystemSubmenu(4, SystemSubmenuKind::Services, MakeStringFromLiteral("Services"),
                              Menu::Make(MenuKind::Main));
    appMenu->AddItem(42, MakeStringFromLiteral("Own"));
    mainMenu->AddSubmenu(0, String(), appMenu);
    mainMenu->AddSubmenu(1, MakeStringFromLiteral("Window"), Menu::Make(MenuKind::Main));
  }
  void ReleaseMainMenu() override {
    log.push_back("release-menu");
    mainMenu.reset();
  }
  Menu* GetMainMenu() override { return mainMenu.get(); }
  std::optional<bool> ResolveOwnMainMenuItemEnabledFlagQ(long long itemId, Menu*) override {
    log.push_back("app");
    auto found = ownAnswers.find(itemId);
    return found == ownAnswers.end() ? std::nullopt : std::optional<bool>(found->second);
  }
  bool HandleOwnMainMenuItemSelected(long long itemId) override {
    log.push_back("app");
    return ownHandled.count(itemId) != 0;
  }
  void SetUpWindows() override {
    log.push_back(IsSettingUpWindows() ? "set-up-windows" : "?");
    if (setUpWindows) {
      setUpWindows();
    }
  }
  void TearDownWindows() override { log.push_back(IsRunning() ? "?" : "tear-down-windows"); }
};

}  // namespace Main::Ui::Testing
