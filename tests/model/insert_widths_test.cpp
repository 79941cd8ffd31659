// Column widths after inserting: a text that cannot widen its column is not
// measured, and the widths stay exactly those of measuring every text.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/list_model.h"
#include "model/null_control.h"
#include "text/text_engine.h"

namespace gm::model {
namespace {

// A font that counts the lines it measures.
class CountingFont : public platform::RealFont {
 public:
  explicit CountingFont(platform::RealFont* font) : font_(font) {}
  std::size_t measured = 0;
  const platform::LineMetrics& Metrics() const override { return font_->Metrics(); }
  std::int32_t Advance(std::u16string_view line) override {
    ++measured;
    return font_->Advance(line);
  }
  void Draw(platform::Bitmap&, const platform::Rect&, std::int32_t, std::int32_t, std::u16string_view,
            platform::Color, std::span<const std::size_t>) override {}
  UnitBound WidestUnit() override { return font_->WidestUnit(); }

 private:
  platform::RealFont* font_;
};

// Measures through a font, as the control does.
class FontModel : public test::NullControl, public ListModel {
 public:
  explicit FontModel(platform::RealFont* font) : ListModel(static_cast<ModelServices&>(*this)), font_(font) {
    InitRowsAndColumns();
    mRowHeight = 19;
  }

 protected:
  std::int32_t MeasureWidth(std::u16string_view text) override { return MeasureLine(SingleLineText(text)); }
  std::int32_t MeasureLine(std::u16string_view line) override {
    return std::max<std::int32_t>(font_->Advance(line), 0) + 1;
  }
  std::int32_t MeasureHeight(std::u16string_view) override { return 13; }
  platform::RealFont* LineFont() override { return font_; }
  bool SurfaceFontBold() override { return false; }
  void SetSurfaceFontBold(bool) override {}
  void Repaint() override {}
  void PropertyChanged(std::u16string_view) override {}

 private:
  platform::RealFont* font_;
};

TEST(InsertWidths, EveryColumnIsAsWideAsItsWidestTextWhateverWasSkipped) {
  // Texts of every length from ASCII (the bound's range), wide letters,
  // accents, CJK and Arabic (outside it), spaces and line breaks.
  const std::u16string pieces[] = {u"i", u"W", u"@", u"m", u"7", u" ", u"\u00e9", u"\u65e5", u"\u0627\u0644",
                                   u"\r\n", u"\t", u"..."};
  // Through the counting font, which hides the real one's flat table, and
  // through the font itself, whose flat table the model then sums.
  for (bool direct : {false, true})
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed metrics" : "FreeType");
    SCOPED_TRACE(direct ? "measured by the model where it can" : "measured by the font");
    auto engine = fixed ? platform::MakeFixedMetricsEngine() : platform::MakeFreeTypeEngine();
    platform::RealFont* font = engine->Realize(platform::FontAttrs{});
    ASSERT_GE(font->WidestUnit().advance, 1);
    if (direct && !fixed) {
      ASSERT_NE(font->FlatAdvances(), nullptr);
    }
    CountingFont counting(font);
    FontModel m(direct ? font : &counting);
    m.ColumnCount(3);
    std::vector<std::int32_t> want(3, 0);
    std::uint32_t seed = 5;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int r = 0; r < 3000; ++r) {
      StringArray row;
      for (int c = 0; c < 3; ++c) {
        std::u16string t;
        // Mostly short ASCII, now and then something longer or outside it.
        const std::size_t n = next() % (r % 50 == 0 ? 60 : 12);
        for (std::size_t k = 0; k < n; ++k) t += pieces[next() % (next() % 6 == 0 ? 12 : 6)];
        const std::u16string line = ListModel::SingleLineText(t);
        want[static_cast<std::size_t>(c)] =
            std::max(want[static_cast<std::size_t>(c)], std::max<std::int32_t>(font->Advance(line), 0) + 1 + 6);
        row.Items.push_back(t);
      }
      ASSERT_EQ(m.InsertItem(row), kTrue);
      for (std::size_t c = 0; c < 3; ++c) ASSERT_EQ(m.mColumns[c].MaxWidth, want[c]) << "row " << r << " column " << c;
    }
    // Most texts were not measured: once the columns are wide, short ones cannot widen them.
    if (!direct) {
      EXPECT_LT(counting.measured, 9000u / 2);
    }
  }
}

