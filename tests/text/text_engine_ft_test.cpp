// The FreeType engine. Exact numbers come from DejaVu Sans pinned by file
// (fonts-dejavu-core) and from that file's own tables; the script picture
// uses fontconfig and skips the scripts no installed font covers.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/gdi.h"
#include "platform/measure.h"
#include "platform/surface.h"
#include "text/text_engine.h"
#include "text/text_engine_ft.h"

namespace gm::platform {
namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr Color kPaper = 0xFFFFFF;
constexpr Color kInk = 0x000000;

FontAttrs Attrs(std::int64_t size = 90000, bool bold = false, bool italic = false, bool underline = false,
                bool strike = false) {
  FontAttrs a;
  a.Size = size;
  a.Bold = bold;
  a.Weight = bold ? 700 : 400;
  a.Italic = italic;
  a.Underline = underline;
  a.Strikethrough = strike;
  return a;
}

Bitmap Draw(RealFont& f, std::u16string_view text, int w, int h, int x = 2, int top = 2, Rect clip = {0, 0, 1 << 20, 1 << 20},
            Color ink = kInk) {
  Bitmap b;
  b.Resize(w, h, kPaper);
  f.Draw(b, clip, x, top, text, ink);
  return b;
}

int Ink(const Bitmap& b, Rect r = {0, 0, 1 << 20, 1 << 20}) {
  int n = 0;
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, b.height); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, b.width); ++x) n += b.At(x, y) != kPaper;
  return n;
}

// Rows [y0, y1) that hold ink.
std::pair<int, int> InkRows(const Bitmap& b) {
  int y0 = b.height, y1 = 0;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (b.At(x, y) != kPaper) {
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
      }
  return {y0, y1};
}

// The line metrics the pinned file itself implies: OS/2 win ascent and
// descent, each scaled to the pixel size and rounded.
struct FileMetrics {
  int em = 0, win_ascent = 0, win_descent = 0, strike_pos = 0;
  bool ok = false;
};
FileMetrics ReadFileMetrics(const std::string& file) {
  FileMetrics m;
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return m;
  FT_Face face;
  if (FT_New_Face(lib, file.c_str(), 0, &face) == 0) {
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
      m = {face->units_per_EM, os2->usWinAscent, os2->usWinDescent, os2->yStrikeoutPosition, true};
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return m;
}
int ScaleRound(int v, int px, int em) { return (2 * v * px + em) / (2 * em); }

class PinnedDejaVu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kDejaVu) || !std::filesystem::exists(kDejaVuBold))
      GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed at " << kDejaVu;
    engine_ = MakeFreeTypeEngine(FreeTypeEngineOptions{kDejaVu, kDejaVuBold, false});
    synthetic_ = MakeFreeTypeEngine(FreeTypeEngineOptions{kDejaVu, "", false});
  }
  RealFont& Font(const FontAttrs& a = Attrs()) { return *engine_->Realize(a); }
  std::unique_ptr<TextEngine> engine_, synthetic_;
};

TEST_F(PinnedDejaVu, LineHeightIsTheFilesWinAscentPlusDescentAtEachSize) {
  const FileMetrics fm = ReadFileMetrics(kDejaVu);
  ASSERT_TRUE(fm.ok);
  struct Case { std::int64_t size; int px; };
  // Pixel size = points * 96 / 72, rounded.
  for (const Case c : {Case{90000, 12}, Case{80000, 11}, Case{75000, 10}, Case{120000, 16}, Case{240000, 32},
                       Case{82500, 11}}) {
    SCOPED_TRACE(c.size);
    const LineMetrics& m = Font(Attrs(c.size)).Metrics();
    EXPECT_EQ(m.ascent, ScaleRound(fm.win_ascent, c.px, fm.em));
    EXPECT_EQ(m.height, ScaleRound(fm.win_ascent, c.px, fm.em) + ScaleRound(fm.win_descent, c.px, fm.em));
    EXPECT_EQ(Font(Attrs(c.size, true)).Metrics().height, m.height) << "bold face keeps the line height";
  }
}

TEST_F(PinnedDejaVu, AyDrawsInsideOneLine) {
  for (std::int64_t size : {90000, 120000, 200000}) {
    RealFont& f = Font(Attrs(size));
    const int h = f.Metrics().height;
    const Bitmap b = Draw(f, u"Ay", 100, h + 40, 2, 20);
    const auto [y0, y1] = InkRows(b);
    EXPECT_GE(y0, 20) << size;
    EXPECT_LE(y1, 20 + h) << size;
    EXPECT_GT(y1 - y0, h / 2) << size;
  }
}

