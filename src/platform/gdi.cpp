// Handle tables, device contexts and the 2D drawing calls.
//
// One table holds every handle of the process (device contexts, windows,
// brushes, pens). A handle is generation << 20 | slot index, so lookup is
// one bounds check and one compare, a freed slot's old handles stop
// resolving, and no live handle is ever 0 or negative as an int32.
// Everything runs on the user-interface thread; nothing here locks.
#include "platform/gdi.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/elide.h"
#include "platform/gdi_internal.h"
#include "platform/surface.h"
#include "text/text_engine.h"

namespace gm::platform {
namespace {

// The kind stored in a slot is checked on each lookup, so a pen handle passed where a brush is
// expected resolves to nothing instead of reading the wrong fields.
enum class Kind : std::uint8_t { Free, DC, Window, Brush, Pen };

// One record serves all kinds of handle; the fields marked with another kind keep their defaults.
// A freed slot goes back to these defaults too, except for its generation and free-list link.
struct Slot {
  // Zero while the slot is free, so a stale handle can't compare equal to it.
  std::uint32_t handle = 0;
  Kind kind = Kind::Free;
  bool stock = false;                // never deleted
  // Outlives the object: Remove carries it over, so the next Add in this slot produces a different
  // handle.
  std::uint32_t generation = 0;
  // Index of the next free slot, meaningful only while this one is free. 0 ends the list, which
  // works because slot 0 is never handed out.
  std::uint32_t next_free = 0;
  DeviceContext* dc = nullptr;      // DC: owned
  // Borrowed: removing the window's slot leaves the surface alone.
  Surface* surface = nullptr;       // Window
  std::int32_t proc = 0;            // Window: current window procedure
  Color color = 0;                  // Brush, Pen
  std::int32_t width = 1;           // Pen
};

constexpr std::uint32_t kIndexBits = 20;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
// 31 - 20 leaves 11 generation bits, so 2048 values, of which Add uses 1 to 2047.
constexpr std::uint32_t kGenerations = 1u << (31 - kIndexBits);  // keeps bit 31 clear

// A growable array of slots with a free list threaded through it. Removed slots are reused last-in
// first-out before the array grows. Growing may move the slots, so code should keep handles, not
// Slot pointers, across anything that can add one.
class HandleTable {
 public:
  HandleTable() : slots_(1) {}  // slot 0 is never used

  // The low 20 bits choose the slot and the full value must match what is stored there. 0x300005
  // looks at slot 5 and resolves only while that slot is live with generation 3. Null for 0, a
  // stale handle, an index past the end or another kind.
  Slot* Find(std::uint32_t h, Kind kind) {
    const std::uint32_t i = h & kIndexMask;
    if (i >= slots_.size()) return nullptr;
    Slot& s = slots_[i];
    return (s.handle == h && h != 0 && s.kind == kind) ? &s : nullptr;
  }

