// The GTK 3 adapter's parts: the key table, the control's timer on GLib's
// loop, repaints reaching GTK as queued draws of the changed area, the
// pixels handed to cairo as they are, and the AT-SPI bridge refusing to
// start beside GTK's own accessibility. Needs a display (e2e.sh runs it under Xvfb).
#include <gtest/gtest.h>

#include <gridmantle/accessibility.h>
#include <gridmantle/atspi_bridge.h>
#include <gridmantle/gtk3.h>
#include <gtk/gtk.h>

#include <chrono>

namespace {

class Gtk3 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { have_display = gtk_init_check(nullptr, nullptr); }
  void SetUp() override {
    if (!have_display) GTEST_SKIP() << "no display";
  }
  static bool have_display;
};
bool Gtk3::have_display = false;

// Runs GLib's default loop until `done` or the time runs out.
bool Iterate(const std::function<bool()>& done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
  return done();
}

TEST(Gtk3Keys, TheTableCoversWhatTheControlReads) {
  struct Case {
    guint keyval;
    guint16 hw;
    std::int16_t vk;
  } cases[] = {
      {GDK_KEY_a, 0, gm::vk::Letter('A')},  {GDK_KEY_Q, 0, gm::vk::Letter('Q')}, {GDK_KEY_7, 0, gm::vk::Digit(7)},
      {GDK_KEY_F5, 0, gm::vk::Function(5)}, {GDK_KEY_KP_3, 0, gm::vk::kNumpad0 + 3},
      {GDK_KEY_Page_Down, 0, gm::vk::kPageDown}, {GDK_KEY_KP_Page_Up, 0, gm::vk::kPageUp},
      {GDK_KEY_Home, 0, gm::vk::kHome}, {GDK_KEY_End, 0, gm::vk::kEnd}, {GDK_KEY_Left, 0, gm::vk::kLeft},
      {GDK_KEY_Down, 0, gm::vk::kDown}, {GDK_KEY_Return, 0, gm::vk::kReturn}, {GDK_KEY_ISO_Left_Tab, 0, gm::vk::kTab},
      {GDK_KEY_Escape, 0, gm::vk::kEscape}, {GDK_KEY_space, 0, gm::vk::kSpace}, {GDK_KEY_Control_R, 0, gm::vk::kControl},
      {GDK_KEY_semicolon, 47, 186},  {GDK_KEY_odiaeresis, 47, 186},  // the key, whatever the layout types
      {GDK_KEY_eacute, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(gm::gtk3::VirtualKey(c.keyval, c.hw), c.vk) << gdk_keyval_name(c.keyval);
  EXPECT_EQ(gm::gtk3::ShiftBits(GDK_SHIFT_MASK | GDK_MOD1_MASK), gm::kShiftMask | gm::kAltMask);
  EXPECT_EQ(gm::gtk3::ShiftBits(GDK_CONTROL_MASK | GDK_BUTTON1_MASK), gm::kCtrlMask);
}

TEST_F(Gtk3, ShowsRepaintsAndTicksOnGLibsLoop) {
  GtkWidget* window = gtk_offscreen_window_new();
  gm::gtk3::ListOptions options;
  options.width = 300;
  options.height = 200;
  GtkWidget* widget = gm::gtk3::List::New(options);
  gm::gtk3::List* list = gm::gtk3::List::Of(widget);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(gm::gtk3::List::Of(window), nullptr);
  gm::Gridmantle& ctl = list->Control();
  EXPECT_EQ(ctl.PicMain.Format(), gm::PixelFormat::kXRGB8888);
  ctl.ColumnCount(2);
  for (int i = 0; i < 40; ++i) ctl.InsertItem({u"row", u"x"});
  gtk_container_add(GTK_CONTAINER(window), widget);
  gtk_widget_set_size_request(window, 300, 200);  // an offscreen window gets its minimum size
  gtk_widget_show_all(window);
  ASSERT_TRUE(Iterate([&] { return ctl.PicMain.Width() == 300 && ctl.PicMain.Height() == 200; }))
      << "the widget's allocation is the control's extent: " << ctl.PicMain.Width() << "x" << ctl.PicMain.Height();

  // The widget's drawing, read back from the offscreen window, is the control's pixels.
  ctl.BackColor(0x000080FF);  // orange, 0x00BBGGRR
  Iterate([] { return false; }, 300);
  GdkPixbuf* shown = gtk_offscreen_window_get_pixbuf(GTK_OFFSCREEN_WINDOW(window));
  ASSERT_NE(shown, nullptr);
  const guchar* row = gdk_pixbuf_get_pixels(shown) + 199 * gdk_pixbuf_get_rowstride(shown);
  const int n = gdk_pixbuf_get_n_channels(shown);
  int same = 0;
  for (int x = 0; x < 300; ++x) {
    const std::uint32_t want = ctl.PicMain.Pixels()[199 * 300 + x];  // 0x00RRGGBB
    const guchar* p = row + x * n;
    same += p[0] == ((want >> 16) & 0xFF) && p[1] == ((want >> 8) & 0xFF) && p[2] == (want & 0xFF);
  }
  g_object_unref(shown);
  EXPECT_EQ(same, 300) << "the window's bottom row is the control's";
  EXPECT_EQ(ctl.PicMain.Pixels()[199 * 300 + 10] & 0xFFFFFF, 0xFF8000u) << "orange, as XRGB8888";

  // The timer: a press on the scroll bar's down arrow (above the corner box) repeats on GLib's loop.
  const std::int32_t before = ctl.VSCROLL_VALUE();
  ctl.PicMain.FireMouseDown(gm::kButtonPrimary, 0, 292, 176);
  EXPECT_TRUE(Iterate([&] { return ctl.VSCROLL_VALUE() >= before + 3; }, 3000))
      << "the held arrow scrolled " << ctl.VSCROLL_VALUE() - before << " rows";
  ctl.PicMain.FireMouseUp(gm::kButtonPrimary, 0, 292, 176);

  // Beside GTK's accessibility, the toolkit-less bridge refuses with a clear error.
  if (gm::sdl2::AtspiBridge::Available()) {
    auto table = gm::accessibility::Table::Attach(ctl.shared_from_this());
    std::string error;
    EXPECT_EQ(gm::sdl2::AtspiBridge::Start(*table, {}, &error), nullptr);
    EXPECT_NE(error.find("gtk"), std::string::npos) << error;
    EXPECT_NE(error.find("accessibility already"), std::string::npos) << error;
  }
  gtk_widget_destroy(window);
}

}  // namespace
