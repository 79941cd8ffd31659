// The GTK 3 adapter (gridmantle/gtk3.h). Its map:
//   - the widget: a GtkDrawingArea subclass holding a List; its size (times
//     the scale factor) is the control's, its draw hands the pixels to cairo;
//   - the host: events to the sink, repaint requests to
//     gtk_widget_queue_draw_area, the pointer and tooltip to GDK;
//   - the clock: each timer a GLib timeout on the default main context;
//   - input: GDK events to the surface's calls, keys through one table.
#include <algorithm>
#include <cmath>

#include "internal.h"

namespace gm::gtk3 {

namespace {

// ---- the clock: timers as GLib timeouts --------------------------------------------

class GLibTimer final : public Timer {
 public:
  // The GLib source holds a raw pointer to this timer, so it has to be removed before the object
  // goes.
  ~GLibTimer() override { Stop(); }
  void SetInterval(std::int32_t ms) override {
    interval_ = std::max(0, ms);
    if (source_) Start();
  }
  std::int32_t Interval() const override { return interval_; }
  void SetEnabled(bool on) override {
    // Enabling a timer that is already enabled leaves its source alone, so the current period is
    // not started over.
    if (on == enabled_) return;
    enabled_ = on;
    if (on) Start();
    else Stop();
  }
  bool Enabled() const override { return enabled_; }

