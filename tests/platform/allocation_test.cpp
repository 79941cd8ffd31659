// The per-cell paths (measuring a text, matching a search text) run millions
// of times per list: they must not touch the heap once warmed up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/measure.h"
#include "platform/surface.h"
#include "platform/textcompare.h"
#include "platform_test_util.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counting replacements of the global allocation functions, for this binary.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace gm::platform {
namespace {

class AllocationTest : public testing::FixedMetricsTest {};

TEST_F(AllocationTest, MeasuringAndMatchingDoNotAllocate) {
  Surface s(10, 10);
  const std::u16string cells[] = {u"HelloWorld", u"two\r\nlines", u"", u"\u00e9cole \u0416", std::u16string(600, u'x')};
  const NoCaseMatcher m(u"ecol");
  // Warm up: realises the fonts and builds the fold table.
  long sum = TextWidthU(s.hDC(), u"x") + TextWidthU(0, u"x") + m.Contains(u"x");
  const long before = g_allocations.load();
  ASSERT_GT(before, 0) << "the counter sees allocations";
  for (int round = 0; round < 100; ++round) {
    for (const auto& c : cells) {
      sum += TextWidthU(s.hDC(), c) + TextHeightU(s.hDC(), c) + TextWidthU(0, c, true);
      if (c.size() <= 256) sum += m.Contains(c) + m.Equal(c);
    }
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_GT(sum, 0);
}

}  // namespace
}  // namespace gm::platform
