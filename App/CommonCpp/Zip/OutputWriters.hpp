// Threads that finish the files an extraction creates: the extracting thread creates each file
// itself, in the archive's order (so a name met twice, a link and a folder meet exactly as they
// would on one thread), then hands the rest of the file's work (writing its data, setting its
// attributes, closing it) to these threads and goes on with the next entry. Results come back
// in the order the tasks were given, so the first failure taken is the archive's first.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Main::Zip {

class OutputWriters {
 public:
  // True when the file was written, given its attributes and closed.
  using Task = std::function<bool()>;

  explicit OutputWriters(int threadCount);
  OutputWriters(OutputWriters const&) = delete;
  OutputWriters& operator=(OutputWriters const&) = delete;
  // Waits for every task given.
  ~OutputWriters();

  // The task runs on one of the threads.
  void Submit(Task task);
  // Tasks given and not taken yet.
  size_t GetPendingCount() const { return order_.size(); }
  // Waits for the oldest task not taken yet and gives what it returned. Requires one.
  bool TakeOldest();

 private:
  struct Slot {
    Task task;
    bool done = false;
    bool written = false;
  };

  static constexpr size_t kGathered = 4;

  void Run();

  std::mutex mutex_;
  std::condition_variable work_;               // threads wait on it for a task
  std::condition_variable done_;               // the extracting thread waits on it for the oldest task
  std::deque<std::shared_ptr<Slot>> waiting_;  // not started yet
  std::deque<std::shared_ptr<Slot>> order_;    // not taken yet, oldest first (the extracting thread's)
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace Main::Zip