  // The returned pointer is valid until the next Add.
  Slot* Add(Kind kind) {
    std::uint32_t i = free_head_;
    if (i != 0) {
      free_head_ = slots_[i].next_free;
    } else {
      // The index has to fit in 20 bits, so the table stops growing at 0x100000 slots, slot 0
      // included. The callers that create handles turn this null into a 0 handle.
      if (slots_.size() > kIndexMask) return nullptr;
      i = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[i];
    // A new slot goes from generation 0 to 1, and 2047 wraps to 1 (2047 % 2047 + 1). Skipping 0
    // keeps each handle at or above 0x100000, so a small integer is not mistaken for one.
    const std::uint32_t gen = s.generation % (kGenerations - 1) + 1;  // 1 .. kGenerations - 1
    // Clears what the previous owner left, including next_free, which was already read above when
    // the slot came off the free list.
    s = Slot{};
    s.generation = gen;
    s.kind = kind;
    s.handle = (gen << kIndexBits) | i;
    return &s;
  }

  // Expects a live slot of this table. What the slot points to is not freed here; DestroySurfaceDC
  // deletes its device context first.
  void Remove(Slot* s) {
    // Index and generation are read first because the reset below wipes both.
    const std::uint32_t i = s->handle & kIndexMask;
    const std::uint32_t gen = s->generation;
    *s = Slot{};
    s->generation = gen;
    s->next_free = free_head_;
    free_head_ = i;
  }

 private:
  std::vector<Slot> slots_;
  std::uint32_t free_head_ = 0;
};

// Window procedures under integer ids, since a window stores its procedure as a 32-bit value. The
// ids come from a counter, separate from the handle table, and an unregistered id is not given out
// again.
struct WndProcRegistry {
  std::unordered_map<std::int32_t, std::shared_ptr<WndProc>> procs;
  std::int32_t next = 0x1000;
  std::int32_t default_proc = 0;
};

struct Globals {
  HandleTable table;
  WndProcRegistry wndprocs;
  // What handle 0 stands for in LookupDC. It has no slot and no surface, so it can measure text
  // but has no pixels to draw on.
  DeviceContext screen{nullptr};
  HBRUSH stock_brush = 0;  // what a new device context has selected
  HPEN stock_pen = 0;
};

// Never destroyed: surfaces with static storage may release their handles
// after any destructor of this file would have run.
Globals& G() {
  static Globals* g = [] {
    // The setup works on p directly: calling CreateSolidBrush or CreatePen here would enter G()
    // again while its static is still being initialised.
    auto* p = new Globals;
    Slot* b = p->table.Add(Kind::Brush);
    b->stock = true;
    b->color = 0xFFFFFF;
    // The handle is copied out before the pen is added, because that Add may move the slots and
    // leave b dangling. The brush gets slot 1, so 0x100001, and the pen 0x100002.
    p->stock_brush = b->handle;
    Slot* pen = p->table.Add(Kind::Pen);
    pen->stock = true;
    pen->color = 0;
    pen->width = 1;
    p->stock_pen = pen->handle;
    p->screen.brush = p->stock_brush;
    p->screen.pen = p->stock_pen;
    // The default procedure takes id 0x1000, so the first one registered later gets 0x1001. It
    // answers 0 to every message.
    p->wndprocs.default_proc = p->wndprocs.next++;
    p->wndprocs.procs[p->wndprocs.default_proc] =
        std::make_shared<WndProc>([](HWND, std::uint32_t, std::int32_t, std::int32_t) { return 0; });
    return p;
  }();
  return *g;
}

// Red sits in the lowest byte: Rgb(0, 120, 215) is 0xD77800.
constexpr Color Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

// The platform's default system colours, by index.
constexpr Color kSystemColors[] = {
    Rgb(200, 200, 200), Rgb(0, 0, 0),       Rgb(153, 180, 209), Rgb(191, 205, 219), Rgb(240, 240, 240),
    Rgb(255, 255, 255), Rgb(100, 100, 100), Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(0, 0, 0),
    Rgb(180, 180, 180), Rgb(244, 247, 252), Rgb(171, 171, 171), Rgb(0, 120, 215),   Rgb(255, 255, 255),
    Rgb(240, 240, 240), Rgb(160, 160, 160), Rgb(109, 109, 109), Rgb(0, 0, 0),       Rgb(0, 0, 0),
    Rgb(255, 255, 255), Rgb(105, 105, 105), Rgb(227, 227, 227), Rgb(0, 0, 0),       Rgb(255, 255, 225),
    Rgb(181, 181, 181), Rgb(0, 102, 204),   Rgb(185, 209, 234), Rgb(215, 228, 242), Rgb(51, 153, 255),
    Rgb(240, 240, 240),
};

// Right and bottom are exclusive. Without overlap the result is the all-zero rectangle, not an
// inverted one, so callers can test one axis to detect emptiness: spans 0..10 and 20..30 would
// otherwise give left 20, right 10.
Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return Rect{};
  return r;
}

constexpr std::int32_t kNarrow = 64;  // pixels: a box narrower than this fills as FillNarrowRows

void FillClipped(Bitmap& bmp, const Rect& r, Color color) {
  const Rect c = Intersect(r, Rect{0, 0, bmp.width, bmp.height});
  if (c.left < c.right && c.top < c.bottom && c.right - c.left < kNarrow) {
    FillNarrowRows(&bmp.At(c.left, c.top), static_cast<std::size_t>(bmp.width), static_cast<std::size_t>(c.right - c.left),
                   static_cast<std::size_t>(c.bottom - c.top), color);
    return;
  }
  for (std::int32_t y = c.top; y < c.bottom; ++y) {
    Color* row = &bmp.At(0, y);
    FillPixels(row + c.left, static_cast<std::size_t>(c.right - c.left), color);
  }
}

// Calls fn(line) for each line of text: the whole text when single-line,
// otherwise split at CR LF, CR and LF, each starting a new line.
template <typename Fn>
void ForEachLine(std::u16string_view text, bool single, Fn&& fn) {
  // fn is called at least once, even for empty text, and a trailing break adds an empty last line:
  // "a\r\nb" gives "a" and "b", "a\n" gives "a" and "". DrawTextW counts its lines this way in
  // both measuring and drawing.
  if (single) { fn(text); return; }
  const char16_t* p = text.data();
  const char16_t* end = p + text.size();
  const char16_t* start = p;
  for (; p != end; ++p) {
    const char16_t c = *p;
    if (c != u'\r' && c != u'\n') continue;
    fn(std::u16string_view(start, static_cast<std::size_t>(p - start)));
    // Steps over the LF of a CR LF pair so that it isn't taken as a second break.
    if (c == u'\r' && p + 1 != end && p[1] == u'\n') ++p;
    start = p + 1;
  }
  fn(std::u16string_view(start, static_cast<std::size_t>(end - start)));
}

// One line with its prefix characters applied: "&x" shows x underlined,
// "&&" shows one '&', a trailing '&' shows nothing. Short lines stay in a
// buffer on the stack.
class PrefixedLine {
 public:
  // Positions in underlined index the text after the prefixes are removed, not the input: "A&&B&C"
  // becomes "A&B" plus "C" with position 3. The list is appended to, so a caller that reuses it
  // clears it between lines.
  PrefixedLine(std::u16string_view line, bool prefix, std::vector<std::size_t>* underlined) {
    // With nothing to strip, text_ points straight at the caller's characters, which must then
    // outlive this object.
    if (!prefix || line.find(u'&') == std::u16string_view::npos) { text_ = line; return; }
    char16_t* out = small_;
    // Removing prefixes can only shorten the line, so a buffer of the input's length is always
    // enough.
    if (line.size() > kSmall) { big_.resize(line.size()); out = big_.data(); }
    std::size_t n = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char16_t c = line[i];
      if (c == u'&') {
        if (++i == line.size()) break;
        c = line[i];
        if (c != u'&' && underlined) underlined->push_back(n);
      }
      out[n++] = c;
    }
    text_ = std::u16string_view(out, n);
  }
  // The view may point into this object's own buffer, so use it only while the object exists, and
  // don't copy or move the object and go on using the view.
  std::u16string_view text() const { return text_; }

