// Threads that finish the files an extraction creates: the extracting thread creates each file
// itself, in the archive's order (so a name met twice, a link and a folder meet exactly as they
// would on one thread), then hands the rest of the file's work (writing its data, setting its
// attributes, closing it) to these threads and goes on with the next entry. Results come back
// in the order the tasks were given, so the first failure taken is the archive's first.
// The extracting thread alone calls these.
#pragma once

#include "CommonCpp/FileSystem/Path.hpp"
#include "CommonCpp/FileSystem/SafeOutput.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Main::Zip {

class OutputWriters {
 public:
  // None when the file was written, given its attributes and closed; else
  // why not: the system's error number, 0 when the system gave none.
  using Task = std::function<std::optional<int>()>;

  // A task that failed: its file, and why.
  struct Failure {
    FileSystem::Path path;
    int systemError = 0;
  };

  // The end of a task: the file closed when all of it was written, else
  // taken away again; as a task returns it.
  static std::optional<int> CloseOrRemove(FileSystem::OutputFile& file, bool written);

  explicit OutputWriters(int threadCount);
  OutputWriters(OutputWriters const&) = delete;
  OutputWriters& operator=(OutputWriters const&) = delete;
  // Waits for every task given.
  ~OutputWriters();

  // The task, for the file at path, runs on one of the threads.
  void Submit(FileSystem::Path path, Task task);
  // Waits until at most keep tasks are not done, taking the oldest; the first task taken that
  // failed, until ClearFailure.
  std::optional<Failure> const& TakeUntil(size_t keep);
  // The same, leaving room for one more task within the number kept going at once.
  std::optional<Failure> const& MakeRoom() { return TakeUntil(2 * threads_.size() - 1); }
  void ClearFailure() { failed_.reset(); }

 private:
  struct Slot {
    Slot(FileSystem::Path path, Task task) : path(std::move(path)), task(std::move(task)) {}
    FileSystem::Path path;
    Task task;
    bool done = false;
    std::optional<int> failure;
  };

  static constexpr size_t kGathered = 4;

  void Run();

  std::mutex mutex_;
  std::condition_variable work_;               // threads wait on it for a task
  std::condition_variable done_;               // the extracting thread waits on it for the oldest task
  std::deque<std::shared_ptr<Slot>> waiting_;  // not started yet
  std::deque<std::shared_ptr<Slot>> order_;    // not taken yet, oldest first (the extracting thread's)
  bool stopping_ = false;
  std::optional<Failure> failed_;  // the extracting thread's
  std::vector<std::thread> threads_;
};

}  // namespace Main::Zip