TEST_F(PinnedDejaVu, AdvanceIsASumOfWholePixelGlyphAdvancesWithoutKerning) {
  RealFont& f = Font();
  // "AV", "To", "Wa" kern in DejaVu: the sum of single glyphs must hold anyway.
  for (std::u16string s : {u"AV", u"To", u"Wa", u"Gridmantle", u"Привет", u"Ωμέγα", u"ab cd, ef."}) {
    std::int32_t sum = 0;
    for (char16_t c : s) sum += f.Advance(std::u16string(1, c));
    EXPECT_EQ(f.Advance(s), sum);
  }
  EXPECT_EQ(f.Advance(u""), 0);
  EXPECT_EQ(f.Advance(u"AAAA"), 4 * f.Advance(u"A"));
  // Another engine on the same file gives the same numbers.
  auto other = MakeFreeTypeEngine(FreeTypeEngineOptions{kDejaVu, kDejaVuBold, false});
  EXPECT_EQ(other->Realize(Attrs())->Advance(u"Gridmantle"), f.Advance(u"Gridmantle"));
}

TEST_F(PinnedDejaVu, BoldIsAtLeastAsWideAndInkier) {
  for (TextEngine* e : {engine_.get(), synthetic_.get()}) {
    RealFont& plain = *e->Realize(Attrs());
    RealFont& bold = *e->Realize(Attrs(90000, true));
    for (std::u16string s : {u"i", u"Gridmantle", u"WWW", u"Привет"}) {
      EXPECT_GE(bold.Advance(s), plain.Advance(s)) << (e == engine_.get() ? "bold face" : "synthetic");
    }
    EXPECT_GT(bold.Advance(u"Gridmantle"), plain.Advance(u"Gridmantle"));
    EXPECT_GT(Ink(Draw(bold, u"Gridmantle", 200, 20)), Ink(Draw(plain, u"Gridmantle", 200, 20)));
  }
  // A Weight of 550 or more reads as bold even without the flag.
  FontAttrs heavy = Attrs();
  heavy.Weight = 700;
  EXPECT_EQ(Font(heavy).Advance(u"Gridmantle"), Font(Attrs(90000, true)).Advance(u"Gridmantle"));
}

TEST_F(PinnedDejaVu, ItalicSlantsWithoutChangingMetrics) {
  RealFont& plain = Font();
  RealFont& italic = Font(Attrs(90000, false, true));
  EXPECT_EQ(italic.Metrics().height, plain.Metrics().height);
  EXPECT_EQ(italic.Advance(u"Gridmantle"), plain.Advance(u"Gridmantle"));
  EXPECT_NE(Draw(italic, u"llll", 60, 20).pixels, Draw(plain, u"llll", 60, 20).pixels);
}

TEST_F(PinnedDejaVu, BadSizesAreClampedNotFatal) {
  const std::int64_t big = std::int64_t{1000000000} * kSizeScale;
  RealFont& smallest = Font(Attrs(1));
  for (std::int64_t size : {std::int64_t{0}, std::int64_t{-50000}, std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(size);
    RealFont& f = Font(Attrs(size));
    EXPECT_GT(f.Metrics().height, 0);
    EXPECT_EQ(f.Metrics().height, smallest.Metrics().height);
    EXPECT_EQ(f.Advance(u"Ay"), smallest.Advance(u"Ay"));
    Draw(f, u"Ay", 20, 20);
  }
  RealFont& huge = Font(Attrs(big));
  EXPECT_EQ(&Font(Attrs(std::numeric_limits<std::int64_t>::max())), &huge);
  EXPECT_GT(huge.Metrics().height, Font().Metrics().height);
  EXPECT_LE(huge.Metrics().height, 2000);
  EXPECT_GT(huge.Advance(u"Ay"), 0);
  const Bitmap b = Draw(huge, u"Ay", 300, 300, -100, -200);  // glyphs far larger than the bitmap
  EXPECT_GT(Ink(b), 0);
}

TEST_F(PinnedDejaVu, LoneSurrogatesMeasureAndDrawAsReplacementCharacter) {
  RealFont& f = Font();
  struct Case { std::u16string bad, good; };
  const Case cases[] = {
      {u"\xD800", u"\xFFFD"},
      {u"\xDC00", u"\xFFFD"},
      {u"a\xD83D" u"b", u"a\xFFFD" u"b"},
      {u"ab\xDBFF", u"ab\xFFFD"},
      {u"\xDC00\xD800", u"\xFFFD\xFFFD"},  // reversed pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.Advance(c.bad), f.Advance(c.good));
    EXPECT_EQ(Draw(f, c.bad, 60, 20).pixels, Draw(f, c.good, 60, 20).pixels);
  }
  EXPECT_GT(f.Advance(u"\xFFFD"), 0);
}

TEST_F(PinnedDejaVu, UnderlineAndStrikethroughAddBandsAcrossTheText) {
  const std::u16string text = u"xxxx";
  const int x = 3, top = 2;
  RealFont& plain = Font();
  const int width = plain.Advance(text);
  const Bitmap base = Draw(plain, text, 60, 24, x, top);
  struct Case { bool underline, strike; };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    RealFont& f = Font(Attrs(90000, false, false, c.underline, c.strike));
    const LineMetrics& m = f.Metrics();
    if (c.underline) {
      EXPECT_GT(m.underline_y, m.ascent - 1) << "underline below the baseline";
      EXPECT_LE(m.underline_y + m.underline_thickness, m.height);
    }
    if (c.strike) {
      EXPECT_LT(m.strike_y, m.ascent) << "strikethrough above the baseline";
      EXPECT_GT(m.strike_y, 0);
    }
    const Bitmap b = Draw(f, text, 60, 24, x, top);
    for (int yy = 0; yy < b.height; ++yy) {
      const int line_y = yy - top;
      const bool in_band = (c.underline && line_y >= m.underline_y && line_y < m.underline_y + m.underline_thickness) ||
                           (c.strike && line_y >= m.strike_y && line_y < m.strike_y + m.strike_thickness);
      for (int xx = 0; xx < b.width; ++xx) {
        if (in_band && xx >= x && xx < x + width) {
          ASSERT_EQ(b.At(xx, yy), kInk) << xx << "," << yy;
        } else if (!in_band) {
          ASSERT_EQ(b.At(xx, yy), base.At(xx, yy)) << xx << "," << yy;
        }
      }
    }
  }
  // The strikeout sits where the file puts it.
  const FileMetrics fm = ReadFileMetrics(kDejaVu);
  RealFont& s = Font(Attrs(240000, false, false, false, true));
  EXPECT_EQ(s.Metrics().strike_y, s.Metrics().ascent - ScaleRound(fm.strike_pos, 32, fm.em));
}

