// Colour glyphs through the FreeType engine: DejaVu Sans pinned as the main
// face, Noto Color Emoji (fonts-noto-color-emoji) pinned as the colour face,
// no other fallback. Every fully-qualified sequence of emoji-test.txt
// (unicode-data) the colour face has one glyph for must come out as that one
// glyph, a line's height wide, in colour, inside its line.
#include <gtest/gtest.h>
#include <hb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "text/text_engine.h"
#include "text/text_engine_ft.h"

namespace gm::platform {
namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kNotoEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const std::string kEmojiTest = "/usr/share/unicode/emoji/emoji-test.txt";
constexpr Color kPaper = 0xFFFFFF;
constexpr Color kGreen = 0x00FF00;  // the text colour: a colour picture is not drawn in it

Bitmap Paper(int w, int h) {
  Bitmap b;
  b.Resize(w, h, kPaper);
  return b;
}

FontAttrs Attrs(std::int64_t size = 90000) {
  FontAttrs a;
  a.Size = size;
  return a;
}

std::u16string Utf16(const std::vector<char32_t>& cps) {
  std::u16string s;
  for (char32_t c : cps) {
    if (c >= 0x10000) {
      s += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      s += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      s += static_cast<char16_t>(c);
    }
  }
  return s;
}

std::string Hex(const std::vector<char32_t>& cps) {
  std::ostringstream o;
  o << std::hex << std::uppercase;
  for (char32_t c : cps) o << static_cast<unsigned>(c) << ' ';
  return o.str();
}

// Glyphs that draw anything, and how many of them are colour pictures.
std::pair<int, int> Inked(RealFont& f, std::u16string_view text) {
  int ink = 0, color = 0;
  for (const GlyphInk& g : DescribeInk(f, text)) {
    ink += g.ink;
    color += g.ink && g.color;
  }
  return {ink, color};
}

class PinnedEmoji : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed at " << kDejaVu;
    if (!std::filesystem::exists(kNotoEmoji))
      GTEST_SKIP() << "Noto Color Emoji (fonts-noto-color-emoji) is not installed at " << kNotoEmoji;
    engine_ = MakeFreeTypeEngine(FreeTypeEngineOptions{kDejaVu, "", false});
    SetEmojiFaceFile(*engine_, kNotoEmoji);
  }
  RealFont& Font(std::int64_t size = 90000) { return *engine_->Realize(Attrs(size)); }

  std::unique_ptr<TextEngine> engine_;
};

