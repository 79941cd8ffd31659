// Appearance and information properties through the dispatch interface:
// the setter pattern (nothing for the current value; store, Refresh,
// PropertyChanged, repaint for a new one), the surface colours, the
// selection fill, and the component's fixed texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/dispatch.h"
#include "control/control.h"
#include "control/recording_host.h"
#include "platform/measure.h"
#include "text/text_engine.h"

namespace gm {
namespace {

using V = Variant;
using K = MemberKind;

class Appearance : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetFixedMetrics(true);
    c = Control::Create(host);
  }

  std::int32_t Put(const char* name, V value) {
    std::vector<V> args{std::move(value)};
    V ignored;
    return InvokeByName(*c, name, K::kPut, args, &ignored);
  }
  V Get(const char* name) {
    std::vector<V> none;
    V result;
    EXPECT_EQ(InvokeByName(*c, name, K::kGet, none, &result), 0) << name;
    return result;
  }

  test::RecordingHost host;
  std::shared_ptr<Control> c;
};

struct Property {
  const char* name;
  std::int64_t initial;  // as the getter returns it
  std::int64_t other;    // a different value
};

// The eight appearance properties with their creation values.
const Property kProperties[] = {
    {"HeaderBckColor", 0x777777, 0x123456},
    {"BorderColor", 0xAAAAAA, 0x00FF00},
    {"FontColor", 0xFFFFFF, 0x0000FF},
    {"BackColor", 0x000000, 0xFFFFFF},
    {"Multiselect", 0, -1},
    {"HasColumnheader", -1, 0},
    {"HasCheckBox", -1, 0},
    {"HasHorizBorder", -1, 0},
};

TEST_F(Appearance, CurrentValueChangesNothingNewValueRepaintsTwiceAroundOneNotification) {
  for (const Property& p : kProperties) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(Get(p.name).i, p.initial);

    const std::int64_t paints = c->PaintCount();
    host.log.clear();
    ASSERT_EQ(Put(p.name, V::I4(static_cast<std::int32_t>(p.initial))), 0);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(c->PaintCount(), paints);

    // The notification comes after the first repaint (Refresh) and before the second.
    std::int64_t paints_at_notification = -1;
    host.on_property_changed = [&](std::u16string_view) { paints_at_notification = c->PaintCount(); };
    ASSERT_EQ(Put(p.name, V::I4(static_cast<std::int32_t>(p.other))), 0);
    host.on_property_changed = nullptr;
    EXPECT_EQ(host.log, std::vector<std::string>{std::string("propertychanged ") + p.name});
    EXPECT_EQ(paints_at_notification, paints + 1);
    EXPECT_EQ(c->PaintCount(), paints + 2);
    EXPECT_EQ(Get(p.name).i, p.other);

    // And the new value is now the current one.
    host.log.clear();
    ASSERT_EQ(Put(p.name, V::I4(static_cast<std::int32_t>(p.other))), 0);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(c->PaintCount(), paints + 2);
  }
}

TEST_F(Appearance, SwitchesCompareAndStoreAllSixteenBits) {
  // 1 is not True (-1): it is a new value, stored as given.
  ASSERT_EQ(Put("HasCheckBox", V::I4(1)), 0);
  EXPECT_EQ(c->Model().mHasCheckBox, 1);
  EXPECT_EQ(host.log, std::vector<std::string>{"propertychanged HasCheckBox"});
  EXPECT_EQ(Get("HasCheckBox").i, 1);
}

TEST_F(Appearance, FontAndBackColorAlwaysReachTheSurface) {
  // Someone else gave the surface other colours; putting the members'
  // current values still sets them, with no notification and no repaint.
  c->PicMain.SetBackColor(0x010203);
  c->PicMain.SetForeColor(0x040506);
  ASSERT_EQ(Put("BackColor", V::I4(0)), 0);
  ASSERT_EQ(Put("FontColor", V::I4(0xFFFFFF)), 0);
  EXPECT_EQ(c->PicMain.BackColor(), 0x000000u);
  EXPECT_EQ(c->PicMain.ForeColor(), 0xFFFFFFu);
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(c->PaintCount(), 0);

  ASSERT_EQ(Put("BackColor", V::I4(0x203040)), 0);
  ASSERT_EQ(Put("FontColor", V::I4(0x102030)), 0);
  EXPECT_EQ(c->PicMain.BackColor(), 0x203040u);
  EXPECT_EQ(c->PicMain.ForeColor(), 0x102030u);
  // The other colour members do not touch the surface.
  ASSERT_EQ(Put("HeaderBckColor", V::I4(0x0000FF)), 0);
  ASSERT_EQ(Put("BorderColor", V::I4(0x00FF00)), 0);
  EXPECT_EQ(c->PicMain.BackColor(), 0x203040u);
  EXPECT_EQ(c->PicMain.ForeColor(), 0x102030u);
}