 private:
  // Interval 0 means a stopped timer, whatever Enabled says.
  void Start() {
    // Dropping the old source first keeps a timer at one GLib source at most, and turns a call
    // with interval 0 into a plain stop.
    Stop();
    if (enabled_ && interval_ > 0) source_ = g_timeout_add(static_cast<guint>(interval_), Tick, this);
  }
  void Stop() {
    if (source_) g_source_remove(source_);
    source_ = 0;
  }
  static gboolean Tick(gpointer self) {
    auto* t = static_cast<GLibTimer*>(self);
    // The id tells the source now firing from one that OnTick installs. If source 7 is firing and
    // OnTick re-times the timer, 7 is removed and, say, 9 takes its place; the ids differ, so 7
    // ends here while 9 runs on.
    const guint running = t->source_;
    if (t->OnTick) t->OnTick();  // may stop, restart or re-time the timer
    if (t->source_ != running) return G_SOURCE_REMOVE;  // replaced (or removed) from the tick
    return G_SOURCE_CONTINUE;
  }
  std::int32_t interval_ = 0;
  bool enabled_ = false;
  guint source_ = 0;
};

class GLibClock final : public Clock {
 public:
  std::unique_ptr<Timer> CreateTimer() override { return std::make_unique<GLibTimer>(); }
};

GLibClock& TheClock() {
  // Built on first use and shared by the hosts of all lists; it holds no state, the timers it
  // creates do.
  static GLibClock clock;
  return clock;
}

std::string Utf8(std::u16string_view s) { return ToUtf8(s); }

// The keys and buttons word of the wheel message, as the window system spells it.
constexpr std::int32_t kMkLButton = 1, kMkRButton = 2, kMkShift = 4, kMkControl = 8, kMkMButton = 16;

// Buttons other than the first three give 0, which Adapter::Button takes as "not ours" and leaves
// to GTK.
std::int16_t ButtonOf(guint b) {
  switch (b) {
    case 1: return kButtonPrimary;
    case 2: return kButtonMiddle;
    case 3: return kButtonSecondary;
    default: return 0;
  }
}
std::int16_t ButtonsHeld(guint state) {
  return static_cast<std::int16_t>(((state & GDK_BUTTON1_MASK) ? kButtonPrimary : 0) |
                                   ((state & GDK_BUTTON3_MASK) ? kButtonSecondary : 0) |
                                   ((state & GDK_BUTTON2_MASK) ? kButtonMiddle : 0));
}

// Keys that type a control character, which GDK reports as no character.
std::int16_t ControlCharacter(std::int16_t key, std::int16_t shift) {
  if (key == vk::kBack || key == vk::kTab || key == vk::kReturn || key == vk::kEscape) return key;
  // Ctrl with a letter counts from 1 at A, so Ctrl+C gives 3. With Alt also down the result is 0,
  // as such combinations are not control characters here.
  if ((shift & kCtrlMask) && !(shift & kAltMask) && key >= vk::Letter('A') && key <= vk::Letter('Z'))
    return static_cast<std::int16_t>(key - vk::Letter('A') + 1);
  return 0;
}

}  // namespace

// ---- keys -----------------------------------------------------------------------

std::int16_t ShiftBits(unsigned int state) {
  return static_cast<std::int16_t>(((state & GDK_SHIFT_MASK) ? kShiftMask : 0) |
                                   ((state & GDK_CONTROL_MASK) ? kCtrlMask : 0) |
                                   ((state & GDK_MOD1_MASK) ? kAltMask : 0));
}

// Looks at the key's symbol first and falls back to its hardware code for punctuation. 0 means the
// key has no code; Adapter::Key then sends no key-down or key-up for it, though it can still type
// text.
std::int16_t VirtualKey(unsigned int k, std::uint16_t hw) {
  if (k >= GDK_KEY_a && k <= GDK_KEY_z) return vk::Letter(static_cast<char>('a' + (k - GDK_KEY_a)));
  if (k >= GDK_KEY_A && k <= GDK_KEY_Z) return vk::Letter(static_cast<char>('A' + (k - GDK_KEY_A)));
  if (k >= GDK_KEY_0 && k <= GDK_KEY_9) return vk::Digit(static_cast<int>(k - GDK_KEY_0));
  // The F keys' symbols are consecutive: F5 lies 4 past F1 and gives Function(5).
  if (k >= GDK_KEY_F1 && k <= GDK_KEY_F24) return vk::Function(1 + static_cast<int>(k - GDK_KEY_F1));
  // Keypad digits arrive as these symbols with Num Lock on; with it off GDK reports KP_Home,
  // KP_Left and the like, which the switch below maps to the navigation keys.
  if (k >= GDK_KEY_KP_0 && k <= GDK_KEY_KP_9) return static_cast<std::int16_t>(vk::kNumpad0 + (k - GDK_KEY_KP_0));
  switch (k) {
    case GDK_KEY_BackSpace: return vk::kBack;
    // Shift+Tab usually arrives as ISO_Left_Tab, not Tab, so both must map to the same key for the
    // Tab rules in Adapter::Key to hold.
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return vk::kTab;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return vk::kReturn;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return vk::kShift;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return vk::kControl;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: return vk::kMenu;
    case GDK_KEY_Pause: return vk::kPause;
    case GDK_KEY_Caps_Lock: return vk::kCapital;
    case GDK_KEY_Escape: return vk::kEscape;
    case GDK_KEY_space: case GDK_KEY_KP_Space: return vk::kSpace;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return vk::kPageUp;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return vk::kPageDown;
    case GDK_KEY_End: case GDK_KEY_KP_End: return vk::kEnd;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return vk::kHome;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return vk::kLeft;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return vk::kUp;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return vk::kRight;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return vk::kDown;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return vk::kInsert;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return vk::kDelete;
    case GDK_KEY_KP_Multiply: return vk::kMultiply;
    case GDK_KEY_KP_Add: return vk::kAdd;
    case GDK_KEY_KP_Subtract: return vk::kSubtract;
    case GDK_KEY_KP_Decimal: return vk::kDecimal;
    case GDK_KEY_KP_Divide: return vk::kDivide;
    default: break;
  }
  // The punctuation keys of a US keyboard, by the codes the window system
  // gives them; by the key's place (X's keycodes), whatever it types.
  switch (hw) {
    case 47: return 186;  // ;
    case 21: return 187;  // =
    case 59: return 188;  // ,
    case 20: return 189;  // -
    case 60: return 190;  // .
    case 61: return 191;  // /
    case 49: return 192;  // `
    case 34: return 219;  // [
    case 51: return 220;  // backslash
    case 35: return 221;  // ]
    case 48: return 222;  // '
    default: return 0;
  }
}

// ---- the host -------------------------------------------------------------------

class ListHost final : public gm::Host {
 public:
  explicit ListHost(List& list) : list_(list) {}
  void RaiseEvent(EventId id, std::span<const Variant> args) override {
    // The handler is optional; without one the event is dropped. It can still be called during
    // ~List, when the control is torn down.
    if (list_.OnControlEvent) list_.OnControlEvent(id, args);
  }
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<Font> AmbientFont() override { return Font::CreateDefault(); }
  bool ToolTipText(std::u16string* out) override;
  gm::Clock& Clock() override { return TheClock(); }
  void RequestRepaint(const SurfaceRect& r) override;
  void PointerChanged(std::int16_t shape) override;
  void ToolTipChanged(std::u16string_view text) override {
    // A null text removes the tooltip. The temporary UTF-8 string lives until the end of this
    // statement, long enough for GTK to copy it.
    gtk_widget_set_tooltip_text(list_.Widget(), text.empty() ? nullptr : Utf8(text).c_str());
  }