 private:
  static constexpr std::size_t kSmall = 256;
  char16_t small_[kSmall];
  std::u16string big_;
  std::u16string_view text_;
};

// Coordinates are added in 64 bits and saturated here, so text near the int32 limits ends up at
// the edge instead of wrapping to the other side.
std::int32_t ClampI32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

namespace detail {

// On a full table both results are empty: 0 returned and *dc null. The table slot owns the new
// context until DestroySurfaceDC.
HDC CreateSurfaceDC(Surface* surface, DeviceContext** dc) {
  Globals& g = G();
  Slot* s = g.table.Add(Kind::DC);
  if (!s) { *dc = nullptr; return 0; }
  s->dc = new DeviceContext(surface);
  s->dc->brush = g.stock_brush;
  s->dc->pen = g.stock_pen;
  *dc = s->dc;
  return s->handle;
}

HWND CreateSurfaceWindow(Surface* surface) {
  Globals& g = G();
  Slot* s = g.table.Add(Kind::Window);
  if (!s) return 0;
  s->surface = surface;
  s->proc = g.wndprocs.default_proc;
  return s->handle;
}

// A handle that doesn't resolve is ignored, so a 0 from a failed creation can be passed in. It
// also leaves the screen context alone, as Find, unlike LookupDC, gives nothing for 0.
void DestroySurfaceDC(HDC hdc) {
  Globals& g = G();
  if (Slot* s = g.table.Find(hdc, Kind::DC)) {
    delete s->dc;
    g.table.Remove(s);
  }
}

void DestroySurfaceWindow(HWND hwnd) {
  Globals& g = G();
  if (Slot* s = g.table.Find(hwnd, Kind::Window)) g.table.Remove(s);
}

}  // namespace detail

RealFont* DeviceContext::CurrentFont() {
  const std::uint64_t gen = surface_ ? surface_->FontGeneration() : 0;
  const std::uint64_t epoch = TextEngineEpoch();
  if (font_ != nullptr && gen == font_generation_ && epoch == font_epoch_) return font_;
  static const FontAttrs kDefaultFont{};
  if (surface_ == nullptr || surface_->FontScale() == 1.0) {
    font_ = CurrentTextEngine().Realize(surface_ ? surface_->FontAttributes() : kDefaultFont);
  } else {
    font_ = CurrentTextEngine().Realize(surface_->RealizedFontAttributes());
  }
  font_generation_ = gen;
  font_epoch_ = epoch;
  return font_;
}

// With bit 31 set the low byte is an index into the system colours: 0x80000005 gives entry 5,
// white. An index past the table gives black. Otherwise the top byte is dropped.
Color ResolveColor(Color color) {
  if ((color & 0x80000000u) == 0) return color & 0xFFFFFFu;
  const std::uint32_t index = color & 0xFFu;
  return index < std::size(kSystemColors) ? kSystemColors[index] : 0;
}

// 0 means the screen, while a nonzero handle that doesn't resolve gives null. Callers have to
// check for null, and for a context without a surface before touching pixels.
DeviceContext* LookupDC(HDC hdc) {
  Globals& g = G();
  if (hdc == 0) return &g.screen;
  Slot* s = g.table.Find(hdc, Kind::DC);
  return s ? s->dc : nullptr;
}

// Returns the surface's existing device context handle, creating nothing in the table here; that
// is why ReleaseDC has nothing to free.
HDC GetDC(HWND hwnd) {
  if (hwnd == 0) return 0;
  Slot* s = G().table.Find(hwnd, Kind::Window);
  return s && s->surface ? s->surface->hDC() : 0;
}

int ReleaseDC(HWND, HDC hdc) { return LookupDC(hdc) ? 1 : 0; }

bool SetRect(Rect* rect, int left, int top, int right, int bottom) {
  if (!rect) return false;
  *rect = Rect{left, top, right, bottom};
  return true;
}

int DrawTextW(HDC hdc, const char16_t* text, int length, Rect* rect, std::uint32_t format) {
  return rect ? DrawTextW(hdc, text, length, rect, format, *rect) : 0;
}

namespace {

// DrawTextW's DT_CALCRECT: the rectangle grows to the widest line and the
// lines' height, and nothing is drawn.
int CalcTextRect(RealFont& font, std::u16string_view all, bool single, bool prefix, Rect* rect) {
  const std::int32_t lh = font.Metrics().height;
  std::int64_t widest = 0, lines = 0;
  ForEachLine(all, single, [&](std::u16string_view line) {
    std::int64_t w;
    if (prefix) {
      const PrefixedLine shown(line, true, nullptr);
      w = font.Advance(shown.text());
    } else {
      w = font.Advance(line);  // the measuring helpers' path: no copy at all
    }
    widest = std::max(widest, w);
    ++lines;
  });
  rect->right = ClampI32(rect->left + widest);
  rect->bottom = ClampI32(rect->top + lines * lh);
  return ClampI32(lines * lh);
}

}  // namespace

int DrawTextW(HDC hdc, const char16_t* text, int length, Rect* rect, std::uint32_t format, const Rect& clip_to) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !rect) return 0;
  if (!text) {
    if (length > 0) return 0;
    text = u"";
    length = 0;
  }
  if (length < 0) length = static_cast<int>(std::char_traits<char16_t>::length(text));
  RealFont* font = dc->CurrentFont();
  if (!font) return 0;
  const LineMetrics& m = font->Metrics();
  const std::int32_t lh = m.height;
  const std::u16string_view all(text, static_cast<std::size_t>(length));
  const bool prefix = (format & DT_NOPREFIX) == 0;
  const bool single = (format & DT_SINGLELINE) != 0;

  if (format & DT_CALCRECT) return CalcTextRect(*font, all, single, prefix, rect);

  std::int64_t lines = 0;
  ForEachLine(all, single, [&](std::u16string_view) { ++lines; });
  const std::int32_t total = ClampI32(lines * lh);
  Surface* surface = dc->surface();
  if (!surface) return total;  // the screen only measures
  Bitmap& bmp = surface->Pixels();
  const Rect clip = Intersect(clip_to, Rect{0, 0, bmp.width, bmp.height});
  if (clip.left >= clip.right) return total;

  std::int64_t y = rect->top;
  if (single && (format & DT_VCENTER)) y = rect->top + (std::int64_t{rect->bottom} - rect->top - lh) / 2;
  const Color color = ResolveColor(dc->text_color);
  const Color back = ResolveColor(surface->BackColor());
  const bool on_plain = dc->text_on_plain && single && dc->bk_mode == TRANSPARENT;
  const std::uint32_t ellipsis = single ? format & (DT_END_ELLIPSIS | DT_MIDDLE_ELLIPSIS) : 0;
  ElidedLine elided;
  std::vector<std::size_t> underlined;
  ForEachLine(all, single, [&](std::u16string_view line) {
    const std::int64_t line_top = y;
    y += lh;
    if (line_top >= clip.bottom || line_top + lh <= clip.top) return;
    underlined.clear();
    const PrefixedLine shown(line, prefix, &underlined);
    std::u16string_view s = shown.text();
    // A single line wider than the rectangle ends in "…" when asked.
    if (ellipsis != 0 && ElideLine(*font, s, ClampI32(std::int64_t{rect->right} - rect->left),
                                   ellipsis == DT_END_ELLIPSIS ? Elision::kEnd : Elision::kMiddle, &elided)) {
      s = elided.text;
      std::size_t kept = 0;
      for (const std::size_t u : underlined)
        if (const std::size_t to = elided.Map(u); to != ElidedLine::npos) underlined[kept++] = to;
      underlined.resize(kept);
    }
    // The width only places centred text and the opaque background; a long
    // line drawn clipped is then laid out no further than the clip.
    const bool need_width = (format & (DT_CENTER | DT_RIGHT)) || dc->bk_mode == OPAQUE;
    const std::int32_t w = need_width ? font->Advance(s) : 0;
    std::int64_t x = rect->left;
    if (format & DT_CENTER) x += (std::int64_t{rect->right} - rect->left - w) / 2;
    else if (format & DT_RIGHT) x = std::int64_t{rect->right} - w;
    const std::int32_t xi = ClampI32(x), yi = ClampI32(line_top);
    if (dc->bk_mode == OPAQUE) FillClipped(bmp, Intersect(Rect{xi, yi, ClampI32(x + w), ClampI32(line_top + lh)}, clip), back);
    if (on_plain) {
      font->DrawOnPlain(bmp, clip, xi, yi, s, color, underlined);
    } else {
      font->Draw(bmp, clip, xi, yi, s, color, underlined);
    }
  });
  return total;
}

