// Snapshots of a font's measuring, for other threads: a line a snapshot
// tells measures exactly as the font does; the rest it leaves to the font.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/text_engine.h"

namespace gm::platform {
namespace {

// Latin, digits and punctuation, accents, Cyrillic and CJK (plain advances
// once the font has met them), Arabic and combining marks (shaped: never
// told), a surrogate pair and a lone surrogate (never told), the empty line.
const std::vector<std::u16string> kLines = {
    u"", u"R0000001", u"Hello, world!", u"2026-12-24", u"-123456.78", u"Ångström Łódź", u"Москва",
    u"東京都", u"القاهرة", u"e\u0301", u"\U0001F600 smile", u"lone \xD800", u"mixed 東京 and Москва",
};

TEST(LineSnapshot, ToldLinesMeasureAsTheFontAndTheRestAreLeftToIt) {
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed metrics" : "FreeType");
    auto engine = fixed ? MakeFixedMetricsEngine() : MakeFreeTypeEngine();
    RealFont& font = *engine->Realize(FontAttrs{});
    const auto before = font.Snapshot();
    ASSERT_NE(before, nullptr);
    const std::uint64_t v0 = font.SnapshotVersion();
    std::vector<std::int32_t> widths;
    for (const std::u16string& t : kLines) widths.push_back(font.Advance(t));
    const auto after = font.Snapshot();
    if (!fixed) {
      EXPECT_GT(font.SnapshotVersion(), v0) << "the font learnt the lines' units";
    }
    std::size_t told = 0;
    for (std::size_t k = 0; k < kLines.size(); ++k) {
      SCOPED_TRACE(static_cast<int>(k));
      for (const auto* snap : {before.get(), after.get()}) {
        const std::int32_t w = snap->Advance(kLines[k]);
        if (w != -1) {
          EXPECT_EQ(w, widths[k]);
        }
      }
      // What the font has met, a later snapshot tells; the fixed engine tells every line.
      told += after->Advance(kLines[k]) != -1;
      if (fixed) {
        EXPECT_EQ(before->Advance(kLines[k]), widths[k]);
      }
    }
    if (fixed) {
      EXPECT_EQ(told, kLines.size());
    } else {
      EXPECT_EQ(before->Advance(u"R0000001"), -1) << "a fresh font knows no units";
      EXPECT_EQ(after->Advance(u"R0000001"), widths[1]);
      EXPECT_EQ(after->Advance(u"Москва"), widths[6]);
      EXPECT_EQ(after->Advance(u"\u0627\u0644"), -1) << "shaped text is the font's";
      EXPECT_EQ(after->Advance(u"\U0001F600"), -1);
      EXPECT_GE(told, 8u);
    }
  }
}

// A snapshot that says it marks line breaks gives -1 for every line with a
// CR or LF wherever it lies (its callers then skip their own search), also
// once the font has learnt every other unit of the line; the FreeType
// font's does, and lends its table to be summed without a call.
TEST(LineSnapshot, OneThatMarksLineBreaksLeavesEveryLineWithOneToTheFont) {
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed metrics" : "FreeType");
    auto engine = fixed ? MakeFixedMetricsEngine() : MakeFreeTypeEngine();
    RealFont& font = *engine->Realize(FontAttrs{});
    font.Advance(u"abcdefgh 0123456789");
    const auto snap = font.Snapshot();
    ASSERT_NE(snap, nullptr);
    if (fixed) {
      EXPECT_FALSE(snap->MarksLineBreaks()) << "it measures every line, breaks too";
      continue;
    }
    ASSERT_TRUE(snap->MarksLineBreaks());
    for (const std::u16string_view line : {u"\r", u"\n", u"a\rb", u"abc\n", u"\nabcdefgh", u"abcd\refgh",
                                           u"abcdefgh\r\n", u"0123\n4567"}) {
      SCOPED_TRACE(static_cast<int>(line.size()));
      EXPECT_EQ(snap->Advance(line), -1);
    }
    EXPECT_NE(snap->Advance(u"abcd efgh"), -1);
    // Its table, summed by the caller, answers as the snapshot does.
    ASSERT_NE(snap->FlatTable(), nullptr);
    for (const std::u16string& line : kLines) EXPECT_EQ(FlatTableAdvance(snap->FlatTable(), line), snap->Advance(line));
  }
}

}  // namespace
}  // namespace gm::platform
