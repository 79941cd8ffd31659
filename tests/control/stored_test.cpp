// Stored properties: the ten keys written and read in order with their
// types and defaults, the conversions, and what a failing key leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/memory_bag.h"
#include "control/recording_host.h"
#include "model/errors.h"
#include "persist/stored.h"
#include "platform/measure.h"
#include "text/text_engine.h"

namespace gm {
namespace {

using V = Variant;
using T = Variant::Type;

// The order matters. The tests compare this list by index with what WriteProperties wrote, and
// whole with the keys ReadProperties asked for. A key moved here without the same move in the
// control fails both checks.
const std::u16string kKeys[] = {u"Font",        u"HasColumnheader", u"HasCheckBox",    u"ColumnCount",
                                u"BackColor",   u"FontColor",       u"BorderColor",    u"HeaderBckColor",
                                u"HasHorizBorder", u"Multiselect"};

// Turns a thrown RuntimeError into its number, so that a test can go on and look at the state the
// failure left. 0 means that fn returned normally; an exception of another type passes through.
std::int32_t ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// The ambient font is 12 points and italic, while a new control holds a 9 point font of its own. A
// read that falls back to the ambient font is therefore visible in the font, the row height and
// the surface.
class Stored : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetFixedMetrics(true);
    host.ambient_font = platform::Font::CreateDefault();
    host.ambient_font->SetSize(120000);
    host.ambient_font->SetItalic(true);
    c = Control::Create(host);
  }

  // Returns the error number instead of throwing, 0 for a read that ran to its end.
  std::int32_t Read(test::MemoryBag& bag) {
    return ErrorOf([&] { c->ReadProperties(bag); });
  }

  // The members the ten keys store, to compare two controls.
  static std::vector<std::int64_t> Members(const Control& g) {
    // The last two are not keys but follow from them: the selection colour from the two main
    // colours, the row height from the font. The row height has to stay last, because the empty
    // bag test replaces it through back(). The font is not in the list and is compared separately.
    return {g.Model().mHasColumnheader, g.Model().mHasCheckBox,    g.Model().mColumnCount,    g.Model().mBackColor,
            g.Model().mFontColor,       g.Model().mBorderColor,    g.Model().mHeaderBckColor, g.Model().mHasHorizBorder,
            g.Model().mMultiselect,     g.Model().mSelectionColor, g.Model().mRowHeight};
  }

  // Declared before the control, so that it is destroyed after the control that was created with
  // it.
  test::RecordingHost host;
  std::shared_ptr<Control> c;
};

TEST_F(Stored, WritesTenKeysInOrderEachWithItsDefault) {
  test::MemoryBag bag;
  c->WriteProperties(bag);
  // Stops the test here if the count is wrong, because the loops below index the writes up to 9.
  ASSERT_EQ(bag.writes.size(), 10u);
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(bag.writes[k].key, kKeys[k]) << k;

  // The font: the object itself, with the ambient font as its default.
  EXPECT_EQ(bag.writes[0].value.type, T::kFont);
  EXPECT_EQ(bag.writes[0].value.font, c->mFont);
  EXPECT_EQ(bag.writes[0].def.font, host.ambient_font);
  // A control at its creation values writes each value with an equal default.
  struct Want {
    T type;
    std::int64_t value;
    T def_type;
  };
  // Entry k - 1 belongs to key k, since the font at index 0 is checked above. Booleans are 16-bit
  // style, -1 for true. ColumnCount is the one key whose default has another type than its value:
  // an I4 written with an I2 default.
  const Want want[] = {{T::kBool, -1, T::kBool}, {T::kBool, -1, T::kBool},      {T::kI4, 1, T::kI2},
                       {T::kI4, 0, T::kI4},      {T::kI4, 0xFFFFFF, T::kI4},    {T::kI4, 0xAAAAAA, T::kI4},
                       {T::kI4, 0x777777, T::kI4}, {T::kBool, -1, T::kBool},    {T::kBool, 0, T::kBool}};
  for (std::size_t k = 1; k < 10; ++k) {
    SCOPED_TRACE(k);
    const auto& w = bag.writes[k];
    EXPECT_EQ(w.value.type, want[k - 1].type);
    EXPECT_EQ(w.value.i, want[k - 1].value);
    EXPECT_EQ(w.def.type, want[k - 1].def_type);
    // Only the numbers are compared, so the I4 column count and its I2 default still count as
    // equal.
    EXPECT_EQ(w.def.i, w.value.i);
  }
  // Writing changes nothing.
  EXPECT_EQ(c->PaintCount(), 0);
  EXPECT_TRUE(host.log.empty());
}