bool SetTextOnPlain(HDC hdc, bool on) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return false;
  const bool prev = dc->text_on_plain;
  dc->text_on_plain = on;
  return prev;
}

// 0 signals a bad handle or mode; otherwise the previous mode is returned so the caller can
// restore it.
int SetBkMode(HDC hdc, int mode) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int prev = dc->bk_mode;
  dc->bk_mode = mode;
  return prev;
}

constexpr Color kInvalidColor = 0xFFFFFFFFu;

Color GetTextColor(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  return dc ? dc->text_color : kInvalidColor;
}

// Stored unresolved, so a system colour index is kept as such and read back unchanged; DrawTextW
// resolves it when drawing.
Color SetTextColor(HDC hdc, Color color) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return kInvalidColor;
  const Color prev = dc->text_color;
  dc->text_color = color;
  return prev;
}

HBRUSH CreateSolidBrush(Color color) {
  Slot* s = G().table.Add(Kind::Brush);
  if (!s) return 0;
  s->color = color;
  return s->handle;
}

// Only solid pens exist; another style gives 0.
HPEN CreatePen(int style, int width, Color color) {
  if (style != PS_SOLID) return 0;
  Slot* s = G().table.Add(Kind::Pen);
  if (!s) return 0;
  s->color = color;
  s->width = std::max(width, 1);  // width 0 is the one-pixel pen
  return s->handle;
}

