// The backup engine's own cost: a whole Zip backup of one item through the
// core instance (preparing, measuring, archiving with progress reports to the
// main thread, syncing and naming the file, then the monitor's scan that lists
// it) against the Zip tree archiver alone on the same tree, in one process.
// Prints the best time of each over a few rounds and the engine's overhead.
//
// usage: engine-bench SOURCE SCRATCH [ROUNDS]
// SCRATCH must be an empty folder; it receives a private data folder, the
// backups and the archiver's output. The secret key (which every run retains)
// is kept in memory, never in the user's keyring.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CommonCpp/Changeflow/Context.hpp"
#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/GenericArchiving/OutputNames.hpp"
#include "CommonCpp/Zip/TreeArchiver.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Core/Instance/InstanceImp.hpp"

namespace {

namespace fs = std::filesystem;
using Main::FileSystem::MakePath;
using Clock = std::chrono::steady_clock;

class MemoryStore final : public Main::Core::Keychain::ItemStore {
 public:
  Main::Core::Keychain::Result Read(Reader const& reader) override {
    if (!data_) {
      return {Main::Core::Keychain::NotFound, 0};
    }
    reader(true, reinterpret_cast<unsigned char const*>(data_->data()), data_->size());
    return {};
  }
  Main::Core::Keychain::Result Write(void const* bytes, size_t length) override {
    data_ = std::string(static_cast<char const*>(bytes), length);
    return {};
  }
  Main::Core::Keychain::Result Remove() override {
    data_.reset();
    return {};
  }

