// The screens' one way to the core and to the shell: the installed shell is
// looked up at every call, and a missing shell or core stops the program.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Support/FaultingCore.hpp"
#include "Ui/Access/CoreAccess.hpp"

namespace Main::Ui {
namespace {

class RecordingShell final : public Shell {
 public:
  Core::Instance* GetCore() override { return core; }
  void ShowSecretKeyPreparationErrorAlert(SecretKeyPreparationResult const& result) override {
    alerts.push_back(result);
  }

  Core::Instance* core = nullptr;
  std::vector<SecretKeyPreparationResult> alerts;
};

// Installs a shell for one test and takes it down again.
class ShellScope {
 public:
  explicit ShellScope(Shell* shell) { InstallShell(shell); }
  ~ShellScope() { InstallShell(nullptr); }
  ShellScope(ShellScope const&) = delete;
  ShellScope& operator=(ShellScope const&) = delete;
};

TEST(CoreAccessTest, TheGetterAndTheAlertGoToTheShellInstalledAtTheTimeOfTheCall) {
  Testing::FaultingInstance firstCore;
  Testing::FaultingInstance secondCore;
  RecordingShell first;
  first.core = &firstCore;
  RecordingShell second;
  second.core = &secondCore;

  CoreGetter const getCore = GetCoreOfTheApp();
  {
    ShellScope const scope(&first);
    EXPECT_EQ(getCore(), &firstCore);
    EXPECT_EQ(RequireCore(getCore), &firstCore);
    ShowSecretKeyPreparationErrorAlert({1, 1234});
  }
  {
    ShellScope const scope(&second);
    EXPECT_EQ(getCore(), &secondCore);
    ShowSecretKeyPreparationErrorAlert({2, 1002});
  }
  EXPECT_EQ(first.alerts, (std::vector<SecretKeyPreparationResult>{{1, 1234}}));
  EXPECT_EQ(second.alerts, (std::vector<SecretKeyPreparationResult>{{2, 1002}}));
}

TEST(CoreAccessDeathTest, NoShellNoCoreOrNoGetterStopsTheProgram) {
  struct Case {
    char const* what;
    std::function<void()> call;
  };
  std::vector<Case> const cases = {
      {"the app's core without a shell", [] { GetCoreOfTheApp()(); }},
      {"the alert without a shell", [] { ShowSecretKeyPreparationErrorAlert({1, 0}); }},
      {"a getter without a core", [] { RequireCore([]() -> Core::Instance* { return nullptr; }); }},
      {"key access without a getter", [] { MakeKeySetupCoreAccess(nullptr); }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(c.call(), "Check failed");
  }
}

}  // namespace
}  // namespace Main::Ui
