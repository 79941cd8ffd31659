// Host::RequestRepaint: once per repaint that changed pixels, with the
// smallest rectangle holding them, never after one that drew the same
// picture; and the XRGB8888 surface, the same picture with red and blue swapped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gridmantle/gridmantle.h"
#include "control/internal.h"
#include "control/shown_frame.h"
#include "text/text_engine.h"  // the fixed-metrics engine, for exact sizes only

namespace {

class Host : public gm::Host {
 public:
  void RaiseEvent(gm::EventId id, std::span<const gm::Variant>) override {
    if (on_event) on_event(id);
  }
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<gm::Font> AmbientFont() override { return gm::Font::CreateDefault(); }
  bool ToolTipText(std::u16string* out) override {
    out->clear();
    return true;
  }
  gm::Clock& Clock() override { return clock; }
  void RequestRepaint(const gm::SurfaceRect& r) override {
    requests.push_back(r);
    paints_at_request.push_back(control ? control->PaintCount() : -1);
  }

  gm::VirtualClock clock;
  std::vector<gm::SurfaceRect> requests;
  std::vector<std::int64_t> paints_at_request;
  std::function<void(gm::EventId)> on_event;
  gm::Gridmantle* control = nullptr;
};

class RepaintRequest : public ::testing::TestWithParam<gm::PixelFormat> {
 protected:
  void SetUp() override {
    gm::platform::SetFixedMetrics(true);
    c = gm::Gridmantle::Create(host, GetParam());
    host.control = c.get();
    c->ColumnCount(2);
    c->SetColumnheaderValue(0, u"Name");
    for (int i = 0; i < 30; ++i) c->InsertItem({u"row " + std::u16string(1, char16_t(u'A' + i % 26)), u"x"});
    c->SetDefWidthAllCol();
  }
  void TearDown() override {
    host.control = nullptr;
    c.reset();
    gm::platform::SetFixedMetrics(false);
  }
  // The requests made by `f`, which must not be more than one.
  std::vector<gm::SurfaceRect> During(const std::function<void()>& f) {
    host.requests.clear();
    f();
    return host.requests;
  }
  std::vector<std::uint32_t> Shown() const {
    return {c->PicMain.Pixels(), c->PicMain.Pixels() + std::size_t(c->PicMain.Width()) * c->PicMain.Height()};
  }
  Host host;
  std::shared_ptr<gm::Gridmantle> c;
};

TEST_P(RepaintRequest, OncePerChangeWithItsRectangleNeverWithoutOne) {
  const gm::SurfaceRect whole{0, 0, 300, 200};
  // A new size: the whole surface, once, after the repaint.
  EXPECT_EQ(During([&] { c->SetExtent(300, 200); }), std::vector<gm::SurfaceRect>{whole});
  EXPECT_EQ(host.paints_at_request.back(), c->PaintCount());
  EXPECT_EQ(c->PicMain.Format(), GetParam());

  // The same picture again: no request, however often.
  EXPECT_TRUE(During([&] {
                c->Refresh();
                c->UserControl_Show();
                c->SetExtent(300, 200);
                c->FontColor(c->FontColor());
              }).empty());
  // Members without AutoRefresh draw nothing.
  EXPECT_TRUE(During([&] { c->EditItemCol(3, 1, u"changed"); }).empty());
  // ...and the next repaint shows the change: one request, rectangle inside
  // the surface, holding every changed pixel and no more than the changed rows.
  std::vector<std::uint32_t> before = Shown();
  const auto edit = During([&] { c->Refresh(); });
  ASSERT_EQ(edit.size(), 1u);
  const std::vector<std::uint32_t> after = Shown();
  std::int32_t l = 300, t = 200, r = -1, b = -1;
  for (std::int32_t y = 0; y < 200; ++y)
    for (std::int32_t x = 0; x < 300; ++x)
      if (before[std::size_t(y) * 300 + x] != after[std::size_t(y) * 300 + x]) {
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
      }
  ASSERT_GE(r, 0) << "the edit changed no pixel";
  EXPECT_EQ(edit[0], (gm::SurfaceRect{l, t, r - l + 1, b - t + 1}));
  EXPECT_LT(edit[0].height, 40) << "one row changed";

  // Input: a press on a row selects it (one request); the mouse moving over
  // the list changes nothing (none); keys that scroll, one each.
  EXPECT_EQ(During([&] {
              c->PicMain.FireMouseDown(gm::kButtonPrimary, 0, 150, 60);
              c->PicMain.FireMouseUp(gm::kButtonPrimary, 0, 150, 60);
            }).size(),
            1u);
  EXPECT_TRUE(During([&] { c->PicMain.FireMouseMove(0, 0, 160, 70); }).empty());
  EXPECT_EQ(During([&] { c->PicMain.FireKeyDown(gm::vk::kPageDown, 0); }).size(), 1u);
  EXPECT_EQ(During([&] { c->PicMain.FireKeyDown(gm::vk::kEnd, 0); }).size(), 1u);
  EXPECT_TRUE(During([&] { c->PicMain.FireKeyDown(gm::vk::kEnd, 0); }).empty()) << "already at the end";

  // A repaint inside a repaint (a handler refreshing) is told with the outer one.
  host.on_event = [&](gm::EventId id) {
    if (id == gm::EventId::kResize) {
      c->EditItemCol(0, 0, u"from the handler", gm::kTrue);
    }
  };
  EXPECT_EQ(During([&] { c->SetExtent(320, 200); }), (std::vector<gm::SurfaceRect>{{0, 0, 320, 200}}));
  host.on_event = nullptr;
  // An empty surface has nothing to show.
  EXPECT_TRUE(During([&] { c->SetExtent(0, 0); }).empty());
}

// Each request is what comparing every pixel of the frames finds, through
// changes that move what the repaint vouches for (the rows right of the
// columns, each one colour): scrolling by a row, a selected row's fill,
// grid lines off, check boxes, a column widened past the rows' edge and
// narrowed, no header, other colours, the focus rectangle, mirrored.
TEST_P(RepaintRequest, EachRequestIsWhatComparingEveryPixelFinds) {
  c->SetExtent(300, 200);
  c->KeyboardSelection(gm::kTrue);
  // Texts of every length in the last column, some cut at its right edge.
  for (std::int32_t i = 0; i < c->ItemCount(); ++i) c->EditItemCol(i, 1, std::u16string(std::size_t(i % 9) * 2, u'W'));
  const std::vector<std::function<void()>> steps = {
      [&] { c->TrackVisible(10, gm::kTrue); },
      [&] { c->TrackVisible(11, gm::kTrue); },
      [&] { c->SetItemSelected(12, gm::kTrue, gm::kTrue); },
      [&] { c->TrackVisible(13, gm::kTrue); },
      [&] { c->HasHorizBorder(gm::kFalse); },
      [&] { c->TrackVisible(14, gm::kTrue); },
      [&] { c->HasCheckBox(gm::kTrue); },
      [&] { c->SetColumnheaderWidth(1, 400, gm::kTrue); },
      [&] { c->SetColumnheaderWidth(1, 30, gm::kTrue); },
      [&] { c->TrackVisible(15, gm::kTrue); },
      [&] { c->TrackVisible(16, gm::kTrue); },
      [&] { c->HasHorizBorder(gm::kTrue); },
      [&] { c->HasColumnheader(gm::kFalse); },
      [&] { c->TrackVisible(3, gm::kTrue); },
      [&] { c->BackColor(0x00336699); },
      [&] { c->SetItemSelected(12, gm::kFalse, gm::kTrue); },
      [&] { c->UserControl_GotFocus(); },
      [&] { c->TrackVisible(4, gm::kTrue); },
      [&] { c->UserControl_LostFocus(); },
      [&] { c->RightToLeft(gm::kTrue); },
      [&] { c->TrackVisible(5, gm::kTrue); },
      [&] { c->RightToLeft(gm::kFalse); },
      [&] { c->TrackVisible(20, gm::kTrue); },
  };
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "step " << k);
    const std::vector<std::uint32_t> before = Shown();
    const std::vector<gm::SurfaceRect> got = During(steps[k]);
    const std::vector<std::uint32_t> after = Shown();
    std::int32_t l = 300, t = 200, r = -1, b = -1;
    for (std::int32_t y = 0; y < 200; ++y)
      for (std::int32_t x = 0; x < 300; ++x)
        if (before[std::size_t(y) * 300 + x] != after[std::size_t(y) * 300 + x]) {
          l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
        }
    if (r < 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (gm::SurfaceRect{l, t, r - l + 1, b - t + 1}));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RepaintRequest,
                         ::testing::Values(gm::PixelFormat::kXBGR8888, gm::PixelFormat::kXRGB8888),
                         [](const auto& info) {
                           return info.param == gm::PixelFormat::kXBGR8888 ? "XBGR8888" : "XRGB8888";
                         });

