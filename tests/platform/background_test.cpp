// The background queue: work never waits behind other work, threads are
// kept for the next work, and a forked child has a queue of its own.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/background.h"
#include "platform/parallel.h"

namespace gm::platform {
namespace {

// Twelve jobs that each wait until all twelve have started: done only if
// every job got a thread of its own at once.
TEST(Background, WorkThatWaitsForOtherWorkAllRunsAtOnce) {
  constexpr int kJobs = 12;
  std::mutex mu;
  std::condition_variable cv;
  int started = 0;
  std::vector<BackgroundJob> jobs;
  for (int k = 0; k < kJobs; ++k) {
    jobs.push_back(StartInBackground([&] {
      std::unique_lock lock(mu);
      ++started;
      cv.notify_all();
      cv.wait(lock, [&] { return started == kJobs; });
    }));
    ASSERT_TRUE(jobs.back().Started());
  }
  for (BackgroundJob& j : jobs) j.Wait();
  EXPECT_EQ(started, kJobs);
  EXPECT_GE(BackgroundThreads(), std::size_t(kJobs));
}

TEST(Background, ThreadsAreKeptForTheNextWork) {
  std::atomic<int> ran{0};
  for (int k = 0; k < 50; ++k) StartInBackground([&] { ++ran; }).Wait();
  const std::size_t after_one = BackgroundThreads();
  for (int k = 0; k < 200; ++k) StartInBackground([&] { ++ran; }).Wait();
  EXPECT_EQ(ran.load(), 250);
  EXPECT_EQ(BackgroundThreads(), after_one) << "one job at a time needs no new thread";
  BackgroundJob none;
  EXPECT_FALSE(none.Started());
  none.Wait();  // at once
}

TEST(Background, AForkedChildRunsWorkOnThreadsOfItsOwn) {
  StartInBackground([] {}).Wait();  // the parent has a thread in the queue
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<int> ran{0};
    BackgroundJob a = StartInBackground([&] { ++ran; });
    BackgroundJob b = StartInBackground([&] { ++ran; });
    a.Wait();
    b.Wait();
    _exit(a.Started() && b.Started() && ran.load() == 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Work is sized by the CPUs the process may use, not the machine's: in a
// child pinned to one CPU, then to two (where it has two), and back.
TEST(Background, WorkIsSizedByTheCpusTheProcessMayUse) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableCpus(), static_cast<std::size_t>(CPU_COUNT(&all)));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<int> mine;
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all)) mine.push_back(c);
    int fault = 0;
    for (std::size_t want = 1; want <= std::min<std::size_t>(2, mine.size()); ++want) {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (std::size_t k = 0; k < want; ++k) CPU_SET(mine[k], &some);
      if (sched_setaffinity(0, sizeof some, &some) != 0) _exit(10);
      if (UsableCpus() != want) fault |= 1;
      if (Workers() != want) fault |= 2;
    }
    if (sched_setaffinity(0, sizeof all, &all) != 0) _exit(11);
    if (Workers() != std::min(mine.size(), kMaxParts)) fault |= 4;
    _exit(fault);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: UsableCpus, 2: Workers under a narrow mask, 4: Workers restored";
}

}  // namespace
}  // namespace gm::platform
