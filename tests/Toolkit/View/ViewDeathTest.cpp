// Broken preconditions of the view tree stop the program.
#include <gtest/gtest.h>

#include <functional>

#include "Toolkit/View/ViewTestViews.hpp"
#include "Toolkit/Window/WindowImp.hpp"

namespace Main::Ui {
namespace {

using Testing::Log;
using Testing::MakeLoggingView;

struct DeathCase {
  char const* name;
  std::function<void()> run;
};

void ExpectEachCaseDies(std::vector<DeathCase> const& cases) {
  for (DeathCase const& c : cases) {
    EXPECT_DEATH(c.run(), "Check failed") << c.name;
  }
}

TEST(ViewDeathTest, SubviewOperations) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<View> root = MakeLoggingView("root", &log);
  std::shared_ptr<View> other = MakeLoggingView("other", &log);
  std::shared_ptr<View> child = MakeLoggingView("child", &log);
  std::shared_ptr<View> loose = MakeLoggingView("loose", &log);
  std::shared_ptr<View> windowRoot = MakeLoggingView("windowRoot", &log);
  std::shared_ptr<WindowImp> window = WindowImp::Make();
  window->SetRootViewQ(windowRoot);
  other->AddSubviewPtr(child.get());
  ExpectEachCaseDies({
      {"insert null", [&] { root->InsertSubviewPtrAtIndex(nullptr, 0); }},
      {"insert at -1", [&] { root->InsertSubviewPtrAtIndex(loose.get(), -1); }},
      {"insert past the end", [&] { root->InsertSubviewPtrAtIndex(loose.get(), 1); }},
      {"insert a view with a superview", [&] { root->AddSubviewPtr(child.get()); }},
      {"insert a window's root view", [&] { root->AddSubviewPtr(windowRoot.get()); }},
      {"set a null subview", [&] { root->SetSubviews({loose, nullptr}); }},
      {"set another view's subview", [&] { root->SetSubviews({child}); }},
      {"set a window's root view", [&] { root->SetSubviews({windowRoot}); }},
      {"remove null", [&] { root->RemoveSubviewPtr(nullptr); }},
      {"remove a view that is not a subview", [&] { root->RemoveSubviewPtr(child.get()); }},
      {"move a view that is not a subview", [&] { other->MoveSubviewPtrToIndex(loose.get(), 0); }},
      {"move to the front without subviews", [&] { root->MoveSubviewPtrToFront(loose.get()); }},
      {"install a root view that has a parent", [&] { window->SetRootViewQ(child); }},
      {"change parent without a native change",
       [&] { ViewCoreImp::FromView(loose.get())->ChangeParent(std::nullopt, {}); }},
      {"end a parent change never begun", [&] { ViewCoreImp::FromView(loose.get())->EndParentChange(); }},
  });
}

TEST(ViewDeathTest, CoresPropertiesAndListeners) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<View> view = MakeLoggingView("view", &log);
  ViewCoreImp* core = ViewCoreImp::FromView(view.get());
  auto delegate = std::make_shared<Testing::LoggingDelegate>(&log);
  std::shared_ptr<View> delegated = MakeLoggingView("delegated", &log);
  delegated->SetDelegate(delegate);
  delegate.reset();
  ExpectEachCaseDies({
      {"core without a delegate", [] { Testing::LoggingCore core(nullptr, "x", nullptr); }},
      {"core of null", [] { ViewCoreImp::FromView(nullptr); }},
      {"facade without a core",
       [&] {
         Testing::LoggingView bare("bare", &log);
         bare.GetOpacity();
       }},
      {"delegate gone", [&] { delegated->GetDelegateQ(); }},
      {"frontness end without begin", [&] { view->EndObservingWindowFrontness(); }},
      {"animation count below zero", [&] { core->DecrementActiveAnimationCount(); }},
      {"key path of an unknown property",
       [&] { core->GetCoreAnimationKeyPath(MakeStringFromLiteral("opacity")); }},
      {"model value of an unknown property", [&] { core->GetModelValue(MakeStringFromLiteral("Frame")); }},
      {"model value of the wrong kind",
       [&] { core->SetModelValue(ViewCoreImp::BoundsPtProperty(), *Animator::MakeFloatValue(1)); }},
      {"native value of an unknown property",
       [&] { core->ApplyNativeValue(MakeStringFromLiteral("Alpha"), *Animator::MakeFloatValue(1)); }},
      {"listener without an owner", [] { WindowFrontnessChangeListener listener(nullptr); }},
      {"keyboard listener without an owner", [] { WindowKeyboardInputListener listener(nullptr); }},
      {"window of a superview record",
       [&] { ViewParentRef::MakeForSuperview(view.get(), core).GetWindow(); }},
      {"shown-in-window of null", [] { IsViewShownInWindow(nullptr); }},
  });
}

// A core that sets its frame again while the animator hands it a value.
class ReentrantCore : public PlainViewCoreImp {
 public:
  using PlainViewCoreImp::PlainViewCoreImp;
  void SetModelValue(String const& property, Animator::Value const& value) override {
    PlainViewCoreImp::SetModelValue(property, value);
    SetFramePt({{7, 7}, {7, 7}});
  }
};

class ReentrantView : public Testing::LoggingView {
 public:
  using LoggingView::LoggingView;

 protected:
  UniquePtr<ViewCoreImp> MakeCore(ViewCoreDelegate* coreDelegate) override {
    return MakeViewCore<ReentrantCore>(coreDelegate);
  }
};

TEST(ViewDeathTest, GeometryChangeInsideAGeometryChange) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<View> view = MakeShared<ReentrantView>("view", &log);
  EXPECT_DEATH(view->SetFramePt({{1, 2}, {3, 4}}), "Check failed");
  EXPECT_DEATH(view->SetBoundsOriginPt(1, 2), "Check failed");
}

TEST(ViewDeathTest, FrontnessObservingIsBalanced) {
  Testing::AnimatorScope animator;
  Log log;
  std::shared_ptr<View> view = MakeLoggingView("view", &log);
  view->BeginObservingWindowFrontness();
  view->BeginObservingWindowFrontness();
  view->EndObservingWindowFrontness();
  EXPECT_TRUE(view->IsObservingWindowFrontness());
  view->EndObservingWindowFrontness();
  EXPECT_FALSE(view->IsObservingWindowFrontness());
  EXPECT_DEATH(view->EndObservingWindowFrontness(), "Check failed");
}

}  // namespace
}  // namespace Main::Ui