// Two lists alike, one in each format: the same pixels, red and blue swapped.
TEST(PixelFormat, XRGB8888IsTheSamePictureWithRedAndBlueSwapped) {
  gm::platform::SetFixedMetrics(true);
  Host h1, h2;
  auto a = gm::Gridmantle::Create(h1), b = gm::Gridmantle::Create(h2, gm::PixelFormat::kXRGB8888);
  for (auto* c : {a.get(), b.get()}) {
    c->ColumnCount(2);
    c->BackColor(0x00336699);
    c->HeaderBckColor(0x00102030);
    c->InsertItem({u"one", u"two"}, -1, gm::kFalse, 3);
    c->SetDefWidthAllCol();
    c->SetExtent(160, 90);
  }
  ASSERT_EQ(b->PicMain.Format(), gm::PixelFormat::kXRGB8888);
  const std::size_t n = 160 * 90;
  int swapped = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t p = a->PicMain.Pixels()[i], q = b->PicMain.Pixels()[i];
    ASSERT_EQ(q & 0xFFFFFF, ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF)) << "pixel " << i;
    swapped += (p & 0xFFFFFF) != (q & 0xFFFFFF);
  }
  EXPECT_GT(swapped, 1000) << "the picture has colours whose red and blue differ";
  // Changed again: the shown pixels follow.
  b->EditItemCol(0, 0, u"changed", gm::kTrue);
  a->EditItemCol(0, 0, u"changed", gm::kTrue);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t p = a->PicMain.Pixels()[i], q = b->PicMain.Pixels()[i];
    ASSERT_EQ(q & 0xFFFFFF, ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF)) << "pixel " << i;
  }
  a.reset();
  b.reset();
  gm::platform::SetFixedMetrics(false);
}

