// The background queue, which runs the work done in parts (a sort's and a
// long search's parts, a find's second walk, the case-folding table): work
// handed to it starts at once on a thread of the queue, an idle one or a
// new one, so no work ever waits behind other work. Threads are kept for
// the next work when theirs is done, and joined when the process exits;
// work that would run until then is told to stop first (AtBackgroundExit).
// A child made by fork starts with an empty queue. The CSV reader's workers
// and OpenCSV's reading, and the save's threads (the writer's, the early
// sync, the close of a replaced file) run here too; only the chunk pool's
// helper is a thread of its own (docs/design.md says why).
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace gm::platform {

// Work handed to the queue. Wait returns once it has run; dropping the job
// without waiting leaves the work to run on its own.
class BackgroundJob {
 public:
  BackgroundJob() = default;
  // Whether the work was taken (false: no thread could be had; it never runs).
  bool Started() const { return done_ != nullptr; }
  // Until the work has run; at once when it was not taken.
  void Wait();

 private:
  friend BackgroundJob StartInBackground(std::function<void()> work);
  struct Done {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  std::shared_ptr<Done> done_;
};

// Starts `work` on a thread of the queue now.
BackgroundJob StartInBackground(std::function<void()> work);
// Called before the queue's threads are joined at exit, to end work that
// would run until then.
void AtBackgroundExit(std::function<void()> stop);
// True once the queue's threads are being joined at exit. Work that waits
// for its owner (the save's writer and early sync) looks at it now and then,
// so a process that ends in the middle of a save still ends.
bool BackgroundExiting();
// The CPUs the calling thread may run on (its affinity mask, as taskset or a
// container's limit sets it), at least 1. Work in parts and helper threads
// are sized by it, never by the machine's count: on two CPUs of sixteen,
// sixteen threads only take turns.
std::size_t UsableCpus();
// Threads the queue holds (running work or idle), for tests.
std::size_t BackgroundThreads();

}  // namespace gm::platform
