#include "CommonCpp/Zip/OutputWriters.hpp"

#include <algorithm>
#include <pthread.h>
#include <utility>

namespace Main::Zip {

OutputWriters::OutputWriters(int threadCount) {
  const int count = std::max(threadCount, 1);
  threads_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    threads_.emplace_back([this] { Run(); });
  }
}

OutputWriters::~OutputWriters() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

void OutputWriters::Submit(FileSystem::Path path, Task task) {
  auto slot = std::make_shared<Slot>(std::move(path), std::move(task));
  order_.push_back(slot);
  size_t waiting = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(slot));
    waiting = waiting_.size();
  }
  // Waking a thread costs more than writing a small file: a few tasks gather first, and a
  // thread that is awake takes the next without sleeping. TakeOldest wakes them all.
  if (waiting >= kGathered) {
    work_.notify_one();
  }
}

std::optional<int> OutputWriters::CloseOrRemove(FileSystem::OutputFile& file, bool written) {
  if (!written) {
    file.RemoveCreated();
    return file.GetSystemError();
  }
  if (!file.Close()) {
    return file.GetSystemError();
  }
  return std::nullopt;
}

std::optional<OutputWriters::Failure> const& OutputWriters::TakeUntil(size_t keep) {
  while (order_.size() > keep) {
    std::shared_ptr<Slot> const slot = std::move(order_.front());
    order_.pop_front();
    std::unique_lock<std::mutex> lock(mutex_);
    if (!slot->done && !waiting_.empty()) {
      work_.notify_all();
    }
    done_.wait(lock, [&slot] { return slot->done; });
    if (slot->failure && !failed_) {
      failed_ = Failure{slot->path, *slot->failure};
    }
  }
  return failed_;
}

void OutputWriters::Run() {
  // Named for profilers and debuggers.
  pthread_setname_np(pthread_self(), "write");
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Every task given is run, also when stopping: a created file is always finished.
    work_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
    if (waiting_.empty()) {
      return;
    }
    std::shared_ptr<Slot> slot = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    const std::optional<int> failure = slot->task();
    slot->task = nullptr;  // what it holds goes on this thread
    lock.lock();
    slot->failure = failure;
    slot->done = true;
    done_.notify_one();
  }
}

}  // namespace Main::Zip
