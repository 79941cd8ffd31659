// The control's font: the object held and followed, the putref, the change
// notification (any case, any name), and the rescaling of MaxWidth and the
// row height, with its overflow. Fixed metrics: TextHeightU("Ay") is
// round(Size × 4 / 3) + 1, so 9 points give 13, 18.75 points 26.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "control/dispatch.h"
#include "control/control.h"
#include "control/recording_host.h"
#include "model/errors.h"
#include "persist/font.h"
#include "text/text_engine.h"

namespace gm {
namespace {

using V = Variant;
using K = MemberKind;

// Lets a test deliver a change notification with a name of its choosing.
class Probe : public Control {
 public:
  explicit Probe(Host& host) : Control(host) {}
  static std::shared_ptr<Probe> Make(Host& host) { return CreateAs<Probe>(host); }
  using Control::FontChanged;
  using Control::LineFont;
};

std::shared_ptr<platform::Font> FontOf(double points) {
  auto f = platform::Font::CreateDefault();
  f->SetSize(static_cast<std::int64_t>(std::llround(points * platform::kSizeScale)));
  return f;
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetFixedMetrics(true);
    c = Probe::Make(host);
  }

  std::int32_t PutFont(std::shared_ptr<platform::Font> f) {
    std::vector<V> args{V::FontRef(std::move(f))};
    V ignored;
    return InvokeByName(*c, "font", K::kPutRef, args, &ignored);
  }
  std::vector<std::int32_t> MaxWidths() const {
    std::vector<std::int32_t> out;
    for (const auto& col : c->Model().mColumns) out.push_back(col.MaxWidth);
    return out;
  }
  std::vector<std::int32_t> Widths() const {
    std::vector<std::int32_t> out;
    for (const auto& col : c->Model().mColumns) out.push_back(col.Width);
    return out;
  }
  void Rows() {
    c->Model().ColumnCount(3);
    c->Model().SetColumnheaderWidth(1, 50);
    for (auto texts : {std::vector<std::u16string>{u"abc", u"x", u"hello world"},
                       std::vector<std::u16string>{u"a", u"longer text", u""}}) {
      model::StringArray row(texts);
      c->Model().InsertItem(row);
    }
    host.log.clear();
  }

