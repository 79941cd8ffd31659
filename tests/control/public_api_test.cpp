// The control as a host meets it through the installed headers alone: the
// public face, its errors, the surface's notifications and the steady clock.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "gridmantle/gridmantle.h"
#include "text/text_engine.h"  // the fixed-metrics engine, for exact sizes only

namespace {

// Stands in for the embedding application and records what the control reports. The vectors keep
// every call in order, so a test can compare them whole and catch a repeated notification as well
// as a lost one.
class Host : public gm::Host {
 public:
  void RaiseEvent(gm::EventId id, std::span<const gm::Variant>) override { events.push_back(gm::EventName(id)); }
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<gm::Font> AmbientFont() override { return gm::Font::CreateDefault(); }
  // The answer is read from the field at each call, so a test changes the tooltip by assigning the
  // field and moving the mouse again.
  bool ToolTipText(std::u16string* out) override {
    *out = tooltip;
    return true;
  }
  gm::Clock& Clock() override { return clock; }
  void PointerChanged(std::int16_t shape) override { pointers.push_back(shape); }
  void ToolTipChanged(std::u16string_view text) override { tooltips.emplace_back(text); }

  gm::VirtualClock clock;
  std::u16string tooltip = u"tip";
  std::vector<std::string> events;
  std::vector<std::int16_t> pointers;
  std::vector<std::u16string> tooltips;
};

class PublicApi : public ::testing::Test {
 protected:
  // Fixed metrics go on before the control is created, so nothing it measures depends on installed
  // fonts. Two columns of 100 put column 0's right border at x 100, and the 300 by 200 extent is
  // what the pixel tests count on.
  void SetUp() override {
    gm::platform::SetFixedMetrics(true);
    c = gm::Gridmantle::Create(host);
    c->ColumnCount(2);
    c->SetColumnheaderWidth(0, 100);
    c->SetColumnheaderWidth(1, 100);
    c->SetExtent(300, 200);
  }
  // The metrics switch lives outside the fixture, so it must be put back for later tests. The
  // control is released first, while the metrics it was built with still hold.
  void TearDown() override {
    c.reset();
    gm::platform::SetFixedMetrics(false);
  }
  Host host;
  // Declared after the host, which Create takes by reference, so the control would be destroyed
  // first even without the reset in TearDown.
  std::shared_ptr<gm::Gridmantle> c;
};

// Returns 0 when nothing is thrown. Exceptions of other types pass through and fail the test in
// the framework.
std::int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const gm::Error& e) {
    return e.number();
  }
  return 0;
}

TEST_F(PublicApi, MembersTakeTemporariesAndReadBack) {
  EXPECT_EQ(c->InsertItem({u"a", u"b"}), gm::kTrue);
  // Position 0 puts this row in front, so the row a, b moves to index 1, which is the row edited
  // and read back below.
  EXPECT_EQ(c->InsertItem(gm::StringArray{gm::FromUtf8("\xC3\xA9t\xC3\xA9"), u"c"}, 0), gm::kTrue);
  EXPECT_EQ(c->EditItemCol(1, 1, u"B"), gm::kTrue);
  std::u16string text;
  EXPECT_EQ(c->GetItemCol(0, 0, text), gm::kTrue);
  EXPECT_EQ(gm::ToUtf8(text), "\xC3\xA9t\xC3\xA9");
  gm::StringArray row;
  EXPECT_EQ(c->GetItem(1, row), gm::kTrue);
  EXPECT_EQ(row, (gm::StringArray{u"a", u"B"}));
  EXPECT_EQ(c->ItemCount(), 2);
  EXPECT_EQ(c->FindString(0, 1, u"B"), 1);
  // Out of the list is a False result, never an error.
  EXPECT_EQ(c->GetItemCol(7, 0, text), gm::kFalse);
  EXPECT_EQ(c->RemoveItem(-3), gm::kFalse);
}

TEST_F(PublicApi, ErrorsCarryTheirNumbersAndChangeNothing) {
  EXPECT_EQ(ErrorOf([&] { c->ColumnCount(INT_MAX); }), gm::kErrOutOfMemory);
  // The old count of 2 must survive the refused one.
  EXPECT_EQ(c->ColumnCount(), 2);
  const std::shared_ptr<gm::Font> before = c->font();
  EXPECT_EQ(ErrorOf([&] { c->font(nullptr); }), gm::kErrObjectNotSet);
  EXPECT_EQ(c->font(), before);
  // One fixed element cannot hold a row of two columns, so GetItem must raise an error rather than
  // resize the caller's array.
  gm::StringArray fixed{u"x"};
  fixed.Fixed = true;
  c->InsertItem({u"a", u"b"});
  EXPECT_EQ(ErrorOf([&] { c->GetItem(0, fixed); }), gm::kErrArrayFixed);
  try {
    c->ColumnCount(INT_MAX);
  } catch (const gm::Error& e) {
    EXPECT_NE(std::string(e.what()).find("7"), std::string::npos) << e.what();
  }
}