 private:
  List& list_;
};

// Device pixels to GTK pixels, rounded toward zero: 7 at scale 2 gives 3. The lower bound of 1
// guards the division.
int ToWidget(const List& list, int v) { return v / std::max(1, list.ScaleFactor()); }

}  // namespace gm::gtk3

// ---- the widget's GObject ------------------------------------------------------------

extern "C" {
// The parent must stay the first member, as GObject casts between the two. The list pointer is
// null until List::New has finished and again from the start of dispose; List::Of and AdapterOf
// rely on that null.
struct GmGtkList {
  GtkDrawingArea parent;
  gm::gtk3::List* list;
};
struct GmGtkListClass {
  GtkDrawingAreaClass parent_class;
};
static void gm_gtk_list_class_init(GmGtkListClass* klass);
static void gm_gtk_list_init(GmGtkList* self) { self->list = nullptr; }
}
// Defines gm_gtk_list_get_type and the gm_gtk_list_parent_class pointer through which the
// overrides below chain up to GtkDrawingArea.
G_DEFINE_TYPE(GmGtkList, gm_gtk_list, GTK_TYPE_DRAWING_AREA)

namespace gm::gtk3 {

namespace {
GmGtkList* Self(GtkWidget* w) { return G_TYPE_CHECK_INSTANCE_CAST(w, gm_gtk_list_get_type(), GmGtkList); }
}  // namespace

// Joins one List to its widget: it holds the host the control calls out to and the state of the
// input coming in. The widget owns it as its "gm-adapter" data, and it has to outlive the control,
// which uses the host while it is torn down.
struct Adapter {
  List& l;
  ListHost host;
  // The wheel's smooth scrolling, kept until it comes to a whole notch.
  double smooth_y = 0;
  // Set from a press or double click handed to the surface until the last held button is released.
  // While it is false, releases are swallowed and moves report no buttons, so a drag begun
  // elsewhere does not look like one in the list.
  bool pressed = false;
  // The input method: typed text (composed, from dead keys or an input
  // method's window) comes as its commits, whole.
  GtkIMContext* im = gtk_im_multicontext_new();

  explicit Adapter(List& list) : l(list), host(list) {
    g_signal_connect(im, "commit", G_CALLBACK(+[](GtkIMContext*, const gchar* text, gpointer self) {
                       auto* a = static_cast<Adapter*>(self);
                       // The adapter exists before List::New has created the control, hence the
                       // check.
                       if (a->l.control_) a->Pic().FireText(FromUtf8(text));
                     }),
                     this);
  }
  ~Adapter() {
    // The input method context is reference counted and could outlive the unref below, so the
    // handler that carries this pointer is cut off first.
    g_signal_handlers_disconnect_by_data(im, this);
    gtk_im_context_set_client_window(im, nullptr);
    g_object_unref(im);
  }
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;
  static void Destroy(List* list) { delete list; }