TEST_F(PinnedDejaVu, DrawingBlendsInTheTextColourAndStaysInsideTheClip) {
  RealFont& f = Font(Attrs(120000, false, false, true));
  const std::u16string text = u"Gridmantle";
  const Color ink = 0x2050C0;
  const Bitmap whole = Draw(f, text, 120, 30, 4, 3, {0, 0, 1 << 20, 1 << 20}, ink);
  bool solid = false;
  for (Color c : whole.pixels) {
    if (c == kPaper) continue;
    solid |= c == ink;
    // Every touched pixel lies between paper and ink in each channel.
    for (int shift : {0, 8, 16}) {
      const Color v = (c >> shift) & 0xFF, lo = (ink >> shift) & 0xFF;
      ASSERT_GE(v, lo);
    }
    ASSERT_EQ(c >> 24, 0u);
  }
  EXPECT_TRUE(solid);
  const Rect clip{20, 8, 60, 16};
  const Bitmap part = Draw(f, text, 120, 30, 4, 3, clip, ink);
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x) {
      const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      ASSERT_EQ(part.At(x, y), inside ? whole.At(x, y) : kPaper) << x << "," << y;
    }
  // Drawing partly or wholly off the bitmap is harmless.
  for (int x : {-1000, -30, 100, 5000}) Draw(f, text, 40, 10, x, -5);
}

// A line drawn again onto the same plain background is kept as pixels and
// copied from then on; anything else under it makes it blend again. Either way the pixels must be those of blending: a stray pixel
// inside the line's box (where no glyph reaches) forces the blend, and every
// other pixel must agree with the copy.
TEST_F(PinnedDejaVu, KeptLinesGiveThePixelsOfBlending) {
  struct Case {
    std::u16string text;
    Color ink, back;
    Rect clip;
  };
  const Rect all{0, 0, 1 << 20, 1 << 20};
  const std::vector<Case> cases = {
      {u"Gridmantle 1993-07-12", kInk, kPaper, all},
      {u"Jukairbond", 0x2050C0, 0xD77800, all},           // selection-like background
      {u"Gda\u0144sk -698.47", 0x000000, 0xF0F0F0, {10, 4, 70, 16}},  // clipped on every side
      {u"\u05E9\u05DC\u05D5\u05DD abc", kInk, kPaper, all},      // laid out (bidi), not plain
      {u"   ", kInk, kPaper, all},                          // touches nothing
  };
  RealFont& f = Font(Attrs(100000));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    auto on = [&](Color back, int x) {
      Bitmap b;
      b.Resize(160, 24, back);
      f.Draw(b, c.clip, x, 3, c.text, c.ink);
      return b;
    };
    const Bitmap first = on(c.back, 5);              // blended
    EXPECT_EQ(on(c.back, 5).pixels, first.pixels);  // kept, then copied
    EXPECT_EQ(on(c.back, 5).pixels, first.pixels);  // copied
    // Elsewhere on the line, the same pixels moved with it.
    const Bitmap moved = on(c.back, 8);
    for (int y = 0; y < first.height; ++y)
      for (int x = 0; x + 3 < first.width; ++x) {
        const bool in = x + 3 >= c.clip.left && x + 3 < c.clip.right && x >= c.clip.left && x < c.clip.right;
        if (in) {
          ASSERT_EQ(moved.At(x + 3, y), first.At(x, y)) << x << "," << y;
        }
      }
    // A stray pixel inside the box of what is drawn, on paper there: in its
    // first row (nothing can be copied) and in its last (the rows above are).
    int x0 = first.width, x1 = -1, y0 = first.height, y1 = -1;
    for (int y = 0; y < first.height; ++y)
      for (int x = 0; x < first.width; ++x)
        if (first.At(x, y) != c.back) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (x1 < 0) continue;  // nothing drawn
    for (const bool from_top : {true, false}) {
      int sx = -1, sy = -1;
      for (int k = 0; k <= y1 - y0 && sx < 0; ++k) {
        const int y = from_top ? y0 + k : y1 - k;
        for (int x = x0; x <= x1 && sx < 0; ++x)
          if (first.At(x, y) == c.back) {
            sx = x, sy = y;
          }
      }
      ASSERT_GE(sx, 0);
      const Color stray = c.ink;  // blending leaves the ink colour as it is, whatever the coverage
      Bitmap b;
      b.Resize(160, 24, c.back);
      b.At(sx, sy) = stray;
      f.Draw(b, c.clip, 5, 3, c.text, c.ink);
      EXPECT_EQ(b.At(sx, sy), stray);
      for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
          if (x == sx && y == sy) continue;
          ASSERT_EQ(b.At(x, y), first.At(x, y)) << x << "," << y << (from_top ? " top" : " bottom");
        }
    }
  }
}