// The object's kind decides which selection is replaced, and the previous handle of that kind is
// returned for restoring. The context keeps the handle, not ownership.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  HandleTable& t = G().table;
  if (t.Find(object, Kind::Brush)) { const HBRUSH prev = dc->brush; dc->brush = object; return prev; }
  if (t.Find(object, Kind::Pen)) { const HPEN prev = dc->pen; dc->pen = object; return prev; }
  return 0;
}

bool DeleteObject(HGDIOBJ object) {
  HandleTable& t = G().table;
  Slot* s = t.Find(object, Kind::Brush);
  if (!s) s = t.Find(object, Kind::Pen);
  if (!s) return false;
  // Stock objects report success but stay, because new device contexts start with them selected.
  if (!s->stock) t.Remove(s);
  return true;
}

int FillRect(HDC hdc, const Rect* rect, HBRUSH brush) {
  DeviceContext* dc = LookupDC(hdc);
  Slot* b = G().table.Find(brush, Kind::Brush);
  if (!dc || !rect || !b) return 0;
  // Without a surface nothing is painted, yet the call still succeeds.
  if (Surface* s = dc->surface()) FillClipped(s->Pixels(), *rect, ResolveColor(b->color));
  return 1;
}

bool MoveToEx(HDC hdc, int x, int y, Point* previous) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return false;
  if (previous) *previous = dc->position;
  dc->position = Point{x, y};
  return true;
}

