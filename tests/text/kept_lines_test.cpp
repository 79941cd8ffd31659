// The font's store of kept lines: a line is found by its whole key and only
// by it, its pixels stay as written, and the two generations keep what was
// used lately within the budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/text_engine_ft_internal.h"
#include "text/text_engine_ft_kept.h"

namespace gm::platform::ft {
namespace {

using Key = KeptLines::Key;

// A line of w x h pixels, each naming the line and its place.
KeptLines::Line* AddLine(KeptLines& kept, const Key& k, std::uint64_t hash, std::int64_t w, std::int64_t h,
                         Color tag) {
  KeptLines::Line* line = kept.Add(k, hash, 1, 2, 1 + w, 2 + h);
  for (std::size_t i = 0; i < line->pixel_count; ++i) line->Pixels()[i] = tag * 1000 + static_cast<Color>(i);
  return line;
}

bool HasPixels(const KeptLines::Line* line, std::size_t n, Color tag) {
  if (line == nullptr || line->pixel_count != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (line->Pixels()[i] != tag * 1000 + static_cast<Color>(i)) return false;
  return true;
}

TEST(KeptLines, FindsALineByItsWholeKeyOnly) {
  const Key base{u"Jukairbond", 0x000000, 0xFFFFFF, -2, -3, 110, 16};
  // Each differs from base in one part; a shared hash makes every probe
  // reach base's line, so only the comparison of the keys tells them apart.
  const std::vector<Key> others = {
      {u"Jukairbonc", 0x000000, 0xFFFFFF, -2, -3, 110, 16},   // last code unit
      {u"Jukairbon", 0x000000, 0xFFFFFF, -2, -3, 110, 16},    // a prefix
      {u"Jukairbond ", 0x000000, 0xFFFFFF, -2, -3, 110, 16},  // one longer
      {u"", 0x000000, 0xFFFFFF, -2, -3, 110, 16},
      {u"Jukairbond", 0x000001, 0xFFFFFF, -2, -3, 110, 16},   // text colour
      {u"Jukairbond", 0x000000, 0xD77800, -2, -3, 110, 16},   // background
      {u"Jukairbond", 0x000000, 0xFFFFFF, -1, -3, 110, 16},   // each side of the clip
      {u"Jukairbond", 0x000000, 0xFFFFFF, -2, -4, 110, 16},
      {u"Jukairbond", 0x000000, 0xFFFFFF, -2, -3, 111, 16},
      {u"Jukairbond", 0x000000, 0xFFFFFF, -2, -3, 110, 15},
  };
  constexpr std::uint64_t kShared = 0x5151;
  KeptLines kept(std::size_t{1} << 20);
  AddLine(kept, base, kShared, 7, 3, 1);
  for (std::size_t i = 0; i < others.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kept.Find(others[i], kShared), nullptr);
    EXPECT_NE(KeptLines::Hash(others[i]), KeptLines::Hash(base));
    AddLine(kept, others[i], kShared, 5, 2, static_cast<Color>(10 + i));
  }
  // All of them now, each with its own pixels, by the shared hash and by none other.
  EXPECT_TRUE(HasPixels(kept.Find(base, kShared), 21, 1));
  EXPECT_EQ(kept.Find(base, kShared + 1), nullptr);
  for (std::size_t i = 0; i < others.size(); ++i)
    EXPECT_TRUE(HasPixels(kept.Find(others[i], kShared), 10, static_cast<Color>(10 + i))) << i;
  // A line that touches nothing is kept too, with no pixels.
  const Key blank{u"   ", 0, 0xFFFFFF, 0, 0, 50, 16};
  kept.Add(blank, KeptLines::Hash(blank), 0, 0, 0, 0);
  const KeptLines::Line* b = kept.Find(blank, KeptLines::Hash(blank));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pixel_count, 0u);
  EXPECT_EQ(std::u16string(b->Text(), b->text_size), u"   ");
}

TEST(KeptLines, ManyLinesStayFoundAsTheTableGrows) {
  KeptLines kept(std::size_t{1} << 24);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 5000; ++i) {  // short and long, all different
    std::u16string text(static_cast<std::size_t>(1 + i % 13), u'x');
    text.push_back(static_cast<char16_t>(u'A' + i % 26));
    text.push_back(static_cast<char16_t>(0x100 + i));
    texts.push_back(text);
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Key k{texts[i], 0, 0xFFFFFF, 0, 0, 100, 16};
    ASSERT_EQ(kept.Find(k, KeptLines::Hash(k)), nullptr);
    AddLine(kept, k, KeptLines::Hash(k), 1 + static_cast<std::int64_t>(i % 9), 2, static_cast<Color>(i));
  }
  EXPECT_EQ(kept.NewerCount(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Key k{texts[i], 0, 0xFFFFFF, 0, 0, 100, 16};
    ASSERT_TRUE(HasPixels(kept.Find(k, KeptLines::Hash(k)), 2 * (1 + i % 9), static_cast<Color>(i))) << i;
  }
}

TEST(KeptLines, GenerationsKeepWhatWasUsedLately) {
  // Each line is charged 10 pixels + 16: four fit in a budget of 110.
  KeptLines kept(110);
  auto key = [](const std::u16string& t) { return Key{t, 0, 0xFFFFFF, 0, 0, 40, 16}; };
  const std::vector<std::u16string> t = {u"a", u"b", u"c", u"d", u"e", u"f", u"g"};
  constexpr std::uint64_t kShared = 77;  // a, b and c on one probe path
  AddLine(kept, key(t[0]), kShared, 5, 2, 0);
  AddLine(kept, key(t[1]), kShared, 5, 2, 1);
  AddLine(kept, key(t[2]), kShared, 5, 2, 2);
  AddLine(kept, key(t[3]), KeptLines::Hash(key(t[3])), 5, 2, 3);
  EXPECT_EQ(kept.NewerCount(), 4u);
  // The fifth starts a new generation; the first four become the older.
  AddLine(kept, key(t[4]), KeptLines::Hash(key(t[4])), 5, 2, 4);
  EXPECT_EQ(kept.NewerCount(), 1u);
  EXPECT_EQ(kept.OlderCount(), 4u);
  // Found in the older: moved to the newer. a leaves its place on the
  // shared path, and b and c behind it are still found.
  EXPECT_TRUE(HasPixels(kept.Find(key(t[0]), kShared), 10, 0));
  EXPECT_TRUE(HasPixels(kept.Find(key(t[2]), kShared), 10, 2));
  EXPECT_EQ(kept.NewerCount(), 3u);
  EXPECT_EQ(kept.OlderCount(), 2u);
  EXPECT_TRUE(HasPixels(kept.Find(key(t[0]), kShared), 10, 0));  // now in the newer: no charge
  EXPECT_TRUE(HasPixels(kept.Find(key(t[1]), kShared), 10, 1));  // the fourth of the newer
  EXPECT_EQ(kept.OlderCount(), 1u);
  // The next moves or additions start another generation: d, never used
  // since, goes with the oldest.
  AddLine(kept, key(t[5]), KeptLines::Hash(key(t[5])), 5, 2, 5);
  EXPECT_EQ(kept.NewerCount(), 1u);
  EXPECT_EQ(kept.OlderCount(), 4u);
  EXPECT_EQ(kept.Find(key(t[3]), KeptLines::Hash(key(t[3]))), nullptr);
  for (const std::size_t i : {4, 0, 2, 1}) {
    const std::uint64_t hash = i < 3 ? kShared : KeptLines::Hash(key(t[i]));
    EXPECT_TRUE(HasPixels(kept.Find(key(t[i]), hash), 10, static_cast<Color>(i))) << i;
  }
  // A line bigger than the whole budget is still kept, alone.
  AddLine(kept, key(t[6]), KeptLines::Hash(key(t[6])), 20, 10, 6);
  EXPECT_TRUE(HasPixels(kept.Find(key(t[6]), KeptLines::Hash(key(t[6]))), 200, 6));
}

// The copy of a kept line's rows: every width, short rows included, each
// row exactly, nothing beside it.
TEST(KeptLines, RowsAreCopiedExactlyWhateverTheirWidth) {
  constexpr Color kBeside = 0xABCDEF;
  for (std::size_t w = 0; w <= 41; ++w) {
    const std::size_t stride = w + 5;
    std::vector<Color> src(w * 3), dst(stride * 3 + 8, kBeside);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<Color>(i * 7 + 1);
    CopyRows(dst.data() + 2, stride, src.data(), w, 3);
    for (std::size_t i = 0; i < dst.size(); ++i) {
      const std::size_t at = i - 2, r = at / stride, x = at % stride;
      const bool in = i >= 2 && r < 3 && x < w;
      ASSERT_EQ(dst[i], in ? src[r * w + x] : kBeside) << "width " << w << ", pixel " << i;
    }
  }
}

}  // namespace
}  // namespace gm::platform::ft