// FireCharacter and FireText reach KeyPress as UTF-16 code units, whole
// characters beyond the Basic Multilingual Plane as their two surrogates.
TEST(TypedCharacters, ReachKeyPressAsUtf16Units) {
  Host host;
  auto c = gm::Gridmantle::Create(host);
  std::vector<std::uint16_t> units;
  c->events.OnKeyPress = [&](std::int16_t a) { units.push_back(static_cast<std::uint16_t>(a)); };
  c->PicMain.FireCharacter(U'a');
  c->PicMain.FireCharacter(U'\u00E9');
  c->PicMain.FireCharacter(U'\u9F8D');    // past U+8000: an int16 that reads negative
  c->PicMain.FireCharacter(U'\U0001F600');
  c->PicMain.FireCharacter(0xD800);       // a lone surrogate: nothing
  c->PicMain.FireCharacter(0x110000);     // past the last code point: nothing
  c->PicMain.FireText(u"x\U0001F600");
  EXPECT_EQ(units, (std::vector<std::uint16_t>{0x61, 0xE9, 0x9F8D, 0xD83D, 0xDE00, 0x78, 0xD83D, 0xDE00}));
}

}  // namespace

// The frame shown is kept without a copy because a repaint writes every
// pixel of the surface (the spare it draws over holds an older frame): a
// surface filled with a colour the control never draws has none of it left
// after a repaint, in every layout.
namespace {

struct Layout {
  const char* name;
  std::function<void(gm::Gridmantle&)> set;
};

TEST(RepaintCoverage, ARepaintWritesEveryPixelOfTheSurface) {
  gm::platform::SetFixedMetrics(true);
  const Layout layouts[] = {
      {"rows", [](gm::Gridmantle&) {}},
      {"no header", [](gm::Gridmantle& c) { c.HasColumnheader(gm::kFalse); }},
      {"no check boxes", [](gm::Gridmantle& c) { c.HasCheckBox(gm::kFalse); }},
      {"no grid lines", [](gm::Gridmantle& c) { c.HasHorizBorder(gm::kFalse); }},
      {"empty", [](gm::Gridmantle& c) { c.CLEAR(); }},
      {"wide columns, scrolled right", [](gm::Gridmantle& c) {
         c.SetColumnheaderWidth(0, 400);
         c.SetColumnheaderWidth(1, 500);
         c.Scroll_Horiz(gm::kTrue, gm::kTrue);
       }},
      {"scrolled to the end", [](gm::Gridmantle& c) { c.TrackVisible(c.ItemCount() - 1); }},
      {"selected and masked", [](gm::Gridmantle& c) {
         c.Multiselect(gm::kTrue);
         c.SetAllItemSelectCheckbox(1, 1);
         c.SetColumnPassword(1, gm::kTrue);
       }},
      {"sorted", [](gm::Gridmantle& c) { c.SortByCol(0, gm::kFalse); }},
      {"right to left", [](gm::Gridmantle& c) { c.RightToLeft(gm::kTrue); }},
      {"scale 2", [](gm::Gridmantle& c) { c.Scale(2); }},
      {"focus row", [](gm::Gridmantle& c) {
         c.KeyboardSelection(gm::kTrue);
         c.UserControl_GotFocus();
         c.FocusedItem(2);
       }},
      {"tiny", [](gm::Gridmantle& c) { c.SetExtent(3, 2); }},
      {"tall, few rows", [](gm::Gridmantle& c) {
         while (c.ItemCount() > 2) c.RemoveItem(0);
         c.SetExtent(200, 500);
       }},
  };
  constexpr std::uint32_t kNever = 0x7F123456;  // the top byte the control never sets
  for (const Layout& l : layouts) {
    Host host;
    auto c = gm::Gridmantle::Create(host);
    c->ColumnCount(3);
    for (int i = 0; i < 40; ++i) c->InsertItem({u"row " + std::u16string(1, char16_t(u'a' + i % 26)), u"x\ny", u"z"});
    c->SetDefWidthAllCol();
    c->SetExtent(240, 160);
    l.set(*c);
    gm::platform::Bitmap& canvas = gm::Internals(*c).PicMain.Pixels();
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), kNever);
    c->Refresh();
    const std::size_t left = static_cast<std::size_t>(std::count(canvas.pixels.begin(), canvas.pixels.end(), kNever));
    EXPECT_EQ(left, 0u) << l.name << ": pixels the repaint did not write";
  }
  gm::platform::SetFixedMetrics(false);
}

}  // namespace