  Surface& Pic() { return l.control_->PicMain; }
  int Scale() const { return l.scale_; }
  // GDK gives positions in GTK pixels while the surface counts device pixels: 10.5 at scale 2
  // becomes 21.
  float ToSurface(double v) const { return static_cast<float>(v * Scale()); }

  // At GTK's scale factor the list is drawn in device pixels, its measures
  // (bars, lines, the font) that many times bigger: sharp beside GTK's text.
  void FollowScale() {
    const int scale = std::clamp(gtk_widget_get_scale_factor(l.widget_), 1, 4);
    if (static_cast<float>(scale) != l.control_->Scale()) l.control_->Scale(static_cast<float>(scale));
    // Positions, repaint areas and the drawing all convert by this value, so it must match the
    // scale just given to the control. With a factor above 4 both stay at 4 and cairo enlarges the
    // picture.
    l.scale_ = scale;
  }
  void Resize() {
    // The scale must be current before the extent is worked out from it: an allocation of 300 by
    // 200 at scale 2 makes a surface of 600 by 400.
    FollowScale();
    GtkAllocation a;
    gtk_widget_get_allocation(l.widget_, &a);
    l.control_->SetExtent(a.width * Scale(), a.height * Scale());
  }

  // Positive notches scroll up. The result is packed as a Windows wheel message, with the signed
  // distance in the high word and the held buttons and keys in the low word.
  void SendWheel(int notches, guint state) {
    if (notches == 0) return;
    const std::int32_t keys = ((state & GDK_BUTTON1_MASK) ? kMkLButton : 0) |
                              ((state & GDK_BUTTON3_MASK) ? kMkRButton : 0) |
                              ((state & GDK_BUTTON2_MASK) ? kMkMButton : 0) | ((state & GDK_SHIFT_MASK) ? kMkShift : 0) |
                              ((state & GDK_CONTROL_MASK) ? kMkControl : 0);
    // The distance has to fit a signed 16-bit word. Without the clamp a distance of 40000 would
    // read back as -25536 and scroll the wrong way.
    const std::int32_t delta = std::clamp(notches * kWheelDelta, -32768, 32767);
    // A negative distance travels as two's complement: -120 puts FF88 (hex) in the high word.
    const std::uint32_t wparam =
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16) | static_cast<std::uint32_t>(keys);
    l.control_->WheelWindowProc(l.control_->Hwnd(), kWmMouseWheel, static_cast<std::int32_t>(wparam), 0,
                                ToBool16(l.options_.wheel_large), kTrue);
  }