// A solid line from the current position to (x, y), the end point left out.
// A wide pen grows across the line's major direction, first toward the row
// above (or the column to the left): width 2 covers the line and the row
// above it, so a width-1 line drawn over it leaves exactly that row showing.
bool LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return false;
  const Point from = dc->position;
  dc->position = Point{x, y};
  Slot* pen = G().table.Find(dc->pen, Kind::Pen);
  Surface* surface = dc->surface();
  if (!pen || !surface) return true;
  Bitmap& bmp = surface->Pixels();
  const Color color = ResolveColor(pen->color);
  const std::int64_t w = pen->width, lo = -(w / 2);
  const std::int64_t dx = std::int64_t{x} - from.x, dy = std::int64_t{y} - from.y;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const std::int64_t n = x_major ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
  if (n == 0) return true;
  const std::int64_t major0 = x_major ? from.x : from.y, minor0 = x_major ? from.y : from.x;
  const std::int64_t dmajor = x_major ? dx : dy, dminor = x_major ? dy : dx;
  const std::int64_t step = dmajor < 0 ? -1 : 1;
  const std::int64_t major_limit = x_major ? bmp.width : bmp.height;
  const std::int64_t minor_limit = x_major ? bmp.height : bmp.width;
  // Only the steps whose major coordinate lies on the bitmap.
  std::int64_t i0 = 0, i1 = n;
  if (step > 0) {
    i0 = std::max<std::int64_t>(i0, -major0);
    i1 = std::min<std::int64_t>(i1, major_limit - major0);
  } else {
    i0 = std::max<std::int64_t>(i0, major0 - (major_limit - 1));
    i1 = std::min<std::int64_t>(i1, major0 + 1);
  }
  if (dminor == 0) {
    // Horizontal or vertical (the grid lines and separators): the same
    // pixels as the general walk, as spans.
    if (i0 >= i1) return true;
    const std::int64_t first = step > 0 ? major0 + i0 : major0 - (i1 - 1), count = i1 - i0;
    const std::int64_t k0 = std::max<std::int64_t>(minor0 + lo, 0), k1 = std::min<std::int64_t>(minor0 + lo + w, minor_limit);
    if (k0 >= k1) return true;
    if (x_major) {
      for (std::int64_t mn = k0; mn < k1; ++mn) {
        Color* row = &bmp.At(static_cast<std::int32_t>(first), static_cast<std::int32_t>(mn));
        FillPixels(row, static_cast<std::size_t>(count), color);
      }
    } else {
      // Row by row, the pen's width within each row: one pass down the bitmap.
      Color* p = &bmp.At(static_cast<std::int32_t>(k0), static_cast<std::int32_t>(first));
      for (std::int64_t j = 0; j < count; ++j, p += bmp.width) std::fill(p, p + (k1 - k0), color);
    }
    return true;
  }
  for (std::int64_t i = i0; i < i1; ++i) {
    const std::int64_t major = major0 + step * i;
    // Nearest minor coordinate, halves rounded up.
    const std::int64_t num = 2 * i * dminor + n;
    const std::int64_t q = num >= 0 ? num / (2 * n) : -((-num + 2 * n - 1) / (2 * n));
    const std::int64_t minor = minor0 + q;
    for (std::int64_t k = lo; k < lo + w; ++k) {
      const std::int64_t mn = minor + k;
      if (mn < 0 || mn >= minor_limit) continue;
      if (x_major) bmp.At(static_cast<std::int32_t>(major), static_cast<std::int32_t>(mn)) = color;
      else bmp.At(static_cast<std::int32_t>(mn), static_cast<std::int32_t>(major)) = color;
    }
  }
  return true;
}