// The colour face's own answer, by HarfBuzz on the file alone: the number
// of glyphs with an advance that shaping the sequence gives.
class EmojiFile {
 public:
  EmojiFile() {
    hb_blob_t* blob = hb_blob_create_from_file(kNotoEmoji.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    font_ = hb_font_create(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    buf_ = hb_buffer_create();
  }
  ~EmojiFile() {
    hb_buffer_destroy(buf_);
    hb_font_destroy(font_);
  }
  bool OneGlyph(const std::u16string& s) {
    hb_buffer_clear_contents(buf_);
    hb_buffer_add_utf16(buf_, reinterpret_cast<const std::uint16_t*>(s.data()), static_cast<int>(s.size()), 0, -1);
    hb_buffer_guess_segment_properties(buf_);
    hb_shape(font_, buf_, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf_, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf_, &n);
    int wide = 0;
    for (unsigned i = 0; i < n; ++i) {
      if (info[i].codepoint == 0) return false;
      wide += pos[i].x_advance > 0;
    }
    return wide == 1;
  }

 private:
  hb_font_t* font_;
  hb_buffer_t* buf_;
};

std::vector<std::vector<char32_t>> FullyQualified() {
  std::vector<std::vector<char32_t>> out;
  std::ifstream in(kEmojiTest);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t semi = line.find(';');
    if (line.empty() || line[0] == '#' || semi == std::string::npos) continue;
    if (line.find("; fully-qualified", semi) == std::string::npos) continue;
    std::istringstream hex(line.substr(0, semi));
    std::vector<char32_t> cps;
    std::string word;
    while (hex >> word) cps.push_back(static_cast<char32_t>(std::stoul(word, nullptr, 16)));
    out.push_back(std::move(cps));
  }
  return out;
}

TEST_F(PinnedEmoji, EveryCoveredSequenceOfEmojiTestIsOneColourGlyphInItsLine) {
  if (!std::filesystem::exists(kEmojiTest)) GTEST_SKIP() << kEmojiTest << " is missing (Debian package unicode-data)";
  RealFont& f = Font();
  ASSERT_EQ(EmojiFaceFile(f), kNotoEmoji);
  const LineMetrics& m = f.Metrics();
  const int h = m.height, top = 4;
  EmojiFile file;
  int covered = 0, total = 0;
  for (const auto& cps : FullyQualified()) {
    ++total;
    const std::u16string s = Utf16(cps);
    if (!file.OneGlyph(s)) continue;
    ++covered;
    const auto [ink, color] = Inked(f, s);
    EXPECT_EQ(ink, 1) << Hex(cps) << "should be the font's one glyph";
    EXPECT_EQ(color, ink) << Hex(cps);
    // Measuring and drawing agree, and the advance is about a line's height.
    const std::int32_t adv = f.Advance(s);
    EXPECT_EQ(adv, AdvanceAsDrawn(f, s)) << Hex(cps);
    EXPECT_GE(adv, h / 2) << Hex(cps);
    EXPECT_LE(adv, h * 3 / 2) << Hex(cps);

    Bitmap b = Paper(2 * h + 8, h + 2 * top);
    f.Draw(b, Rect{0, 0, b.width, b.height}, 4, top, s, kGreen);
    std::set<Color> colours;
    bool other_than_text = false;
    int y0 = b.height, y1 = 0, x1 = 0;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        const Color p = b.At(x, y);
        if (p == kPaper) continue;
        colours.insert(p);
        const int r = p & 0xFF, g = (p >> 8) & 0xFF, bl = (p >> 16) & 0xFF;
        // Paper blended with the text colour keeps green full and red = blue.
        if (g < 250 || std::abs(r - bl) > 8) other_than_text = true;
        y0 = std::min(y0, y), y1 = std::max(y1, y + 1), x1 = std::max(x1, x + 1);
      }
    }
    EXPECT_GE(colours.size(), 3u) << Hex(cps);
    EXPECT_TRUE(other_than_text) << Hex(cps) << "drawn in the text colour";
    // Inside its line (the picture's top row may hold a trace above it)
    // and its advance.
    EXPECT_GE(y0, top - 1) << Hex(cps);
    EXPECT_LE(y1, top + h) << Hex(cps);
    EXPECT_LE(x1, 4 + adv + 1) << Hex(cps);
    if (HasFailure()) break;  // one sequence's story is enough
  }
  // Noto Color Emoji draws nearly all of them; a handful of missing ones is
  // a newer Unicode than the font, a large number a broken scan or shaping.
  EXPECT_GT(covered, total * 9 / 10) << covered << " of " << total;
  // The scaled pictures stay within their bound.
  EXPECT_LE(ColorGlyphCacheBytes(f), std::size_t{5} << 20);
}

TEST_F(PinnedEmoji, KindsOfSequencesMeasureAsOneEmojiEach) {
  RealFont& f = Font();
  const std::int32_t one = f.Advance(u"\U0001F600");
  EXPECT_EQ(one, 15);  // 136 strike pixels at 12 / 109: as wide as a line is high
  struct Case {
    const char* what;
    std::u16string text;
    int glyphs;
  };
  const Case cases[] = {
      {"skin tone", u"\U0001F44D\U0001F3FD", 1},
      {"family", u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1},
      {"flag", u"\U0001F1FA\U0001F1F8", 1},
      {"two flags", u"\U0001F1FA\U0001F1F8\U0001F1EB\U0001F1F7", 2},
      {"keycap", u"1\uFE0F\u20E3", 1},
      {"keycap without VS16", u"#\u20E3", 1},
      {"VS16", u"\u263A\uFE0F", 1},
      {"tag flag", u"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", 1},
  };
  for (const Case& c : cases) {
    const auto [ink, color] = Inked(f, c.text);
    EXPECT_EQ(ink, c.glyphs) << c.what;
    EXPECT_EQ(color, c.glyphs) << c.what;
    EXPECT_EQ(f.Advance(c.text), one * c.glyphs) << c.what;
  }
  // Text around emoji keeps its own face and widths: a space is DejaVu's,
  // not the colour face's.
  EXPECT_EQ(f.Advance(u"a \U0001F600 b"), f.Advance(u"a  b") + one);
  EXPECT_EQ(f.Advance(u"a 1\uFE0F\u20E3 b"), f.Advance(u"a  b") + one);
  // Without VS16 a text-default character stays text (DejaVu's smiley), and
  // a digit stays a digit.
  const auto [ink, color] = Inked(f, u"\u263A 1");
  EXPECT_EQ(ink, 2);
  EXPECT_EQ(color, 0);
  // A default emoji is colour alone, and text (DejaVu's own glyph) with VS15.
  EXPECT_EQ(Inked(f, u"\U0001F600").second, 1);
  EXPECT_EQ(Inked(f, u"\U0001F600\uFE0E"), std::make_pair(1, 0));
  EXPECT_EQ(DescribeGlyphs(f, u"\U0001F600\uFE0E")[0].file, kDejaVu);
}