  test::RecordingHost host;
  std::shared_ptr<Probe> c;
};

TEST_F(FontTest, UnsetReferenceIs91AndChangesNothing) {
  const auto held = c->mFont;
  std::vector<V> args{V::Null()};
  V ignored;
  EXPECT_EQ(InvokeByName(*c, "font", K::kPutRef, args, &ignored), 91);
  EXPECT_EQ(c->mFont, held);
  EXPECT_EQ(c->PaintCount(), 0);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(FontTest, HoldsTheVeryObjectAndFollowsOnlyIt) {
  const auto old = c->mFont;
  const auto f = FontOf(12);
  ASSERT_EQ(PutFont(f), 0);
  std::vector<V> none;
  V got;
  ASSERT_EQ(InvokeByName(*c, "font", K::kGet, none, &got), 0);
  EXPECT_EQ(got.font, f);
  EXPECT_EQ(c->PicMain.FontAttributes().Size, 120000);

  // The object replaced is no longer listened to.
  const std::int64_t paints = c->PaintCount();
  host.log.clear();
  old->SetBold(true);
  EXPECT_FALSE(c->PicMain.FontAttributes().Bold);
  EXPECT_EQ(c->PaintCount(), paints);

  // A change made through the object `font` returned reaches the surface,
  // repaints once and tells the host nothing.
  got.font->SetBold(true);
  EXPECT_TRUE(c->PicMain.FontAttributes().Bold);
  EXPECT_EQ(c->PicMain.FontAttributes().Weight, 700);
  EXPECT_EQ(c->PaintCount(), paints + 1);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(FontTest, SetterCopiesAllAttributesWeightBeforeBold) {
  platform::FontAttrs a;
  a.Name = u"DejaVu Serif";
  a.Size = 105000;
  a.Weight = 700;
  a.Bold = true;
  a.Italic = a.Underline = a.Strikethrough = true;
  a.Charset = 161;
  ASSERT_EQ(PutFont(std::make_shared<platform::Font>(a)), 0);
  EXPECT_EQ(c->PicMain.FontAttributes(), a);

  // Weight is copied before Bold, and on the surface Bold sets the weight:
  // a font object whose two disagree leaves Bold's word on the surface.
  platform::FontAttrs heavy_not_bold;
  heavy_not_bold.Weight = 800;
  heavy_not_bold.Bold = false;
  ASSERT_EQ(PutFont(std::make_shared<platform::Font>(heavy_not_bold)), 0);
  EXPECT_FALSE(c->PicMain.FontAttributes().Bold);
  EXPECT_EQ(c->PicMain.FontAttributes().Weight, 400);
  platform::FontAttrs semibold;
  semibold.Weight = 600;
  semibold.Bold = true;
  ASSERT_EQ(PutFont(std::make_shared<platform::Font>(semibold)), 0);
  EXPECT_TRUE(c->PicMain.FontAttributes().Bold);
  EXPECT_EQ(c->PicMain.FontAttributes().Weight, 700);
}

TEST_F(FontTest, SameHeightKeepsWidthsAndStillNotifiesAndRepaintsTwice) {
  Rows();
  const auto widths = MaxWidths();
  auto f = FontOf(9);
  f->SetName(u"DejaVu Serif");
  std::int64_t paints_at_notification = -1;
  host.on_property_changed = [&](std::u16string_view) { paints_at_notification = c->PaintCount(); };
  const std::int64_t paints = c->PaintCount();
  ASSERT_EQ(PutFont(f), 0);
  EXPECT_EQ(MaxWidths(), widths);
  EXPECT_EQ(host.log, std::vector<std::string>{"propertychanged Font"});
  EXPECT_EQ(paints_at_notification, paints + 1);
  EXPECT_EQ(c->PaintCount(), paints + 2);
  // Putting the same object again is a change all the same.
  ASSERT_EQ(PutFont(f), 0);
  EXPECT_EQ(c->PaintCount(), paints + 4);
}

TEST_F(FontTest, DoubledTextHeightDoublesMaxWidthKeepsWidth) {
  Rows();
  const auto max_widths = MaxWidths();
  ASSERT_EQ(max_widths, (std::vector<std::int32_t>{28, 84, 84}));
  const auto widths = Widths();
  ASSERT_EQ(c->Model().mRowHeight, 19);
  ASSERT_EQ(PutFont(FontOf(18.75)), 0);  // TextHeightU 13 -> 26
  std::vector<std::int32_t> doubled;
  for (std::int32_t w : max_widths) doubled.push_back(2 * w);
  EXPECT_EQ(MaxWidths(), doubled);
  EXPECT_EQ(Widths(), widths);
  EXPECT_EQ(c->Model().mRowHeight, 32);
  EXPECT_EQ(c->Model().mListHeight, 2 * 32);
}

TEST_F(FontTest, RescaledWidthsRoundHalvesToEven) {
  c->Model().ColumnCount(5);
  ASSERT_EQ(PutFont(FontOf(11.25)), 0);  // TextHeightU 16
  const std::int32_t before[] = {15, 17, 21, 10, 0};
  for (std::size_t i = 0; i < 5; ++i) c->Model().mColumns[i].MaxWidth = before[i];
  ASSERT_EQ(PutFont(FontOf(17.25)), 0);  // TextHeightU 24: ratio 1.5
  EXPECT_EQ(MaxWidths(), (std::vector<std::int32_t>{22, 26, 32, 15, 0}));
  EXPECT_EQ(c->Model().mRowHeight, 30);
}

TEST_F(FontTest, NotificationCopiesTheNamedAttributeInAnyCase) {
  // The surface is made to differ from mFont in one attribute; the
  // notification naming it (in the case given) copies mFont's value back.
  struct Case {
    const char16_t* name;
    void (*spoil)(platform::Surface&);
    bool (*restored)(const platform::FontAttrs&);
  };
  const Case cases[] = {
      {u"Size", [](platform::Surface& s) { s.SetFontSize(180000); },
       [](const platform::FontAttrs& a) { return a.Size == 90000; }},
      {u"SIZE", [](platform::Surface& s) { s.SetFontSize(180000); },
       [](const platform::FontAttrs& a) { return a.Size == 90000; }},
      {u"bOLD", [](platform::Surface& s) { s.SetFontBold(true); },
       [](const platform::FontAttrs& a) { return !a.Bold && a.Weight == 400; }},
      {u"Charset", [](platform::Surface& s) { s.SetFontCharset(2); },
       [](const platform::FontAttrs& a) { return a.Charset == 0; }},
      {u"ITALIC", [](platform::Surface& s) { s.SetFontItalic(true); },
       [](const platform::FontAttrs& a) { return !a.Italic; }},
      {u"Name", [](platform::Surface& s) { s.SetFontName(u"DejaVu Serif"); },
       [](const platform::FontAttrs& a) { return a.Name == u"DejaVu Sans"; }},
      {u"StrikeThrough", [](platform::Surface& s) { s.SetFontStrikethrough(true); },
       [](const platform::FontAttrs& a) { return !a.Strikethrough; }},
      {u"underline", [](platform::Surface& s) { s.SetFontUnderline(true); },
       [](const platform::FontAttrs& a) { return !a.Underline; }},
      {u"Weight", [](platform::Surface& s) { s.SetFontWeight(900); },
       [](const platform::FontAttrs& a) { return a.Weight == 400 && !a.Bold; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name, k.name + std::char_traits<char16_t>::length(k.name)));
    k.spoil(c->PicMain);
    const std::int64_t paints = c->PaintCount();
    c->FontChanged(k.name);
    EXPECT_TRUE(k.restored(c->PicMain.FontAttributes()));
    EXPECT_EQ(c->PicMain.FontAttributes(), c->mFont->Attrs());
    EXPECT_EQ(c->PaintCount(), paints + 1);
  }
  EXPECT_TRUE(host.log.empty());
}

TEST_F(FontTest, NotificationRescalesFromTheSurfaceHeightBeforeTheCopy) {
  Rows();
  ASSERT_EQ(MaxWidths(), (std::vector<std::int32_t>{28, 84, 84}));  // 7 per unit, + 1, + 6
  c->PicMain.SetFontSize(180000);  // TextHeightU 25 while mFont says 9 points (13)
  c->FontChanged(u"size");
  // × 13 / 25: 14.56 and 43.68.
  EXPECT_EQ(MaxWidths(), (std::vector<std::int32_t>{15, 44, 44}));
  EXPECT_EQ(c->Model().mRowHeight, 19);
}

TEST_F(FontTest, UnknownNameCopiesNothingButStillRescalesAndRepaints) {
  Rows();
  c->PicMain.SetFontSize(180000);
  c->Model().mRowHeight = 1;  // stale, to show that the row height is computed again
  const auto before = MaxWidths();
  const std::int64_t paints = c->PaintCount();
  c->FontChanged(u"Colour");
  c->FontChanged(u"size ");  // not a name either
  EXPECT_EQ(c->PicMain.FontAttributes().Size, 180000);
  EXPECT_EQ(MaxWidths(), before);  // ratio 1
  EXPECT_EQ(c->Model().mRowHeight, 25 + 6);
  EXPECT_EQ(c->Model().mListHeight, 2 * 31);
  EXPECT_EQ(c->PaintCount(), paints + 2);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(FontTest, ZeroOldHeightZeroesEveryMaxWidth) {
  Rows();
  persist::Rescale(c->Model(), 0, 13);
  EXPECT_EQ(MaxWidths(), (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(c->Model().mRowHeight, 19);
  EXPECT_EQ(c->Model().mListHeight, 38);
}

TEST_F(FontTest, RescaleOverflowIsError6AndKeepsTheHeights) {
  c->Model().ColumnCount(3);
  host.log.clear();
  const std::int32_t big = std::numeric_limits<std::int32_t>::max() / 2 + 1;
  c->Model().mColumns[0].MaxWidth = 10;
  c->Model().mColumns[1].MaxWidth = big;  // doubled, leaves int32
  c->Model().mColumns[2].MaxWidth = 20;
  c->Model().mRowHeight = 19;
  try {
    persist::Rescale(c->Model(), 13, 26);
    FAIL() << "no overflow";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 6);
  }
  EXPECT_EQ(c->Model().mColumns[0].MaxWidth, 20);  // rescaled before the failure
  EXPECT_EQ(c->Model().mColumns[1].MaxWidth, big);
  EXPECT_EQ(c->Model().mColumns[2].MaxWidth, 20);
  EXPECT_EQ(c->Model().mRowHeight, 19);

  // The list height: mItemCount × (h1 + 6) beyond int32. Only the state's
  // count is raised (no rows exist), and put back before the teardown.
  c->Model().mColumns[1].MaxWidth = 0;
  c->Model().mItemCount = 200000000;
  c->Model().mListHeight = 7;
  const auto font = FontOf(12);  // row height 23: 4.6e9
  const std::int64_t paints = c->PaintCount();
  EXPECT_EQ(PutFont(font), 6);
  EXPECT_EQ(c->mFont, font);  // already the new one, and so is the surface's font
  EXPECT_EQ(c->PicMain.FontAttributes().Size, 120000);
  EXPECT_EQ(c->Model().mRowHeight, 19);
  EXPECT_EQ(c->Model().mListHeight, 7);
  EXPECT_EQ(c->Model().mColumns[0].MaxWidth, 26);  // 20 × 17 / 13
  EXPECT_EQ(c->PaintCount(), paints);
  EXPECT_TRUE(host.log.empty());

  // Through a notification the error has nowhere to go: the font object's
  // setter returns, the control is as the failure left it.
  font->SetSize(90000);
  EXPECT_EQ(c->PicMain.FontAttributes().Size, 90000);
  EXPECT_EQ(c->Model().mRowHeight, 19);
  EXPECT_EQ(c->PaintCount(), paints);
  c->Model().mItemCount = 0;
  c->Model().mListHeight = 0;
}

// Rows appended one after another are each measured in the font of their
// moment: a change of PicMain's font or of the text engine between two
// appends reaches the next one, which the list does not ask for every row.
TEST(FontOfAppends, EachRowIsMeasuredInTheFontItIsAppendedIn) {
  platform::SetFixedMetrics(false);
  test::RecordingHost host;
  std::shared_ptr<Probe> c = Probe::Make(host);
  c->Model().ColumnCount(1);
  std::int32_t want = c->Model().mColumns[0].MaxWidth;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::u16string text;
  } steps[] = {
      {"as made", [] {}, u"WWWW"},
      {"a larger size", [&] { c->PicMain.SetFontSize(300000); }, u"WWWW"},
      {"the smaller size again", [&] { c->PicMain.SetFontSize(100000); }, u"WWWWWWWW"},
      {"fixed metrics", [] { platform::SetFixedMetrics(true); }, std::u16string(22, u'W')},
      {"FreeType again", [] { platform::SetFixedMetrics(false); }, std::u16string(30, u'i')},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    platform::RealFont* f = c->LineFont();
    ASSERT_NE(f, nullptr);
    want = std::max(want, std::max(f->Advance(s.text), 0) + 1 + 6);
    model::StringArray row{s.text};
    ASSERT_EQ(c->Model().InsertItem(row), model::kTrue);
    EXPECT_EQ(c->Model().mColumns[0].MaxWidth, want);
  }
  platform::SetFixedMetrics(true);  // as the other tests here run
}

TEST_F(FontTest, FontOutlivingTheControlIsLetGo) {
  const auto f = FontOf(10);
  ASSERT_EQ(PutFont(f), 0);
  c.reset();
  f->SetBold(true);  // nobody listens any more
  EXPECT_TRUE(f->Attrs().Bold);
}

}  // namespace
}  // namespace gm