 private:
  std::optional<std::string> data_;
};

// Notes when archiving begins and ends, to split a run into its steps.
class StepClock final : public Main::Changeflow::NodeBase, public virtual Main::Interface {
 public:
  void Changeflow_HandleSignal(Main::Changeflow::Context&, std::shared_ptr<NodeBase> const&,
                               Main::String const& signal, Main::String const&,
                               Main::Changeflow::SignalData const&) override {
    if (signal == Main::Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin()) {
      archivingBegan = Clock::now();
    } else if (signal == Main::Core::Backuper::Cnode::Signal_PlaceArchivingDidEnd()) {
      archivingEnded = Clock::now();
    }
  }
  Clock::time_point archivingBegan;
  Clock::time_point archivingEnded;
};

bool PumpUntil(std::function<bool()> const& condition) {
  auto const deadline = Clock::now() + std::chrono::minutes(10);
  while (!condition()) {
    if (Clock::now() > deadline) {
      return false;
    }
    // Blocks until an event comes, as the program's own loop does: a loop
    // that spins would take a core from the archiving thread.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void SyncFile(std::string const& path) {
  int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: engine-bench SOURCE SCRATCH [ROUNDS]\n");
    return 2;
  }
  std::string const source = fs::canonical(argv[1]).string();
  std::string const scratch = fs::canonical(argv[2]).string();
  int const rounds = argc == 4 ? std::max(1, std::atoi(argv[3])) : 3;
  setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
  QCoreApplication app(argc, argv);
  // Wakes the loop now and then, so that the time limit of a wait is seen.
  QTimer wake;
  wake.start(100);
  Main::Core::Keychain::SetItemStore(std::make_shared<MemoryStore>());

  std::shared_ptr<Main::Core::InstanceImp> const instance = Main::Core::MakeInstance();
  if (instance->StartUp()) {
    std::fprintf(stderr, "engine-bench: the core did not start\n");
    return 1;
  }
  if (instance->GetKeyManagerCnode()->CreateKey().code != Main::Core::Keychain::Success) {
    std::fprintf(stderr, "engine-bench: no secret key\n");
    return 1;
  }
  std::string const backups = scratch + "/backups";
  int64_t placeId = 0;
  {
    auto const context = Main::Changeflow::MakeContext(nullptr);
    placeId = instance->GetPlacesCnode()->Create(
        *context,
        Main::Core::Place{Main::String("Bench"), MakePath(source), MakePath(backups), Main::Core::BackupKind::Zip},
        0);
    instance->GetSelectedPlacesCnode()->Select(*context, placeId);
  }
  auto const backuper = instance->GetBackuperCnode();
  auto const monitor = instance->GetMonitorCnode();
  auto const steps = std::make_shared<StepClock>();
  backuper->AddListener(steps, Main::Core::Backuper::Cnode::Signal_PlaceArchivingWillBegin());
  backuper->AddListener(steps, Main::Core::Backuper::Cnode::Signal_PlaceArchivingDidEnd());
  Main::GenericArchiving::OutputDestination const chosen =
      Main::GenericArchiving::ChooseOutputPathQ(MakePath(source), std::nullopt);
  if (chosen.problem) {
    std::fprintf(stderr, "engine-bench: cannot archive %s\n", source.c_str());
    return 1;
  }
  Main::FileSystem::Path const baseName = MakePath(fs::path(source).filename().string());

  double bestEngine = 1e300, bestBackup = 1e300, bestArchiver = 1e300, bestArchiverSynced = 1e300;
  long long engineBytes = 0, archiverBytes = 0;
  for (int round = 0; round < rounds; ++round) {
    // The engine: from "Back Up" until the monitor lists the new backup.
    fs::remove_all(backups);
    monitor->RequestPlaceStatus(placeId);
    PumpUntil([&] { return monitor->HasPlaceStatus(placeId); });
    Clock::time_point const start = Clock::now();
    backuper->BackUp(*Main::Changeflow::MakeContext(nullptr));
    if (!PumpUntil([&] { return backuper->GetPhase() == Main::Core::Backuper::Phase::Finalizing; })) {
      std::fprintf(stderr, "engine-bench: the backup did not end\n");
      return 1;
    }
    double const backup = Seconds(start);
    bool const succeeded = backuper->GetSucceededPlaceCount() == 1;
    backuper->Finalize(*Main::Changeflow::MakeContext(nullptr));
    if (!succeeded) {
      std::fprintf(stderr, "engine-bench: the backup failed\n");
      return 1;
    }
    PumpUntil([&] {
      return monitor->HasPlaceStatus(placeId) && monitor->GetPlaceStatus(placeId).scan.items.size() == 1;
    });
    double const engine = Seconds(start);
    engineBytes = monitor->GetPlaceStatus(placeId).scan.items[0].size;
    bestEngine = std::min(bestEngine, engine);
    bestBackup = std::min(bestBackup, backup);

    // The archiver alone, same tree and settings, no progress.
    std::string const direct = scratch + "/direct.zip";
    fs::remove(direct);
    Clock::time_point const archiverStart = Clock::now();
    Main::Zip::TreeArchiver::Result const result = Main::Zip::TreeArchiver::Archive(
        *chosen.resolvedPath, chosen.fileKind, baseName, MakePath(direct),
        Main::Zip::TreeArchiver::ExtendedAttributesPolicy::StoreAsAppleDouble, nullptr);
    double const archiver = Seconds(archiverStart);
    SyncFile(direct);
    double const archiverSynced = Seconds(archiverStart);
    if (result.error || result.canceled) {
      std::fprintf(stderr, "engine-bench: the archiver failed\n");
      return 1;
    }
    archiverBytes = static_cast<long long>(fs::file_size(direct));
    bestArchiver = std::min(bestArchiver, archiver);
    bestArchiverSynced = std::min(bestArchiverSynced, archiverSynced);
    double const before = std::chrono::duration<double>(steps->archivingBegan - start).count();
    double const archiving = std::chrono::duration<double>(steps->archivingEnded - steps->archivingBegan).count();
    std::printf(
        "  round %d: engine %.3f s (measuring %.3f s, archiving %.3f s, results and scan %.3f s), "
        "archiver %.3f s (+ fsync %.3f s)\n",
        round + 1, engine, before, archiving, engine - before - archiving, archiver, archiverSynced);
  }
  instance->ShutDown();

  std::printf("best of %d rounds:\n", rounds);
  std::printf("  engine, Back Up to listed   %8.3f s  backup %lld bytes\n", bestEngine, engineBytes);
  std::printf("  engine, Back Up to results  %8.3f s\n", bestBackup);
  std::printf("  Zip tree archiver alone     %8.3f s  archive %lld bytes\n", bestArchiver, archiverBytes);
  std::printf("  archiver + fsync            %8.3f s\n", bestArchiverSynced);
  std::printf("engine overhead over the archiver alone:     %.1f %%\n",
              (bestEngine - bestArchiver) / bestArchiver * 100.0);
  std::printf("engine overhead over archiver + fsync:        %.1f %% (the engine syncs every backup)\n",
              (bestEngine - bestArchiverSynced) / bestArchiverSynced * 100.0);
  return 0;
}