// Scale and RightToLeft are run-time only: the same ten keys, the font in
// points as the host gave it, and a control read from them at scale 1.
TEST_F(Stored, TheLooksRunTimePropertiesAreNotStored) {
  // Written before the two properties change, as the baseline for the second bag.
  test::MemoryBag plain;
  c->WriteProperties(plain);
  c->Scale(2.0f);
  c->RightToLeft(model::kTrue);
  test::MemoryBag looks;
  c->WriteProperties(looks);
  ASSERT_EQ(looks.writes.size(), 10u);
  for (std::size_t k = 1; k < 10; ++k) {
    EXPECT_EQ(looks.writes[k].key, plain.writes[k].key);
    EXPECT_EQ(looks.writes[k].value.i, plain.writes[k].value.i) << k;
  }
  // Still 9 points at scale 2: a scaled size must not get into the stored font, or each save and
  // load would enlarge it.
  EXPECT_EQ(c->mFont->Attrs().Size, 9 * platform::kSizeScale);
  std::shared_ptr<Control> other = Control::Create(host);
  other->ReadProperties(looks);
  EXPECT_EQ(other->Scale(), 1.0f);
  EXPECT_EQ(other->RightToLeft(), model::kFalse);
}

TEST_F(Stored, WriteThenReadGivesBackEveryStoredMember) {
  // Each value set below differs from the one a new control starts with, so a key that was lost on
  // the way would show up as a creation value in the second control.
  auto font = platform::Font::CreateDefault();
  font->SetName(u"DejaVu Serif");
  font->SetSize(142500);
  font->SetBold(true);
  font->SetUnderline(true);
  font->SetCharset(238);
  c->font(font);
  c->HasColumnheader(model::kFalse);
  c->HasCheckBox(model::kFalse);
  c->Model().ColumnCount(4);
  c->BackColor(0x102030);
  c->FontColor(0x80000008);  // a system colour
  c->BorderColor(0x405060);
  c->HeaderBckColor(0x708090);
  c->HasHorizBorder(model::kFalse);
  c->Multiselect(model::kTrue);
  test::MemoryBag bag;
  c->WriteProperties(bag);

  test::RecordingHost host2;
  auto d = Control::Create(host2);
  ASSERT_EQ(ErrorOf([&] { d->ReadProperties(bag); }), 0);
  EXPECT_EQ(Members(*d), Members(*c));
  EXPECT_EQ(d->mFont->Attrs(), font->Attrs());
  EXPECT_EQ(d->PicMain.FontAttributes(), font->Attrs());
  EXPECT_EQ(d->PicMain.BackColor(), 0x102030u);
  // The system colour arrives with its high bit still set; it is not resolved to a plain colour on
  // the way.
  EXPECT_EQ(d->PicMain.ForeColor(), 0x80000008u);
  EXPECT_EQ(d->Model().mColumns.size(), 4u);
  // Reading neither repaints nor tells the host.
  EXPECT_EQ(d->PaintCount(), 0);
  EXPECT_TRUE(host2.log.empty());
  // Every key was asked for, in order.
  EXPECT_EQ(bag.reads, std::vector<std::u16string>(std::begin(kKeys), std::end(kKeys)));
}

TEST_F(Stored, EmptyBagGivesTheCreationStateWithTheAmbientFont) {
  test::RecordingHost fresh_host;
  const auto fresh = Control::Create(fresh_host);
  // A new control has -1 here, so 33 can only survive if the read leaves the existing column
  // alone.
  c->Model().mColumns[0].Width = 33;  // an entry that exists is kept as it is
  test::MemoryBag bag;
  ASSERT_EQ(Read(bag), 0);
  // Row height in the ambient font: 12 points -> 16 + 1, + 6.
  std::vector<std::int64_t> want = Members(*fresh);
  // Replaces the row height of a control with its creation font, which is 19. It is the one member
  // in the list that the ambient font changes.
  want.back() = 23;
  EXPECT_EQ(Members(*c), want);
  EXPECT_EQ(c->Model().mColumns.size(), 1u);
  EXPECT_EQ(c->Model().mColumns[0].Width, 33);
  // The ambient font object itself, applied to the surface and followed.
  EXPECT_EQ(c->mFont, host.ambient_font);
  EXPECT_EQ(c->PicMain.FontAttributes(), host.ambient_font->Attrs());
  // Changed after the read, with no further call on the control. The surface shows bold because
  // the control holds the shared font object and follows its changes.
  host.ambient_font->SetBold(true);
  EXPECT_TRUE(c->PicMain.FontAttributes().Bold);
}

