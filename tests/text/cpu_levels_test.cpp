// The fast paths at each vector level give what the plain ones give: text
// drawn by the glyph blend (on a plain background, where AVX2 copies tints,
// and on a mixed one), the pixel fills and copies, and the shared scans.
// Each level is set in this process; the other test binaries are run whole
// at each level by the test run (GRIDMANTLE_CPU).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/simd.h"
#include "text/text_engine.h"

namespace gm::platform {
namespace {

// Every level the processor has, the widest first.
std::vector<CpuLevel> Levels() {
  std::vector<CpuLevel> levels;
  for (CpuLevel l : {CpuLevel::kAvx2, CpuLevel::kSse2, CpuLevel::kScalar}) {
    if (l <= DetectedCpuLevel()) levels.push_back(l);
  }
  return levels;
}

class CpuLevels : public ::testing::Test {
 protected:
  void SetUp() override { before_ = Cpu(); }
  void TearDown() override { SetCpuLevel(before_); }

 private:
  CpuLevel before_ = CpuLevel::kScalar;
};

TEST_F(CpuLevels, NamesAndLoweringOnly) {
  for (CpuLevel l : {CpuLevel::kScalar, CpuLevel::kSse2, CpuLevel::kAvx2}) {
    EXPECT_EQ(ParseCpuLevel(CpuLevelName(l)), l);
    EXPECT_EQ(SetCpuLevel(l), l <= DetectedCpuLevel() ? l : DetectedCpuLevel()) << CpuLevelName(l);
  }
  EXPECT_FALSE(ParseCpuLevel("AVX2").has_value());
  EXPECT_FALSE(ParseCpuLevel("").has_value());
}

// A picture of texts drawn with a fresh engine (no glyph, tint or kept
// line made at another level) at the level in use.
Bitmap DrawTexts(bool plain_background) {
  Bitmap b;
  b.Resize(301, 97, 0xFFFFFF);
  if (!plain_background) {
    for (std::int32_t y = 0; y < b.height; ++y)
      for (std::int32_t x = 0; x < b.width; ++x) b.At(x, y) = static_cast<Color>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF;
  }
  std::unique_ptr<TextEngine> engine = MakeFreeTypeEngine();
  const std::u16string lines[] = {u"Buenos Aires 1234567890", u"Gdańsk Łódź Ångström", u"WWWWWWWWW iiiiiiiii",
                                  u"e\u0301 \u0627\u0644\u0642\u0627\u0647\u0631\u0629 \u05ea\u05dc"};
  const Color colors[] = {0x000000, 0x1F7A3C, 0xFFFFFF, 0x8040C0};
  std::int32_t top = -3;
  for (std::int64_t size : {70000, 90000, 150000}) {
    FontAttrs a;
    a.Size = size;
    RealFont* f = engine->Realize(a);
    for (int k = 0; k < 4; ++k) {
      // Odd offsets, a clip that cuts glyphs, and lines run off the right edge.
      const Rect clip{3, 0, 290 - 7 * k, b.height};
      f->Draw(b, clip, -5 + 37 * k, top, lines[k], colors[k]);
      f->Draw(b, clip, 200 + k, top + 1, lines[(k + 1) % 4], colors[(k + 2) % 4]);
      top += 7;
    }
  }
  return b;
}

TEST_F(CpuLevels, TheGlyphBlendGivesTheSamePixelsAtEveryLevel) {
  for (bool plain : {true, false}) {
    SCOPED_TRACE(plain ? "plain background" : "mixed background");
    SetCpuLevel(CpuLevel::kScalar);
    const Bitmap want = DrawTexts(plain);
    std::size_t inked = 0;
    for (Color c : want.pixels) inked += c != want.pixels[0];
    ASSERT_GT(inked, 1000u) << "the texts were drawn";
    for (CpuLevel l : Levels()) {
      SetCpuLevel(l);
      const Bitmap got = DrawTexts(plain);
      std::size_t differ = 0;
      for (std::size_t i = 0; i < want.pixels.size(); ++i) differ += got.pixels[i] != want.pixels[i];
      EXPECT_EQ(differ, 0u) << CpuLevelName(l);
    }
  }
}

TEST_F(CpuLevels, FillsAndCopiesOfEveryWidthAndOffset) {
  std::vector<Color> src(200);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<Color>(i * 0x10101u + 7);
  for (CpuLevel l : Levels()) {
    SetCpuLevel(l);
    SCOPED_TRACE(std::string(CpuLevelName(l)));
    for (std::size_t at = 0; at < 9; ++at) {
      for (std::size_t n = 0; n < 70; ++n) {
        std::vector<Color> a(160, 1), want(160, 1);
        FillPixels(a.data() + at, n, 0xABCDEF);
        std::fill_n(want.begin() + static_cast<std::ptrdiff_t>(at), n, 0xABCDEF);
        ASSERT_EQ(a, want) << "fill at " << at << " of " << n;
        // Three rows 50 apart: a narrow fill and a narrow copy.
        std::vector<Color> r(160, 2), rw(160, 2);
        const std::size_t w = n % 40;
        FillNarrowRows(r.data() + at, 50, w, 3, 0x123456);
        for (std::size_t row = 0; row < 3; ++row) std::fill_n(rw.begin() + static_cast<std::ptrdiff_t>(at + 50 * row), w, 0x123456);
        ASSERT_EQ(r, rw) << "narrow fill at " << at << " of " << w;
        CopyNarrowRows(r.data() + at, 50, src.data() + 1, 60, w, 3);
        for (std::size_t row = 0; row < 3; ++row)
          std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(1 + 60 * row), w, rw.begin() + static_cast<std::ptrdiff_t>(at + 50 * row));
        ASSERT_EQ(r, rw) << "narrow copy at " << at << " of " << w;
      }
    }
  }
}

TEST_F(CpuLevels, TheSharedScansFindWhatAPlainLoopFinds) {
  // Every length to 40 with the sought units at every place, or absent.
  for (CpuLevel l : Levels()) {
    SetCpuLevel(l);
    SCOPED_TRACE(std::string(CpuLevelName(l)));
    for (std::size_t n = 0; n <= 40; ++n) {
      for (std::size_t at = 0; at <= n; ++at) {
        std::u16string s(n, u'x');
        if (at < n) s[at] = u';';
        if (n > 0) s[n - 1 - (at % n)] = at % 3 == 0 ? u'"' : s[n - 1 - (at % n)];
        const std::size_t semi = s.find(u';');
        EXPECT_EQ(FindUnit(s.data(), n, u';'), semi == std::u16string::npos ? n : semi) << n << " " << at;
        EXPECT_EQ(HasEither(s.data(), n, u'"', u';'), s.find_first_of(u"\";") != std::u16string::npos) << n << " " << at;
      }
    }
  }
#if defined(__SSE2__)
  const std::u16string eight = u"a;b\"c\rd;";
  EXPECT_EQ(MatchBits8(eight.data(), u';'), (1u << 2) | (1u << 14));
  EXPECT_EQ(MatchBits8(eight.data(), u';', u'"', u'\r'), (1u << 2) | (1u << 6) | (1u << 10) | (1u << 14));
#endif
}

}  // namespace
}  // namespace gm::platform
