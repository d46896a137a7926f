// A seeded random walk over the running application's screens, over the real
// core on a private home and keyring: clicks, keys, typed texts, drops,
// panels, alerts and sheets answered at random, backups, extractions and
// cancels as they come, the appearance switched, and the files under the
// items moved away and back. The walk must end with every window closed and
// the application quitting on its own; anything that stops the program on
// the way is a fault. In the suite it is a short walk with a fixed seed;
// tools/crash-hunt.sh runs long walks through the same test with
//   QUORVANE_HUNT_SEED     the seed (a number),
//   QUORVANE_HUNT_STEPS    how many steps at most,
//   QUORVANE_HUNT_SECONDS  how long at most,
// and each step is written to standard error as "hunt: step N: ..." first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/Instance.hpp"
#include "Core/Places/PlacesCnode.hpp"
#include "Support/PrivateKeyringSession.hpp"
#include "Support/TreeSnapshot.hpp"
#include "Toolkit/View/Window.hpp"
#include "Ui/App/AppTestSupport.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/Hunt/ScreenWalker.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"
#include "Ui/Shared/ExtractionProgressViewsCnode.hpp"

namespace Main::Ui::Hunt {
namespace {

namespace fs = std::filesystem;
using App::Testing::PrivateHomeScope;
using App::Testing::RunApplication;
using App::Testing::TestInstance;

long long EnvironmentNumber(char const* name, long long fallback) {
  char const* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoll(value, nullptr, 10) : fallback;
}

// Sets an environment variable for its lifetime.
class ScopedEnvironment {
 public:
  ScopedEnvironment(char const* name, std::string const& value) : name_(name) {
    if (char const* old = std::getenv(name)) {
      old_ = old;
      had_ = true;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(ScopedEnvironment const&) = delete;
  ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

 private:
  char const* name_;
  std::string old_;
  bool had_ = false;
};

class CrashHuntTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORVANE_REQUIRE_PRIVATE_KEYRING();
    Core::Keychain::DeleteSecretKey();
    savedPalette_ = QApplication::palette();
    // The file manager and the web browser stay shut: the desktop's opener
    // is one that opens nothing.
    fs::create_directories(bin_);
    Main::Testing::WriteWholeFile(bin_ + "/xdg-open", "#!/bin/sh\nexit 0\n");
    fs::permissions(bin_ + "/xdg-open", fs::perms::owner_all);
    char const* path = std::getenv("PATH");
    path_ = std::make_unique<ScopedEnvironment>("PATH", bin_ + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    SetExtractionRevealer([](std::vector<FileSystem::Path> const&) {});
  }
  void TearDown() override {
    App::WaitForBackgroundWork(30000);
    SetExtractionRevealer({});
    QApplication::setPalette(savedPalette_);
    path_.reset();
    Core::Keychain::DeleteSecretKey();
  }

  // Two sources (one with every kind of entry), a destination, and the paths
  // the walk may name: those, a file, an empty folder, a folder that is not
  // there yet, and a destination inside a source.
  std::vector<std::string> MakeFolders() {
    EXPECT_TRUE(fs::create_directories(sourceB_ + "/sub"));
    Main::Testing::WriteWholeFile(sourceB_ + "/one.txt", "one");
    Main::Testing::WriteWholeFile(sourceB_ + "/sub/two.txt", std::string(5000, 't'));
    Main::Testing::MakeRichTree(sourceA_);
    fs::create_directories(backups_);
    fs::create_directories(scratch_ + "/empty");
    fs::create_directories(keys_);
    Main::Testing::WriteWholeFile(scratch_ + "/file.txt", "a file");
    return {sourceA_,       sourceB_,         backups_,           backups_ + "/new", scratch_ + "/empty",
            scratch_ + "/file.txt", sourceB_ + "/sub", keys_,     keys_ + "/saved-0.qvkey",
            scratch_ + "/missing"};
  }

  // The files under the items change while the program runs, as they do: a
  // source or the destination goes away and comes back.
  std::string Disturb(std::mt19937_64& random) {
    switch (random() % 4) {
      case 0:
        Main::Testing::RemoveTree(backups_);
        return "remove " + backups_;
      case 1:
        fs::create_directories(backups_);
        return "make " + backups_;
      case 2:
        Main::Testing::RemoveTree(sourceB_);
        return "remove " + sourceB_;
      default:
        fs::create_directories(sourceB_ + "/sub");
        Main::Testing::WriteWholeFile(sourceB_ + "/one.txt", "one again");
        return "make " + sourceB_;
    }
  }

  bool InScratch(std::optional<FileSystem::Path> const& path) const {
    return path.has_value() && (path->GetStdString() == scratch_ || path->GetStdString().starts_with(scratch_ + "/"));
  }

  // Fields edited key by key can come to name any folder of the machine
  // (a path's parent after a Backspace, say): an item that would back up or
  // write outside the scratch folder is pointed back inside before it runs,
  // as its settings would be edited. (A run already going keeps the paths it
  // started with, which were inside: the fence catches a change on the next
  // step, before anything can start a run over it.)
  std::string Fence() {
    Core::Instance* const core = App::TheInstance->GetCore();
    std::shared_ptr<Core::PlacesCnode> const places = core->GetPlacesCnode();
    for (int64_t index = 0; index < places->GetPlaceCount(); ++index) {
      int64_t const id = places->GetPlaceIdAt(index);
      Core::Place const& place = places->GetPlace(id);
      if (InScratch(place.source) && InScratch(place.destination)) {
        continue;
      }
      std::string const what = "fence: point the item \"" + place.title.GetStdString() + "\" back inside";
      places->Update(*Changeflow::MakeContext(nullptr), id,
                     Core::Place{place.title, FileSystem::MakePath(sourceB_), FileSystem::MakePath(backups_),
                                 place.backupKind});
      return what;
    }
    return {};
  }

  // Walks the given number of steps (or until the time is up), then ends
  // what stands in front, cancels the backup, and closes every window.
  void Walk(uint64_t seed, long long steps, std::chrono::milliseconds limit) {
    std::vector<std::string> const paths = MakeFolders();
    std::fprintf(stderr, "hunt: seed %llu\n", static_cast<unsigned long long>(seed));
    long long step = 0;
    auto const say = [&step](std::string const& what) {
      std::fprintf(stderr, "hunt: step %lld: %s\n", step, what.c_str());
    };
    ScreenWalker walker(seed, paths, keys_, say);
    std::mt19937_64 files(seed ^ 0x9e3779b97f4a7c15ull);
    auto const start = std::chrono::steady_clock::now();
    bool ending = false;
    int endingTurns = 0;
    QTimer ender;
    ender.setInterval(20);
    std::function<void()> next;
    auto app = std::make_shared<TestInstance>();
    next = [&] {
      if (ending) {
        return;
      }
      if (step >= steps || std::chrono::steady_clock::now() - start >= limit) {
        ending = true;
        std::fprintf(stderr, "hunt: ending after %lld steps\n", step);
        ender.start();
        return;
      }
      ++step;
      // The next step is due before this one acts: a step that brings up a
      // modal loop is answered from inside that loop. It comes a few
      // milliseconds later, as a person's next input does: what this step
      // posts has run by then.
      QTimer::singleShot(2 + static_cast<int>(files() % 8), next);
      if (std::string const fenced = Fence(); !fenced.empty()) {
        say(fenced);
      } else if (files() % 100 < 2) {
        say(Disturb(files));
      } else {
        walker.Step();
      }
    };
    QObject::connect(&ender, &QTimer::timeout, [&] {
      ++endingTurns;
      if (ScreenWalker::DismissFront()) {
        return;
      }
      Core::Instance* const core = App::TheInstance->GetCore();
      if (core->GetBackuperCnode()->GetPhase() == Core::Backuper::Phase::BackingUp) {
        core->GetBackuperCnode()->Cancel();
        return;
      }
      if (core->GetExtractorCnode()->IsExtracting()) {
        return;
      }
      QWidget* const primary =
          app->GetPrimaryWindowQ() != nullptr ? NativeWindowFromWindow(app->GetPrimaryWindowQ().get()) : nullptr;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != primary && widget->isVisible() && widget->isWindow()) {
          widget->close();
        }
      }
      if (primary != nullptr) {
        primary->close();
      }
    });
    int const watchdog = static_cast<int>(limit.count()) + 60000;
    RunApplication(app, [&] { next(); }, watchdog);
    std::fprintf(stderr, "hunt: quit after %d turns of the ending\n", endingTurns);
    EXPECT_TRUE(ending) << "the application quit during step " << step;
  }

  PrivateHomeScope home_;
  std::string const scratch_ = home_.Scratch().Get();
  std::string const bin_ = scratch_ + "/bin";
  std::string const sourceA_ = scratch_ + "/Documents";
  std::string const sourceB_ = scratch_ + "/Photos";
  std::string const backups_ = scratch_ + "/Backups";
  std::string const keys_ = scratch_ + "/keys";

 private:
  QPalette savedPalette_;
  std::unique_ptr<ScopedEnvironment> path_;
};

TEST_F(CrashHuntTest, ARandomWalkOverTheScreensEndsWithTheApplicationQuitting) {
  auto const seed = static_cast<uint64_t>(EnvironmentNumber("QUORVANE_HUNT_SEED", 20261214));
  long long const steps = EnvironmentNumber("QUORVANE_HUNT_STEPS", 300);
  long long const seconds = EnvironmentNumber("QUORVANE_HUNT_SECONDS", 20);
  Walk(seed, steps, std::chrono::seconds(seconds));
}

}  // namespace
}  // namespace Main::Ui::Hunt