// A pixel of `back` inside the box of the pixels that are not: in the
// topmost row of that box, from its left edge on.
std::pair<int, int> BackInsideInk(const Bitmap& b, Color back) {
  int x0 = b.width, y0 = b.height;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (b.At(x, y) != back) x0 = std::min(x0, x), y0 = std::min(y0, y);
  if (y0 == b.height) return {-1, -1};
  int x = x0;
  while (x < b.width && b.At(x, y0) != back) ++x;
  return {x < b.width ? x : -1, y0};
}

// DrawOnPlain gives Draw's pixels wherever the caller's word holds (the
// line drawn, kept, then copied), and takes that word: a stray pixel under
// a kept line is written over instead of blended onto. DrawTextW passes the
// word on only for a single line while the DC says so.
TEST_F(PinnedDejaVu, DrawOnPlainTakesTheCallersWordForTheBackground) {
  struct Case {
    std::u16string text;
    Color ink, back;
  };
  const Rect clip{6, 2, 150, 22};
  for (const Case& c : {Case{u"Jukairbond 1993", kInk, kPaper}, Case{u"Gda\u0144sk -698.47", 0x2050C0, 0xD77800},
                        Case{u"\u05E9\u05DC\u05D5\u05DD abc", kInk, kPaper}}) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    RealFont& f = Font(Attrs(100000));
    auto on = [&](bool plain, std::pair<int, int> stray = {-1, -1}) {
      Bitmap b;
      b.Resize(160, 24, c.back);
      if (stray.first >= 0) b.At(stray.first, stray.second) = c.ink;
      if (plain) {
        f.DrawOnPlain(b, clip, 8, 3, c.text, c.ink, {});
      } else {
        f.Draw(b, clip, 8, 3, c.text, c.ink);
      }
      return b;
    };
    const Bitmap blended = on(false);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(on(true).pixels, blended.pixels) << k;  // drawn, kept, copied
    const auto stray = BackInsideInk(blended, c.back);
    ASSERT_GE(stray.first, 0);
    EXPECT_EQ(on(false, stray).At(stray.first, stray.second), c.ink);  // looked at: the stray stays
    EXPECT_EQ(on(true, stray).pixels, blended.pixels);                 // taken at its word: copied over
  }

  // Through DrawTextW, on a surface of the process's own engine.
  Surface s(160, 40);
  s.SetBackColor(kPaper);
  const HDC dc = s.hDC();
  SetTextColor(dc, kInk);
  SetBkMode(dc, TRANSPARENT);
  EXPECT_FALSE(SetTextOnPlain(dc, true));
  EXPECT_TRUE(SetTextOnPlain(dc, true));
  EXPECT_FALSE(SetTextOnPlain(0x7FFFFFF0, true)) << "an unknown handle";
  struct Way {
    const char16_t* text;
    std::uint32_t format;
    bool on, trusted;
  };
  for (const Way w : {Way{u"Jukairbond", DT_SINGLELINE, true, true}, Way{u"Jukairbond", DT_SINGLELINE, false, false},
                      Way{u"Juka\r\nJuka", 0, true, false}}) {
    SCOPED_TRACE(std::string(w.text, w.text + std::char_traits<char16_t>::length(w.text)));
    SetTextOnPlain(dc, w.on);
    auto draw = [&](std::pair<int, int> stray = {-1, -1}) {
      s.Cls();
      if (stray.first >= 0) s.Pixels().At(stray.first, stray.second) = kInk;
      Rect r{4, 2, 150, 40};
      DrawTextW(dc, w.text, -1, &r, w.format);
      return s.Pixels();
    };
    const Bitmap plain = draw();
    for (int k = 0; k < 2; ++k) ASSERT_EQ(draw().pixels, plain.pixels);  // kept by now
    const auto stray = BackInsideInk(plain, kPaper);
    ASSERT_GE(stray.first, 0);
    EXPECT_EQ(draw(stray).At(stray.first, stray.second), w.trusted ? kPaper : kInk);
  }
  SetTextOnPlain(dc, false);
}