// The changed rectangle read the short way against every pixel compared:
// changes scattered, in one row, at the edges, none, and frames of odd sizes.
TEST(ChangedRectangle, IsWhatComparingEveryPixelFinds) {
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 400; ++round) {
    const std::int32_t w = 1 + static_cast<std::int32_t>(next() % 70), h = 1 + static_cast<std::int32_t>(next() % 40);
    std::vector<std::uint32_t> before(static_cast<std::size_t>(w) * h);
    for (auto& p : before) p = next() % 3;
    std::vector<std::uint32_t> now = before;
    const int changes = static_cast<int>(next() % 6);  // 0: the same picture
    for (int k = 0; k < changes; ++k) {
      const std::int32_t x = static_cast<std::int32_t>(next() % w), y = static_cast<std::int32_t>(next() % h);
      now[static_cast<std::size_t>(y) * w + x] ^= 1 + next() % 7;
    }
    std::int32_t top = h, bottom = -1, left = w, right = -1;
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x)
        if (now[static_cast<std::size_t>(y) * w + x] != before[static_cast<std::size_t>(y) * w + x]) {
          top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
        }
    // A box where each row is one colour in both frames, read one pixel a row:
    // none, or anywhere, partly off the frame too.
    gm::platform::UniformRows same;
    if (round % 2 == 1) {
      same.left = static_cast<std::int32_t>(next() % (w + 2)) - 1;
      same.right = same.left + static_cast<std::int32_t>(next() % (w + 1));
      same.top = static_cast<std::int32_t>(next() % (h + 2)) - 1;
      same.bottom = same.top + static_cast<std::int32_t>(next() % (h + 1));
      for (std::int32_t y = std::max(same.top, 0); y <= std::min(same.bottom, h - 1); ++y) {
        const std::uint32_t was = next() % 3, is = next() % 4 == 0 ? next() % 3 : was;
        for (std::int32_t x = std::max(same.left, 0); x <= std::min(same.right, w - 1); ++x) {
          before[static_cast<std::size_t>(y) * w + x] = was;
          now[static_cast<std::size_t>(y) * w + x] = is;
        }
      }
      top = h, bottom = -1, left = w, right = -1;
      for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
          if (now[static_cast<std::size_t>(y) * w + x] != before[static_cast<std::size_t>(y) * w + x]) {
            top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
          }
    }
    const std::optional<gm::SurfaceRect> got = gm::ChangedRectangle(now.data(), before.data(), w, h, same);
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << w << "x" << h);
    if (bottom < 0) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->x, left);
    EXPECT_EQ(got->y, top);
    EXPECT_EQ(got->width, right - left + 1);
    EXPECT_EQ(got->height, bottom - top + 1);
  }
}