// The colour face as a font's own face: its lines are as high as its
// pictures at that size, not as its strike.
TEST_F(PinnedEmoji, ColourFaceAsTheMainFaceHasLinesOfItsScaledSize) {
  auto engine = MakeFreeTypeEngine(FreeTypeEngineOptions{kNotoEmoji, "", false});
  RealFont& f = *engine->Realize(Attrs());
  const LineMetrics& m = f.Metrics();
  EXPECT_GE(m.height, 12);
  EXPECT_LE(m.height, 16);
  EXPECT_EQ(f.Advance(u"\U0001F600"), 15);
  EXPECT_EQ(Inked(f, u"\U0001F1FA\U0001F1F8"), std::make_pair(1, 1));
}

TEST_F(PinnedEmoji, ScaledPicturesAreCachedWithinABound) {
  // At 60 points a picture is about 80 pixels square: a few hundred of them
  // pass the bound, and the cache starts again instead of growing.
  RealFont& f = Font(600000);
  Bitmap b = Paper(200, 200);
  const std::u16string first = u"\U0001F600";
  f.Draw(b, Rect{0, 0, 200, 200}, 0, 0, first, kGreen);
  const Bitmap before = b;
  for (char32_t c = 0x1F601; c < 0x1F601 + 400; ++c) {
    b = Paper(200, 200);
    f.Draw(b, Rect{0, 0, 200, 200}, 0, 0, Utf16({c}), kGreen);
    ASSERT_LE(ColorGlyphCacheBytes(f), (std::size_t{4} << 20) + 200 * 200 * 4);
  }
  b = Paper(200, 200);
  f.Draw(b, Rect{0, 0, 200, 200}, 0, 0, first, kGreen);
  EXPECT_EQ(b.pixels, before.pixels);
}

// The smallest and largest sizes, clipped on every side: pictures of a
// pixel or of a thousand, nothing drawn outside the clip.
TEST_F(PinnedEmoji, ExtremeSizesAndClipsDrawSafely) {
  const std::u16string text = u"a\U0001F600\U0001F1FA\U0001F1F8 1\uFE0F\u20E3\U0001F44D\U0001F3FD";
  for (std::int64_t size : {std::int64_t{1}, std::int64_t{7500}, std::int64_t{7500000}}) {
    RealFont& f = Font(size);
    EXPECT_EQ(f.Advance(text), AdvanceAsDrawn(f, text)) << size;
    for (int x : {-2000, -7, 0, 5}) {
      Bitmap b = Paper(40, 30);
      f.Draw(b, Rect{3, 4, 30, 20}, x, x / 2, text, kGreen);
      for (int y = 0; y < b.height; ++y)
        for (int xx = 0; xx < b.width; ++xx)
          if (xx < 3 || xx >= 30 || y < 4 || y >= 20) {
            ASSERT_EQ(b.At(xx, y), kPaper) << size << " " << x;
          }
    }
  }
}

// Colour outlines (COLR v0 layers, which FreeType renders under
// FT_LOAD_COLOR): tests/text/data/colr_v0.ttf, written by
// make_colr_font.py beside it, has 'A' as a red left half and a blue right
// half, and 'B' as a plain outline.
TEST(ColourOutlines, LayersAreDrawnInTheirPaletteColoursAndPlainGlyphsInTheText) {
  const std::string file = std::string(GM_SOURCE_DIR) + "/tests/text/data/colr_v0.ttf";
  auto engine = MakeFreeTypeEngine(FreeTypeEngineOptions{file, "", false});
  RealFont& f = *engine->Realize(Attrs(150000));  // 15 points: 20 pixels, the glyphs 16 wide
  ASSERT_EQ(MainFaceFile(f), file);
  EXPECT_EQ(f.Advance(u"AB"), 40);
  Bitmap b = Paper(60, 30);
  f.Draw(b, Rect{0, 0, 60, 30}, 0, 2, u"AB", kGreen);
  const int y = 2 + f.Metrics().ascent - 8;  // half-way up the glyphs
  EXPECT_EQ(b.At(5, y), 0x0000FFu);   // red, whatever the text colour
  EXPECT_EQ(b.At(14, y), 0xFF0000u);  // blue
  EXPECT_EQ(b.At(25, y), kGreen);     // 'B' in the text colour
  EXPECT_EQ(b.At(35, y), kPaper);
  EXPECT_EQ(Inked(f, u"AB"), std::make_pair(2, 1));
}

}  // namespace
}  // namespace gm::platform