TEST_F(Stored, AddedColumnsAreAllZero) {
  c->Model().SetColumnheaderWidth(0, 40);
  test::MemoryBag bag;
  bag.Set(u"ColumnCount", V::I4(3));
  ASSERT_EQ(Read(bag), 0);
  ASSERT_EQ(c->Model().ColumnCount(), 3);
  ASSERT_EQ(c->Model().mColumns.size(), 3u);
  EXPECT_EQ(c->Model().GetColumnheaderWidth(0), 40);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(c->Model().mColumns[i].Width, 0);
    EXPECT_EQ(c->Model().mColumns[i].MaxWidth, 0);
    EXPECT_EQ(c->Model().mColumns[i].HeaderValue, u"");
    EXPECT_EQ(c->Model().mColumns[i].IsPassword, model::kFalse);
  }
  // From creation the first column keeps Width -1.
  test::RecordingHost host2;
  // The control above had its first width set to 40. This one is untouched, to show that the read
  // fills in zeros for added columns only and does not reset column 0.
  auto d = Control::Create(host2);
  ASSERT_EQ(ErrorOf([&] { d->ReadProperties(bag); }), 0);
  std::vector<std::int32_t> widths;
  for (const auto& col : d->Model().mColumns) widths.push_back(col.Width);
  EXPECT_EQ(widths, (std::vector<std::int32_t>{-1, 0, 0}));
}

TEST_F(Stored, FewerColumnsKeepTheFirstEntries) {
  c->Model().ColumnCount(4);
  c->Model().SetColumnheaderValue(1, u"Second");
  test::MemoryBag bag;
  // 2.4 rounds to 2, so columns 0 and 1 stay and 2 and 3 go.
  bag.Set(u"ColumnCount", V::R8(2.4));
  ASSERT_EQ(Read(bag), 0);
  ASSERT_EQ(c->Model().mColumns.size(), 2u);
  EXPECT_EQ(c->Model().ColumnCount(), 2);
  EXPECT_EQ(c->Model().GetColumnheaderValue(1), u"Second");
}

TEST_F(Stored, ColumnCountBelowOneKeepsOneColumnAndReadingGoesOn) {
  // 0.4 is rounded before the lower limit is applied: it becomes 0 and ends at one column like the
  // other two.
  for (V count : {V::I4(0), V::I4(-5), V::R8(0.4)}) {
    // Back to three columns in each round, so that the drop to one is seen every time.
    c->Model().ColumnCount(3);
    test::MemoryBag bag;
    bag.Set(u"ColumnCount", count);
    bag.Set(u"BackColor", V::I4(0x0000FF));
    ASSERT_EQ(Read(bag), 0);
    EXPECT_EQ(c->Model().ColumnCount(), 1);
    EXPECT_EQ(c->Model().mColumns.size(), 1u);
    EXPECT_EQ(c->Model().mBackColor, 0x0000FFu);  // the keys after it are read
  }
}

TEST_F(Stored, ColumnCountTooLargeForMemoryIs7WithNothingHalfBuilt) {
  c->Model().ColumnCount(2);
  test::MemoryBag bag;
  // HasCheckBox comes before ColumnCount in the reading order and BackColor after it. The pair
  // shows where the read ended.
  bag.Set(u"HasCheckBox", V::I4(0));
  bag.Set(u"ColumnCount", V::I4(2000000000));
  bag.Set(u"BackColor", V::I4(0x0000FF));
  EXPECT_EQ(Read(bag), 7);
  // The count and the array must agree even after the failure. If the count were stored before the
  // array had grown, later code would index columns that do not exist.
  EXPECT_EQ(c->Model().ColumnCount(), 2);
  EXPECT_EQ(c->Model().mColumns.size(), 2u);
  EXPECT_EQ(c->Model().mHasCheckBox, model::kFalse);  // read before
  EXPECT_EQ(c->Model().mBackColor, 0u);               // never reached
}

