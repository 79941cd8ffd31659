// The library's own threads, all held by one background queue: work handed
// to it starts at once on a thread of the queue, an idle one or a new one,
// so no work ever waits behind other work (a sort's parts, a load's
// workers, a save's writer and its syncs, a find's second walk, the chunk
// pool's helper can all be running). Threads are kept for the next work
// when theirs is done, and joined when the process exits: services that
// run until then (the chunk pool's helper) are told to stop first. A child
// made by fork starts with an empty queue.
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
// Threads the queue holds (running work or idle), for tests.
std::size_t BackgroundThreads();

}  // namespace gm::platform
