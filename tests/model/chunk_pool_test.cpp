#include "model/chunk_pool.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/background.h"

namespace gm::model {
namespace {

constexpr std::size_t kBytes = 1 << 20;

// Resident memory of the process, in bytes.
std::size_t Resident() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  const int got = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

std::vector<void*> TakeSome(ChunkPool& pool, int count, int fill) {
  std::vector<void*> taken;
  for (int k = 0; k < count; ++k) {
    void* p = pool.Take(kBytes);
    EXPECT_NE(p, nullptr);
    if (!p) break;
    std::memset(p, fill, kBytes);  // every byte is usable
    taken.push_back(p);
  }
  return taken;
}

TEST(ChunkPool, ChunksGivenBackServeTheSamePoolAgainAndTheLimitFollowsTheMemory) {
  // Lists of several GiB must find their chunks again after CLEAR: the
  // bound is a quarter of the physical memory, not a fixed size.
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  ASSERT_GT(pages, 0);
  EXPECT_EQ(ChunkPool::Limit(), std::size_t(pages) * std::size_t(page) / 4);

  ChunkPool pool, other;
  constexpr int kTaken = 24;
  std::vector<void*> taken = TakeSome(pool, kTaken, 1);
  for (void* p : taken) pool.Give(p, kBytes);
  EXPECT_EQ(pool.KeptBytes(), kTaken * kBytes);
  // Another pool never sees them: it holds nothing given back.
  std::vector<void*> others = TakeSome(other, 6, 2);
  EXPECT_EQ(other.KeptBytes(), 0u);
  for (void* p : others) EXPECT_EQ(std::find(taken.begin(), taken.end(), p), taken.end());
  // They come back, the last given first.
  std::vector<void*> retaken;
  for (int k = 0; k < 4; ++k) {
    void* p = pool.Take(kBytes);
    EXPECT_EQ(p, taken[kTaken - 1 - static_cast<std::size_t>(k)]);
    std::memset(p, 0xA5, kBytes);
    retaken.push_back(p);
  }
  for (void* p : retaken) pool.Give(p, kBytes);
  for (void* p : others) other.Give(p, kBytes);
}

// The helper is work on the background queue: it makes chunks ready ahead
// of a filling list once the list has taken a few, and none for a list
// that took fewer.
TEST(ChunkPool, TheHelperMakesChunksReadyOnTheBackgroundQueue) {
  {
    ChunkPool small;
    std::vector<void*> one = TakeSome(small, static_cast<int>(ChunkPool::kHelpFrom) - 1, 3);
    small.WaitForHelper();
    EXPECT_EQ(small.ReadyBytes(), 0u) << "a small list has no chunks made ahead";
    for (void* p : one) small.Give(p, kBytes);
  }
  if (platform::UsableCpus() < 2) GTEST_SKIP() << "one CPU: no helper (the next test shows it)";
  ChunkPool pool;
  std::vector<void*> taken = TakeSome(pool, 12, 4);
  pool.WaitForHelper();
  EXPECT_GT(platform::BackgroundThreads(), 0u);
  // After the last take the helper brought the lead up again: all of it is ready.
  EXPECT_EQ(pool.ReadyBytes(), ChunkPool::kLead * kBytes);
  for (void* p : TakeSome(pool, static_cast<int>(ChunkPool::kLead), 5)) taken.push_back(p);
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "no chunk handed out twice";
  for (void* p : taken) pool.Give(p, kBytes);
}

// On one CPU the helper's faults would only take turns with the filling: none is started.
TEST(ChunkPool, OnOneCpuNoHelperStarts) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    if (sched_getaffinity(0, sizeof one, &one) != 0) _exit(10);
    int first = 0;
    while (!CPU_ISSET(first, &one)) ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(11);
    const std::size_t threads = platform::BackgroundThreads();
    int fault = 0;
    {
      ChunkPool pool;
      std::vector<void*> taken = TakeSome(pool, 12, 9);
      pool.WaitForHelper();
      if (taken.size() != 12) fault |= 1;
      if (pool.ReadyBytes() != 0) fault |= 2;
      for (void* p : taken) pool.Give(p, kBytes);
    }
    if (platform::BackgroundThreads() != threads) fault |= 4;
    _exit(fault);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no chunk, 2: chunks made ahead, 4: a thread started";
}

// A pool's memory, kept and made ready, goes back to the system with it.
TEST(ChunkPool, APoolGivesItsMemoryBackWhenItGoes) {
  const std::size_t before = Resident();
  {
    ChunkPool pool;
    std::vector<void*> taken = TakeSome(pool, 64, 6);
    pool.WaitForHelper();
    for (void* p : taken) pool.Give(p, kBytes);
    EXPECT_GE(Resident(), before + 60 * kBytes);
  }
  EXPECT_LT(Resident(), before + 16 * kBytes);
}

// A child made by fork while the helper works has no helper: its pool
// still hands out chunks and goes without waiting for one.
TEST(ChunkPool, AForkedChildUsesAndDropsItsPoolWithoutTheHelper) {
  ChunkPool pool;
  std::vector<void*> taken = TakeSome(pool, 8, 7);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a child that hangs fails instead of stopping the run
    int fault = 0;
    for (int k = 0; k < 16; ++k) {
      void* p = pool.Take(kBytes);
      if (!p) fault |= 1;
      else std::memset(p, 8, kBytes), taken.push_back(p);
    }
    for (void* p : taken) pool.Give(p, kBytes);
    pool.~ChunkPool();
    _exit(fault);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal (hung?)";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (void* p : taken) pool.Give(p, kBytes);
}

}  // namespace
}  // namespace gm::model