  gboolean Button(GdkEventButton* e) {
    const std::int16_t b = ButtonOf(e->button);
    if (b == 0) return FALSE;
    const std::int16_t shift = ShiftBits(e->state);
    if (e->type == GDK_BUTTON_PRESS) {
      if (!gtk_widget_has_focus(l.widget_)) gtk_widget_grab_focus(l.widget_);
      // GTK queues a double click's GDK_2BUTTON_PRESS right behind its second
      // press: that press is the double click, delivered as FireDblClick.
      if (GdkEvent* next = gdk_event_peek()) {
        // gdk_event_peek returns a copy that must be freed, so the type is read first. The event
        // itself stays queued and reaches this function next.
        const bool double_click = next->type == GDK_2BUTTON_PRESS;
        gdk_event_free(next);
        if (double_click) return TRUE;
      }
      pressed = true;
      Pic().FireMouseDown(b, shift, ToSurface(e->x), ToSurface(e->y));
    } else if (e->type == GDK_2BUTTON_PRESS) {
      // The press before this one was swallowed without setting the flag, so it is set here;
      // otherwise the release that follows would be dropped.
      pressed = true;
      Pic().FireDblClick();
    } else if (e->type == GDK_BUTTON_RELEASE) {
      if (!pressed) return TRUE;
      // GDK's state is the one from before the event, so it still contains the button being
      // released and that bit is masked out. With primary and secondary down, releasing primary
      // leaves the flag set; releasing secondary then clears it.
      if ((ButtonsHeld(e->state) & ~b) == 0) pressed = false;
      Pic().FireMouseUp(b, shift, ToSurface(e->x), ToSurface(e->y));
    }
    return TRUE;  // GDK_3BUTTON_PRESS: the third press came as a press already
  }
  gboolean Motion(GdkEventMotion* e) {
    Pic().FireMouseMove(pressed ? ButtonsHeld(e->state) : 0, ShiftBits(e->state), ToSurface(e->x), ToSurface(e->y));
    return TRUE;
  }
  gboolean Scroll(GdkEventScroll* e) {
    switch (e->direction) {
      case GDK_SCROLL_UP: SendWheel(1, e->state); break;
      case GDK_SCROLL_DOWN: SendWheel(-1, e->state); break;
      case GDK_SCROLL_SMOOTH: {
        // Touchpads send fractions of a notch. Three steps of 0.4 add up to 1.2: one notch is sent
        // and 0.2 is kept. Truncating toward zero treats both directions alike, and the sign is
        // turned because a positive delta_y means down.
        smooth_y += e->delta_y;
        const int notches = static_cast<int>(std::trunc(smooth_y));
        smooth_y -= notches;
        SendWheel(-notches, e->state);
        break;
      }
      // Sideways scrolling does nothing here, yet the event still counts as handled.
      default: break;
    }
    return TRUE;
  }
  gboolean Key(GdkEventKey* e) {
    const std::int16_t key = VirtualKey(e->keyval, e->hardware_keycode);
    const std::int16_t shift = ShiftBits(e->state);
    if (e->type == GDK_KEY_RELEASE) {
      if (key != 0) Pic().FireKeyUp(key, shift);
      // The input method sees releases as well as presses. The call stands on its own line so that
      // the short-circuit tests in the return cannot skip it.
      const gboolean composing = gtk_im_context_filter_keypress(im, e);
      return composing || (key != 0 && (key != vk::kTab || ((shift & kCtrlMask) && l.control_->KeyboardSelection() == kTrue)));
    }
    // Key-down goes out before the input method is asked, so the control hears of a key even when
    // the input method then takes it for composing.
    if (key != 0) Pic().FireKeyDown(key, shift);
    // Control characters bypass the input method: Ctrl+C arrives as FireKeyPress(3). Other keys
    // held with Ctrl or Alt send no character, just the key-down above.
    if (const std::int16_t ch = key ? ControlCharacter(key, shift) : 0) {
      Pic().FireKeyPress(ch);
    } else if (!(shift & (kCtrlMask | kAltMask))) {
      // The input method commits what the key types (FireText); a key it
      // does not take types its own character, if any.
      if (gtk_im_context_filter_keypress(im, e)) return TRUE;
      // The keyval has no character when this returns 0, and the lower bound rejects that along
      // with the control characters, which ControlCharacter has already dealt with.
      if (const gunichar c = gdk_keyval_to_unicode(e->keyval); c >= 0x20 && c != 0x7F) Pic().FireCharacter(c);
    }
    // Tab goes on to GTK, which moves the focus on; Ctrl+Tab too, unless
    // the keys move a focus row (it then takes the keys to the header).
    return key != vk::kTab || ((shift & kCtrlMask) && l.control_->KeyboardSelection() == kTrue);
  }
  void Focus(bool in) {
    // The input method hears of the change first, so any text it commits while losing focus
    // reaches the control before LostFocus does.
    if (in) gtk_im_context_focus_in(im);
    else gtk_im_context_focus_out(im);
    if (in) l.control_->UserControl_GotFocus();
    else l.control_->UserControl_LostFocus();
    AccessibleFocus(l.widget_, in);
  }
  gboolean Draw(cairo_t* cr) {
    // The cairo surface made below borrows the control's pixel buffer without copying it, so the
    // buffer must stay valid and unchanged until the paint is done. The const_cast is there for
    // cairo's signature; painting from a surface reads it.
    Surface& pic = Pic();
    if (pic.Width() <= 0 || pic.Height() <= 0) return FALSE;
    // The pixels as they are: XRGB8888 is CAIRO_FORMAT_RGB24, rows of Width × 4 bytes.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pic.Pixels())), CAIRO_FORMAT_RGB24, pic.Width(),
        pic.Height(), pic.Pitch());
    // Tells cairo how many device pixels make one GTK pixel: at scale 2 a surface 600 wide covers
    // 300, pixel for pixel on the screen.
    cairo_surface_set_device_scale(s, Scale(), Scale());
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    // This gives up the local reference; cr keeps its own for as long as the surface is its
    // source.
    cairo_surface_destroy(s);
    return TRUE;
  }
};

