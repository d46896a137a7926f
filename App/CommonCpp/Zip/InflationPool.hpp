// Threads that inflate archive contents ahead of the one thread that writes them out.
//
// The writing thread submits jobs in the order it will write them, then takes each job's
// output in that order. Workers start jobs in submission order, so the job the writer waits
// for is always running or done. Memory stays bounded by the pool's shape, never by an
// archive's or an item's size: a worker waits while its job holds maximumQueued undelivered
// events and the jobs together hold sharedBytes bytes of them, and starts no new job while
// maximumStarted started jobs are not yet released. (The shared bytes let a large item be
// inflated well ahead while the writer is busy with the one before it.)
//
// Workers never touch the file system: every output is created by the writing thread, in the
// archive's order, exactly as a single-threaded extraction would (see OutputWriters for the
// threads that may finish writing them).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Main::Zip {

class InflationPool {
 public:
  // One piece of a job's output: bytes, and a code whose meaning the job and its writer agree on.
  struct Event {
    std::unique_ptr<unsigned char[]> bytes;  // size bytes
    int64_t size = 0;
    int64_t code = 0;

    static Event MakeCode(int64_t code);
    // A copy of the bytes.
    static Event MakeCopy(void const* data, int64_t size, int64_t code);
  };

  // A piece of input, kept alive by its owner (the buffer it lies in) while the job needs it.
  struct Input {
    std::shared_ptr<void const> owner;
    unsigned char const* data = nullptr;
    int64_t size = 0;
  };

  class Job;
  using JobPtr = std::shared_ptr<Job>;

  // What a job's body sees on its worker.
  class Context {
   public:
    // Hands an event to the writer; waits while the job holds its quota of events. False once
    // the writer released the job or the pool stops: the body should return then.
    bool Emit(Event event);
    // The next input piece, waiting for one; empty once the input is closed and used up, or the
    // job released.
    std::optional<Input> TakeInput();
    // Which worker runs the body, from 0 to the worker count - 1: state kept per worker needs
    // no lock.
    int GetWorkerIndex() const { return workerIndex_; }

   private:
    friend class InflationPool;
    Context(InflationPool& pool, Job& job, int workerIndex) : pool_(pool), job_(job), workerIndex_(workerIndex) {}
    InflationPool& pool_;
    Job& job_;
    int workerIndex_;
  };

  using Body = std::function<void(Context& context)>;

  InflationPool(int workerCount, int maximumStarted, int maximumQueued, int64_t sharedBytes);
  InflationPool(InflationPool const&) = delete;
  InflationPool& operator=(InflationPool const&) = delete;
  // Stops every job and joins the workers.
  ~InflationPool();

  JobPtr Submit(Body body);
  // Input for a job whose body takes it.
  void AddInput(JobPtr const& job, Input piece);
  void CloseInput(JobPtr const& job);
  // The job's next event, waiting for it; empty when the body returned without more events.
  std::optional<Event> Next(JobPtr const& job);
  // The writer is done with the job: its body is asked to stop and its events are dropped.
  void Release(JobPtr const& job);

 private:
  void RunWorker(int index);

  // Whether the job may queue one more event.
  bool HasRoom(Job const& job) const;

  int const maximumStarted_;
  size_t const maximumQueued_;
  int64_t const sharedBytes_;
  int64_t queuedBytes_ = 0;  // in the events of every job
  // One lock for everything; each wait has a condition of its own, so that a change wakes
  // only the thread it concerns.
  std::mutex mutex_;
  std::condition_variable idle_;  // workers without a job wait on it
  std::deque<JobPtr> pending_;
  int started_ = 0;  // started and not released
  bool stopping_ = false;
  std::vector<JobPtr> running_;  // by worker
  std::vector<std::thread> workers_;
};

class InflationPool::Job {
 private:
  friend class InflationPool;
  friend class InflationPool::Context;
  Body body;
  std::condition_variable forWriter;  // the writer waits on it for an event
  std::condition_variable forWorker;  // the worker waits on it for room or input
  std::deque<Event> events;
  std::deque<Input> inputs;
  bool inputClosed = false;
  bool started = false;
  bool finished = false;
  bool released = false;
};

}  // namespace Main::Zip
