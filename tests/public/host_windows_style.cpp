// A host with windows.h-style macros (min, max, ERROR, IN, OUT, TRUE, ...)
// around the public headers, no X11: the sink sees every event with its
// arguments, as the interface's event table counts them.
#include "system_macros.h"

#include "gridmantle/gridmantle.h"
#include "gridmantle/accessibility.h"

#include "system_macros.h"

#include <gtest/gtest.h>

#include "host_body.inc"

TEST(HostWithWindowsMacros, TheSinkSeesEveryEventWithItsArguments) {
  host_file::Host host;
  std::vector<std::string> typed;
  {
    auto c = gm::Gridmantle::Create(host);
    host_file::SetEveryCallback(c->events, typed);
    c->SetExtent(100, 100);
    c->PicMain.FireKeyPress('x');
  }
  ASSERT_EQ(host.seen.size(), 3u);
  EXPECT_EQ(host.seen[0], "Resize/0");
  EXPECT_EQ(host.seen[1], "KeyPress/1");
  EXPECT_EQ(host.seen[2], "Terminate/0");
  EXPECT_EQ(typed, (std::vector<std::string>{"Resize", "KeyPress", "Terminate"}));
  // The event table agrees with EventName for every id.
  for (const gm::EventInfo& e : gm::EventTable())
    EXPECT_STREQ(gm::EventName(static_cast<gm::EventId>(e.dispid)), e.name);
}