bool ListHost::ToolTipText(std::u16string* out) {
  *out = list_.tooltip_text_;
  return true;
}
void ListHost::RequestRepaint(const SurfaceRect& r) {
  // The left and top edges round down, the right and bottom ones up. At scale 2, x 5 with width 4
  // gives x0 = 2 and x1 = 5, so device pixels 4 to 9 are redrawn and none of 5 to 8 is missed.
  const int s = std::max(1, list_.ScaleFactor());
  // Whole GTK pixels holding the changed device pixels.
  const int x0 = r.x / s, y0 = r.y / s, x1 = (r.x + r.width + s - 1) / s, y1 = (r.y + r.height + s - 1) / s;
  gtk_widget_queue_draw_area(list_.Widget(), x0, y0, x1 - x0, y1 - y0);
}
void ListHost::PointerChanged(std::int16_t shape) {
  GdkWindow* window = gtk_widget_get_window(list_.Widget());
  // There is no window before the widget is realized, so the shape is dropped here; ListRealize
  // applies it again from the control.
  if (!window) return;
  GdkCursor* cursor =
      shape == kPointerSizeWE ? gdk_cursor_new_from_name(gdk_window_get_display(window), "col-resize") : nullptr;
  // A null cursor makes the window use its parent's. That covers other shapes, and also a cursor
  // theme that lacks the name.
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

void List::Impl::TableChanged(const accessibility::Change& c) {
  // Changes are queued in order and handed on from an idle callback, not in the middle of the
  // control's own update.
  pending.push_back(c);
  ScheduleFlush();
}
void List::Impl::FocusChanged(std::int32_t, std::int32_t) {
  // The position is not kept: several moves before the next flush fold into this one flag.
  focus_moved = true;
  ScheduleFlush();
}
void List::Impl::ScheduleFlush() {
  // A nonzero id means a flush is already waiting, and one flush serves all changes gathered until
  // it runs.
  if (flush_source == 0)
    flush_source = g_idle_add(
        [](gpointer w) -> gboolean {
          List* list = List::Of(static_cast<GtkWidget*>(w));
          // Cleared before the flush, so that a change reported during it schedules another; left
          // set, it would block later flushes.
          if (list) list->impl_->flush_source = 0;
          FlushAccessible(static_cast<GtkWidget*>(w));
          return G_SOURCE_REMOVE;
        },
        widget);
}

// ---- List -----------------------------------------------------------------------

namespace {
// Unlike A below, this gives null as soon as dispose has cleared the list pointer, even while the
// adapter is still attached during the teardown.
Adapter* AdapterOf(GtkWidget* w) {
  GmGtkList* self = Self(w);
  return self->list ? static_cast<Adapter*>(g_object_get_data(G_OBJECT(w), "gm-adapter")) : nullptr;
}
}  // namespace

List::List(GtkWidget* widget, const ListOptions& options)
    : widget_(widget), options_(options), impl_(std::make_unique<Impl>()), tooltip_text_(options.tooltip) {
  impl_->widget = widget;
}

List::~List() {
  // The idle callback holds the bare widget pointer, so it must not be left to run after the
  // widget has gone.
  if (impl_->flush_source) g_source_remove(impl_->flush_source);
  // The listener is impl_, which dies with this List, so it is detached before the table is let
  // go. The table is null when creating the control failed.
  if (impl_->table) impl_->table->SetListener(nullptr);
  impl_->table.reset();
  control_.reset();  // the teardown; Terminate reaches the sink
}

GtkWidget* List::New(const ListOptions& options) {
  GtkWidget* w = GTK_WIDGET(g_object_new(gm_gtk_list_get_type(), nullptr));
  // Creating the control needs a host, the host sits in the adapter, and the adapter refers to the
  // List; hence this order.
  auto* list = new List(w, options);
  auto* adapter = new Adapter(*list);
  try {
    list->control_ = Gridmantle::Create(adapter->host, PixelFormat::kXRGB8888);
  } catch (...) {
    delete adapter;
    delete list;
    // The new widget's reference is floating; sinking and dropping it destroys the widget. Its
    // list pointer is still null, so dispose does not delete the List a second time.
    g_object_ref_sink(w);
    g_object_unref(w);
    throw;
  }
  list->impl_->table = accessibility::Table::Attach(list->control_);
  list->impl_->table->SetListener(list->impl_.get());
  // From here the widget owns the List, and dispose deletes it. The caller receives a floating
  // reference, which a container takes over on adding the widget.
  Self(w)->list = list;
  g_object_set_data_full(G_OBJECT(w), "gm-adapter", adapter, [](gpointer a) { delete static_cast<Adapter*>(a); });
  // A drawing area takes neither the focus nor most input events unless asked to; without this and
  // the event mask below, the key and pointer handlers would stay silent.
  gtk_widget_set_can_focus(w, TRUE);
  gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                               GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                               GDK_FOCUS_CHANGE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  // The scale can change, as when the window moves to another monitor, without a new allocation,
  // so the surface is resized from here too.
  g_signal_connect(w, "notify::scale-factor", G_CALLBACK(+[](GtkWidget* widget, GParamSpec*, gpointer) {
                     if (Adapter* a = AdapterOf(widget)) a->Resize();
                   }),
                   nullptr);
  return w;
}

List* List::Of(GtkWidget* widget) {
  // Any widget may be passed, null included; one of another type gives null, as does a list that
  // has been disposed.
  if (!widget || !G_TYPE_CHECK_INSTANCE_TYPE(widget, gm_gtk_list_get_type())) return nullptr;
  return Self(widget)->list;
}

}  // namespace gm::gtk3