// The surface tells the host when the pointer or the tooltip changes, once
// per change, not on every move.
TEST_F(PublicApi, PointerAndTooltipChangesReachTheHost) {
  c->PicMain.FireMouseMove(0, 0, 150, 60);  // over a row: default pointer, the host's tooltip
  EXPECT_EQ(host.pointers, std::vector<std::int16_t>{});
  EXPECT_EQ(host.tooltips, std::vector<std::u16string>{u"tip"});
  // x 99 and x 100 lie on the two sides of the border. Both moves want the same sizing pointer, so
  // the host hears of it once.
  c->PicMain.FireMouseMove(0, 0, 99, 5);  // over column 0's border in the header
  c->PicMain.FireMouseMove(0, 0, 100, 6);
  EXPECT_EQ(host.pointers, std::vector<std::int16_t>{gm::kPointerSizeWE});
  EXPECT_EQ(c->PicMain.MousePointer(), gm::kPointerSizeWE);
  c->PicMain.FireMouseMove(0, 0, 150, 60);
  EXPECT_EQ(host.pointers, (std::vector<std::int16_t>{gm::kPointerSizeWE, gm::kPointerDefault}));
  // Going from a text to an empty text counts as a change too. The list then holds just two
  // entries, so the header moves in between reported no tooltip.
  host.tooltip = u"";
  c->PicMain.FireMouseMove(0, 0, 150, 61);
  EXPECT_EQ(host.tooltips, (std::vector<std::u16string>{u"tip", u""}));
  EXPECT_EQ(c->PicMain.ToolTipText(), u"");
}

TEST_F(PublicApi, SurfaceHandsOutItsPixelsInTheNamedFormat) {
  c->BackColor(0x00336699);
  ASSERT_EQ(c->PicMain.Width(), 300);
  ASSERT_EQ(c->PicMain.Height(), 200);
  // 300 pixels of 4 bytes each give 1200, so rows have no padding and a pixel's index is y * 300 +
  // x, counted in pixels, not bytes.
  EXPECT_EQ(c->PicMain.Pitch(), 1200);
  // Bottom right, below the rows and away from the bars: the background.
  const std::uint32_t* px = c->PicMain.Pixels();
  // The colour reads back as the same number that was set, with no swap of red and blue: 33 is
  // blue, 66 green and 99 red.
  EXPECT_EQ(px[150 * 300 + 150], 0x00336699u);
  static_assert(gm::kSurfacePixelFormat == gm::PixelFormat::kXBGR8888);
}

TEST_F(PublicApi, WheelMessageAndConstantsScrollTheList) {
  for (int i = 0; i < 40; ++i) c->InsertItem({u"r", u"x"});
  c->Refresh();
  // An assertion that stops the test, because with a maximum of 0 the End and Home checks below
  // would pass without any scrolling.
  ASSERT_GT(c->VSCROLL_MAX(), 0);
  c->WheelWindowProc(c->Hwnd(), gm::kWmMouseWheel, gm::WheelParam(-1), 0, gm::kFalse, gm::kTrue);
  const std::int32_t after_wheel = c->VSCROLL_VALUE();
  EXPECT_GT(after_wheel, 0);
  c->PicMain.FireKeyDown(gm::vk::kEnd, 0);
  EXPECT_EQ(c->VSCROLL_VALUE(), c->VSCROLL_MAX());
  c->PicMain.FireKeyDown(gm::vk::kHome, 0);
  EXPECT_EQ(c->VSCROLL_VALUE(), 0);
  // Letter keys use the upper-case code, so 'f' gives 70, the code of 'F'. Function keys count up
  // from F1 at 112, so F5 is 112 + 4.
  EXPECT_EQ(gm::vk::Letter('f'), 70);
  EXPECT_EQ(gm::vk::Function(5), 116);
}

TEST_F(PublicApi, EventsReachTheSinkThenTheTypedCallback) {
  std::vector<std::string> order;
  c->InsertItem({u"a", u"b"});
  c->Refresh();
  // The callback reads the sink's latest event while it runs, so the recorded string proves the
  // order: ItemClick is already in the host's list when the typed callback starts. The -1 is a
  // true Bool16.
  c->events.OnItemClick = [&](std::int32_t row, gm::Bool16 selected) {
    order.push_back("typed " + std::to_string(row) + " " + std::to_string(selected) + " after " +
                    host.events.back());
  };
  c->PicMain.FireMouseDown(gm::kButtonPrimary, 0, 150, 24);
  c->PicMain.FireMouseUp(gm::kButtonPrimary, 0, 150, 24);
  EXPECT_EQ(order, std::vector<std::string>{"typed 0 -1 after ItemClick"});
}

TEST(Version, MatchesTheControlsInformationMembers) {
  Host host;
  auto c = gm::Gridmantle::Create(host);
  EXPECT_EQ(c->Major(), gm::kVersionMajor);
  EXPECT_EQ(c->Minor(), gm::kVersionMinor);
  EXPECT_EQ(c->Revision(), gm::kVersionPatch);
  EXPECT_EQ(gm::ToUtf8(c->version()), gm::kVersionString);
}

// ---- the steady clock ---------------------------------------------------------

