// The control's measuring hooks go to PicMain's realised font directly for
// one-line texts; they must give exactly what TextWidthU gives through
// DrawTextW, with either text engine and after any font change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/recording_host.h"
#include "platform/measure.h"
#include "text/text_engine.h"

namespace gm {
namespace {

// Re-declares Widths and MeasureWidth as public, so the tests can call the two measuring hooks
// directly on a real control instead of inferring their results from column widths.
class Probe : public Control {
 public:
  explicit Probe(Host& host) : Control(host) {}
  // Objects are made through CreateAs and held by shared_ptr. The host is taken by reference, so
  // it has to outlive the control.
  static std::shared_ptr<Probe> Make(Host& host) { return CreateAs<Probe>(host); }
  using Control::Widths;
  using Control::MeasureWidth;
};

const std::vector<std::u16string>& Texts() {
  // Built on the first call and then shared by reference. The entry with a leading NUL passes its
  // length, 11 (the NUL plus ten characters), because construction from the pointer alone would
  // stop at the NUL and give an empty text.
  static const std::vector<std::u16string> texts = {
      u"",
      u"A",
      u"Ay",
      u"R0000001",
      u"Jukairbond",
      u"Buenos Aires",
      u"-698.47",
      u"Gdańsk Łódź Ångström",
      u"&File && more &",  // no prefix processing: the ampersands are measured
      u"\t tab and  spaces ",
      u"e\u0301 combining",
      u"Москва Αθήνα",
      u"東京 北京 서울",
      u"القاهرة الدار البيضاء",
      u"תל אביב",
      u"mixed العربية and 中文",
      u"\U0001F600 emoji pair",
      std::u16string{char16_t(0xD800)},                          // lone high surrogate
      std::u16string{char16_t(0xDC00)},                          // lone low surrogate
      std::u16string{u'x', char16_t(0xDBFF)},                    // high surrogate at the end
      std::u16string{char16_t(0xDC00), char16_t(0xD83D), char16_t(0xDE00), char16_t(0xD83D), u'y'},
      std::u16string(u"\0nul inside", 11),
      std::u16string(300, u'W'),
      u"one\r\ntwo",
      u"line\rbreak",
      u"line\nbreak",
      u"\r\n",
      u"\n\n\r",
      u"short\r\na much longer second line",
      std::u16string{u'東', u'京', u'\n', char16_t(0xD800)},
  };
  return texts;
}

// Either character counts on its own, so "line\rbreak" and "line\nbreak" both have a break, not
// just a CR LF pair.
bool HasBreak(const std::u16string& s) { return s.find_first_of(u"\r\n") != std::u16string::npos; }

// Takes TextWidthU on PicMain's current hDC as the truth and holds both hooks to it. The hDC is
// asked for again with each text, so the expected width belongs to the font set at that moment.
void ExpectHooksMatchTextWidthU(Probe& c) {
  for (const std::u16string& text : Texts()) {
    // The first unit is reported as a number because some entries, such as the lone surrogate
    // 0xD800 (55296), cannot be printed as text.
    SCOPED_TRACE(testing::Message() << "text of " << text.size() << " units, first "
                                    << (text.empty() ? 0 : int(text[0])));
    const std::int32_t expected = platform::TextWidthU(c.PicMain.hDC(), text, false);
    EXPECT_EQ(c.MeasureWidth(text), expected);
    // Only texts without breaks are put to Widths; the others are compared through MeasureWidth
    // alone.
    if (!HasBreak(text)) {
      c.Widths().Refresh();
      EXPECT_EQ(c.Widths().Width(text), expected);
    }
  }
}

// The parameter goes to SetFixedMetrics, which is process-wide state, so each run picks its text
// engine before a control exists. A test's control is a local and goes before the fixture's host
// does.
class MeasureHook : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { platform::SetFixedMetrics(GetParam()); }
  // Sets true whatever the parameter was, so a later test in the same process does not inherit the
  // engine of this one.
  void TearDown() override { platform::SetFixedMetrics(true); }
  test::RecordingHost host;
};

TEST_P(MeasureHook, MatchesTextWidthUInTheInitialFont) {
  auto c = Probe::Make(host);
  ExpectHooksMatchTextWidthU(*c);
}

// The changes add up: each check runs with all the earlier ones still in force, after a full pass
// that has used the previous font. A width kept from before the last change would therefore differ
// from the expected one.
TEST_P(MeasureHook, FollowsEachFontAttributeOfPicMain) {
  auto c = Probe::Make(host);
  ExpectHooksMatchTextWidthU(*c);  // the font is realised and cached here
  c->PicMain.SetFontBold(true);
  ExpectHooksMatchTextWidthU(*c);
  c->PicMain.SetFontSize(200000);
  ExpectHooksMatchTextWidthU(*c);
  c->PicMain.SetFontItalic(true);
  ExpectHooksMatchTextWidthU(*c);
  c->PicMain.SetFontName(u"DejaVu Serif");
  ExpectHooksMatchTextWidthU(*c);
  c->PicMain.SetFontWeight(100);
  ExpectHooksMatchTextWidthU(*c);
  c->PicMain.SetFontSize(60000);
  ExpectHooksMatchTextWidthU(*c);
}

// PicMain's own font attributes stay untouched here, so a font kept from before the switch can
// only be noticed as stale through the engine. With parameter false the engines run false, true,
// false.
TEST_P(MeasureHook, FollowsASwitchOfTheTextEngine) {
  auto c = Probe::Make(host);
  ExpectHooksMatchTextWidthU(*c);
  platform::SetFixedMetrics(!GetParam());
  ExpectHooksMatchTextWidthU(*c);
  platform::SetFixedMetrics(GetParam());
  ExpectHooksMatchTextWidthU(*c);
}

TEST_P(MeasureHook, InsertedCellsWidenTheirColumnsByTextWidthU) {
  auto c = Probe::Make(host);
  c->Model().ColumnCount(2);
  const std::u16string a = u"東京 Gdańsk", b = u"first\r\nthe longer line";
  model::StringArray cols{a, b};
  ASSERT_EQ(c->Model().InsertItem(cols), model::kTrue);
  // A column's MaxWidth is the text's width plus 6.
  EXPECT_EQ(c->Model().mColumns[0].MaxWidth, platform::TextWidthU(c->PicMain.hDC(), a, false) + 6);
  // A text with line breaks counts as one line, each break a space.
  EXPECT_EQ(c->Model().mColumns[1].MaxWidth,
            platform::TextWidthU(c->PicMain.hDC(), u"first the longer line", false) + 6);
  // The new row has one cell, so only column 0 is checked. Its text is longer and measured in a
  // bigger font, so it must exceed the width kept from the first row and replace it.
  c->PicMain.SetFontSize(300000);
  const std::u16string wide = u"東京 Gdańsk!";
  model::StringArray more{wide};
  ASSERT_EQ(c->Model().InsertItem(more), model::kTrue);
  EXPECT_EQ(c->Model().mColumns[0].MaxWidth, platform::TextWidthU(c->PicMain.hDC(), wide, false) + 6);
}

TEST_P(MeasureHook, EachInsertedTextWidensAsTextWidthUOfItsOneLineForm) {
  auto c = Probe::Make(host);
  for (int size : {90000, 240000}) {
    // The expected maximum restarts at 0 for each size, so CLEAR must also drop the column widths
    // gathered in the previous round.
    c->Model().CLEAR();
    c->PicMain.SetFontSize(size);
    std::int32_t widest = 0;
    for (const std::u16string& text : Texts()) {
      const std::u16string line = model::ListModel::SingleLineText(text);
      // A running maximum, since a narrower text must not shrink the column: text widths of 0, 10
      // and 8 would give 6, 16 and 16.
      widest = std::max(widest, platform::TextWidthU(c->PicMain.hDC(), line, false) + 6);
      // The raw text is inserted while the expectation uses its SingleLineText form, so the
      // insertion has to do the same conversion itself.
      model::StringArray cols{text};
      ASSERT_EQ(c->Model().InsertItem(cols), model::kTrue);
      EXPECT_EQ(c->Model().mColumns[0].MaxWidth, widest) << "after a text of " << text.size() << " units";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, MeasureHook, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           // Names the two runs in the test's full name, as in
                           // Engines/MeasureHook.FollowsASwitchOfTheTextEngine/RealFonts.
                           // GoogleTest requires these names to be unique and free of spaces.
                           return info.param ? std::string("FixedMetrics") : std::string("RealFonts");
                         });

}  // namespace
}  // namespace gm