// ---- the widget's class: GTK's virtual functions to the adapter ------------------------

namespace {
using gm::gtk3::Adapter;
// Null before List::New attaches the adapter and after dispose has removed it. GTK can call the
// class functions at both times, so they check the result.
Adapter* A(GtkWidget* w) { return static_cast<Adapter*>(g_object_get_data(G_OBJECT(w), "gm-adapter")); }

void ListSizeAllocate(GtkWidget* w, GtkAllocation* a) {
  // The parent goes first because it stores the allocation that Resize reads back.
  GTK_WIDGET_CLASS(gm_gtk_list_parent_class)->size_allocate(w, a);
  if (Adapter* ad = A(w)) ad->Resize();
}
void ListRealize(GtkWidget* w) {
  // The parent's realize creates the GdkWindow that the input method and the pointer shape below
  // need.
  GTK_WIDGET_CLASS(gm_gtk_list_parent_class)->realize(w);
  if (Adapter* ad = A(w)) {
    gtk_im_context_set_client_window(ad->im, gtk_widget_get_window(w));
    ad->l.Control().UserControl_Show();
    ad->host.PointerChanged(ad->l.Control().PicMain.MousePointer());
  }
}
// The size asked for: the options' (a window that packs the list shows it so).
void ListPreferred(GtkWidget* w, gint* min, gint* nat, bool horizontal) {
  *min = 1;
  *nat = 1;
  // An option of 0 or less still asks for one pixel. The minimum stays at 1, so a container may
  // make the list smaller than its options say.
  if (Adapter* ad = A(w)) *nat = std::max(1, horizontal ? ad->l.Options().width : ad->l.Options().height);
}
}  // namespace