struct FakeTime {
  // The clocks below read this through a lambda that captures it by reference, so time moves only
  // when Add is called.
  gm::SteadyClock::TimePoint now{};
  void Add(int ms) { now += std::chrono::milliseconds(ms); }
};

TEST(SteadyClock, DeadlinesAndTicksFollowTheTimeSource) {
  FakeTime t;
  gm::SteadyClock clock([&] { return t.now; });
  EXPECT_EQ(clock.NextDeadline(), std::nullopt);
  // -1 means no deadline at all, as distinct from 0, which means a timer is already due.
  EXPECT_EQ(clock.MillisecondsToDeadline(), -1);
  std::vector<std::string> log;
  auto a = clock.CreateTimer();
  auto b = clock.CreateTimer();
  a->OnTick = [&] { log.push_back("a"); };
  b->OnTick = [&] { log.push_back("b"); };
  a->SetInterval(500);
  a->SetEnabled(true);
  b->SetInterval(50);
  EXPECT_EQ(clock.MillisecondsToDeadline(), 500) << "b is not enabled";
  b->SetEnabled(true);
  EXPECT_EQ(clock.MillisecondsToDeadline(), 50);
  t.Add(49);
  // At 49 of 50 ms nothing is due. One more millisecond reaches the deadline exactly, and that is
  // enough to tick.
  EXPECT_EQ(clock.DeliverDue(), 0);
  EXPECT_EQ(clock.MillisecondsToDeadline(), 1);
  t.Add(1);
  EXPECT_EQ(clock.DeliverDue(), 1);
  EXPECT_EQ(log, std::vector<std::string>{"b"});
  // A stall: each late timer ticks once, earliest first, and counts on from now.
  t.Add(2000);
  // Time is now 2050. b was due at 100 and a at 500, so b ticks before a, and the missed periods
  // are dropped: b is next due at 2100, 50 ms from now.
  EXPECT_EQ(clock.MillisecondsToDeadline(), 0);
  EXPECT_EQ(clock.DeliverDue(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"b", "b", "a"}));
  EXPECT_EQ(clock.MillisecondsToDeadline(), 50);
  a->SetEnabled(false);
  // b is still enabled here, but an interval of 0 gives it no deadline.
  b->SetInterval(0);  // never ticks
  EXPECT_EQ(clock.NextDeadline(), std::nullopt);
}

TEST(SteadyClock, HandlersMayDestroyOtherTimersAndTimersMayOutliveTheClock) {
  FakeTime t;
  std::unique_ptr<gm::Timer> survivor;
  {
    gm::SteadyClock clock([&] { return t.now; });
    auto first = clock.CreateTimer();
    auto second = clock.CreateTimer();
    int seconds = 0;
    // At 30 ms both timers are due, at 10 and at 20. The first handler destroys the second timer
    // during delivery, so the count is 1 and the second handler does not run. The handler refers
    // to a local of this block, so it must not run after the block ends.
    first->OnTick = [&] { second.reset(); };
    second->OnTick = [&] { ++seconds; };
    first->SetInterval(10);
    second->SetInterval(20);
    first->SetEnabled(true);
    second->SetEnabled(true);
    t.Add(30);
    EXPECT_EQ(clock.DeliverDue(), 1);
    EXPECT_EQ(seconds, 0);
    survivor = std::move(first);
  }
  survivor->SetEnabled(true);  // the clock is gone: nothing ticks, nothing breaks
  EXPECT_TRUE(survivor->Enabled());
}

// The control's auto-repeat on the steady clock: a press on the down arrow
// of the vertical bar (y 66..82 on a 100-pixel surface) repeats once the first 500 ms have passed.
TEST(SteadyClock, DrivesTheControlsAutoRepeat) {
  gm::platform::SetFixedMetrics(true);
  FakeTime t;
  // Replaces the clock the base host hands out. The lambda refers to the caller's FakeTime, so
  // that object must outlive the host.
  class SteadyHost : public Host {
   public:
    explicit SteadyHost(FakeTime& t) : steady([&t] { return t.now; }) {}
    gm::Clock& Clock() override { return steady; }
    gm::SteadyClock steady;
  } host(t);
  auto c = gm::Gridmantle::Create(host);
  c->ColumnCount(1);
  for (int i = 0; i < 50; ++i) c->InsertItem({u"r"});
  c->SetExtent(200, 100);
  c->PicMain.FireMouseDown(gm::kButtonPrimary, 0, 192, 75);  // the down arrow
  // The press itself scrolls one step at once, before any time has passed. The timer supplies only
  // the repeats.
  const std::int32_t first_step = c->VSCROLL_VALUE();
  EXPECT_GT(first_step, 0);
  EXPECT_EQ(host.steady.MillisecondsToDeadline(), 500);
  t.Add(500);
  EXPECT_EQ(host.steady.DeliverDue(), 1);
  EXPECT_GT(c->VSCROLL_VALUE(), first_step);
  c->PicMain.FireMouseUp(gm::kButtonPrimary, 0, 192, 75);
  // Releasing the button must leave no timer running, or the list would go on scrolling.
  EXPECT_EQ(host.steady.NextDeadline(), std::nullopt);
  c.reset();
  gm::platform::SetFixedMetrics(false);
}

}  // namespace
