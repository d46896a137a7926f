// The application's change-flow node: the signals it is not registered for,
// and a delegate that is gone, stop the program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "Core/Instance/Instance.hpp"
#include "Support/SignalRecorder.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/Cnode.hpp"

namespace Main::Ui::App {
namespace {

class IgnoringDelegate final : public CnodeDelegate {
 public:
  void AppCnode_HandlePlacesSavingFailed() override {}
  void AppCnode_HandleSettingsSavingFailed() override {}
};

// A started application object without its event loop.
class AppCnodeDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheInstance = app.get();
    app->HandleWillFinishLaunching();
  }
  void TearDown() override {
    app->HandleWillTerminate();
    TheInstance = nullptr;
  }

  Testing::PrivateHomeScope home;
  std::shared_ptr<Testing::TestInstance> app = std::make_shared<Testing::TestInstance>();
};

TEST_F(AppCnodeDeathTest, SignalsItDoesNotListenForAndAGoneDelegateStopTheProgram) {
  Core::Instance* core = app->GetCore();
  std::shared_ptr<Changeflow::NodeBase> const places = core->GetPlacesCnode();
  std::shared_ptr<Changeflow::NodeBase> const settings = core->GetSettingsCnode();
  std::shared_ptr<Changeflow::NodeBase> const other = TestSupport::SignalRecorder::Make();
  auto delegate = std::make_shared<IgnoringDelegate>();
  std::shared_ptr<Cnode> const node = MakeCnode(delegate);
  Changeflow::ContextPtr const context = Changeflow::MakeContext(nullptr);
  auto const deliver = [&](std::shared_ptr<Changeflow::NodeBase> const& source, char const* name) {
    String const signal{std::string(name)};
    node->Changeflow_HandleSignal(*context, source, signal, signal, {});
  };

  // What it listens for reaches the delegate.
  deliver(places, "kSavingFailed");
  deliver(settings, "SavingFailed");
  struct Case {
    std::shared_ptr<Changeflow::NodeBase> source;
    char const* name;
  };
  std::vector<Case> const wrong = {{places, "SavingFailed"}, {settings, "kSavingFailed"}, {other, "SavingFailed"}};
  for (Case const& c : wrong) {
    EXPECT_DEATH(deliver(c.source, c.name), "Check failed") << c.name;
  }
  delegate.reset();
  EXPECT_DEATH(deliver(places, "kSavingFailed"), "Check failed");
  EXPECT_DEATH(MakeCnode(std::weak_ptr<CnodeDelegate>()), "Check failed");
}

}  // namespace
}  // namespace Main::Ui::App