TEST_F(Stored, AFailingKeyStopsThereAndKeepsWhatWasRead) {
  // Each case: the bag's contents, the error, and the members afterwards.
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, V>> values;
    std::int32_t error;
    std::vector<std::int64_t> members;  // HasColumnheader, HasCheckBox, ColumnCount, BackColor, Multiselect
  };
  // Keys read before the failing one keep their new values, later ones their creation values. In
  // the first case both switches become 0, the text for ColumnCount fails with 13, and BackColor
  // stays 0 although the bag holds 255. 4294967296 is 2 to the 32nd, too large for int32, hence 6.
  const Case cases[] = {
      {"text where a number belongs",
       {{u"HasColumnheader", V::I4(0)}, {u"HasCheckBox", V::I4(0)}, {u"ColumnCount", V::Str(u"3")},
        {u"BackColor", V::I4(255)}},
       13, {0, 0, 1, 0, 0}},
      {"text for a switch", {{u"HasColumnheader", V::Str(u"True")}}, 13, {-1, -1, 1, 0, 0}},
      {"number outside int32", {{u"HasCheckBox", V::I4(0)}, {u"BackColor", V::R8(4294967296.0)}}, 6,
       {-1, 0, 1, 0, 0}},
      {"null", {{u"ColumnCount", V::I4(2)}, {u"Multiselect", V::Null()}}, 13, {-1, -1, 2, 0, 0}},
      {"a font where a number belongs",
       {{u"BackColor", V::I4(9)}, {u"FontColor", V::FontRef(platform::Font::CreateDefault())}}, 13,
       {-1, -1, 1, 9, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new control for each case, so the expected members start from creation values.
    test::RecordingHost h;
    auto d = Control::Create(h);
    test::MemoryBag bag;
    for (const auto& [key, v] : k.values) bag.Set(key, v);
    EXPECT_EQ(ErrorOf([&] { d->ReadProperties(bag); }), k.error);
    EXPECT_EQ((std::vector<std::int64_t>{d->Model().mHasColumnheader, d->Model().mHasCheckBox, d->Model().mColumnCount,
                                         d->Model().mBackColor, d->Model().mMultiselect}),
              k.members);
    EXPECT_EQ(d->Model().mColumns.size(), static_cast<std::size_t>(d->Model().mColumnCount));
  }
}

TEST_F(Stored, AFontThatIsNoFontChangesNothing) {
  const auto held = c->mFont;
  struct Case {
    V value;
    std::int32_t error;
  };
  // A value of another type gives 13; Null and a font reference that holds no font give 91.
  const Case cases[] = {{V::Str(u"DejaVu Sans"), 13}, {V::I4(0), 13}, {V::Null(), 91}, {V::FontRef(nullptr), 91}};
  for (const Case& k : cases) {
    test::MemoryBag bag;
    bag.Set(u"Font", k.value);
    bag.Set(u"HasCheckBox", V::I4(0));
    EXPECT_EQ(Read(bag), k.error);
    EXPECT_EQ(c->mFont, held);
    EXPECT_EQ(c->PicMain.FontAttributes(), held->Attrs());
    // Font is the first key, so a failure there leaves every other property untouched, even though
    // the bag has a valid HasCheckBox.
    EXPECT_EQ(c->Model().mHasCheckBox, model::kTrue);
  }
}

TEST_F(Stored, TheBagsOwnFailureEndsTheRequestAtThatKey) {
  test::MemoryBag bag;
  bag.Set(u"HasCheckBox", V::I4(0));
  bag.Set(u"Multiselect", V::I4(-1));
  // BorderColor lies between the two keys set above: HasCheckBox is applied, Multiselect is never
  // reached.
  bag.fail_at = u"BorderColor";
  bag.fail_with = 57;
  EXPECT_EQ(Read(bag), 57);
  EXPECT_EQ(c->Model().mHasCheckBox, model::kFalse);
  EXPECT_EQ(c->Model().mMultiselect, model::kFalse);

  test::MemoryBag out;
  out.fail_at = u"ColumnCount";
  out.fail_with = 75;
  EXPECT_EQ(ErrorOf([&] { c->WriteProperties(out); }), 75);
  // Font, HasColumnheader and HasCheckBox; the failing key itself is not recorded.
  EXPECT_EQ(out.writes.size(), 3u);
}

TEST_F(Stored, AControlWithRowsKeepsItsListHeightInStep) {
  c->Model().ColumnCount(2);
  c->Model().SetColumnheaderWidth(1, 60);
  for (int k = 0; k < 3; ++k) {
    model::StringArray row{u"abcd", u"ef"};
    c->Model().InsertItem(row);
  }
  const std::int32_t max0 = c->Model().mColumns[0].MaxWidth, max1 = c->Model().mColumns[1].MaxWidth;
  // Three rows of 19, the row height for the 9 point creation font.
  ASSERT_EQ(c->Model().mListHeight, 3 * 19);
  test::MemoryBag bag;  // the ambient font: 12 points, rows 23 high
  // Needed because a missing ColumnCount reads as its default of 1, which would drop the second
  // column and its width.
  bag.Set(u"ColumnCount", V::I4(2));
  ASSERT_EQ(Read(bag), 0);
  EXPECT_EQ(c->Model().mRowHeight, 23);
  // The list height is a stored total, so a new row height has to be carried into it: 3 * 23 = 69
  // instead of 57.
  EXPECT_EQ(c->Model().mListHeight, 3 * 23);
  // Widths are not rescaled for the font read.
  EXPECT_EQ(c->Model().mColumns[0].MaxWidth, max0);
  EXPECT_EQ(c->Model().mColumns[1].MaxWidth, max1);
  EXPECT_EQ(c->Model().GetColumnheaderWidth(1), 60);
}

TEST_F(Stored, ColoursReachTheSurfaceAndTheSelectionFillAtOnce) {
  test::MemoryBag bag;
  bag.Set(u"BackColor", V::I4(0xFFFFFF));
  bag.Set(u"FontColor", V::I4(0x00FF00));
  ASSERT_EQ(Read(bag), 0);
  EXPECT_EQ(c->PicMain.BackColor(), 0xFFFFFFu);
  EXPECT_EQ(c->PicMain.ForeColor(), 0x00FF00u);
  // Depends on both colours, so it has to be worked out from the new pair and not from one new and
  // one old value.
  EXPECT_EQ(c->Model().mSelectionColor, platform::ContrastColor(0xFFFFFF, 0x00FF00));
  EXPECT_EQ(c->PaintCount(), 0);
}

TEST(StoredConversions, NumbersToInt32AndBool16) {
  struct Case {
    V value;
    std::int32_t int32;  // or the error, when error is set
    std::int32_t error;
  };
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is checked after
  // rounding: 2147483647.4 comes down to the largest int32, while 2147483647.5 goes up to
  // 2147483648 and fails with 6.
  const Case ints[] = {
      {V::I4(7), 7, 0},
      {V::I2(-3), -3, 0},
      {V::Boolean(true), -1, 0},
      {V::R8(2.5), 2, 0},
      {V::R8(3.5), 4, 0},
      {V::R8(-2.5), -2, 0},
      {V::R4(0.75f), 1, 0},
      {V::R8(2147483647.4), 2147483647, 0},
      {V::R8(-2147483648.5), -2147483648, 0},  // halves to even stays inside
      {V::R8(2147483647.5), 0, 6},
      {V::R8(1e300), 0, 6},
      {V::R8(-INFINITY), 0, 6},
      {V::R8(NAN), 0, 6},
      {V{}, 0, 0},  // Empty reads as 0
      {V::Str(u"12"), 0, 13},
      {V::Null(), 0, 13},
      {V::Array({u"1"}), 0, 13},
      {V::FontRef(nullptr), 0, 13},
  };
  for (const Case& k : ints) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(k.value.type) << " " << k.value.i << " " << k.value.d);
    std::int32_t got = 0;
    EXPECT_EQ(ErrorOf([&] { got = persist::ToInt32(k.value); }), k.error);
    // After an error there is no result to compare; the table holds 0 there as a filler.
    if (k.error == 0) {
      EXPECT_EQ(got, k.int32);
    }
  }
  // Anything but zero is true, tested without rounding or a range check. 0.4 gives -1 although
  // ToInt32 would make it 0, and 1e300 gives -1 although ToInt32 fails on it.
  const Case bools[] = {
      {V::I4(0), 0, 0},   {V::I4(1), -1, 0},    {V::I2(-1), -1, 0}, {V::R8(0.0), 0, 0},
      {V::R8(0.4), -1, 0}, {V::R8(1e300), -1, 0}, {V{}, 0, 0},        {V::Str(u"True"), 0, 13},
      {V::Null(), 0, 13},
  };
  for (const Case& k : bools) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(k.value.type) << " " << k.value.i << " " << k.value.d);
    std::int32_t got = 0;
    EXPECT_EQ(ErrorOf([&] { got = persist::ToBool16(k.value); }), k.error);
    if (k.error == 0) {
      EXPECT_EQ(got, k.int32);
    }
  }
}

}  // namespace
}  // namespace gm
