// The background queue: its threads, and those of them that are idle. Work
// goes straight to an idle thread, which alone is woken, or to a thread
// started for it; nothing ever waits in a list.
#include "platform/background.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace gm::platform {

namespace {

std::atomic<bool> g_exiting{false};

class Queue {
 public:
  static Queue& Get() {
    static Queue queue;
    return queue;
  }

  // `then` runs after the work, once the thread is idle again.
  bool Start(std::function<void()> work, std::function<void()> then) {
    std::unique_lock lock(mu_);
    if (quit_) return false;
    if (!idle_.empty()) {
      // Handed to an idle thread directly, which alone is woken.
      Worker* w = idle_.back();
      idle_.pop_back();
      w->work = std::move(work);
      w->then = std::move(then);
      lock.unlock();
      w->cv.notify_one();
      return true;
    }
    try {
      auto w = std::make_unique<Worker>();
      w->work = std::move(work);
      w->then = std::move(then);
      Worker* raw = w.get();
      // Room for every thread among the idle ones now: a thread that
      // finishes its work never allocates (the caller may already be
      // measuring, and is promised no allocation then).
      idle_.reserve(workers_.size() + 1);
      workers_.push_back(std::move(w));
      try {
        raw->thread = std::thread([this, raw] { Work(*raw); });
      } catch (...) {
        work = std::move(raw->work);
        workers_.pop_back();
        return false;
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  void AtExit(std::function<void()> stop) {
    std::lock_guard lock(mu_);
    stops_.push_back(std::move(stop));
  }

  std::size_t Threads() {
    std::lock_guard lock(mu_);
    return workers_.size();
  }

  ~Queue() {
    std::vector<std::function<void()>> stops;
    {
      std::lock_guard lock(mu_);
      quit_ = true;
      stops.swap(stops_);
    }
    g_exiting.store(true, std::memory_order_release);
    for (auto& stop : stops) stop();
    for (auto& w : workers_) w->cv.notify_one();
    for (auto& w : workers_) w->thread.join();
  }

 private:
  struct Worker {
    std::thread thread;
    std::condition_variable cv;
    std::function<void()> work;  // empty while idle
    std::function<void()> then;  // after the work, once idle
  };

  Queue() {
    // A child has none of the parent's threads: it starts with none, and
    // must not find the lock held by one of them.
    pthread_atfork([] { Get().mu_.lock(); }, [] { Get().mu_.unlock(); },
                   [] {
                     Queue& q = Get();
                     // The parent's threads are not the child's to join: their
                     // records are let go of without a word to the system
                     // (kept where they can be reached, never destroyed).
                     static std::vector<std::unique_ptr<Worker>>* parked = nullptr;
                     if (parked == nullptr) parked = new std::vector<std::unique_ptr<Worker>>;
                     for (auto& w : q.workers_) parked->push_back(std::move(w));
                     q.workers_.clear();
                     q.idle_.clear();
                     q.mu_.unlock();
                   });
  }

  void Work(Worker& w) {
    std::unique_lock lock(mu_);
    for (;;) {
      w.cv.wait(lock, [&] { return quit_ || w.work != nullptr; });
      if (w.work == nullptr) return;  // quitting, with nothing to do
      std::function<void()> work = std::move(w.work);
      std::function<void()> then = std::move(w.then);
      w.work = nullptr;
      w.then = nullptr;
      lock.unlock();
      work();
      work = nullptr;  // what it holds goes before the thread counts as idle
      lock.lock();
      idle_.push_back(&w);
      // The waiter hears of the end only now, so work it starts next finds
      // this thread idle instead of starting another.
      lock.unlock();
      if (then) then();
      then = nullptr;
      lock.lock();
    }
  }

  std::mutex mu_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Worker*> idle_;  // the last to finish first: its cache is warm
  bool quit_ = false;
  std::vector<std::function<void()>> stops_;
};

}  // namespace

void BackgroundJob::Wait() {
  if (!done_) return;
  std::unique_lock lock(done_->mu);
  done_->cv.wait(lock, [this] { return done_->done; });
}

BackgroundJob StartInBackground(std::function<void()> work) {
  BackgroundJob job;
  try {
    auto done = std::make_shared<BackgroundJob::Done>();
    const bool taken = Queue::Get().Start(std::move(work), [done] {
      {
        std::lock_guard lock(done->mu);
        done->done = true;
      }
      done->cv.notify_all();
    });
    if (taken) job.done_ = std::move(done);
  } catch (...) {
    // no memory for the job: not taken
  }
  return job;
}

void AtBackgroundExit(std::function<void()> stop) { Queue::Get().AtExit(std::move(stop)); }

bool BackgroundExiting() { return g_exiting.load(std::memory_order_acquire); }

std::size_t UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  // A mask wider than cpu_set_t (over 1024 CPUs) or no answer: the machine's count.
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

std::size_t BackgroundThreads() { return Queue::Get().Threads(); }

}  // namespace gm::platform
