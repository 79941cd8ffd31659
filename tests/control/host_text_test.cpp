// The host's text functions (gridmantle/text.h) measure and draw as the
// control's text engine does, into the host's pixels with their own row
// pitch, and touch nothing outside the view.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gridmantle/text.h"
#include "platform/bitmap.h"
#include "text/text_engine.h"

namespace gm {
namespace {

class HostText : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetFixedMetrics(true); }
  void TearDown() override { platform::SetFixedMetrics(false); }
};

TEST_F(HostText, MeasuresAsTheEngineDoesWithLineBreaksAsSpaces) {
  const FontAttrs font;  // 9 points: 7-pixel advances, lines 12 pixels high
  EXPECT_EQ(TextLineHeight(font), 12);
  EXPECT_EQ(TextLineWidth(font, u"hedy"), 28);
  EXPECT_EQ(TextLineWidth(font, u"a\r\nb"), TextLineWidth(font, u"a b"));
  EXPECT_EQ(TextLineWidth(font, u""), 0);
  FontAttrs big;
  big.Size = 18 * kFontSizeScale;
  EXPECT_EQ(TextLineHeight(big), 24);
}

TEST_F(HostText, DrawsTheEnginesPixelsIntoAPitchedViewAndNothingOutsideIt) {
  const FontAttrs font;
  const std::uint32_t back = 0x00C0FFEE, guard = 0xDEADBEEF;
  // Cases: inside; cut at the left and the top; cut at the right and the bottom.
  struct Case { int x, top; } cases[] = {{3, 2}, {-5, -4}, {30, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "x " << c.x << " top " << c.top);
    const int w = 40, h = 20, pitch_px = 48;  // 8 pixels of padding at each row's end
    std::vector<std::uint32_t> mem(static_cast<std::size_t>(pitch_px) * h, guard);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) mem[y * pitch_px + x] = back;
    DrawTextLine(PixelView{mem.data(), w, h, pitch_px * 4}, c.x, c.top, font, u"ab\ncd", 0x000000FF);

    platform::Bitmap want;
    want.Resize(w, h, back);
    platform::CurrentTextEngine().Realize(font)->Draw(want, platform::Rect{0, 0, w, h}, c.x, c.top, u"ab cd",
                                                      0x000000FF);
    int differ = 0, ink = 0, padding_touched = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        differ += mem[y * pitch_px + x] != want.At(x, y);
        ink += mem[y * pitch_px + x] == 0x000000FF;
      }
      for (int x = w; x < pitch_px; ++x) padding_touched += mem[y * pitch_px + x] != guard;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(padding_touched, 0);
  }
}

TEST_F(HostText, AnEmptyOrBadViewIsLeftAlone) {
  std::vector<std::uint32_t> mem(16, 7);
  DrawTextLine(PixelView{}, 0, 0, FontAttrs{}, u"x", 0);
  DrawTextLine(PixelView{mem.data(), 4, 4, 8}, 0, 0, FontAttrs{}, u"x", 0);  // a pitch shorter than a row
  DrawTextLine(PixelView{mem.data(), 4, 4, 16}, 0, 40, FontAttrs{}, u"x", 0);  // below the view
  for (std::uint32_t p : mem) EXPECT_EQ(p, 7u);
}

}  // namespace
}  // namespace gm
