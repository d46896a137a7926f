/*
 * Runs jobs on a fixed set of worker threads: the writer submits a body, feeds it input pieces and
 * closes its input, takes the events the body emits with Next until Next gives nothing, and then
 * releases the job. One mutex guards all pool and job state; each job has a condition for its
 * worker and one for the writer, and idle workers share another. At most maximumStarted jobs hold
 * a start slot, and each job's queued events are bounded by a per-job count, beyond which the job
 * draws on a byte budget shared by all jobs.
 */
#include "CommonCpp/Zip/InflationPool.hpp"

#include "CommonCpp/Check.hpp"

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <utility>

namespace Main::Zip {

InflationPool::Event InflationPool::Event::MakeCode(int64_t code) {
  Event event;
  event.code = code;
  return event;
}

// The bytes are copied into a buffer the event owns, so the caller may reuse its own at once; a
// size of 0 leaves no buffer.
InflationPool::Event InflationPool::Event::MakeCopy(void const* data, int64_t size, int64_t code) {
  CHECK(size >= 0);
  Event event;
  event.code = code;
  event.size = size;
  if (size > 0) {
    event.bytes.reset(new unsigned char[static_cast<size_t>(size)]);
    std::memcpy(event.bytes.get(), data, static_cast<size_t>(size));
  }
  return event;
}

// Every limit is clamped: at least one worker, one started job and one queued event, and a shared
// budget of at least 0 bytes. The workers start here and wait until a job is submitted.
InflationPool::InflationPool(int workerCount, int maximumStarted, int maximumQueued, int64_t sharedBytes)
    : maximumStarted_(std::max(maximumStarted, 1)),
      maximumQueued_(static_cast<size_t>(std::max(maximumQueued, 1))),
      sharedBytes_(std::max<int64_t>(sharedBytes, 0)) {
  const int count = std::max(workerCount, 1);
  running_.resize(static_cast<size_t>(count));
  workers_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    workers_.emplace_back([this, i] { RunWorker(i); });
  }
}

// Setting stopping_ makes Emit and TakeInput of running bodies wake and fail, and idle workers
// return, so every worker can be joined.
InflationPool::~InflationPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (JobPtr const& job : running_) {
      if (job) {
        job->forWorker.notify_all();
      }
    }
  }
  idle_.notify_all();
  for (std::thread& worker : workers_) {
    worker.join();
  }
}

InflationPool::JobPtr InflationPool::Submit(Body body) {
  auto job = std::make_shared<Job>();
  job->body = std::move(body);
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(job);
  // Idle workers wait for a first pending job or for a job slot; a worker that starts a job
  // wakes the next one itself, so the writer pays for one wake at most.
  if (pending_.size() == 1) {
    idle_.notify_one();
  }
  return job;
}

void InflationPool::AddInput(JobPtr const& job, Input piece) {
  std::lock_guard<std::mutex> lock(mutex_);
  CHECK(!job->inputClosed);
  job->inputs.push_back(std::move(piece));
  job->forWorker.notify_one();
}

void InflationPool::CloseInput(JobPtr const& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  job->inputClosed = true;
  job->forWorker.notify_one();
}

std::optional<InflationPool::Event> InflationPool::Next(JobPtr const& job) {
  std::unique_lock<std::mutex> lock(mutex_);
  CHECK(!job->released);
  // Gives nothing only once the body has finished and every emitted event has been taken.
  job->forWriter.wait(lock, [&job] { return !job->events.empty() || job->finished; });
  if (job->events.empty()) {
    return std::nullopt;
  }
  // Other jobs' workers can be blocked only while the shared total is at or over the budget, so
  // all of them are woken only when this event brings it back under; otherwise just this job's
  // worker may be waiting.
  const bool sharedWasFull = queuedBytes_ >= sharedBytes_;
  Event event = std::move(job->events.front());
  job->events.pop_front();
  queuedBytes_ -= event.size;
  if (sharedWasFull && queuedBytes_ < sharedBytes_) {
    // Workers of other jobs may wait for the shared room.
    for (JobPtr const& running : running_) {
      if (running) {
        running->forWorker.notify_one();
      }
    }
  } else {
    job->forWorker.notify_one();
  }
  return event;
}

