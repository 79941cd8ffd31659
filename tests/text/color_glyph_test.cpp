// Colour glyph pictures: FreeType's byte order taken in, scaling by area
// (not by picking pixels), placement on the target grid, premultiplied
// blending inside the clip.
#include "text/color_glyph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace gm::platform {
namespace {

std::uint32_t Px(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
std::uint32_t Ch(std::uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

ColorGlyph Solid(std::int32_t w, std::int32_t h, std::uint32_t p, std::int32_t left = 0, std::int32_t top = 0) {
  ColorGlyph g;
  g.width = w;
  g.rows = h;
  g.left = left;
  g.top = top;
  g.pixels.assign(static_cast<std::size_t>(w) * h, p);
  return g;
}

TEST(ColorGlyph, BgraBytesBecomeSurfaceOrderTopDown) {
  // Two rows, bottom-up (negative pitch): the second row in memory is the top one.
  const std::uint8_t bgra[] = {10, 20, 30, 40, /**/ 1, 2, 3, 200,  // bottom row
                               50, 60, 70, 80, /**/ 0, 0, 0, 0};   // top row
  const ColorGlyph g = ColorGlyphFromBgra(bgra, -8, 2, 2, 3, 9);
  ASSERT_EQ(g.width, 2);
  ASSERT_EQ(g.rows, 2);
  EXPECT_EQ(g.left, 3);
  EXPECT_EQ(g.top, 9);
  EXPECT_EQ(g.pixels[0], Px(70, 60, 50, 80));
  EXPECT_EQ(g.pixels[1], 0u);
  EXPECT_EQ(g.pixels[2], Px(30, 20, 10, 40));
  EXPECT_EQ(g.pixels[3], Px(3, 2, 1, 200));
  // A channel above its alpha (not premultiplied) is held to the alpha.
  const std::uint8_t bad[] = {255, 255, 255, 16};
  EXPECT_EQ(ColorGlyphFromBgra(bad, 4, 1, 1, 0, 0).pixels[0], Px(16, 16, 16, 16));
}

TEST(ColorGlyph, ShrinkingAveragesTheAreaEachPixelCovers) {
  // A one-pixel checkerboard of opaque black and white halves to even grey;
  // taking every other pixel would give all black or all white.
  ColorGlyph checker = Solid(8, 8, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) checker.pixels[y * 8 + x] = (x + y) % 2 ? Px(255, 255, 255, 255) : Px(0, 0, 0, 255);
  checker.top = 8;
  const ColorGlyph half = ScaleColorGlyph(checker, 0.5);
  ASSERT_EQ(half.width, 4);
  ASSERT_EQ(half.rows, 4);
  EXPECT_EQ(half.top, 4);
  for (std::uint32_t p : half.pixels) EXPECT_EQ(p, Px(128, 128, 128, 255));

  // Over a fraction: 136 pixels at 12/109 is 14.97 wide, so the last
  // column is almost fully covered and keeps almost all of its alpha.
  const ColorGlyph emoji = ScaleColorGlyph(Solid(136, 128, Px(200, 100, 50, 255), 0, 101), 12.0 / 109);
  EXPECT_EQ(emoji.left, 0);
  EXPECT_EQ(emoji.width, 15);
  EXPECT_EQ(emoji.top, 12);  // 101 * 12 / 109 = 11.1 rows above the baseline, so 12 started
  EXPECT_EQ(emoji.rows, 15);
  const std::uint32_t inner = emoji.pixels[5 * 15 + 5];
  EXPECT_EQ(inner, Px(200, 100, 50, 255));
  EXPECT_GE(Ch(emoji.pixels[5 * 15 + 14], 3), 240u);
  EXPECT_LE(Ch(emoji.pixels[5 * 15 + 14], 3), 250u);
  EXPECT_LT(Ch(emoji.pixels[0], 3), 40u);  // the top row holds a tenth of a source row
  // Alpha is kept: the total stays the source's total times the area's scale.
  double total = 0;
  for (std::uint32_t p : emoji.pixels) total += Ch(p, 3);
  EXPECT_NEAR(total, 255.0 * 136 * 128 * (12.0 / 109) * (12.0 / 109), 255.0 * 2);
  // Every channel stays at most its alpha (premultiplied).
  for (std::uint32_t p : emoji.pixels)
    for (int k = 0; k < 3; ++k) ASSERT_LE(Ch(p, k), Ch(p, 3));
}

TEST(ColorGlyph, PlacementFollowsThePenAndBaselineAndOneIsIdentity) {
  // Source columns 3..6 at half size cover 1.5 .. 3.5: target columns 1, 2, 3.
  const ColorGlyph g = ScaleColorGlyph(Solid(4, 4, Px(0, 0, 255, 255), 3, 7), 0.5);
  EXPECT_EQ(g.left, 1);
  EXPECT_EQ(g.width, 3);
  EXPECT_EQ(g.top, 4);  // rows from 3.5 above the baseline down to 1.5 above
  EXPECT_EQ(g.rows, 3);
  EXPECT_EQ(Ch(g.pixels[0], 3), 64u);  // a quarter of the corner pixel is covered
  EXPECT_EQ(Ch(g.pixels[4], 3), 255u);
  const ColorGlyph same = ScaleColorGlyph(Solid(4, 4, Px(1, 2, 3, 4), 3, 7), 1.0);
  EXPECT_EQ(same.width, 4);
  EXPECT_EQ(same.left, 3);
  EXPECT_EQ(same.pixels[0], Px(1, 2, 3, 4));
}

TEST(ColorGlyph, GrowingMixesNeighboursBilinearly) {
  ColorGlyph g = Solid(2, 1, 0, 0, 1);
  g.pixels = {Px(0, 0, 0, 255), Px(255, 255, 255, 255)};
  const ColorGlyph big = ScaleColorGlyph(g, 4);
  ASSERT_EQ(big.width, 8);
  ASSERT_EQ(big.rows, 4);
  // Left of the first centre: black; right of the second: white; between: a ramp.
  EXPECT_EQ(Ch(big.pixels[0], 0), 0u);
  EXPECT_EQ(Ch(big.pixels[7], 0), 255u);
  for (int x = 2; x < 6; ++x) EXPECT_LT(Ch(big.pixels[x], 0), Ch(big.pixels[x + 1], 0)) << x;
}

TEST(ColorGlyph, BlendIsPremultipliedOverAndStaysInTheClip) {
  Bitmap t;
  t.Resize(4, 2, 0xFF0000);  // blue
  // Half-transparent red, premultiplied: (128, 0, 0, 128); opaque green; clear.
  const std::uint32_t pic[] = {Px(128, 0, 0, 128), Px(0, 255, 0, 255), 0, Px(128, 0, 0, 128)};
  BlendColorGlyph(t, Rect{0, 0, 3, 2}, pic, 4, 1, 0, 1);
  EXPECT_EQ(t.At(0, 1), 0x7F0080u);  // red 128 + 0; blue 255 * 127 / 255
  EXPECT_EQ(t.At(1, 1), 0x00FF00u);
  EXPECT_EQ(t.At(2, 1), 0xFF0000u);
  EXPECT_EQ(t.At(3, 1), 0xFF0000u);  // outside the clip
  EXPECT_EQ(t.At(0, 0), 0xFF0000u);
  // Off the target on every side: nothing happens, nothing breaks.
  BlendColorGlyph(t, Rect{-100, -100, 100, 100}, pic, 2, 2, -1, -1);
  EXPECT_EQ(t.At(0, 0), 0x7F0080u);  // only the picture's last pixel lands on the target
  BlendColorGlyph(t, Rect{0, 0, 4, 2}, pic, 4, 1, 1000000, -1000000);
}

// Rows long enough for the four-pixel steps give, pixel by pixel, what the
// formula gives, for every alpha and many targets.
TEST(ColorGlyph, WideRowsBlendLikeTheFormula) {
  std::vector<std::uint32_t> pic;
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (std::uint32_t a = 0; a < 256; ++a) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t r = a ? next() % (a + 1) : 0, g = a ? next() % (a + 1) : 0, b = a ? next() % (a + 1) : 0;
      pic.push_back(Px(r, g, b, a));
    }
  }
  const auto w = static_cast<std::int32_t>(pic.size());
  Bitmap t;
  t.Resize(w + 3, 1, 0);
  for (Color& p : t.pixels) p = next() & 0xFFFFFF;
  const Bitmap before = t;
  BlendColorGlyph(t, Rect{0, 0, w + 3, 1}, pic.data(), w, 1, 1, 0);
  EXPECT_EQ(t.At(0, 0), before.At(0, 0));
  for (std::int32_t x = 0; x < w; ++x) {
    const std::uint32_t p = pic[static_cast<std::size_t>(x)], d = before.At(x + 1, 0), a = Ch(p, 3);
    Color want = 0;
    for (int k = 0; k < 3; ++k) {
      const double v = Ch(p, k) + Ch(d, k) * (255.0 - a) / 255.0;
      want |= static_cast<Color>(std::min(255.0, std::floor(v + 0.5))) << (8 * k);
    }
    ASSERT_EQ(t.At(x + 1, 0), want) << "pixel " << x << " alpha " << a;
  }
}

}  // namespace
}  // namespace gm::platform