int SetStretchBltMode(HDC hdc, int mode) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || mode < 1 || mode > 4) return 0;
  const int prev = dc->stretch_mode;
  dc->stretch_mode = mode;
  return prev;
}

// Nearest-pixel copy (whatever the stretch mode: nothing is ever blended).
// A negative width or height on one side mirrors that axis.
bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int swidth,
                int sheight, std::uint32_t rop) {
  DeviceContext* d = LookupDC(dest);
  DeviceContext* s = LookupDC(source);
  if (!d || !s || !d->surface() || !s->surface() || rop != SRCCOPY) return false;
  if (width == 0 || height == 0 || swidth == 0 || sheight == 0) return true;
  Bitmap& dst = d->surface()->Pixels();
  // Copying from a bitmap onto itself reads a snapshot of the source.
  Bitmap snapshot;
  const Bitmap* src = &s->surface()->Pixels();
  if (src == &dst) { snapshot = dst; src = &snapshot; }

  struct Axis {
    std::int64_t d0, dn, s0, sn;
    bool mirror;
  };
  auto axis = [](std::int64_t dpos, std::int64_t dlen, std::int64_t spos, std::int64_t slen) {
    Axis a{};
    a.mirror = (dlen < 0) != (slen < 0);
    a.d0 = dlen < 0 ? dpos + dlen : dpos;
    a.dn = dlen < 0 ? -dlen : dlen;
    a.s0 = slen < 0 ? spos + slen : spos;
    a.sn = slen < 0 ? -slen : slen;
    return a;
  };
  const Axis ax = axis(x, width, sx, swidth), ay = axis(y, height, sy, sheight);
  // floor(i * sn / dn) for i = i0, i0 + 1, ...: one division to start,
  // then steps (a sprite's copy would otherwise divide for every column).
  struct Walk {
    const Axis& a;
    std::int64_t q, r;              // quotient and remainder of i * sn / dn
    std::int64_t step_q, step_r;    // of sn / dn
    Walk(const Axis& axis, std::int64_t i0)
        : a(axis), q(i0 * axis.sn / axis.dn), r(i0 * axis.sn % axis.dn), step_q(axis.sn / axis.dn),
          step_r(axis.sn % axis.dn) {}
    std::int64_t Source() const { return a.s0 + (a.mirror ? a.sn - 1 - q : q); }
    void Next() {
      q += step_q;
      r += step_r;
      if (r >= a.dn) {
        r -= a.dn;
        ++q;
      }
    }
  };
  const std::int64_t ix0 = std::max<std::int64_t>(0, -ax.d0), ix1 = std::min<std::int64_t>(ax.dn, dst.width - ax.d0);
  const std::int64_t iy0 = std::max<std::int64_t>(0, -ay.d0), iy1 = std::min<std::int64_t>(ay.dn, dst.height - ay.d0);
  if (ix0 >= ix1 || iy0 >= iy1) return true;
  // The source column of each destination column; small copies (sprites)
  // keep the table on the stack.
  constexpr std::size_t kSmall = 128;
  std::int64_t small[kSmall];
  std::vector<std::int64_t> big;
  const auto ncols = static_cast<std::size_t>(ix1 - ix0);
  std::int64_t* columns = small;
  if (ncols > kSmall) {
    big.resize(ncols);
    columns = big.data();
  }
  Walk wx(ax, ix0);
  for (std::int64_t i = ix0; i < ix1; ++i, wx.Next()) columns[static_cast<std::size_t>(i - ix0)] = wx.Source();
  Walk wy(ay, iy0);
  for (std::int64_t i = iy0; i < iy1; ++i, wy.Next()) {
    const std::int64_t srow = wy.Source();
    if (srow < 0 || srow >= src->height) continue;
    const Color* in = &src->pixels[static_cast<std::size_t>(srow) * src->width];
    Color* out = &dst.At(0, static_cast<std::int32_t>(ay.d0 + i));
    for (std::int64_t c = ix0; c < ix1; ++c) {
      const std::int64_t scol = columns[static_cast<std::size_t>(c - ix0)];
      if (scol >= 0 && scol < src->width) out[ax.d0 + c] = in[scol];
    }
  }
  return true;
}

