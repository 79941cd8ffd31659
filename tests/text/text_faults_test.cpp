// Three texts the engine drew unlike pango, each checked against pango's
// own picture of it on the same fonts: a combining mark that only a face
// without anchors for its base has, and a soft hyphen inside a line.
// (Stacks below the line in a list row: tests/render/looks_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/bitmap.h"
#include "platform/types.h"
#include "text/pango_reference.h"
#include "text/text_engine.h"
#include "text/text_engine_ft.h"

namespace gm::platform {
namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr Color kPaper = 0xFFFFFF, kInk = 0x000000;

class AgainstPango : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "DejaVu Sans is not installed at " << kDejaVu;
    ASSERT_TRUE(test::HavePangoView()) << "pango-view is missing (Debian: pango1.0-tools; scripts/deps.sh installs it)";
    engine_ = MakeFreeTypeEngine(FreeTypeEngineOptions{kDejaVu, "", true});
    FontAttrs a;
    a.Size = 90000;  // 9 points: 12 pixels, as pango's "DejaVu Sans 9" at 96 dpi
    font_ = engine_->Realize(a);
  }
  Bitmap Ours(std::u16string_view text) {
    Bitmap b;
    b.Resize(60, 30, kPaper);
    font_->Draw(b, {0, 0, 60, 30}, 0, 0, text, kInk);
    return b;
  }
  Bitmap Pango(const std::string& utf8) {
    Bitmap b;
    EXPECT_TRUE(test::PangoLine(utf8, "DejaVu Sans", 9, &b));
    return b;
  }
  std::unique_ptr<TextEngine> engine_;
  RealFont* font_ = nullptr;
};

// The acute that the CJK face has but cannot anchor to a Han, Hangul or
// Kana base: pango draws it over the base, inside the base's advance, and
// so must we (it used to land on the next letter).
TEST_F(AgainstPango, AMarkFromAnotherFaceSitsOnItsBase) {
  struct Case {
    std::u16string base;
    std::string utf8;
  };
  const Case cases[] = {{u"日", "日"}, {u"한", "한"}, {u"カ", "カ"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    // The mark's ink: what the acute adds to base + "x".
    const Bitmap with = Ours(c.base + u"\u0301x"), without = Ours(c.base + u"x");
    const test::InkBox mark = test::InkOf(with, &without);
    const std::int32_t advance = font_->Advance(c.base);
    ASSERT_FALSE(mark.empty()) << "the acute draws nothing";
    EXPECT_EQ(font_->Advance(c.base + u"\u0301x"), font_->Advance(c.base + u"x"));

    const Bitmap pwith = Pango(c.utf8 + "\u0301x"), pwithout = Pango(c.utf8 + "x");
    const Bitmap pbase = Pango(c.utf8);
    const test::InkBox pmark = test::InkOf(pwith, &pwithout);
    ASSERT_FALSE(pmark.empty()) << "pango draws no acute";
    // Pango: over the base, inside its advance (its picture's width).
    EXPECT_GE(pmark.x0, 0);
    EXPECT_LT(pmark.x1, pbase.width);
    // Ours: the same, and over the same part of the base.
    EXPECT_EQ(advance, pbase.width);
    EXPECT_GE(mark.x0, 0);
    EXPECT_LT(mark.x1, advance) << "the acute reaches past the base, at " << mark.x1;
    EXPECT_LE(std::max(mark.x0, pmark.x0), std::min(mark.x1, pmark.x1))
        << "ours at " << mark.x0 << ".." << mark.x1 << ", pango's at " << pmark.x0 << ".." << pmark.x1;
  }
}

// A soft hyphen where the line does not break there: pango shows nothing
// and gives it no room, so "co\u00ADop" is "coop" to the pixel; it used to
// be a hyphen, 4 pixels wide.
TEST_F(AgainstPango, ASoftHyphenInsideALineIsInvisibleAndTakesNoRoom) {
  const Bitmap pshy = Pango("co\u00ADop"), pplain = Pango("coop");
  ASSERT_EQ(pshy.width, pplain.width);
  EXPECT_TRUE(test::InkOf(pshy, &pplain).empty()) << "pango draws the soft hyphen";

  EXPECT_EQ(font_->Advance(u"co\u00ADop"), font_->Advance(u"coop"));
  EXPECT_EQ(font_->Advance(u"coop"), pplain.width);  // pango's logical width, to the pixel
  const Bitmap shy = Ours(u"co\u00ADop"), plain = Ours(u"coop");
  EXPECT_TRUE(test::InkOf(shy, &plain).empty()) << "the soft hyphen draws ink";
  // The same where the line needs shaping (an Arabic word after it), and
  // with the soft hyphen its own last character.
  EXPECT_EQ(font_->Advance(u"co\u00ADop \u0645\u0631\u062D\u0628\u0627"), font_->Advance(u"coop \u0645\u0631\u062D\u0628\u0627"));
  EXPECT_EQ(font_->Advance(u"coop\u00AD"), font_->Advance(u"coop"));
}

}  // namespace
}  // namespace gm::platform
