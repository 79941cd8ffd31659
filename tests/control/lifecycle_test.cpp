// A new control's state, its teardown and Unhook.
#include <gtest/gtest.h>

#include "control/dispatch.h"
#include "control/control.h"
#include "control/recording_host.h"
#include "platform/gdi.h"
#include "platform/measure.h"
#include "text/text_engine.h"

namespace gm {
namespace {

using platform::GWL_WNDPROC;

// Tests create their controls themselves rather than in SetUp, so that a test can end a control's
// life in an inner block and then read what the host recorded. The host is a fixture member and so
// outlives each control made in a test body.
class Lifecycle : public ::testing::Test {
 protected:
  // The metrics switch lives outside the fixture and keeps its value between tests, so it is set
  // again before each one; the row height of 19 below depends on it.
  void SetUp() override { platform::SetFixedMetrics(true); }
  test::RecordingHost host;
};

TEST_F(Lifecycle, NewControlState) {
  auto c = Control::Create(host);

  // Columns and rows.
  EXPECT_EQ(c->Model().ColumnCount(), 1);
  ASSERT_EQ(c->Model().mColumns.size(), 1u);
  EXPECT_EQ(c->Model().mColumns[0].HeaderValue, u"");
  EXPECT_EQ(c->Model().mColumns[0].Width, -1);
  EXPECT_EQ(c->Model().mColumns[0].MaxWidth, 0);
  EXPECT_EQ(c->Model().mColumns[0].IsPassword, model::kFalse);
  EXPECT_EQ(c->Model().ItemCount(), 0);
  EXPECT_EQ(c->Model().mFirstNode, model::kNone);
  EXPECT_EQ(c->Model().mLastNode, model::kNone);
  EXPECT_EQ(c->Model().mLastRowSerial, -1);
  EXPECT_EQ(c->Model().mCursorIndex, -1);
  EXPECT_EQ(c->Model().mListHeight, 0);
  EXPECT_EQ(c->Model().GetFirstSelectedItemID(), -1);
  EXPECT_EQ(c->Model().mSelectedIndex, -1);
  EXPECT_EQ(c->Model().mSelectedNode, model::kNone);

  // Scrolling.
  EXPECT_EQ(c->Model().mHScrollValue, 0);
  EXPECT_EQ(c->Model().mVScrollValue, 0);
  EXPECT_EQ(c->Model().mHScrollMax, 0);
  EXPECT_EQ(c->Model().mVScrollMax, 0);
  EXPECT_EQ(c->Model().mHScrollSmallChange, 1);
  EXPECT_EQ(c->Model().mVScrollSmallChange, 1);
  EXPECT_EQ(c->Model().mHScrollLargeChange, 10);
  EXPECT_EQ(c->Model().mVScrollLargeChange, 10);

  // Appearance.
  EXPECT_EQ(c->Model().mBackColor, 0x000000u);
  EXPECT_EQ(c->Model().mFontColor, 0xFFFFFFu);
  EXPECT_EQ(c->Model().mHeaderBckColor, 0x777777u);
  EXPECT_EQ(c->Model().mBorderColor, 0xAAAAAAu);
  EXPECT_EQ(c->Model().mSelectionColor, 0x808080u);
  EXPECT_EQ(c->Model().mMultiselect, model::kFalse);
  EXPECT_EQ(c->Model().mHasCheckBox, model::kTrue);
  EXPECT_EQ(c->Model().mHasColumnheader, model::kTrue);
  EXPECT_EQ(c->Model().mHasHorizBorder, model::kTrue);
  EXPECT_EQ(c->PicMain.BackColor(), 0x000000u);
  EXPECT_EQ(c->PicMain.ForeColor(), 0xFFFFFFu);

  // Row height: "Ay" in PicMain's font plus 6; 13 + 6 with fixed metrics.
  EXPECT_EQ(c->Model().mRowHeight, platform::TextHeightU(c->PicMain.hDC(), u"Ay", false) + 6);
  EXPECT_EQ(c->Model().mRowHeight, 19);

  // The font object is the control's own, and PicMain's font follows it.
  ASSERT_NE(c->mFont, nullptr);
  EXPECT_EQ(c->mFont->Attrs(), platform::FontAttrs{});
  EXPECT_EQ(c->PicMain.FontAttributes(), c->mFont->Attrs());
  EXPECT_NE(c->mFont, host.ambient_font);

  // Children.
  for (platform::Surface* pic : {&c->PicCheckBox, &c->PicScrollButtons, &c->PicProgButt, &c->PicScrollCorner}) {
    EXPECT_EQ(pic->ScaleMode, 3);
    EXPECT_FALSE(pic->Visible);
  }
  EXPECT_TRUE(c->UserControl.KeyPreview);
  EXPECT_TRUE(c->UserControl.AutoRedraw);
  EXPECT_EQ(c->UserControl.Appearance, 1);
  EXPECT_EQ(c->UserControl.BorderStyle, 1);
  EXPECT_EQ(c->PicMain.ScaleMode, 3);
  EXPECT_TRUE(c->PicMain.AutoRedraw);
  EXPECT_FALSE(c->PicMain.AutoSize);
  EXPECT_EQ(c->PicMain.Appearance, 0);
  EXPECT_EQ(c->PicMain.BorderStyle, 0);
  EXPECT_TRUE(c->PicMain.Visible);
  EXPECT_EQ(c->PicMain.ToolTipText(), u"");
  ASSERT_NE(c->TimerMouse, nullptr);
  EXPECT_FALSE(c->TimerMouse->Enabled());
  EXPECT_EQ(c->TimerMouse->Interval(), 500);
  EXPECT_EQ(c->Model().mMouseAction, 0);
  EXPECT_NE(c->Model().mOrigWndproc, 0);
  EXPECT_EQ(c->Model().mOrigWndproc, platform::GetWindowLongA(c->PicMain.hWnd(), GWL_WNDPROC));

  // Creation raises nothing and does not repaint; showing does.
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(c->PaintCount(), 0);
  c->UserControl_Show();
  EXPECT_EQ(c->PaintCount(), 1);
}

TEST_F(Lifecycle, RowHeightIsMeasuredInPicMainsFontWithEitherEngine) {
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed metrics" : "real fonts");
    platform::SetFixedMetrics(fixed);
    auto c = Control::Create(host);
    const std::int32_t line = platform::TextHeightU(c->PicMain.hDC(), u"Ay", false);
    EXPECT_GT(line, 1);
    EXPECT_EQ(c->Model().mRowHeight, line + 6);
    // PicMain's font is the default font, so the screen measures the same.
    EXPECT_EQ(c->Model().mRowHeight, platform::TextHeightU(0, u"Ay", false) + 6);
  }
}

TEST_F(Lifecycle, TwoControlsShareNothing) {
  auto a = Control::Create(host);
  auto b = Control::Create(host);
  EXPECT_NE(a->mFont, b->mFont);
  EXPECT_NE(a->PicMain.hWnd(), b->PicMain.hWnd());
  EXPECT_NE(a->PicMain.hDC(), b->PicMain.hDC());
  model::StringArray cols{u"x"};
  a->Model().InsertItem(cols);
  EXPECT_EQ(a->Model().ItemCount(), 1);
  EXPECT_EQ(b->Model().ItemCount(), 0);
}

TEST_F(Lifecycle, SetExtentCoversTheControlAndRepaints) {
  auto c = Control::Create(host);
  c->SetExtent(120, 80);
  EXPECT_EQ(c->UserControl.Width(), 120);
  EXPECT_EQ(c->UserControl.Height(), 80);
  EXPECT_EQ(c->PicMain.Width(), 120);
  EXPECT_EQ(c->PicMain.Height(), 80);
  EXPECT_EQ(c->PaintCount(), 1);
}

TEST_F(Lifecycle, DestroyingRaisesTerminateOnceAndLast) {
  int typed = 0;
  {
    auto c = Control::Create(host);
    c->events.OnTerminate = [&] { ++typed; };
    for (auto text : {u"a", u"b", u"c"}) {
      model::StringArray cols{text};
      c->Model().InsertItem(cols);
    }
    EXPECT_EQ(host.Count(EventId::kTerminate), 0);
  }
  EXPECT_EQ(host.Count(EventId::kTerminate), 1);
  EXPECT_EQ(typed, 1);
  ASSERT_FALSE(host.events.empty());
  EXPECT_EQ(host.events.back().id, EventId::kTerminate);
  EXPECT_TRUE(host.events.back().args.empty());
}

TEST_F(Lifecycle, TeardownRemovesAHostProcedureBeforeTerminate) {
  std::int32_t at_terminate = 0;
  std::int32_t original = 0;
  const std::int32_t proc = platform::RegisterWndProc([](platform::HWND, std::uint32_t, std::int32_t, std::int32_t) { return 0; });
  {
    auto c = Control::Create(host);
    const platform::HWND hwnd = c->PicMain.hWnd();
    original = c->Model().mOrigWndproc;
    EXPECT_EQ(platform::SetWindowLongA(hwnd, GWL_WNDPROC, proc), original);
    ASSERT_EQ(platform::GetWindowLongA(hwnd, GWL_WNDPROC), proc);
    // The surface still exists while Terminate runs: what is installed then is what the teardown left.
    host.on_event = [&, hwnd](EventId id) {
      if (id == EventId::kTerminate) at_terminate = platform::GetWindowLongA(hwnd, GWL_WNDPROC);
    };
  }
  EXPECT_EQ(host.Count(EventId::kTerminate), 1);
  EXPECT_EQ(at_terminate, original);
  platform::UnregisterWndProc(proc);
}

TEST_F(Lifecycle, UnhookPutsBackTheOriginalProcedure) {
  auto c = Control::Create(host);
  const platform::HWND hwnd = c->PicMain.hWnd();
  const std::int32_t original = c->Model().mOrigWndproc;
  const std::int32_t proc = platform::RegisterWndProc([](platform::HWND, std::uint32_t, std::int32_t, std::int32_t) { return 7; });

  // Installed by the host: Unhook (through the interface) removes it.
  platform::SetWindowLongA(hwnd, GWL_WNDPROC, proc);
  std::vector<Variant> none;
  Variant result = Variant::I4(99);
  EXPECT_EQ(InvokeByName(*c, "Unhook", MemberKind::kMethod, none, &result), 0);
  EXPECT_EQ(result.type, Variant::Type::kEmpty);
  EXPECT_EQ(platform::GetWindowLongA(hwnd, GWL_WNDPROC), original);

  // Nothing installed: Unhook changes nothing, and never touches mOrigWndproc.
  c->Unhook();
  EXPECT_EQ(platform::GetWindowLongA(hwnd, GWL_WNDPROC), original);
  EXPECT_EQ(c->Model().mOrigWndproc, original);

  // No procedure recorded at creation: nothing to put back, the host's stays.
  platform::SetWindowLongA(hwnd, GWL_WNDPROC, proc);
  c->Model().mOrigWndproc = 0;
  c->Unhook();
  EXPECT_EQ(platform::GetWindowLongA(hwnd, GWL_WNDPROC), proc);
  c->Model().mOrigWndproc = original;
  c->Unhook();
  EXPECT_EQ(platform::GetWindowLongA(hwnd, GWL_WNDPROC), original);
  platform::UnregisterWndProc(proc);
}

TEST_F(Lifecycle, FontObjectOutlivingTheControlIsSafe) {
  std::shared_ptr<platform::Font> kept;
  {
    auto c = Control::Create(host);
    kept = c->mFont;
  }
  // The control no longer listens: changing the object it left behind is harmless.
  kept->SetBold(true);
  kept->SetName(u"Other");
  EXPECT_TRUE(kept->Attrs().Bold);
}

TEST_F(Lifecycle, TextMeasuringMembersReturnThePlatformValues) {
  auto c = Control::Create(host);
  const std::int32_t dc = static_cast<std::int32_t>(c->PicMain.hDC());
  struct Case {
    std::int32_t hdc;
    std::u16string text;
    Bool16 single_line;
  };
  const Case cases[] = {
      {dc, u"", model::kFalse},         {dc, u"Ay", model::kFalse},      {dc, u"a\r\nb\nc", model::kFalse},
      {dc, u"a\r\nb\nc", model::kTrue}, {dc, u"a\r\nb", 1},             {0, u"Ay", model::kFalse},
  };
  for (const Case& k : cases) {
    const bool single = k.single_line == model::kTrue;  // only -1 is True
    const auto hdc = static_cast<platform::HDC>(k.hdc);
    EXPECT_EQ(c->TextWidthU(k.hdc, k.text, k.single_line), platform::TextWidthU(hdc, k.text, single));
    EXPECT_EQ(c->TextHeightU(k.hdc, k.text, k.single_line), platform::TextHeightU(hdc, k.text, single));
    std::vector<Variant> args{Variant::I4(k.hdc), Variant::Str(k.text), Variant::I2(k.single_line)};
    Variant r;
    ASSERT_EQ(InvokeByName(*c, "TextHeightU", MemberKind::kMethod, args, &r), 0);
    EXPECT_EQ(r.type, Variant::Type::kI4);
    EXPECT_EQ(r.i, platform::TextHeightU(hdc, k.text, single));
  }
  // Three lines are three times one line high, less the two extra pixels.
  EXPECT_EQ(c->TextHeightU(dc, u"a\r\nb\nc") - 1, 3 * (c->TextHeightU(dc, u"a") - 1));
  EXPECT_EQ(c->TextHeightU(dc, u"a\r\nb\nc", model::kTrue), c->TextHeightU(dc, u"a"));
}

}  // namespace
}  // namespace gm