TEST_F(PinnedDejaVu, CombiningMarksAreShapedOntoTheirBase) {
  RealFont& f = Font(Attrs(160000));
  EXPECT_EQ(f.Advance(u"e\u0301"), f.Advance(u"e"));
  EXPECT_EQ(f.Advance(u"xe\u0301x"), f.Advance(u"xex"));
  EXPECT_GT(Ink(Draw(f, u"e\u0301", 40, 40)), Ink(Draw(f, u"e", 40, 40)));
  const auto glyphs = DescribeGlyphs(f, u"e\u0301");
  ASSERT_FALSE(glyphs.empty());
  for (const GlyphSource& g : glyphs) EXPECT_NE(g.glyph, 0u);
}

TEST_F(PinnedDejaVu, RightToLeftRunsAreDrawnInVisualOrder) {
  RealFont& f = Font(Attrs(160000));
  // Hebrew does not join: the pair is the two letters with the first on the right.
  const std::u16string alef = u"\u05D0", bet = u"\u05D1";
  Bitmap pair = Draw(f, alef + bet, 80, 40, 4, 4);
  Bitmap parts;
  parts.Resize(80, 40, kPaper);
  f.Draw(parts, {0, 0, 80, 40}, 4, 4, bet, kInk);
  f.Draw(parts, {0, 0, 80, 40}, 4 + f.Advance(bet), 4, alef, kInk);
  EXPECT_EQ(pair.pixels, parts.pixels);
  EXPECT_EQ(f.Advance(alef + bet), f.Advance(alef) + f.Advance(bet));
  // Latin after Hebrew stays on the right of it.
  const std::u16string mixed = alef + bet + u" ab";
  const Bitmap m = Draw(f, mixed, 120, 40, 4, 4);
  EXPECT_EQ(Ink(m, {4, 0, 4 + f.Advance(alef + bet), 40}), Ink(pair));
  // Two words: the end of the second word is leftmost, the start of the first rightmost.
  const auto words = DescribeGlyphs(f, u"שלום עולם");
  ASSERT_EQ(words.size(), 9u);
  EXPECT_EQ(words.front().glyph, DescribeGlyphs(f, u"ם")[0].glyph);
  EXPECT_EQ(words.back().glyph, DescribeGlyphs(f, u"ש")[0].glyph);
}

TEST_F(PinnedDejaVu, ArabicLettersTakeTheirJoiningForms) {
  RealFont& f = Font(Attrs(160000));
  const auto alone = DescribeGlyphs(f, u"\u0628");
  const auto three = DescribeGlyphs(f, u"\u0628\u0628\u0628");
  ASSERT_EQ(alone.size(), 1u);
  ASSERT_EQ(three.size(), 3u);
  std::set<std::uint32_t> forms;
  for (const GlyphSource& g : three) {
    EXPECT_NE(g.glyph, 0u);
    EXPECT_NE(g.glyph, alone[0].glyph) << "a joined letter is not drawn in its isolated form";
    forms.insert(g.glyph);
  }
  EXPECT_EQ(forms.size(), 3u) << "initial, medial and final forms";
}

TEST(FreeTypeEngine, UnknownNameFallsBackToDejaVuSans) {
  auto engine = MakeFreeTypeEngine();
  FontAttrs dejavu = Attrs();
  RealFont& known = *engine->Realize(dejavu);
  if (MainFaceFile(known).find("DejaVuSans.ttf") == std::string::npos)
    GTEST_SKIP() << "fontconfig does not find DejaVu Sans (fonts-dejavu-core)";
  for (std::u16string name : {u"No Such Font 4711", u"", u"\xD800zz"}) {
    FontAttrs a = dejavu;
    a.Name = name;
    RealFont& f = *engine->Realize(a);
    EXPECT_EQ(MainFaceFile(f), MainFaceFile(known));
    EXPECT_EQ(f.Metrics().height, known.Metrics().height);
    EXPECT_EQ(f.Advance(u"Gridmantle"), known.Advance(u"Gridmantle"));
  }
  // fontconfig's choice agrees with the pinned file.
  auto pinned = MakeFreeTypeEngine(FreeTypeEngineOptions{kDejaVu, kDejaVuBold, false});
  EXPECT_EQ(pinned->Realize(dejavu)->Metrics().height, known.Metrics().height);
  EXPECT_EQ(pinned->Realize(dejavu)->Advance(u"Gridmantle"), known.Advance(u"Gridmantle"));
  // Bold finds the bold face, not synthetic emboldening of the regular one.
  FontAttrs bold = Attrs(90000, true);
  EXPECT_NE(MainFaceFile(*engine->Realize(bold)).find("DejaVuSans-Bold.ttf"), std::string::npos);
  // A light Weight picks the light face where the family has one.
  FontAttrs light = Attrs();
  light.Weight = 200;
  if (std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf")) {
    EXPECT_NE(MainFaceFile(*engine->Realize(light)).find("DejaVuSans-ExtraLight.ttf"), std::string::npos);
  }
}

