// Events: the host's sink then the typed callback, nothing after Terminate,
// and a host that drops the control from inside an event handler.
#include <gtest/gtest.h>

#include <vector>

#include "control/dispatch.h"
#include "control/control.h"
#include "control/recording_host.h"
#include "text/text_engine.h"

namespace gm {
namespace {

// The control with its event raising opened up, and a repaint that raises
// ItemClick the way the full repaint does when it resolves a press.
class Probe : public Control {
 public:
  explicit Probe(Host& host) : Control(host) {}
  static std::shared_ptr<Probe> Make(Host& host) { return CreateAs<Probe>(host); }
  using Control::Raise;
  bool click_in_repaint = false;
  std::int32_t fail_repaint = 0;  // a run-time error the repaint raises, as a surface error would be
  int repaints_finished = 0;

 protected:
  void Repaint() override {
    if (fail_repaint != 0) throw RuntimeError(fail_repaint);
    if (click_in_repaint) {
      const Variant args[] = {Variant::I4(0), Variant::Boolean(true)};
      Raise(EventId::kItemClick, args);
    }
    Control::Repaint();
    ++repaints_finished;  // touches the object after the host's handler returned
  }
};

class Events : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetFixedMetrics(true); }
  test::RecordingHost host;
};

TEST_F(Events, HostSinkFirstThenTypedCallbackWithTheSameArguments) {
  std::vector<std::string> order;  // before the control: its teardown still reports to the host
  auto p = Probe::Make(host);
  host.on_event = [&](EventId id) { order.push_back(std::string("host ") + EventName(id)); };
  struct Seen {
    std::int32_t a = 0, b = 0;
    float x = 0, y = 0;
  } seen;
  p->events.OnItemCheck = [&](std::int32_t i, Bool16 v) { order.push_back("typed ItemCheck"); seen = {i, v, 0, 0}; };
  p->events.OnColumnResizing = [&](std::int32_t i, std::int32_t w) { order.push_back("typed ColumnResizing"); seen = {i, w, 0, 0}; };
  p->events.OnMouseMove = [&](std::int16_t b, std::int16_t s, float x, float y) {
    order.push_back("typed MouseMove");
    seen = {b, s, x, y};
  };
  p->events.OnKeyPress = [&](std::int16_t k) { order.push_back("typed KeyPress"); seen = {k, 0, 0, 0}; };

  const Variant check[] = {Variant::I4(4), Variant::Boolean(true)};
  p->Raise(EventId::kItemCheck, check);
  EXPECT_EQ(seen.a, 4);
  EXPECT_EQ(seen.b, -1);
  const Variant resizing[] = {Variant::I4(2), Variant::I4(57)};
  p->Raise(EventId::kColumnResizing, resizing);
  EXPECT_EQ(seen.a, 2);
  EXPECT_EQ(seen.b, 57);
  const Variant move[] = {Variant::I2(1), Variant::I2(2), Variant::R4(10.5f), Variant::R4(3.25f)};
  p->Raise(EventId::kMouseMove, move);
  EXPECT_EQ(seen.a, 1);
  EXPECT_EQ(seen.b, 2);
  EXPECT_EQ(seen.x, 10.5f);
  EXPECT_EQ(seen.y, 3.25f);
  const Variant key[] = {Variant::I2(65)};
  p->Raise(EventId::kKeyPress, key);
  EXPECT_EQ(seen.a, 65);
  p->Raise(EventId::kDblClick, {});  // no typed callback set: only the host hears it

  EXPECT_EQ(order, (std::vector<std::string>{"host ItemCheck", "typed ItemCheck", "host ColumnResizing",
                                             "typed ColumnResizing", "host MouseMove", "typed MouseMove",
                                             "host KeyPress", "typed KeyPress", "host DblClick"}));
  ASSERT_EQ(host.events.size(), 5u);
  ASSERT_EQ(host.events[2].args.size(), 4u);
  EXPECT_EQ(host.events[2].args[2].d, 10.5);
}

TEST_F(Events, NothingIsRaisedAfterTerminate) {
  {
    auto p = Probe::Make(host);
    int typed = 0;
    p->events.OnTerminate = [&] { ++typed; };
    p->events.OnDblClick = [&] { ++typed; };
    p->Raise(EventId::kTerminate, {});
    p->Raise(EventId::kDblClick, {});
    p->Raise(EventId::kTerminate, {});
    EXPECT_EQ(typed, 1);
    p->events = {};
  }  // the teardown's Terminate would be a second one
  EXPECT_EQ(host.Count(EventId::kTerminate), 1);
  EXPECT_EQ(host.events.size(), 1u);
}

TEST_F(Events, HostReleasingTheControlInsideAnEventOfARunningMember) {
  auto p = Probe::Make(host);
  p->click_in_repaint = true;
  std::weak_ptr<Probe> watch = p;
  int typed_clicks = 0;
  p->events.OnItemClick = [&](std::int32_t, Bool16) {
    ++typed_clicks;
    EXPECT_FALSE(watch.expired());
  };
  host.on_event = [&](EventId id) {
    if (id == EventId::kItemClick) p.reset();  // the host's last reference
  };
  Probe& control = *watch.lock();
  std::vector<Variant> args{Variant::Array(model::StringArray{u"a"}), Variant::I4(-1), Variant::Boolean(true)};
  Variant r;
  EXPECT_EQ(InvokeByName(control, "InsertItem", MemberKind::kMethod, args, &r), 0);
  EXPECT_EQ(r.i, -1);
  EXPECT_EQ(args[0].arr.Items, (std::vector<std::u16string>{u"a"}));
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(typed_clicks, 1);
  EXPECT_EQ(host.Count(EventId::kItemClick), 1);
  EXPECT_EQ(host.Count(EventId::kTerminate), 1);
  EXPECT_EQ(host.events.back().id, EventId::kTerminate);
}

// A run-time error from inside a member (here its repaint) is the call's
// status; what the member did before stays, in/out arguments included.
TEST_F(Events, ErrorOfARunningMemberIsTheStatus) {
  auto p = Probe::Make(host);
  model::StringArray row{u"old"};
  p->Model().InsertItem(row);
  p->fail_repaint = 5;
  std::vector<Variant> args{Variant::I4(0), Variant::I4(0), Variant::I4(7), Variant::Boolean(true)};
  Variant r = Variant::I4(1);
  EXPECT_EQ(InvokeByName(*p, "EditItemCol", MemberKind::kMethod, args, &r), 5);
  EXPECT_EQ(r.type, Variant::Type::kEmpty);
  std::u16string text;
  p->Model().GetItemCol(0, 0, text);
  EXPECT_EQ(text, u"7");  // stored before the repaint failed
  ASSERT_EQ(args[2].type, Variant::Type::kString);  // the in/out argument as the member left it
  EXPECT_EQ(args[2].s, u"7");
  EXPECT_EQ(args[0].type, Variant::Type::kI4);  // by-value arguments are not written back
  // Without AutoRefresh the same call succeeds: the failure was the repaint's.
  args[3] = Variant::Boolean(false);
  EXPECT_EQ(InvokeByName(*p, "EditItemCol", MemberKind::kMethod, args, &r), 0);
  EXPECT_EQ(r.i, -1);
}

}  // namespace
}  // namespace gm