extern "C" {
static void gm_gtk_list_dispose(GObject* obj) {
  GmGtkList* self = G_TYPE_CHECK_INSTANCE_CAST(obj, gm_gtk_list_get_type(), GmGtkList);
  // GObject may run dispose more than once; clearing the pointer makes the teardown happen once.
  // It is cleared before the delete, so a handler called during the teardown gets null from
  // List::Of.
  if (self->list) {
    gm::gtk3::List* list = self->list;
    self->list = nullptr;
    // The control goes before its host (the adapter).
    gm::gtk3::Adapter::Destroy(list);
    // Replacing the data with null runs its destroy function, which deletes the adapter.
    g_object_set_data(obj, "gm-adapter", nullptr);
  }
  G_OBJECT_CLASS(gm_gtk_list_parent_class)->dispose(obj);
}
static void gm_gtk_list_class_init(GmGtkListClass* klass) {
  GtkWidgetClass* w = GTK_WIDGET_CLASS(klass);
  G_OBJECT_CLASS(klass)->dispose = gm_gtk_list_dispose;
  w->size_allocate = ListSizeAllocate;
  w->realize = ListRealize;
  w->unrealize = [](GtkWidget* wd) {
    // The input method must let go of the window before the parent's unrealize destroys it.
    if (Adapter* ad = A(wd)) gtk_im_context_set_client_window(ad->im, nullptr);
    GTK_WIDGET_CLASS(gm_gtk_list_parent_class)->unrealize(wd);
  };
  w->draw = [](GtkWidget* wd, cairo_t* cr) -> gboolean { return A(wd) ? A(wd)->Draw(cr) : FALSE; };
  w->button_press_event = [](GtkWidget* wd, GdkEventButton* e) -> gboolean { return A(wd) ? A(wd)->Button(e) : FALSE; };
  w->button_release_event = [](GtkWidget* wd, GdkEventButton* e) -> gboolean {
    return A(wd) ? A(wd)->Button(e) : FALSE;
  };
  w->motion_notify_event = [](GtkWidget* wd, GdkEventMotion* e) -> gboolean { return A(wd) ? A(wd)->Motion(e) : FALSE; };
  w->scroll_event = [](GtkWidget* wd, GdkEventScroll* e) -> gboolean { return A(wd) ? A(wd)->Scroll(e) : FALSE; };
  w->key_press_event = [](GtkWidget* wd, GdkEventKey* e) -> gboolean { return A(wd) ? A(wd)->Key(e) : FALSE; };
  w->key_release_event = [](GtkWidget* wd, GdkEventKey* e) -> gboolean { return A(wd) ? A(wd)->Key(e) : FALSE; };
  w->focus_in_event = [](GtkWidget* wd, GdkEventFocus*) -> gboolean {
    if (A(wd)) A(wd)->Focus(true);
    return FALSE;
  };
  w->focus_out_event = [](GtkWidget* wd, GdkEventFocus*) -> gboolean {
    if (A(wd)) A(wd)->Focus(false);
    return FALSE;
  };
  w->get_preferred_width = [](GtkWidget* wd, gint* min, gint* nat) { ListPreferred(wd, min, nat, true); };
  w->get_preferred_height = [](GtkWidget* wd, gint* min, gint* nat) { ListPreferred(wd, min, nat, false); };
  // GTK creates the accessible object of each list widget from this type.
  gtk_widget_class_set_accessible_type(w, gm::gtk3::ListAccessibleType());
}
}