TEST(FreeTypeEngine, CharsetChoosesTheHanFaceOfItsLanguage) {
  auto engine = MakeFreeTypeEngine();
  FontAttrs ja = Attrs(200000);
  ja.Charset = 128;  // Shift-JIS
  FontAttrs zh = ja;
  zh.Charset = 134;  // GB2312
  RealFont& fj = *engine->Realize(ja);
  RealFont& fz = *engine->Realize(zh);
  const std::u16string han = u"\u76F4";  // drawn differently in Japanese and Simplified Chinese
  const auto gj = DescribeGlyphs(fj, han), gz = DescribeGlyphs(fz, han);
  ASSERT_EQ(gj.size(), 1u);
  ASSERT_EQ(gz.size(), 1u);
  if (gj[0].glyph == 0 || gz[0].glyph == 0) GTEST_SKIP() << "no installed font covers CJK (fonts-noto-cjk)";
  if (gj[0].file == gz[0].file && gj[0].face_index == gz[0].face_index)
    GTEST_SKIP() << "one CJK face serves both Japanese and Chinese: " << gj[0].file;
  EXPECT_NE(Draw(fj, han, 60, 60).pixels, Draw(fz, han, 60, 60).pixels);
  // The Latin face stays the named one.
  EXPECT_EQ(MainFaceFile(fj), MainFaceFile(fz));
}

TEST(FreeTypeEngine, AyMeasuresOneLineThroughTheSurface) {
  const bool fixed = FixedMetrics();
  SetFixedMetrics(false);
  Surface s(10, 10);
  const int height = CurrentTextEngine().Realize(s.FontAttributes())->Metrics().height;
  EXPECT_EQ(TextHeightU(s.hDC(), u"Ay"), height + 1);
  EXPECT_EQ(TextHeightU(s.hDC(), u"Ay\r\nAy"), 2 * height + 1);
  SetFixedMetrics(fixed);
}

// One line in seven scripts, written to PNG for a person to look at, and
// checked: every segment has ink, no glyph is .notdef in any face, and
// distinct characters draw distinct pictures (tofu boxes would not).
TEST(FreeTypeEngine, ScriptsPicture) {
  struct Segment { const char* script; std::u16string text; const char* package; };
  const Segment segments[] = {
      {"Latin", u"Gridmantle", "fonts-dejavu-core"},
      {"Cyrillic", u"Привет", "fonts-dejavu-core"},
      {"Arabic", u"مرحبا بالعالم", "fonts-noto-core"},
      {"CJK", u"你好世界", "fonts-noto-cjk"},
      {"Greek", u"Ελληνικά", "fonts-dejavu-core"},
      {"Hebrew", u"שלום עולם", "fonts-dejavu-core"},
      {"Devanagari", u"नमस्ते दुनिया", "fonts-noto-core"},
  };
  auto engine = MakeFreeTypeEngine();
  RealFont& f = *engine->Realize(Attrs(140000));
  std::u16string line;
  for (const Segment& s : segments) line += s.text + u"  ";
  const int x0 = 6, top = 6, width = f.Advance(line) + 12, height = f.Metrics().height + 12;
  const Bitmap pic = Draw(f, line, width, height, x0, top);
  std::filesystem::create_directories(GM_TEST_OUTPUT_DIR);
  std::string error;
  ASSERT_TRUE(WritePng(pic, std::string(GM_TEST_OUTPUT_DIR) + "/text_engine_ft_scripts.png", &error)) << error;

  std::string missing;
  std::u16string before;
  for (const Segment& s : segments) {
    SCOPED_TRACE(s.script);
    const int left = x0 + f.Advance(before), right = x0 + f.Advance(before + s.text);
    before += s.text + u"  ";
    bool covered = true;
    for (const GlyphSource& g : DescribeGlyphs(f, s.text)) covered &= g.glyph != 0;
    if (!covered) {
      missing += std::string(missing.empty() ? "" : ", ") + s.script + " (" + s.package + ")";
      continue;
    }
    EXPECT_GT(Ink(pic, {left, 0, right, height}), (right - left) * 2);
    // Each distinct character alone: not blank, and unlike every other one.
    std::set<std::vector<Color>> seen;
    std::set<char16_t> chars;
    for (char16_t c : s.text) {
      if (c == u' ' || !chars.insert(c).second) continue;
      const Bitmap one = Draw(f, std::u16string(1, c), 3 * height, height, 4, 4);
      EXPECT_GT(Ink(one), 0) << "U+" << std::hex << int(c);
      EXPECT_TRUE(seen.insert(one.pixels).second) << "U+" << std::hex << int(c) << " looks like another character";
    }
  }
  if (!missing.empty()) GTEST_SKIP() << "no installed font covers: " << missing;
}