TEST(InsertWidths, ATextOfTheWidestUnitWidensAColumnNarrowerByAnyAmount) {
  // A line of the widest printable ASCII unit is exactly as wide as the
  // bound: a column one to seven pixels narrower than it must widen.
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed metrics" : "FreeType");
    auto engine = fixed ? platform::MakeFixedMetricsEngine() : platform::MakeFreeTypeEngine();
    platform::RealFont* font = engine->Realize(platform::FontAttrs{});
    char16_t widest = u' ';
    for (char16_t u = 0x20; u <= 0x7E; ++u) {
      if (font->Advance(std::u16string_view(&u, 1)) > font->Advance(std::u16string_view(&widest, 1))) widest = u;
    }
    const std::int32_t adv = font->Advance(std::u16string_view(&widest, 1));
    ASSERT_EQ(font->WidestUnit().advance, adv);
    for (std::size_t k : {1u, 5u, 20u}) {
      const std::u16string text(k, widest);
      const std::int32_t w = static_cast<std::int32_t>(k) * adv + 1 + 6;
      for (std::int32_t short_by = 0; short_by <= 7; ++short_by) {
        FontModel m(font);
        m.ColumnCount(1);
        m.mColumns[0].MaxWidth = w - short_by;
        StringArray row{text};
        ASSERT_EQ(m.InsertItem(row), kTrue);
        EXPECT_EQ(m.mColumns[0].MaxWidth, w) << k << " units, column short by " << short_by;
      }
    }
  }
}

// A font with a flat advance table lets the model sum most texts itself,
// the other fonts are asked for every width: both give the same rows, the
// same nodes and blocks and the same widths, whatever the texts, the array's
// bounds, the views the reader hands in and the allocations that fail.
TEST(InsertWidths, AFlatTableChangesNothingButTheWay) {
  struct Case {
    const char* what;
    std::int32_t lbound;
    std::vector<std::u16string> texts;
    std::uint32_t node_fails = 0, node_after = 0, text_fails = 0, text_after = 0;
    bool views = false;
  };
  const std::u16string long_text(300, u'W');
  const std::vector<std::u16string> mixed = {u"plain", u"\u65e5\u672c", u"two\r\nlines", u"", u"\u0627\u0644\u0639"};
  const Case cases[] = {
      {"mixed scripts, a line break, an empty text", 0, mixed},
      {"a long text", 0, {long_text, u"x", long_text + u"\n"}},
      {"fewer texts than columns", 0, {u"a", u"b"}},
      {"more texts than columns", 0, {u"a", u"b", u"c", u"d", u"e", u"f", u"g"}},
      {"an array based below 0", -2, {u"skipped", u"skipped too", u"a", u"\u65e5", u"c"}},
      {"an array based above 0", 1, {u"a", u"b"}},
      {"an array wholly below 0", -3, {u"a", u"b"}},
      {"no texts", 0, {}},
      {"three cell misses, then a cell", 0, mixed, 3, 1},
      {"four cell misses: no more cells", 0, mixed, 4, 2},
      {"no block for the third text", 0, mixed, 0, 0, 1, 2},
      {"views", 0, mixed, 0, 0, 0, 0, true},
      {"views, four cell misses", 0, mixed, 4, 1, 0, 0, true},
  };
  auto engine = platform::MakeFreeTypeEngine();
  platform::RealFont* font = engine->Realize(platform::FontAttrs{});
  ASSERT_NE(font->FlatAdvances(), nullptr);
  CountingFont counting(font);  // no flat table
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Outcome {
      std::vector<Bool16> results;
      std::vector<std::vector<std::u16string>> rows;
      std::vector<std::int32_t> widths;
      std::vector<int> chains;
      std::size_t nodes, texts;
    };
    auto run = [&](platform::RealFont* f) {
      FontModel m(f);
      m.ColumnCount(5);
      Outcome o;
      for (int r = 0; r < 3; ++r) {
        if (r == 1) {
          m.Store().FailNodeAllocations(c.node_fails, c.node_after);
          m.Store().FailTextAllocations(c.text_fails, c.text_after);
        }
        if (c.views) {
          std::vector<std::u16string_view> v(c.texts.begin(), c.texts.end());
          o.results.push_back(m.AppendItem(v));
        } else {
          StringArray a;
          a.LBound = c.lbound;
          a.Items = c.texts;
          o.results.push_back(m.InsertItem(a));
        }
      }
      for (std::int32_t r = 0; r < m.ItemCount(); ++r) {
        StringArray out;
        m.GetItem(r, out);
        o.rows.push_back(out.Items);
        int chain = 0;
        for (NodeRef cell = m.Store().At(m.FindRowNode(r)).NextCell; cell != kNone; cell = m.Store().CellAt(cell).NextCell)
          ++chain;
        o.chains.push_back(chain);
      }
      for (const ColumnInfo& col : m.mColumns) o.widths.push_back(col.MaxWidth);
      o.nodes = m.Store().LiveNodes();
      o.texts = m.Store().LiveTexts();
      return o;
    };
    const Outcome by_table = run(font), by_font = run(&counting);
    EXPECT_EQ(by_table.results, by_font.results);
    EXPECT_EQ(by_table.rows, by_font.rows);
    EXPECT_EQ(by_table.chains, by_font.chains);
    EXPECT_EQ(by_table.widths, by_font.widths);
    EXPECT_EQ(by_table.nodes, by_font.nodes);
    EXPECT_EQ(by_table.texts, by_font.texts);
  }
}

}  // namespace
}  // namespace gm::model
