// Golden pictures of whole repaints on small surfaces. A missing reference
// in tests/render/golden/ is written (look at it before committing it); a
// picture that differs from its reference is written beside it as
// NAME_err.png, and the test fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/bitmap.h"
#include "platform/gdi.h"
#include "platform/measure.h"
#include "text/text_engine.h"
#include "text/text_engine_ft.h"
#include "render/render_test_util.h"

namespace gm {
namespace {

// Compares whole repaints of the list control with stored PNG pictures. Each test fills a control
// through its model, then hands the bitmap of PicMain to MatchesGolden, which writes the
// reference, accepts the picture or reports where it differs. The Golden tests use the control and
// host of RepaintTest. The GoldenRealFont tests turn the global fixed metrics off before they
// create a control of their own, and have to put the previous setting back on the skip path as
// well as at the end.
const std::string kGoldenDir = std::string(GM_SOURCE_DIR) + "/tests/render/golden/";

::testing::AssertionResult MatchesGolden(const platform::Bitmap& shown, const std::string& name) {
  // The name becomes a file name: "empty" gives empty.png and empty_err.png. Two tests sharing a
  // name would be compared with the same reference.
  const std::string ref = kGoldenDir + name + ".png", err = kGoldenDir + name + "_err.png";
  std::string why;
  // A missing reference counts as success, so renaming a picture makes its test pass once and
  // write a new file instead of comparing.
  if (!std::filesystem::exists(ref)) {
    if (!platform::WritePng(shown, ref, &why)) return ::testing::AssertionFailure() << "cannot write " << ref << ": " << why;
    std::printf("wrote the new reference %s\n", ref.c_str());
    return ::testing::AssertionSuccess();
  }
  platform::Bitmap want;
  if (!platform::ReadPngFile(ref, &want, &why)) return ::testing::AssertionFailure() << "cannot read " << ref << ": " << why;
  // differ holds the number of differing pixels, or -1 when the sizes differ; fx and fy keep the
  // first difference, going row by row from the top.
  int differ = 0, fx = -1, fy = -1;
  // The loops index both pictures with the same x and y, so they need equal sizes. Only the low 24
  // bits of a pixel count, and differ++ yields 0 just at the first mismatch, which is when the
  // position is recorded.
  if (want.width == shown.width && want.height == shown.height) {
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x)
        if ((want.At(x, y) & 0xFFFFFF) != (shown.At(x, y) & 0xFFFFFF) && differ++ == 0) fx = x, fy = y;
  } else {
    differ = -1;
  }
  if (differ == 0) {
    // Clears the picture left by an earlier failing run; remove does not fail when there is none.
    std::filesystem::remove(err);
    return ::testing::AssertionSuccess();
  }
  platform::WritePng(shown, err, &why);
  auto fail = ::testing::AssertionFailure() << name << " differs from its reference (see " << err << "): ";
  // With differing sizes no pixel was compared, so fx and fy are still -1 and the sizes are
  // reported instead.
  if (differ < 0) return fail << "size " << shown.width << "x" << shown.height << ", reference " << want.width << "x" << want.height;
  return fail << differ << " pixels, first at (" << fx << ", " << fy << ")";
}

class Golden : public test::RepaintTest {
 protected:
  // Three named columns and four rows, the second checked.
  void People(std::int32_t w, std::int32_t h, std::vector<std::int32_t> widths = {60, 56, 40}) {
    // The columns must exist before their headers are set. The default widths add up to 156: a
    // surface 170 wide holds them, one of 150 or 130 needs the horizontal bar.
    Columns(widths, w, h);
    c->Model().SetColumnheaderValue(0, u"Name");
    c->Model().SetColumnheaderValue(1, u"City");
    c->Model().SetColumnheaderValue(2, u"Qty");
    const char16_t* rows[][3] = {{u"Ada", u"Oslo", u"3"}, {u"Bob", u"Rome", u"12"}, {u"Cy", u"Kyiv", u"7"},
                                 {u"Dee", u"Lima", u"40"}};
    int i = 0;
    for (auto& r : rows) {
      StringArray cols{r[0], r[1], r[2]};
      // The last argument is the check state, 2 for checked. i++ compares the old value, so the
      // second pass alone gives 2.
      c->Model().InsertItem(cols, -1, model::kFalse, i++ == 1 ? 2 : 0);
    }
  }
  // Returns a reference rather than a copy, so call it after the last change to the control.
  const platform::Bitmap& Shown() { return c->PicMain.Pixels(); }
};

TEST_F(Golden, EmptyList) {
  // The columns take 120 of the 160 pixels, so the picture also holds the empty area to their
  // right and below the header.
  Columns({50, 70}, 160, 80);
  c->Model().SetColumnheaderValue(0, u"Name");
  c->Model().SetColumnheaderValue(1, u"City", model::kTrue);
  EXPECT_TRUE(MatchesGolden(Shown(), "empty"));
}

TEST_F(Golden, SingleSelection) {
  People(170, 110);
  c->Model().SetItemSelected(2, model::kTrue, model::kTrue);
  EXPECT_TRUE(MatchesGolden(Shown(), "single_selection"));
}

TEST_F(Golden, MultiSelection) {
  People(170, 110);
  // Set before the two selections, so that row 0 stays selected when row 2 is added.
  c->Model().mMultiselect = model::kTrue;
  c->Model().SetItemSelected(0, model::kTrue);
  c->Model().SetItemSelected(2, model::kTrue, model::kTrue);
  EXPECT_TRUE(MatchesGolden(Shown(), "multi_selection"));
}

TEST_F(Golden, GridLinesOff) {
  People(170, 110);
  c->Model().mHasHorizBorder = model::kFalse;
  // Row 1 is also the checked row, so the selection is drawn here together with a ticked box.
  c->Model().SetItemSelected(1, model::kTrue, model::kTrue);
  EXPECT_TRUE(MatchesGolden(Shown(), "grid_off"));
}

TEST_F(Golden, PasswordColumn) {
  People(170, 110);
  c->Model().SetColumnPassword(1, model::kTrue, model::kTrue);
  EXPECT_TRUE(MatchesGolden(Shown(), "password"));
}

TEST_F(Golden, BothBarsAndCorner) {
  People(130, 80, {60, 56, 40});
  c->Model().mHScrollValue = 20;
  c->Model().TrackVisible(1, model::kTrue);
  // An ASSERT leaves the test at once, so a layout without both bars is neither compared nor
  // written as a new reference.
  ASSERT_EQ(c->Model().mHScrollVisible, model::kTrue);
  ASSERT_EQ(c->Model().mVScrollVisible, model::kTrue);
  EXPECT_TRUE(MatchesGolden(Shown(), "both_bars"));
}

TEST_F(Golden, HeaderOff) {
  People(170, 100);
  c->Model().mHasColumnheader = model::kFalse;
  // The line above only writes a field; Refresh brings the change into the layout and the picture.
  c->Model().Refresh();
  EXPECT_TRUE(MatchesGolden(Shown(), "header_off"));
}

// The same list at scales 1.5 and 2 (surface and column widths scaled
// with it), and mirrored at 1 and 2: both bars, the corner, a selection,
// a checked row and a masked column.
TEST_F(Golden, ScaledAndMirrored) {
  struct Case {
    const char* name;
    float scale;
    bool mirrored;
  };
  for (const Case& k : {Case{"scale_1_5", 1.5f, false}, Case{"scale_2", 2.0f, false}, Case{"mirrored", 1.0f, true},
                        Case{"mirrored_scale_2", 2.0f, true}}) {
    SCOPED_TRACE(k.name);
    // A fresh control for each case, so that no scale, direction or selection carries over. People
    // works on c and has to follow.
    c = Control::Create(host);
    People(150, 90);
    c->Model().SetColumnPassword(2, model::kTrue);
    c->Model().SetItemSelected(2, model::kTrue);
    // Scaling comes after the columns are set, because it multiplies the widths already there: 60,
    // 56 and 40 become 90, 84 and 60 at 1.5. Widths set afterwards would be taken as they are.
    c->Scale(k.scale);
    c->RightToLeft(model::ToBool16(k.mirrored));
    // The surface is sized separately from the scale. At 1.5 it is 225 x 135, while the columns
    // need 234 and the header with four rows 5 * 28 = 140, so both bars still show.
    c->SetExtent(static_cast<std::int32_t>(150 * k.scale), static_cast<std::int32_t>(90 * k.scale));
    ASSERT_EQ(c->Model().mHScrollVisible, model::kTrue);
    ASSERT_EQ(c->Model().mVScrollVisible, model::kTrue);
    EXPECT_TRUE(MatchesGolden(Shown(), k.name));
  }
}

TEST_F(Golden, SizeTooSmall) {
  // Starts at a size that needs no bars, so they appear through the resize. At 160 wide the
  // columns (156) would fit, but not in the 143 left beside a bar of 17.
  People(170, 110);
  // 12 pixels high: the rows need the vertical bar, the columns then the
  // horizontal one, which leaves the list no height.
  c->SetExtent(160, 12);
  EXPECT_TRUE(MatchesGolden(Shown(), "too_small"));
}

// The real text engine on the DejaVu Sans file of fonts-dejavu-core.
TEST(GoldenRealFont, DejaVuSans) {
  const std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // GTEST_SKIP returns from the test, so this check stands before the global metrics setting is
  // touched.
  if (!std::filesystem::exists(regular)) GTEST_SKIP() << "fonts-dejavu-core is not installed (" << regular << ")";
  const bool previous = platform::FixedMetrics();
  platform::SetFixedMetrics(false);
  test::RecordingHost host;
  {
    // The inner block destroys the control before the metrics setting is put back, and before the
    // host it was created with goes away.
    std::shared_ptr<Control> c = Control::Create(host);
    platform::RealFont* font = platform::LookupDC(c->PicMain.hDC())->CurrentFont();
    // The file being installed does not mean fontconfig picks it, so the face really in use is
    // compared. The null test comes first because font is dereferenced after it.
    if (font == nullptr || platform::MainFaceFile(*font) != regular) {
      // The skip below returns at once and would leave the real metrics on for the tests that
      // follow.
      platform::SetFixedMetrics(previous);
      GTEST_SKIP() << "fontconfig does not give " << regular << " for \"DejaVu Sans\"";
    }
    c->Model().ColumnCount(3);
    c->Model().SetColumnheaderValue(0, u"Name");
    c->Model().SetColumnheaderValue(1, u"Stadt");
    c->Model().SetColumnheaderValue(2, u"Menge");
    const char16_t* rows[][3] = {{u"Ada Lovelace", u"Zürich", u"3.50"}, {u"Grace & Co", u"Kraków", u"12"},
                                 {u"Émile", u"Łódź", u"7"}};
    int i = 0;
    for (auto& r : rows) {
      StringArray cols{r[0], r[1], r[2]};
      c->Model().InsertItem(cols, -1, model::kFalse, i++ == 0 ? 2 : 0);
    }
    for (int k = 0; k < 3; ++k) c->Model().SetColumnheaderWidth(k, -1);
    c->Model().SetItemSelected(1, model::kTrue);
    c->SetExtent(220, 90);
    // 6 is the cell padding at scale 1. This checks the row height against the text engine on its
    // own, even when the reference picture has just been written.
    EXPECT_EQ(c->Model().mRowHeight, platform::TextHeightU(c->PicMain.hDC(), u"Ay", false) + 6);
    EXPECT_TRUE(MatchesGolden(c->PicMain.Pixels(), "dejavu"));
  }
  platform::SetFixedMetrics(previous);
}

// Colour emoji of each kind in cells and the header: DejaVu Sans for the
// text and Noto Color Emoji (fonts-noto-color-emoji) for the emoji, as
// fontconfig gives them.
TEST(GoldenRealFont, Emoji) {
  const std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
  if (!std::filesystem::exists(regular)) GTEST_SKIP() << "fonts-dejavu-core is not installed (" << regular << ")";
  if (!std::filesystem::exists(emoji)) GTEST_SKIP() << "fonts-noto-color-emoji is not installed (" << emoji << ")";
  const bool previous = platform::FixedMetrics();
  platform::SetFixedMetrics(false);
  test::RecordingHost host;
  {
    std::shared_ptr<Control> c = Control::Create(host);
    platform::RealFont* font = platform::LookupDC(c->PicMain.hDC())->CurrentFont();
    // Both faces must match, since another emoji font would give different pixels with nothing
    // wrong in the drawing.
    if (font == nullptr || platform::MainFaceFile(*font) != regular || platform::EmojiFaceFile(*font) != emoji) {
      platform::SetFixedMetrics(previous);
      GTEST_SKIP() << "fontconfig does not give " << regular << " for \"DejaVu Sans\" and " << emoji
                   << " for emoji";
    }
    c->Model().ColumnCount(2);
    c->Model().SetColumnheaderValue(0, u"Kind \U0001F600");
    c->Model().SetColumnheaderValue(1, u"\U0001F1FA\U0001F1F8 Emoji");
    // Several code points make one picture in most rows: the four joined people form a single
    // family, and the four regional indicators pair up into two flags. The last row shows U+263A
    // without and with the variation selector that asks for its emoji form.
    const char16_t* rows[][2] = {
        {u"single", u"\U0001F600 \U0001F340"},
        {u"modifier", u"\U0001F44D\U0001F3FD \U0001F44B\U0001F3FF"},
        {u"ZWJ family", u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"},
        {u"flag", u"\U0001F1FA\U0001F1F8\U0001F1EF\U0001F1F5"},
        {u"keycap", u"1\uFE0F\u20E3 #\uFE0F\u20E3"},
        {u"VS16", u"\u263A \u263A\uFE0F"},
    };
    int i = 0;
    for (auto& r : rows) {
      StringArray cols{r[0], r[1]};
      c->Model().InsertItem(cols, -1, model::kFalse, i++ == 2 ? 2 : 0);
    }
    for (int k = 0; k < 2; ++k) c->Model().SetColumnheaderWidth(k, -1);
    // Selects the flag row, so colour glyphs are also drawn over the selection's background.
    c->Model().SetItemSelected(3, model::kTrue);
    c->SetExtent(200, 150);
    EXPECT_TRUE(MatchesGolden(c->PicMain.Pixels(), "emoji"));
  }
  platform::SetFixedMetrics(previous);
}

// Mixed directions, digits of both scripts, mirrored brackets, a mark from
// another face than its base's and the prefix underline in right-to-left
// headers, on DejaVu Sans with Noto Sans Thai for the Thai base, as
// fontconfig gives them.
TEST(GoldenRealFont, Scripts) {
  const std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::string thai = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";
  if (!std::filesystem::exists(regular)) GTEST_SKIP() << "fonts-dejavu-core is not installed (" << regular << ")";
  const bool previous = platform::FixedMetrics();
  platform::SetFixedMetrics(false);
  test::RecordingHost host;
  {
    std::shared_ptr<Control> c = Control::Create(host);
    platform::RealFont* font = platform::LookupDC(c->PicMain.hDC())->CurrentFont();
    // Asks which face supplies a Thai letter. Without a font the list stays empty, and the size
    // test below then guards the access to its first entry. No separate check that the Thai file
    // exists is needed, as the comparison with its path decides.
    const std::vector<platform::GlyphSource> ko_kai =
        font ? platform::DescribeGlyphs(*font, u"\u0E01") : std::vector<platform::GlyphSource>{};
    if (font == nullptr || platform::MainFaceFile(*font) != regular || ko_kai.size() != 1 || ko_kai[0].file != thai) {
      platform::SetFixedMetrics(previous);
      GTEST_SKIP() << "fontconfig does not give " << regular << " for \"DejaVu Sans\" and " << thai << " for Thai";
    }
    c->Model().ColumnCount(2);
    // The & marks the letter after it for the underline. In the second header it stands between
    // Latin and Arabic letters, so the underline has to follow its letter to where reordering puts
    // it.
    c->Model().SetColumnheaderValue(0, u"&\u05E9\u05DC\u05D5\u05DD");
    c->Model().SetColumnheaderValue(1, u"ab&\u0645\u0631\u062D\u0628\u0627");
    // The last row puts U+0301 on a Thai base, where base and mark come from different faces, and
    // on a Latin e for comparison.
    const char16_t* rows[][2] = {
        {u"abc \u05E9\u05DC\u05D5\u05DD 123 def", u"\u05E9\u05DC\u05D5\u05DD 123 \u05E2\u05D5\u05DC\u05DD"},
        {u"\u0639\u0627\u0645 2024 \u0633\u0639\u064A\u062F", u"\u0627\u0644\u0633\u0639\u0631 \u0661\u0662\u0663\u0664\u0665"},
        {u"\u0642\u06CC\u0645\u062A \u06F1\u06F2\u06F3", u"(\u05E9\u05DC\u05D5\u05DD) [a]"},
        {u"\u0E01\u0301 \u0E02\u0E35\u0E48", u"e\u0301 \u0E01\u0E34\u0301"},
    };
    int i = 0;
    for (auto& r : rows) {
      StringArray cols{r[0], r[1]};
      c->Model().InsertItem(cols, -1, model::kFalse, i++ == 1 ? 2 : 0);
    }
    for (int k = 0; k < 2; ++k) c->Model().SetColumnheaderWidth(k, -1);
    c->Model().SetItemSelected(2, model::kTrue);
    c->SetExtent(260, 110);
    EXPECT_TRUE(MatchesGolden(c->PicMain.Pixels(), "scripts"));
  }
  platform::SetFixedMetrics(previous);
}

}  // namespace
}  // namespace gm