// Random lines mixing scripts, marks, controls, bidi controls and broken
// surrogates: measuring and drawing never fail, ink stays in the clip and
// a second measurement agrees with the first.
TEST(FreeTypeEngine, RandomMixedLinesMeasureAndDrawSafely) {
  const char16_t pool[] = {u'a', u'W', u' ', u'1', u'.', u'\t', 0x0001, 0x00E9, 0x0301, 0x0416, 0x03A9, 0x05D0,
                           0x05B8, 0x0628, 0x064E, 0x0661, 0x0915, 0x094D, 0x0937, 0x0E01, 0x0E34, 0x1100,
                           0x1161, 0x200D, 0x200F, 0x202E, 0x4F60, 0xAC00, 0xFB50, 0xFE0F, 0xFEFF, 0xFFFD,
                           0xE000, 0xD83D, 0xDE00, 0xD800, 0xDC00};
  auto engine = MakeFreeTypeEngine();
  RealFont& f = *engine->Realize(Attrs(110000, false, true, true, true));
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  const Rect clip{10, 3, 90, 17};
  for (int round = 0; round < 400; ++round) {
    std::u16string s(next() % 24, u' ');
    for (char16_t& c : s) c = pool[(next() >> 8) % std::size(pool)];
    const std::int32_t w = f.Advance(s);
    ASSERT_GE(w, 0);
    Bitmap b;
    b.Resize(100, 20, kPaper);
    f.Draw(b, clip, static_cast<int>(next() % 40) - 20, static_cast<int>(next() % 10) - 5, s, kInk);
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) {
          ASSERT_EQ(b.At(x, y), kPaper);
        }
    ASSERT_EQ(f.Advance(s), w);
  }
}

// Advance sums a flat table for plain text and falls back to the code point
// entries otherwise: both give the same width for every length (the table
// is read four units at a time and the rest without branches), for texts
// that are plain, shaped, astral, broken or drawn from fallback faces, and
// whichever of the two fills the tables first.
TEST(FreeTypeEngine, FlatTableAdvanceEqualsEntryAdvance) {
  const char16_t ranges[][2] = {{0x20, 0x7E},     {0xA0, 0x24F},   {0x300, 0x36F},   {0x370, 0x3FF},
                                {0x400, 0x4FF},   {0x590, 0x5FF},  {0x600, 0x6FF},   {0x900, 0x97F},
                                {0x2000, 0x206F}, {0x3000, 0x30FF}, {0x4E00, 0x4FFF}, {0xD800, 0xDFFF},
                                {0xFB00, 0xFFFF}};
  std::uint32_t seed = 777;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  std::vector<std::u16string> texts;
  for (int k = 0; k < 3000; ++k) {
    std::u16string s;
    const std::uint32_t len = next() % 21, mode = next() % 4;
    std::uint32_t r = next() % std::size(ranges);
    for (std::uint32_t i = 0; i < len; ++i) {
      if (mode == 0 || (mode == 1 && next() % 8 != 0)) {
        s += static_cast<char16_t>(u'A' + next() % 58);
        continue;
      }
      if (mode == 3) r = next() % std::size(ranges);
      if (next() % 25 == 0) {  // a pair: emoji or Deseret
        const char32_t c = next() % 2 ? 0x1F300 + next() % 0x100 : 0x10400 + next() % 0x50;
        s += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        s += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        continue;
      }
      s += static_cast<char16_t>(ranges[r][0] + next() % (ranges[r][1] - ranges[r][0] + 1));
    }
    texts.push_back(s);
  }
  auto fallback = MakeFreeTypeEngine();
  auto pinned = std::filesystem::exists(kDejaVu) ? MakeFreeTypeEngine(FreeTypeEngineOptions{kDejaVu, "", false})
                                                 : MakeFreeTypeEngine();
  RealFont* fonts[] = {fallback->Realize(Attrs()), fallback->Realize(Attrs(130000, true)),
                       pinned->Realize(Attrs(80000, true, true))};
  for (int f = 0; f < 3; ++f) {
    RealFont& font = *fonts[f];
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::u16string& s : texts) {
        // The first font fills its tables by the fast path, the others by entries.
        if (f == 0) {
          const std::int32_t fast = font.Advance(s);
          ASSERT_EQ(fast, AdvanceByEntries(font, s)) << "font " << f << " length " << s.size();
        } else {
          const std::int32_t slow = AdvanceByEntries(font, s);
          ASSERT_EQ(font.Advance(s), slow) << "font " << f << " length " << s.size();
        }
        // The table as handed out sums to the same, or declines.
        const std::int32_t summed = FlatTableAdvance(font.FlatAdvances(), s);
        if (summed >= 0) {
          ASSERT_EQ(summed, font.Advance(s)) << "font " << f << " length " << s.size();
        }
      }
    }
  }
}