std::int32_t RegisterWndProc(WndProc proc) {
  WndProcRegistry& r = G().wndprocs;
  const std::int32_t id = r.next++;
  r.procs[id] = std::make_shared<WndProc>(std::move(proc));
  return id;
}

void UnregisterWndProc(std::int32_t proc) {
  WndProcRegistry& r = G().wndprocs;
  // The default procedure can't be removed, since new windows start with it. A window still
  // holding an erased id gets 0 for its messages.
  if (proc != r.default_proc) r.procs.erase(proc);
}

std::int32_t GetWindowLongA(HWND hwnd, int index) {
  Slot* s = G().table.Find(hwnd, Kind::Window);
  return s && index == GWL_WNDPROC ? s->proc : 0;
}

// Returns the previous id so that a replacement procedure can pass messages on through
// CallWindowProcA. The new id is not checked here; an unknown one shows up as a 0 result when a
// message is sent.
std::int32_t SetWindowLongA(HWND hwnd, int index, std::int32_t value) {
  Slot* s = G().table.Find(hwnd, Kind::Window);
  if (!s || index != GWL_WNDPROC) return 0;
  const std::int32_t prev = s->proc;
  s->proc = value;
  return prev;
}

std::int32_t CallWindowProcA(std::int32_t proc, HWND hwnd, std::uint32_t msg, std::int32_t wparam,
                             std::int32_t lparam) {
  WndProcRegistry& r = G().wndprocs;
  auto it = r.procs.find(proc);
  // An empty function is treated like an unknown id, because calling an empty std::function would
  // throw.
  if (it == r.procs.end() || !*it->second) return 0;
  // Held here, so that a procedure unregistering itself finishes safely.
  const std::shared_ptr<WndProc> fn = it->second;
  return (*fn)(hwnd, msg, wparam, lparam);
}

std::int32_t SendMessageA(HWND hwnd, std::uint32_t msg, std::int32_t wparam, std::int32_t lparam) {
  Slot* s = G().table.Find(hwnd, Kind::Window);
  if (!s) return 0;
  // The procedure may create handles and so move the slots, or destroy this window; s must not be
  // used once the call below has begun.
  const std::int32_t proc = s->proc;
  return CallWindowProcA(proc, hwnd, msg, wparam, lparam);
}

}  // namespace gm::platform
