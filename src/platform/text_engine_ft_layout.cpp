// One line measured and drawn.
//
// Measuring (Advance):
//  1. The flat table of the BMP gives each unit's plain advance; four at a
//     time are summed, and a marker sends the line down the entry path.
//  2. The entry path sums the code point entries' advances while none needs
//     shaping; a line that needs it is measured by Layout (without drawing
//     positions) and kept in the shaped-width cache.
// Drawing (Draw):
//  1. A line with no entry that needs shaping places cached glyph bitmaps
//     one after the other; HarfBuzz is never called.
//  2. Otherwise Layout cuts the line into runs of one face and one kind,
//     shapes each run that needs it (ShapeRun), puts consecutive
//     right-to-left runs in visual order, and gives each glyph its place;
//     Draw blits the places that reach the clip.
#include <cstring>

#include "platform/text_engine_ft_internal.h"

namespace gm::platform::ft {

struct ScriptRange {
  char32_t lo, hi;
  std::uint8_t flags;
};

// Code points that cannot be drawn glyph by glyph from the character map.
constexpr ScriptRange kScriptRanges[] = {
    {0x0300, 0x036F, kShape | kMark},  {0x0483, 0x0489, kShape | kMark}, {0x0590, 0x08FF, kShape | kRtl},
    {0x0900, 0x0DFF, kShape},          {0x0E00, 0x0FFF, kShape},         {0x1000, 0x109F, kShape},
    {0x1100, 0x11FF, kShape},          {0x1700, 0x18AF, kShape},         {0x1900, 0x1AAF, kShape},
    {0x1AB0, 0x1AFF, kShape | kMark},  {0x1B00, 0x1CFF, kShape},         {0x1DC0, 0x1DFF, kShape | kMark},
    {0x200C, 0x200F, kShape | kMark},  {0x202A, 0x202E, kShape | kMark}, {0x2066, 0x2069, kShape | kMark},
    {0x20D0, 0x20FF, kShape | kMark},  {0x302A, 0x302F, kShape | kMark}, {0x3099, 0x309A, kShape | kMark},
    {0xA800, 0xA9FF, kShape},          {0xAA00, 0xAAFF, kShape},         {0xABC0, 0xABFF, kShape},
    {0xD7B0, 0xD7FF, kShape},          {0xFB1D, 0xFDFF, kShape | kRtl},  {0xFE00, 0xFE0F, kShape | kMark},
    {0xFE20, 0xFE2F, kShape | kMark},  {0xFE70, 0xFEFE, kShape | kRtl},  {0x10800, 0x10FFF, kShape | kRtl},
    {0x11000, 0x11FFF, kShape},        {0x1E800, 0x1EFFF, kShape | kRtl}, {0xE0000, 0xE0FFF, kShape | kMark},
};

std::uint8_t Classify(char32_t c) {
  for (const ScriptRange& r : kScriptRanges) {
    if (c < r.lo) break;
    if (c <= r.hi) return r.flags;
  }
  const bool ascii_punct = (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                           (c >= 0x7B && c <= 0x7E);
  if (ascii_punct || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || (c >= 0x2010 && c <= 0x2027) ||
      (c >= 0x202F && c <= 0x205F) || (c >= 0x3000 && c <= 0x3003)) {
    return kNeutral;
  }
  return 0;
}

// Four units per multiply: a cache hit costs little more than comparing the
// text (the slot's text is compared anyway).
std::uint64_t FtFont::ShapedHash(std::u16string_view line) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ line.size();
  const char16_t* p = line.data();
  std::size_t i = 0;
  for (; i + 4 <= line.size(); i += 4) {
    std::uint64_t q;
    std::memcpy(&q, p + i, sizeof q);
    h = (h ^ q) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  for (; i < line.size(); ++i) h = (h ^ p[i]) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 32;
  return h;
}

std::int32_t FtFont::ShapedWidth(std::u16string_view line) {
  const std::uint64_t h = ShapedHash(line);
  if (const ShapedSlot* s = FindShaped(line, h)) return s->width;
  const std::int32_t w = ClampI32(Layout(line, nullptr));
  // A column of many distinct shaped texts (Arabic names) misses all the
  // time: the cache doubles after a quarter as many misses as it has
  // slots, up to a bound, so that each text is shaped about once.
  if (++shaped_misses_ * 4 >= shaped_.size() && shaped_.size() < kMaxShapedSlots) {
    std::vector<ShapedSlot> old(shaped_.size() * 2);
    old.swap(shaped_);
    for (ShapedSlot& o : old) {  // a pair's texts land in one of two pairs
      if (o.width < 0) continue;
      ShapedSlot* pair = ShapedPair(o.hash);
      pair[pair[0].width >= 0] = std::move(o);
    }
    shaped_misses_ = 0;
  }
  ShapedSlot* pair = ShapedPair(h);
  const int k = pair[0].width < 0 ? 0 : pair[1].width < 0 ? 1 : pair[0].recent ? 1 : 0;
  ShapedSlot& s = pair[k];
  s.hash = h;
  s.width = w;
  s.text.assign(line);
  s.recent = true;
  pair[1 - k].recent = false;
  return w;
}

// Positions every glyph of the line (when out is given) and returns the width.
std::int64_t FtFont::Layout(std::u16string_view line, std::vector<Placed>* out) {
  if (out) out->clear();
  cps_.clear();
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::uint32_t unit = static_cast<std::uint32_t>(i);
    const std::size_t first = i;
    const CpEntry& e = Lookup(line.data(), line.size(), i);
    char32_t c = line[first];
    if (i != first) c = 0x10000 + ((c - 0xD800) << 10) + (line[i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    cps_.push_back({c, unit, e});
  }
  MarkEmojiSequences();

  runs_.clear();
  for (std::size_t k = 0; k < cps_.size(); ++k) {
    const CpEntry& e = cps_[k].e;
    const std::uint8_t kind = e.flags & (kShape | kRtl | kEmoji);
    if (!runs_.empty()) {
      Run& r = runs_.back();
      bool join;
      if (e.flags & kMark) {
        join = true;
      } else if (e.flags & kNeutral) {
        join = !(r.kind & kEmoji) &&
               (e.face == r.face || ((r.kind & kShape) && faces_[r.face]->CharIndex(cps_[k].c) != 0));
      } else {
        join = e.face == r.face && kind == r.kind;
      }
      if (join) {
        r.end = k + 1;
        if (e.flags & kMark) r.kind |= kShape;
        continue;
      }
    }
    runs_.push_back({k, k + 1, e.face, kind});
  }
  // Spaces and punctuation closing a right-to-left run before left-to-right
  // text (or the line's end) belong to the left-to-right side, as in bidi.
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    Run& r = runs_[i];
    if (!(r.kind & kRtl) || (i + 1 < runs_.size() && (runs_[i + 1].kind & kRtl))) continue;
    std::size_t cut = r.end;
    while (cut > r.begin + 1 && (cps_[cut - 1].e.flags & kNeutral)) --cut;
    if (cut == r.end) continue;
    const Run tail{cut, r.end, cps_[cut].e.face, 0};
    r.end = cut;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
    ++i;
  }

  std::int64_t pen = 0;
  auto emit = [&](const Run& r) {
    if (r.kind & kShape) {
      ShapeRun(line, r, pen, out);
      return;
    }
    for (std::size_t k = r.begin; k < r.end; ++k) {
      const CpEntry& e = cps_[k].e;
      if (out) out->push_back({e.face, e.glyph, pen, 0});
      pen += e.adv;
    }
  };
  for (std::size_t i = 0; i < runs_.size();) {
    if (!(runs_[i].kind & kRtl)) {
      emit(runs_[i++]);
      continue;
    }
    std::size_t j = i;
    while (j < runs_.size() && (runs_[j].kind & kRtl)) ++j;
    for (std::size_t k = j; k-- > i;) emit(runs_[k]);
    i = j;
  }
  return pen;
}

void FtFont::ShapeRun(std::u16string_view line, const Run& r, std::int64_t& pen, std::vector<Placed>* out) {
  if (!buf_) buf_ = hb_buffer_create();
  hb_buffer_clear_contents(buf_);
  const std::uint32_t begin = cps_[r.begin].unit;
  const std::uint32_t end = r.end < cps_.size() ? cps_[r.end].unit : static_cast<std::uint32_t>(line.size());
  hb_buffer_add_utf16(buf_, reinterpret_cast<const std::uint16_t*>(line.data()), static_cast<int>(line.size()),
                      begin, static_cast<int>(end - begin));
  hb_buffer_set_direction(buf_, (r.kind & kRtl) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_language(buf_, lang_);
  hb_buffer_guess_segment_properties(buf_);
  static const hb_feature_t kNoKerning = {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                                          HB_FEATURE_GLOBAL_END};
  Face& face = *faces_[r.face];
  // Drawing keeps FreeType's glyph functions for the offsets; measuring
  // only needs the advances, which MeasureFont gives alike.
  if (out) {
    hb_shape(face.hb(), buf_, &kNoKerning, 1);
  } else {
    hb_segment_properties_t props;
    hb_buffer_get_segment_properties(buf_, &props);
    hb_shape_plan_execute(face.MeasurePlan(props, &kNoKerning, 1), face.MeasureFont(), buf_, &kNoKerning, 1);
  }
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf_, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf_, &n);
  for (unsigned g = 0; g < n; ++g) {
    if (info[g].codepoint == 0) {
      // The run's face lacks it: the character's own entry (fallback face).
      auto it = std::lower_bound(cps_.begin() + static_cast<std::ptrdiff_t>(r.begin),
                                 cps_.begin() + static_cast<std::ptrdiff_t>(r.end), info[g].cluster,
                                 [](const Cp& cp, std::uint32_t unit) { return cp.unit < unit; });
      if (it != cps_.begin() + static_cast<std::ptrdiff_t>(r.end) && it->e.glyph != 0) {
        if (out) out->push_back({it->e.face, it->e.glyph, pen, 0});
        pen += it->e.adv;
        continue;
      }
    }
    if (out) out->push_back({r.face, info[g].codepoint, pen + Round26(pos[g].x_offset), Round26(pos[g].y_offset)});
    pen += face.ShapedAdvance(pos[g].x_advance);
  }
}

void FtFont::Draw(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
                  Color color) {
  const Rect c = target.Clip(clip);
  if (c.left >= c.right || c.top >= c.bottom || line.empty()) return;
  const std::int64_t baseline = std::int64_t{top} + metrics_.ascent;
  // Glyphs reach at most about an em beyond their advance box.
  const std::int64_t reach = 2 * std::int64_t{faces_[0]->px()} + 2;

  bool plain = true;
  for (std::size_t i = 0; i < line.size() && plain; ++i) plain = !(Lookup(line.data(), line.size(), i).flags & kShape);
  std::int64_t width = 0;
  if (plain) {
    std::int64_t pen = x;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const CpEntry& e = Lookup(line.data(), line.size(), i);
      if (pen - reach < c.right && pen + e.adv + reach > c.left) {
        Blit(target, c, *faces_[e.face], e.glyph, pen, baseline, color);
      }
      pen += e.adv;
    }
    width = pen - x;
  } else {
    width = Layout(line, &placed_);
    for (const Placed& g : placed_) {
      const std::int64_t gx = x + g.x;
      if (gx - reach < c.right && gx + reach > c.left) {
        Blit(target, c, *faces_[g.face], g.glyph, gx, baseline - g.dy, color);
      }
    }
  }
  Lines(target, c, x, top, width, color);
}

}  // namespace gm::platform::ft
