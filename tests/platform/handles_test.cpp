// Handles of device contexts, windows, brushes and pens; window procedures.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/gdi.h"
#include "platform/surface.h"
#include "platform_test_util.h"

namespace gm::platform {
namespace {

// Checks that device contexts, windows, brushes, pens and window procedures are reached through
// integer handles that stop working when their object goes. A surface brings its own device
// context and window and takes both handles with it, while brushes and pens last until
// DeleteObject. SelectObject puts an object into a device context and returns the one it
// displaces, which lets a caller restore it later. A message sent to a window goes to the
// procedure number stored under GWL_WNDPROC, which can be replaced, chained to and put back. Calls
// on an unknown handle answer with zero, null or false.
class ScreenTest : public testing::FixedMetricsTest {};

TEST_F(ScreenTest, ZeroIsTheScreenWhichOnlyMeasures) {
  DeviceContext* screen = LookupDC(0);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->surface(), nullptr);
  EXPECT_EQ(GetDC(0), 0u);
  EXPECT_EQ(ReleaseDC(0, 0), 1);
  Rect r{0, 0, 10, 10};
  // The result is the height of one text line, 12 with the fixed-metrics engine, hence the
  // fixture.
  EXPECT_EQ(DrawTextW(0, u"x", 1, &r, 0), 12) << "drawing on the screen draws nothing but succeeds";
}

TEST(Handles, EverySurfaceHasItsOwnDeviceContextAndWindow) {
  std::set<std::uint32_t> seen;
  std::vector<std::unique_ptr<Surface>> surfaces;
  for (int i = 0; i < 6; ++i) {
    auto s = std::make_unique<Surface>(4, 4);
    EXPECT_NE(s->hDC(), 0u);
    EXPECT_NE(s->hWnd(), 0u);
    EXPECT_GT(static_cast<std::int32_t>(s->hDC()), 0) << "positive as the control's int32";
    EXPECT_TRUE(seen.insert(s->hDC()).second);
    // Both kinds of handle go into the same set, so a window's number may not equal a device
    // context's either.
    EXPECT_TRUE(seen.insert(s->hWnd()).second);
    EXPECT_EQ(LookupDC(s->hDC()), &s->DC());
    EXPECT_EQ(s->DC().surface(), s.get());
    EXPECT_EQ(GetDC(s->hWnd()), s->hDC());
    // Keeping the surfaces alive makes the handles compete with each other; a surface destroyed in
    // each pass would test reuse instead.
    surfaces.push_back(std::move(s));
  }
  // Released with the surface: the old handles stop resolving, and a new
  // surface does not get them back.
  const HDC old_dc = surfaces[2]->hDC();
  const HWND old_wnd = surfaces[2]->hWnd();
  surfaces[2].reset();
  EXPECT_EQ(LookupDC(old_dc), nullptr);
  EXPECT_EQ(GetDC(old_wnd), 0u);
  EXPECT_EQ(GetWindowLongA(old_wnd, GWL_WNDPROC), 0);
  Surface again(1, 1);
  // A reissued number would let a holder of the old handle draw on an unrelated surface.
  EXPECT_NE(again.hDC(), old_dc);
  EXPECT_NE(again.hWnd(), old_wnd);
}

TEST(Handles, BrushesAndPensSelectAndDelete) {
  Surface s(8, 8);
  const HDC hdc = s.hDC();
  const HBRUSH b1 = CreateSolidBrush(0x0000FF), b2 = CreateSolidBrush(0x00FF00);
  const HPEN p1 = CreatePen(PS_SOLID, 2, 0xFF0000);
  ASSERT_NE(b1, 0u);
  ASSERT_NE(p1, 0u);
  EXPECT_NE(b1, b2);
  const HBRUSH initial_brush = SelectObject(hdc, b1);
  EXPECT_NE(initial_brush, 0u) << "a device context starts with a brush";
  EXPECT_EQ(SelectObject(hdc, b2), b1);
  const HPEN initial_pen = SelectObject(hdc, p1);
  EXPECT_NE(initial_pen, 0u);
  EXPECT_EQ(SelectObject(hdc, initial_pen), p1) << "pens and brushes are tracked apart";
  EXPECT_EQ(SelectObject(hdc, initial_brush), b2);

  Rect r{0, 0, 2, 2};
  // FillRect takes the brush as an argument, so b1 works here although it is no longer the
  // selected one.
  EXPECT_EQ(FillRect(hdc, &r, b1), 1);
  EXPECT_EQ(s.Pixels().At(1, 1), 0x0000FFu);
  // The initial brush and pen were selected back above, so none of the objects deleted from here
  // on is still in use by the device context.
  EXPECT_TRUE(DeleteObject(b1));
  EXPECT_FALSE(DeleteObject(b1)) << "deleted once";
  EXPECT_EQ(FillRect(hdc, &r, b1), 0);
  EXPECT_EQ(SelectObject(hdc, b1), 0u);
  EXPECT_TRUE(DeleteObject(b2));
  EXPECT_TRUE(DeleteObject(p1));
}

TEST(Handles, UnknownHandlesFailSoftly) {
  // These range from the smallest nonzero value to all bits set. Zero is left out because it names
  // the screen, which does resolve.
  const std::uint32_t bogus[] = {1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x00123456u};
  for (std::uint32_t h : bogus) {
    Rect r{0, 0, 10, 10};
    EXPECT_EQ(LookupDC(h), nullptr);
    EXPECT_EQ(DrawTextW(h, u"x", 1, &r, 0), 0);
    EXPECT_EQ(SetBkMode(h, TRANSPARENT), 0);
    // The same number serves as device context and as brush, so neither role may accept it.
    EXPECT_EQ(FillRect(h, &r, h), 0);
    EXPECT_EQ(SelectObject(h, h), 0u);
    EXPECT_FALSE(DeleteObject(h));
    EXPECT_FALSE(MoveToEx(h, 1, 1, nullptr));
    EXPECT_FALSE(LineTo(h, 2, 2));
    EXPECT_FALSE(StretchBlt(h, 0, 0, 1, 1, h, 0, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(GetDC(h), 0u);
    EXPECT_EQ(GetWindowLongA(h, GWL_WNDPROC), 0);
    EXPECT_EQ(SetWindowLongA(h, GWL_WNDPROC, 5), 0);
    EXPECT_EQ(SendMessageA(h, 1, 2, 3), 0);
    EXPECT_EQ(CallWindowProcA(static_cast<std::int32_t>(h), 0, 1, 2, 3), 0);
  }
}

TEST(WindowProcedures, AReplacedProcedureGetsSentMessagesAndCanBePutBack) {
  Surface s(4, 4);
  const HWND hwnd = s.hWnd();
  const std::int32_t original = GetWindowLongA(hwnd, GWL_WNDPROC);
  ASSERT_NE(original, 0);
  EXPECT_EQ(SendMessageA(hwnd, 522, 120 << 16, 7), 0) << "the default procedure handles nothing";

  struct Seen { HWND hwnd; std::uint32_t msg; std::int32_t wparam, lparam; };
  std::vector<Seen> seen;
  // The hook answers 522 itself and chains the rest. Message 15 is therefore recorded but still
  // returns the default procedure's 0.
  const std::int32_t hook = RegisterWndProc([&](HWND h, std::uint32_t m, std::int32_t w, std::int32_t l) {
    seen.push_back({h, m, w, l});
    // Passes on what it does not handle, as a subclassing host does.
    return m == 522 ? 42 : CallWindowProcA(original, h, m, w, l);
  });
  EXPECT_EQ(SetWindowLongA(hwnd, GWL_WNDPROC, hook), original);
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_WNDPROC), hook);
  EXPECT_EQ(SendMessageA(hwnd, 522, 120 << 16, 7), 42);
  EXPECT_EQ(SendMessageA(hwnd, 15, 1, 2), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].hwnd, hwnd);
  EXPECT_EQ(seen[0].msg, 522u);
  EXPECT_EQ(seen[0].wparam, 120 << 16);
  EXPECT_EQ(seen[0].lparam, 7);
  EXPECT_EQ(seen[1].msg, 15u);