void InflationPool::Release(JobPtr const& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (job->released) {
    return;
  }
  job->released = true;
  for (Event const& event : job->events) {
    queuedBytes_ -= event.size;
  }
  job->events.clear();
  job->inputs.clear();
  job->forWorker.notify_one();
  if (job->started) {
    // started_ falls only here, so a started job keeps its slot until the writer releases it, even
    // after its body has finished; freeing a slot when all were taken wakes an idle worker for a
    // pending job.
    if (started_-- == maximumStarted_ && !pending_.empty()) {
      idle_.notify_one();
    }
  }
}

bool InflationPool::HasRoom(Job const& job) const {
  // A job may always queue maximumQueued events and beyond that borrows the shared budget: with 4
  // and 1000000, a job holding 4 events adds a fifth only while all jobs together hold under
  // 1000000 bytes. The test comes before adding, so one large event can carry the total past the
  // budget.
  return job.events.size() < maximumQueued_ || queuedBytes_ < sharedBytes_;
}

bool InflationPool::Context::Emit(Event event) {
  std::unique_lock<std::mutex> lock(pool_.mutex_);
  job_.forWorker.wait(lock, [this] { return pool_.HasRoom(job_) || job_.released || pool_.stopping_; });
  // The event is dropped, and false tells the body to stop.
  if (job_.released || pool_.stopping_) {
    return false;
  }
  pool_.queuedBytes_ += event.size;
  job_.events.push_back(std::move(event));
  job_.forWriter.notify_one();
  return true;
}

std::optional<InflationPool::Input> InflationPool::Context::TakeInput() {
  std::unique_lock<std::mutex> lock(pool_.mutex_);
  job_.forWorker.wait(lock, [this] {
    return !job_.inputs.empty() || job_.inputClosed || job_.released || pool_.stopping_;
  });
  // Nothing is given when the job was released or the pool is stopping, or when input is closed
  // and every piece has been taken.
  if (job_.released || pool_.stopping_ || job_.inputs.empty()) {
    return std::nullopt;
  }
  Input piece = std::move(job_.inputs.front());
  job_.inputs.pop_front();
  return piece;
}

void InflationPool::RunWorker(int index) {
  // Named for profilers and debuggers.
  pthread_setname_np(pthread_self(), "inflate");
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Jobs the writer released before they started are dropped without counting.
    while (!pending_.empty() && pending_.front()->released) {
      pending_.pop_front();
    }
    if (stopping_) {
      return;
    }
    if (pending_.empty() || started_ >= maximumStarted_) {
      idle_.wait(lock);
      continue;
    }
    JobPtr job = std::move(pending_.front());
    pending_.pop_front();
    job->started = true;
    ++started_;
    // The slot lets Next and the destructor wake this job's worker.
    running_[static_cast<size_t>(index)] = job;
    // Another job may start as well.
    if (!pending_.empty() && started_ < maximumStarted_) {
      idle_.notify_one();
    }
    lock.unlock();
    {
      Context context(*this, *job, index);
      job->body(context);
    }
    lock.lock();
    // Clearing the slot first keeps later shared-room wakes from reaching a finished job.
    running_[static_cast<size_t>(index)].reset();
    job->finished = true;
    job->forWriter.notify_one();
    // The body and what it holds go now, on this worker, not with the writer's last reference.
    Body finishedBody = std::move(job->body);
    // The body is destroyed with the mutex unlocked, so whatever it captured is cleaned up without
    // holding the pool lock.
    lock.unlock();
    finishedBody = nullptr;
    job.reset();
    lock.lock();
  }
}

}  // namespace Main::Zip
