// Timers on the virtual clock.
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gm::platform {
namespace {

// Drives timers by moving a virtual clock by hand, so tick times are exact and no test waits.
// Handlers add name@time entries to a Log, reading Now() during the tick, when it gives that
// tick's due time and not the end of the Advance. The tests then compare the entries in order.
// They cover restarted counts, ties, timers changed or destroyed inside their own tick, and a
// timer that outlives its clock.
struct Log {
  std::vector<std::string> entries;
  void Add(const VirtualClock& c, const char* who) { entries.push_back(std::string(who) + "@" + std::to_string(c.Now())); }
};

TEST(VirtualClock, TicksEveryIntervalFromTheMomentOfEnabling) {
  VirtualClock clock;
  Log log;
  auto t = clock.CreateTimer();
  t->OnTick = [&] { log.Add(clock, "t"); };
  t->SetInterval(100);
  clock.Advance(40);
  EXPECT_TRUE(log.entries.empty()) << "not enabled yet";
  t->SetEnabled(true);  // at 40
  clock.Advance(330);   // to 370
  EXPECT_EQ(log.entries, (std::vector<std::string>{"t@140", "t@240", "t@340"}));
  EXPECT_EQ(clock.Now(), 370);
  // Disabling and enabling restarts the count.
  t->SetEnabled(false);
  t->SetEnabled(true);
  // The restart at 370 makes the next tick due at 470. Had the old count run on, a tick at 440
  // would fall inside these 99 units.
  clock.Advance(99);
  EXPECT_EQ(log.entries.size(), 3u);
  clock.Advance(1);
  EXPECT_EQ(log.entries.back(), "t@470");
  EXPECT_EQ(t->Interval(), 100);
  EXPECT_TRUE(t->Enabled());
}

TEST(VirtualClock, SeveralTimersTickInTimeOrder) {
  VirtualClock clock;
  Log log;
  auto a = clock.CreateTimer(), b = clock.CreateTimer(), off = clock.CreateTimer(), zero = clock.CreateTimer();
  a->OnTick = [&] { log.Add(clock, "a"); };
  b->OnTick = [&] { log.Add(clock, "b"); };
  off->OnTick = [&] { log.Add(clock, "off"); };
  zero->OnTick = [&] { log.Add(clock, "zero"); };
  a->SetInterval(30);
  b->SetInterval(50);
  off->SetInterval(10);
  zero->SetInterval(0);
  zero->SetEnabled(true);  // an interval of 0 never ticks
  // b is enabled before a, though a was created first, so the tie at 150 tells creation order from
  // enabling order.
  b->SetEnabled(true);
  a->SetEnabled(true);
  clock.Advance(150);
  // At 150 both fall due: the one created first goes first.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"a@30", "b@50", "a@60", "a@90", "b@100", "a@120", "a@150",
                                                   "b@150"}));
}

TEST(VirtualClock, ATickThatReArmsItsTimerIsHonouredInTheSameAdvance) {
  // Auto-repeat: a first delay, then a shorter interval, set by the tick.
  VirtualClock clock;
  Log log;
  auto t = clock.CreateTimer();
  t->OnTick = [&] {
    log.Add(clock, "t");
    // The tick at 500 sets 50, so the next one is due at 550, still inside the same Advance.
    if (t->Interval() == 500) t->SetInterval(50);
    if (clock.Now() >= 650) t->SetEnabled(false);
  };
  t->SetInterval(500);
  t->SetEnabled(true);
  clock.Advance(1000);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"t@500", "t@550", "t@600", "t@650"}));

  // Disabled and enabled again inside its tick: counts from that tick.
  log.entries.clear();
  auto u = clock.CreateTimer();
  int n = 0;
  u->OnTick = [&] {
    log.Add(clock, "u");
    if (++n == 1) {
      u->SetEnabled(false);
      u->SetInterval(20);
      u->SetEnabled(true);
    }
  };
  u->SetInterval(100);
  u->SetEnabled(true);  // at 1000
  // Ends at 1140, exactly when the third tick is due: a tick on the end point of an Advance still
  // runs.
  clock.Advance(140);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"u@1100", "u@1120", "u@1140"}));
}

TEST(VirtualClock, ATimerDestroyedByATickStopsWithoutHarm) {
  VirtualClock clock;
  Log log;
  auto doomed = clock.CreateTimer();
  auto other = clock.CreateTimer();
  doomed->OnTick = [&] {
    log.Add(clock, "doomed");
    // Destroys the timer while its own handler is running. This stays the last statement, so the
    // handler uses nothing after its timer is gone.
    doomed.reset();
  };
  other->OnTick = [&] { log.Add(clock, "other"); };
  doomed->SetInterval(10);
  other->SetInterval(15);
  doomed->SetEnabled(true);
  other->SetEnabled(true);
  clock.Advance(45);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"doomed@10", "other@15", "other@30", "other@45"}));
  EXPECT_EQ(doomed, nullptr);
}

TEST(VirtualClock, ATimerMayOutliveItsClock) {
  std::unique_ptr<Timer> t;
  {
    VirtualClock clock;
    t = clock.CreateTimer();
    t->SetInterval(10);
    t->SetEnabled(true);
  }
  // The clock was destroyed while the timer was still enabled, so from here the setters must work
  // without it.
  t->SetEnabled(false);
  t->SetInterval(20);
  EXPECT_EQ(t->Interval(), 20);
}

}  // namespace
}  // namespace gm::platform