  EXPECT_EQ(SetWindowLongA(hwnd, GWL_WNDPROC, original), hook);
  EXPECT_EQ(SendMessageA(hwnd, 522, 0, 0), 0);
  EXPECT_EQ(seen.size(), 2u);
  // Another window was never touched.
  Surface other(1, 1);
  // Both windows start with the same default procedure number, and replacing it is a matter of one
  // window only.
  EXPECT_EQ(GetWindowLongA(other.hWnd(), GWL_WNDPROC), original);
  // Done after the window has its original procedure back. From then on the number calls nothing,
  // so the result is 0 where the hook would have given 42.
  UnregisterWndProc(hook);
  EXPECT_EQ(CallWindowProcA(hook, hwnd, 522, 0, 0), 0);
}

TEST(WindowProcedures, AProcedureMayUnhookAndUnregisterItselfWhileRunning) {
  Surface s(1, 1);
  const HWND hwnd = s.hWnd();
  const std::int32_t original = GetWindowLongA(hwnd, GWL_WNDPROC);
  // The procedure needs its own number, which is known only after RegisterWndProc returns. The
  // shared cell is captured first and filled in by the assignment, before any message is sent.
  auto self = std::make_shared<std::int32_t>(0);
  int calls = 0;
  *self = RegisterWndProc([&, self](HWND h, std::uint32_t, std::int32_t, std::int32_t) {
    ++calls;
    SetWindowLongA(h, GWL_WNDPROC, original);
    // The registration ends while its callable is still running, yet the call must finish and
    // deliver its 9. The next message finds the original procedure and gets 0.
    UnregisterWndProc(*self);
    return 9;
  });
  SetWindowLongA(hwnd, GWL_WNDPROC, *self);
  EXPECT_EQ(SendMessageA(hwnd, 1, 0, 0), 9);
  EXPECT_EQ(SendMessageA(hwnd, 1, 0, 0), 0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace gm::platform
