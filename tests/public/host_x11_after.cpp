// A host that includes the public headers first and the window system's
// headers and windows.h-style macros after them, then uses the control.
#include "gridmantle/gridmantle.h"
#include "gridmantle/accessibility.h"
#if __has_include(<gridmantle/sdl2.h>)
#include "gridmantle/sdl2.h"
#endif

#include "system_macros.h"
#include <X11/Xlib.h>
#if __has_include(<SDL_syswm.h>)
#include <SDL_syswm.h>
#endif

#include <gtest/gtest.h>

#include "host_body.inc"

TEST(HostIncludesX11After, EveryEventReachesItsCallback) {
  const std::vector<std::string> typed = host_file::RaiseEveryEvent();
  std::vector<std::string> names(typed);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(names.size(), 18u) << ::testing::PrintToString(typed);
  EXPECT_EQ(host_file::TouchCollidingNames(), 8);
}