// The shaped-width cache grows and replaces texts as it goes; whatever it
// holds, a text measures as shaping it afresh does, in any order.
TEST(FreeTypeEngine, ShapedWidthCacheAgreesWithShapingAfresh) {
  auto engine = MakeFreeTypeEngine();
  RealFont& f = *engine->Realize(Attrs());
  std::vector<std::u16string> texts;
  for (std::uint32_t i = 0; i < 6000; ++i) {
    std::u16string t;
    for (std::uint32_t k = i; t.size() < 3 || k > 0; k /= 17) t += static_cast<char16_t>(0x0627 + k % 17);
    if (i % 3 == 0) t += u" ab";
    texts.push_back(t);
  }
  std::uint32_t seed = 99;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const std::u16string& t = texts[round == 0 ? k : (seed = seed * 1664525u + 1013904223u) % texts.size()];
      ASSERT_EQ(f.Advance(t), AdvanceByEntries(f, t)) << "round " << round << " text " << k;
    }
  }
}

// Measuring shapes with HarfBuzz's own OpenType functions and advances
// cached per glyph; drawing still shapes on FreeType's glyph functions. Both
// give the same width for random Arabic, Hebrew, Devanagari, Thai and
// combining-mark texts in several faces, sizes and synthetic bold, whichever
// of the two fills the caches first.
TEST(FreeTypeEngine, MeasuredShapedWidthEqualsDrawnWidth) {
  const char16_t ranges[][2] = {{0x0600, 0x06FF}, {0x0750, 0x077F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF},
                                {0x0590, 0x05FF}, {0x0900, 0x097F}, {0x0E00, 0x0E7F}, {0x0300, 0x036F},
                                {0x200C, 0x200F}, {0x20, 0x7E}};
  const char* const files[] = {"dejavu/DejaVuSans.ttf",          "dejavu/DejaVuSerif.ttf",
                               "noto/NotoSansArabic-Regular.ttf", "noto/NotoNaskhArabic-Regular.ttf",
                               "noto/NotoKufiArabic-Regular.ttf", "noto/NotoNastaliqUrdu-Regular.ttf",
                               "noto/NotoSansHebrew-Regular.ttf", "noto/NotoSansDevanagari-Regular.ttf",
                               "noto/NotoSansThai-Regular.ttf",   ""};
  const std::int64_t sizes[] = {45000, 90000, 135000, 240000};
  constexpr int kTextsPerFont = 150;
  std::uint32_t seed = 4242;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  int fonts = 0;
  for (const char* file : files) {
    FreeTypeEngineOptions o;
    if (*file) {
      o.face_file = std::string("/usr/share/fonts/truetype/") + file;
      if (!std::filesystem::exists(o.face_file)) continue;
    }
    o.fallback = next() % 4 != 0;
    auto engine = MakeFreeTypeEngine(o);
    for (std::int64_t size : sizes) {
      for (bool bold : {false, true}) {
        RealFont& f = *engine->Realize(Attrs(size, bold));
        ++fonts;
        for (int i = 0; i < kTextsPerFont; ++i) {
          // Mostly one script with marks and joiners mixed in.
          const auto& home = ranges[next() % 7];
          std::u16string t;
          const std::size_t len = 1 + next() % 14;
          while (t.size() < len) {
            const auto& r = next() % 4 ? home : ranges[next() % std::size(ranges)];
            t += static_cast<char16_t>(r[0] + next() % (r[1] - r[0] + 1));
          }
          if (i % 2) {
            const std::int32_t measured = AdvanceByEntries(f, t);
            ASSERT_EQ(measured, AdvanceAsDrawn(f, t)) << file << " " << size << " " << bold << " text " << i;
          } else {
            const std::int32_t drawn = AdvanceAsDrawn(f, t);
            ASSERT_EQ(AdvanceByEntries(f, t), drawn) << file << " " << size << " " << bold << " text " << i;
          }
          ASSERT_EQ(f.Advance(t), AdvanceByEntries(f, t));
        }
      }
    }
  }
  EXPECT_GT(fonts, 0);
}

TEST(FreeTypeEngine, SameTextSamePixelsAcrossEngines) {
  const std::u16string line = u"Ab Привет مرحبا 你好 e\u0301";
  auto a = MakeFreeTypeEngine();
  auto b = MakeFreeTypeEngine();
  RealFont& fa = *a->Realize(Attrs());
  RealFont& fb = *b->Realize(Attrs());
  EXPECT_EQ(fa.Advance(line), fb.Advance(line));
  EXPECT_EQ(Draw(fa, line, 300, 30).pixels, Draw(fb, line, 300, 30).pixels);
  // Measuring again (now from the caches) gives the same.
  EXPECT_EQ(fa.Advance(line), fb.Advance(line));
}

}  // namespace
}  // namespace gm::platform
