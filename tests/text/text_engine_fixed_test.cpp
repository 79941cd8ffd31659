// The fixed-metrics engine: exact line heights, advances and glyph blocks.
#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "text/text_engine.h"
#include "platform/platform_test_util.h"

namespace gm::platform {
namespace {

using testing::Row;

TEST(FixedMetricsEngine, LineHeightAndAdvanceBySize) {
  auto engine = MakeFixedMetricsEngine();
  struct Case { std::int64_t size; bool bold; int height, advance; };
  const Case cases[] = {
      {90000, false, 12, 7},    // the default font
      {90000, true, 12, 8},
      {120000, false, 16, 9},   // 9.33 rounds down
      {100000, false, 13, 8},   // 13.33 to 13; 7.58 to 8
      {93750, false, 12, 7},    // 12.5: the even neighbour, 12
      {101250, false, 14, 8},   // 13.5: the even neighbour, 14
      {45000, false, 6, 4},     // advance 3.5: 4
      {135000, false, 18, 10},  // advance 10.5: 10
      {0, false, 1, 1},         // clamped to one pixel
      {-50000, false, 1, 1},
  };
  for (const Case& c : cases) {
    FontAttrs a;
    a.Size = c.size;
    a.Bold = c.bold;
    RealFont* f = engine->Realize(a);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Metrics().height, c.height) << c.size;
    EXPECT_EQ(f->Advance(u"abc"), 3 * c.advance) << c.size << (c.bold ? " bold" : "");
    EXPECT_EQ(f->Metrics().underline_y, c.height - 1);
    EXPECT_EQ(f->Metrics().strike_y, c.height / 2);
  }
  FontAttrs heavy;
  heavy.Weight = 700;
  EXPECT_EQ(engine->Realize(heavy)->Advance(u"x"), 8) << "weight 700 reads as bold";
  EXPECT_EQ(engine->Realize(FontAttrs{}), engine->Realize(FontAttrs{})) << "cached";
}

TEST(FixedMetricsEngine, GlyphsAreBlocksWithUnderlineAndStrikethrough) {
  auto engine = MakeFixedMetricsEngine();
  FontAttrs a;
  a.Underline = true;
  a.Strikethrough = true;
  RealFont* f = engine->Realize(a);
  Bitmap b;
  b.Resize(20, 16, 0);
  const Color ink = 0xFFFFFF;
  f->Draw(b, Rect{0, 0, 20, 16}, 2, 1, u"AB", ink);
  // Line top 1: blocks on rows 2..11, strikethrough on row 1 + 6, underline on row 1 + 11.
  EXPECT_EQ(Row(b, 1, ink, 0), std::string(20, '.'));
  for (int y = 2; y <= 11; ++y) {
    EXPECT_EQ(Row(b, y, ink, 0), y == 7 ? "..##############...." : "..######.######.....") << y;
  }
  EXPECT_EQ(Row(b, 12, ink, 0), "..##############....");
  EXPECT_EQ(Row(b, 13, ink, 0), std::string(20, '.'));

  // A clip rectangle cuts glyphs and lines alike.
  Bitmap c;
  c.Resize(20, 16, 0);
  f->Draw(c, Rect{5, 3, 11, 9}, 2, 1, u"AB", ink);
  for (int y = 0; y < 16; ++y) {
    const bool in_rows = y >= 3 && y < 9;
    EXPECT_EQ(Row(c, y, ink, 0), !in_rows ? std::string(20, '.') : y == 7 ? ".....######........." : ".....###.##.........")
        << y;
  }
}

}  // namespace
}  // namespace gm::platform
