#include "model/chunk_pool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace gm::model {
namespace {

// A size no other test uses, so chunks of it are this test's alone.
constexpr std::size_t kBytes = 3 * 65536 + 4096;

TEST(ChunkPool, ChunksGivenBackAreHandedOutAgainAndTheLimitFollowsTheMemory) {
  // Lists of several GiB must find their chunks again after CLEAR: the
  // bound is a quarter of the physical memory, not a fixed size.
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  ASSERT_GT(pages, 0);
  EXPECT_EQ(PoolLimit(), std::size_t(pages) * std::size_t(page) / 4);

  // More chunks than the helper keeps ahead, so that taking a few back
  // leaves it nothing to do.
  constexpr int kTaken = 24;
  std::vector<void*> taken;
  for (int k = 0; k < kTaken; ++k) {
    void* p = NewChunk(kBytes);
    ASSERT_NE(p, nullptr);
    std::memset(p, k, kBytes);  // every byte is usable
    taken.push_back(p);
  }
  // The helper may still be adding chunks the filling asked for: once it is
  // done, nothing but the chunks given back goes on top.
  WaitForChunkHelper();
  const std::size_t before = PooledBytes();
  for (void* p : taken) DropChunk(p, kBytes);
  EXPECT_GE(PooledBytes(), before + kTaken * kBytes);
  // The chunks come back, the last given first (more than the lead are
  // left, so taking them asks the helper for nothing).
  std::vector<void*> retaken;
  for (int k = 0; k < 4; ++k) {
    void* p = NewChunk(kBytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, taken[kTaken - 1 - static_cast<std::size_t>(k)]);
    std::memset(p, 0xA5, kBytes);
    retaken.push_back(p);
  }
  for (void* p : retaken) DropChunk(p, kBytes);
}

// A list that asks for no chunks ahead (a small one, with its first chunks)
// has the helper make none; asking for them has it make the lead.
TEST(ChunkPool, ChunksAheadOnlyWhenAsked) {
  constexpr std::size_t kSmall = 5 * 65536;  // a size of this test's own
  WaitForChunkHelper();
  const std::size_t before = PooledBytes();
  std::vector<void*> taken;
  for (int k = 0; k < 3; ++k) taken.push_back(NewChunk(kSmall, false));
  WaitForChunkHelper();
  EXPECT_EQ(PooledBytes(), before) << "chunks were made ahead unasked";
  taken.push_back(NewChunk(kSmall, true));
  WaitForChunkHelper();
  EXPECT_GE(PooledBytes(), before + 4 * kSmall) << "the lead was not made ahead";
  for (void* p : taken) {
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, kSmall);
    DropChunk(p, kSmall);
  }
}

}  // namespace
}  // namespace gm::model