TEST_F(Appearance, SelectionColorFollowsBothColours) {
  EXPECT_EQ(c->Model().mSelectionColor, 0x808080u);  // black background, white text
  // White on white: each channel's midpoint 255 is too close to the
  // background and moves half-way round, to 127.
  ASSERT_EQ(Put("BackColor", V::I4(0xFFFFFF)), 0);
  EXPECT_EQ(c->Model().mSelectionColor, 0x7F7F7Fu);
  ASSERT_EQ(Put("FontColor", V::I4(0x0000FF)), 0);
  EXPECT_EQ(c->Model().mSelectionColor, platform::ContrastColor(0xFFFFFF, 0x0000FF));
  // Colours are stored without a check: a system colour, given unsigned, as it is.
  ASSERT_EQ(Put("BackColor", V::R8(2147483653.0)), 0);
  EXPECT_EQ(c->Model().mBackColor, 0x80000005u);
  EXPECT_EQ(c->PicMain.BackColor(), 0x80000005u);
  EXPECT_EQ(Get("BackColor").i, static_cast<std::int32_t>(0x80000005u));
  EXPECT_EQ(c->Model().mSelectionColor, platform::ContrastColor(0x80000005u, 0x0000FF));
}

TEST_F(Appearance, MultiselectSwitchKeepsTheSelectedBits) {
  for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e"}) {
    model::StringArray row{text};
    c->Model().InsertItem(row);
  }
  ASSERT_EQ(Put("Multiselect", V::Boolean(true)), 0);
  for (std::int32_t row : {1, 2, 4}) ASSERT_EQ(c->Model().SetItemSelected(row, model::kTrue), model::kTrue);
  const std::int32_t index = c->Model().mSelectedIndex;
  const model::NodeRef node = c->Model().mSelectedNode;
  auto selected_bits = [&] {
    std::vector<std::int32_t> rows;
    for (std::int32_t row = 0; row < c->Model().ItemCount(); ++row)
      if (c->Model().Store().At(c->Model().FindRowNode(row)).Flags & 1) rows.push_back(row);
    return rows;
  };

  ASSERT_EQ(Put("Multiselect", V::Boolean(false)), 0);
  EXPECT_EQ(selected_bits(), (std::vector<std::int32_t>{1, 2, 4}));
  EXPECT_EQ(c->Model().mSelectedIndex, index);
  EXPECT_EQ(c->Model().mSelectedNode, node);

  ASSERT_EQ(Put("Multiselect", V::Boolean(true)), 0);
  EXPECT_EQ(selected_bits(), (std::vector<std::int32_t>{1, 2, 4}));
  for (std::int32_t row = 0; row < 5; ++row)
    EXPECT_EQ(c->Model().GetItemSelected(row), (row == 1 || row == 2 || row == 4) ? model::kTrue : model::kFalse) << row;
}

TEST_F(Appearance, DisplaySwitchesLeaveColumnWidthsAlone) {
  c->Model().ColumnCount(3);
  c->Model().SetColumnheaderWidth(0, 40);
  c->Model().SetColumnheaderWidth(1, 0);
  model::StringArray row{u"some text", u"more"};
  c->Model().InsertItem(row);
  std::vector<std::pair<std::int32_t, std::int32_t>> before;
  for (const auto& col : c->Model().mColumns) before.emplace_back(col.Width, col.MaxWidth);
  for (const char* name : {"HasCheckBox", "HasColumnheader", "HasHorizBorder", "Multiselect"}) {
    ASSERT_EQ(Put(name, V::I4(1)), 0);
    ASSERT_EQ(Put(name, V::I4(0)), 0);
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> after;
  for (const auto& col : c->Model().mColumns) after.emplace_back(col.Width, col.MaxWidth);
  EXPECT_EQ(after, before);
}

TEST_F(Appearance, InformationProperties) {
  const V major = Get("Major"), minor = Get("Minor"), revision = Get("Revision");
  EXPECT_EQ(major.type, V::Type::kI2);
  EXPECT_EQ(major.i, 1);
  EXPECT_EQ(minor.i, 0);
  EXPECT_EQ(revision.i, 0);
  EXPECT_EQ(Get("version").s, u"1.0.0");

  // The authors, a blank, the maker in brackets (the texts are build settings).
  const std::u16string creator = Get("Creator").s;
  const auto bracket = creator.find(u" [");
  ASSERT_NE(bracket, std::u16string::npos);
  EXPECT_GT(bracket, 0u);
  EXPECT_EQ(creator.back(), u']');
  EXPECT_GT(creator.size(), bracket + 3);
  const std::u16string email = Get("Email").s;
  const auto at = email.find(u'@');
  ASSERT_NE(at, std::u16string::npos);
  EXPECT_GT(at, 0u);
  EXPECT_NE(email.find(u'.', at), std::u16string::npos);
  EXPECT_EQ(email.find(u' '), std::u16string::npos);
  EXPECT_EQ(Get("WebPage").s.rfind(u"https://", 0), 0u);

  // Read-only, and reading changes nothing.
  std::vector<V> args{V::Str(u"2.0.0")};
  V ignored;
  EXPECT_EQ(InvokeByName(*c, "version", K::kPut, args, &ignored), 438);
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(c->PaintCount(), 0);
}

}  // namespace
}  // namespace gm
