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
#include "platform/text_engine.h"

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
  explicit FontModel(platform::RealFont* font) : ListModel(static_cast<ControlServices&>(*this)), font_(font) {
    InitRowsAndColumns();
    mRowHeight = 19;
  }

 protected:
  std::int32_t MeasureWidth(std::u16string_view text) override { return MeasureLineWidth(SingleLineText(text)); }
  std::int32_t MeasureLineWidth(std::u16string_view line) override {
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
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed metrics" : "FreeType");
    auto engine = fixed ? platform::MakeFixedMetricsEngine() : platform::MakeFreeTypeEngine();
    platform::RealFont* font = engine->Realize(platform::FontAttrs{});
    ASSERT_GE(font->WidestUnit().advance, 1);
    CountingFont counting(font);
    FontModel m(&counting);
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
    EXPECT_LT(counting.measured, 9000u / 2);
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

}  // namespace
}  // namespace gm::model
