// The real text engine: fontconfig picks the face, FreeType rasterises,
// HarfBuzz shapes the runs that need it.
//
// One line, in order:
//  1. Every code unit finds its entry in the font's code point table (glyph,
//     face, whole-pixel advance, whether it needs shaping). A missing entry is
//     filled once: the main face if it has the glyph, else the first face of
//     fontconfig's fallback list whose charset covers it.
//  2. No entry needs shaping (Latin, Greek, Cyrillic, CJK, ...): the width is
//     the plain sum of advances, and drawing places cached glyph bitmaps one
//     after the other. HarfBuzz is never called. Measuring such a line
//     needs no entries at all once their advances are in a flat table of the
//     BMP, which says "ask the entries" for anything else.
//  3. Otherwise the line is cut into runs of one face and one kind (plain,
//     shaped left-to-right, shaped right-to-left). Shaped runs go through
//     HarfBuzz without kerning; right-to-left runs come out in visual order
//     and consecutive right-to-left runs swap places (no full bidi).
//
// Terms: "px" is the pixel size (ppem) the faces are set to; "26.6" is
// FreeType's fixed point with six fraction bits.
#include "platform/text_engine_ft.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GM_AVX2_BLEND 1
#else
#define GM_AVX2_BLEND 0
#endif
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace gm::platform {
namespace {

constexpr int kMinPixels = 1, kMaxPixels = 1000;
constexpr char kDefaultFamily[] = "DejaVu Sans";
constexpr std::uint32_t kNoGlyph = 0xFFFFFFFFu;

// Flags of a code point entry.
enum : std::uint8_t {
  kKnown = 1,     // entry filled
  kShape = 2,     // needs HarfBuzz
  kRtl = 4,       // right-to-left script
  kMark = 8,      // combining mark or joining control: belongs to the run before it
  kNeutral = 16,  // space or punctuation: may join the run before it
};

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

// 26.6 to whole pixels, halves up.
inline std::int32_t Round26(std::int64_t v) { return static_cast<std::int32_t>((v + 32) >> 6); }

std::int32_t ClampI32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::string ToUtf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xE000) {
      if (c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The language a font's Charset stands for. It orders fontconfig's choice
// among faces (which CJK face draws Han characters) and tells HarfBuzz the
// language, and it does not depend on the process's locale.
const char* LanguageOfCharset(std::int16_t charset) {
  switch (charset) {
    case 128: return "ja";
    case 129: case 130: return "ko";
    case 134: return "zh-cn";
    case 136: return "zh-tw";
    case 161: return "el";
    case 162: return "tr";
    case 163: return "vi";
    case 177: return "he";
    case 178: return "ar";
    case 204: return "ru";
    case 222: return "th";
    default: return "en";
  }
}

// Points (four decimals) at 96 pixels per inch, rounded to whole pixels like
// the classic platform's font mapper, and kept to what FreeType renders.
int PixelsForSize(std::int64_t size) {
  const std::int64_t s = std::clamp<std::int64_t>(size, 0, std::int64_t{kMaxPixels} * 2 * kSizeScale);
  const std::int64_t px = (s * 96 * 2 + 72 * kSizeScale) / (2 * 72 * kSizeScale);
  return static_cast<int>(std::clamp<std::int64_t>(px, kMinPixels, kMaxPixels));
}

// ---------------------------------------------------------------------------
// One font file at one pixel size with its synthetic styles; shared by every
// realised font that uses it. Holds the glyph bitmap cache.

struct GlyphBitmap {
  std::uint32_t id = kNoGlyph;
  std::int32_t left = 0, top = 0;  // bitmap origin: from the pen, up from the baseline
  std::int32_t width = 0, rows = 0;
  std::size_t offset = 0;  // coverage bytes in the face's pool
};

class Face {
 public:
  static std::unique_ptr<Face> Open(FT_Library lib, const std::string& file, int index, int px, bool embolden,
                                    bool oblique) {
    FT_Face ft = nullptr;
    if (FT_New_Face(lib, file.c_str(), index, &ft) != 0) return nullptr;
    FT_Error err = 0;
    if (FT_IS_SCALABLE(ft)) {
      err = FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(px));
    } else if (ft->num_fixed_sizes > 0) {
      // A bitmap-only face: the strike nearest the wanted size.
      int best = 0;
      for (int i = 1; i < ft->num_fixed_sizes; ++i) {
        if (std::abs(ft->available_sizes[i].height - px) < std::abs(ft->available_sizes[best].height - px)) best = i;
      }
      err = FT_Select_Size(ft, best);
    } else {
      err = 1;
    }
    if (err != 0) {
      FT_Done_Face(ft);
      return nullptr;
    }
    return std::unique_ptr<Face>(new Face(ft, file, index, px, embolden, oblique));
  }

  ~Face() {
    for (auto& [props, plan] : plans_) hb_shape_plan_destroy(plan);
    if (measure_) hb_font_destroy(measure_);
    if (hb_) hb_font_destroy(hb_);
    FT_Done_Face(ft_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  FT_Face ft() const { return ft_; }
  const std::string& file() const { return file_; }
  int index() const { return index_; }
  int px() const { return px_; }
  std::uint32_t CharIndex(char32_t c) const { return FT_Get_Char_Index(ft_, c); }

  hb_font_t* hb() {
    if (!hb_) {
      hb_ = hb_ft_font_create_referenced(ft_);
      hb_ft_font_set_load_flags(hb_, load_flags_);
    }
    return hb_;
  }

  // The font measuring shapes with: HarfBuzz's own OpenType functions at
  // hb()'s scale, except that each glyph's advance is hb()'s hinted one,
  // fetched once per glyph (hb() keeps only a few hundred advances, so a
  // face with more glyphs loads and hints them again and again). Layout
  // and positioning see the very advances hb() gives: same widths.
  hb_font_t* MeasureFont() {
    if (!measure_) {
      hb_font_t* ft = hb();
      hb_font_t* ot = hb_font_create(hb_font_get_face(ft));
      int xs = 0, ys = 0;
      hb_font_get_scale(ft, &xs, &ys);
      hb_font_set_scale(ot, xs, ys);
      unsigned xp = 0, yp = 0;
      hb_font_get_ppem(ft, &xp, &yp);
      hb_font_set_ppem(ot, xp, yp);
      hb_font_set_ptem(ot, hb_font_get_ptem(ft));
      unsigned ncoords = 0;
      const int* coords = hb_font_get_var_coords_normalized(ft, &ncoords);
      if (ncoords) hb_font_set_var_coords_normalized(ot, coords, ncoords);
      measure_ = hb_font_create_sub_font(ot);
      hb_font_destroy(ot);
      hb_font_set_funcs(measure_, CachedAdvanceFuncs(), this, nullptr);
      advances_.assign(static_cast<std::size_t>(std::max<FT_Long>(ft_->num_glyphs, 0)), kNoAdvance);
    }
    return measure_;
  }

  // The plan hb_shape would look up for these properties, kept at hand: the
  // look-up is a fair part of shaping a short run.
  hb_shape_plan_t* MeasurePlan(const hb_segment_properties_t& props, const hb_feature_t* features, unsigned n) {
    for (const auto& [p, plan] : plans_) {
      if (hb_segment_properties_equal(&p, &props)) return plan;
    }
    hb_font_t* font = MeasureFont();
    unsigned ncoords = 0;
    const int* coords = hb_font_get_var_coords_normalized(font, &ncoords);
    plans_.emplace_back(props, hb_shape_plan_create_cached2(hb_font_get_face(font), &props, features, n, coords,
                                                            ncoords, nullptr));
    return plans_.back().second;
  }

  // Whole-pixel advance of a HarfBuzz advance (26.6), widened like the
  // glyphs when emboldened synthetically.
  std::int32_t ShapedAdvance(hb_position_t adv) const { return adv == 0 ? 0 : Round26(adv + embolden_extra_); }

  // Hinted advance of one glyph in whole pixels.
  std::int32_t Advance(std::uint32_t glyph) {
    if (FT_Load_Glyph(ft_, glyph, load_flags_) != 0) return 0;
    FT_GlyphSlot s = ft_->glyph;
    if (embolden_) FT_GlyphSlot_Embolden(s);
    return Round26(s->advance.x);
  }

  const GlyphBitmap& Glyph(std::uint32_t glyph) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = Hash(glyph) & mask;
    while (slots_[i].id != kNoGlyph) {
      if (slots_[i].id == glyph) return slots_[i];
      i = (i + 1) & mask;
    }
    if ((count_ + 1) * 4 > slots_.size() * 3) {
      Grow();
      mask = slots_.size() - 1;
      i = Hash(glyph) & mask;
      while (slots_[i].id != kNoGlyph) i = (i + 1) & mask;
    }
    slots_[i] = Render(glyph);
    ++count_;
    return slots_[i];
  }

  // A glyph's coverage, row by row; at least kCoveragePad readable bytes follow it.
  static constexpr std::size_t kCoveragePad = 8;
  const std::uint8_t* Coverage(const GlyphBitmap& g) const { return pool_.data() + g.offset; }

 private:
  Face(FT_Face ft, std::string file, int index, int px, bool embolden, bool oblique)
      : ft_(ft), file_(std::move(file)), index_(index), px_(px), embolden_(embolden), oblique_(oblique) {
    load_flags_ = FT_LOAD_DEFAULT | (FT_HAS_COLOR(ft_) ? FT_LOAD_COLOR : 0);
    // The widening FT_GlyphSlot_Embolden applies to outline glyphs.
    if (embolden_ && ft_->size) embolden_extra_ = FT_MulFix(ft_->units_per_EM, ft_->size->metrics.y_scale) / 24;
    slots_.resize(256);
  }

  static std::size_t Hash(std::uint32_t g) { return (g * 2654435761u) >> 8; }

  static constexpr hb_position_t kNoAdvance = std::numeric_limits<hb_position_t>::min();

  hb_position_t CachedAdvance(hb_codepoint_t glyph) {
    if (glyph >= advances_.size()) return hb_font_get_glyph_h_advance(hb_, glyph);
    hb_position_t& a = advances_[glyph];
    if (a == kNoAdvance) a = hb_font_get_glyph_h_advance(hb_, glyph);
    return a;
  }

  static void CachedAdvances(hb_font_t*, void* data, unsigned count, const hb_codepoint_t* glyph,
                             unsigned glyph_stride, hb_position_t* advance, unsigned advance_stride, void*) {
    Face* self = static_cast<Face*>(data);
    for (unsigned i = 0; i < count; ++i) {
      *advance = self->CachedAdvance(*glyph);
      glyph = reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(glyph) + glyph_stride);
      advance = reinterpret_cast<hb_position_t*>(reinterpret_cast<char*>(advance) + advance_stride);
    }
  }

  static hb_position_t CachedAdvanceOne(hb_font_t*, void* data, hb_codepoint_t glyph, void*) {
    return static_cast<Face*>(data)->CachedAdvance(glyph);
  }

  // Made once and never freed: the same table serves every face.
  static hb_font_funcs_t* CachedAdvanceFuncs() {
    static hb_font_funcs_t* funcs = [] {
      hb_font_funcs_t* f = hb_font_funcs_create();
      hb_font_funcs_set_glyph_h_advance_func(f, CachedAdvanceOne, nullptr, nullptr);
      hb_font_funcs_set_glyph_h_advances_func(f, CachedAdvances, nullptr, nullptr);
      hb_font_funcs_make_immutable(f);
      return f;
    }();
    return funcs;
  }

  void Grow() {
    std::vector<GlyphBitmap> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const GlyphBitmap& g : old) {
      if (g.id == kNoGlyph) continue;
      std::size_t i = Hash(g.id) & mask;
      while (slots_[i].id != kNoGlyph) i = (i + 1) & mask;
      slots_[i] = g;
    }
  }

  GlyphBitmap Render(std::uint32_t glyph) {
    GlyphBitmap g;
    g.id = glyph;
    g.offset = pool_.size();
    if (FT_Load_Glyph(ft_, glyph, load_flags_) != 0) return g;
    FT_GlyphSlot s = ft_->glyph;
    if (embolden_) FT_GlyphSlot_Embolden(s);
    if (oblique_) FT_GlyphSlot_Oblique(s);
    if (s->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(s, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& b = s->bitmap;
    g.left = s->bitmap_left;
    g.top = s->bitmap_top;
    g.width = static_cast<std::int32_t>(b.width);
    g.rows = static_cast<std::int32_t>(b.rows);
    // Eight zero bytes after each glyph, so that blending may read eight
    // coverage bytes from any pixel of it.
    pool_.resize(g.offset + static_cast<std::size_t>(g.width) * g.rows + kCoveragePad);
    std::uint8_t* out = pool_.data() + g.offset;
    const int levels = b.num_grays > 1 ? b.num_grays - 1 : 255;
    for (std::int32_t y = 0; y < g.rows; ++y) {
      const std::uint8_t* row =
          b.pitch >= 0 ? b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch
                       : b.buffer + static_cast<std::ptrdiff_t>(g.rows - 1 - y) * -b.pitch;
      std::uint8_t* dst = out + static_cast<std::size_t>(y) * g.width;
      for (std::int32_t x = 0; x < g.width; ++x) {
        int a = 0;
        switch (b.pixel_mode) {
          case FT_PIXEL_MODE_MONO: a = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
          case FT_PIXEL_MODE_GRAY: a = levels == 255 ? row[x] : row[x] * 255 / levels; break;
          case FT_PIXEL_MODE_BGRA: a = row[x * 4 + 3]; break;
          default: a = 0; break;
        }
        dst[x] = static_cast<std::uint8_t>(a);
      }
    }
    return g;
  }

  FT_Face ft_;
  std::string file_;
  int index_, px_;
  bool embolden_, oblique_;
  FT_Int32 load_flags_ = FT_LOAD_DEFAULT;
  FT_Pos embolden_extra_ = 0;
  hb_font_t* hb_ = nullptr;
  hb_font_t* measure_ = nullptr;
  std::vector<hb_position_t> advances_;  // by glyph id, for measure_
  std::vector<std::pair<hb_segment_properties_t, hb_shape_plan_t*>> plans_;  // measure_'s, by run kind
  std::vector<GlyphBitmap> slots_;  // open addressing, linear probing, power-of-two size
  std::size_t count_ = 0;
  std::vector<std::uint8_t> pool_;
};

// ---------------------------------------------------------------------------

class FtEngine;

struct CpEntry {
  std::uint32_t glyph = 0;
  std::int16_t adv = 0;
  std::uint8_t face = 0;  // index into the font's faces
  std::uint8_t flags = 0;
};

struct Placed {
  std::uint8_t face;
  std::uint32_t glyph;
  std::int64_t x;   // from the line's left edge
  std::int32_t dy;  // up from the baseline
};

class FtFont final : public RealFont {
 public:
  // fallback_family empty: no fallback faces.
  FtFont(FtEngine* engine, Face* main, std::string fallback_family, int fc_weight, const char* lang, bool bold,
         bool italic, bool underline, bool strike);
  ~FtFont() override {
    DropFallbackList();
    if (buf_) hb_buffer_destroy(buf_);
  }
  // Before fontconfig's configuration goes away: no more fallback look-ups.
  void DropFallbackList() {
    if (sorted_) FcFontSetDestroy(sorted_);
    sorted_ = nullptr;
    sorted_loaded_ = true;
  }

  const LineMetrics& Metrics() const override { return metrics_; }

  // Every cell is measured once when stored: text whose units all have a
  // plain advance in the flat table is summed four units at a time, and the
  // last one to three without branches (lengths vary from cell to cell). A
  // marker entry makes the sum of four reach kFlatMarker, which sends the
  // whole line down the entry path.
  std::int32_t Advance(std::u16string_view line) override {
    const std::int32_t w = FlatAdvance(flat_.get(), line);
    return w >= 0 ? w : MarkedAdvance(line);
  }

  // The sum of the line's flat entries, or -1 when one is a marker.
  static std::int32_t FlatAdvance(const std::uint16_t* t, std::u16string_view line) {
    // Which of the three last lanes still count, by how many units are left.
    static constexpr std::uint32_t kKeep[4][3] = {{0, 0, 0}, {0, 0, ~0u}, {0, ~0u, ~0u}, {~0u, ~0u, ~0u}};
    const char16_t* p = line.data();
    const std::size_t n = line.size();
    std::uint64_t w = 0;
    std::size_t r;
    char16_t x, y, z;  // the last lanes
    if (n >= 4) {
      std::size_t i = 0;
      for (; n - i >= 4; i += 4) {
        const std::uint32_t s = t[p[i]] + t[p[i + 1]] + t[p[i + 2]] + t[p[i + 3]];
        if (s >= kFlatMarker) return -1;
        w += s;
      }
      r = n - i;
      x = p[n - 3], y = p[n - 2], z = p[n - 1];
    } else {
      if (n == 0) return 0;
      r = n;  // lanes of n = 1, 2, 3 units: (0, 0, 0), (1, 1, 0), (1, 2, 0)
      x = p[n >> 1], y = p[n - 1], z = p[0];
    }
    const std::uint32_t s = (t[x] & kKeep[r][0]) + (t[y] & kKeep[r][1]) + (t[z] & kKeep[r][2]);
    if (s >= kFlatMarker) return -1;
    return ClampI32(static_cast<std::int64_t>(w + s));
  }

  // A copy of the flat table: lines of plain units measure as above on any
  // thread; the others are left to the font.
  std::shared_ptr<const LineSnapshot> Snapshot() override {
    struct Flat final : LineSnapshot {
      std::unique_ptr<std::uint16_t[]> table = std::make_unique_for_overwrite<std::uint16_t[]>(0x10000);
      std::int32_t Advance(std::u16string_view line) const override { return FlatAdvance(table.get(), line); }
    };
    auto snap = std::make_shared<Flat>();
    std::memcpy(snap->table.get(), flat_.get(), 0x10000 * sizeof(std::uint16_t));
    return snap;
  }
  std::uint64_t SnapshotVersion() const override { return flat_version_; }

  // A line the flat table does not cover: most often one shaped before
  // (only lines that needed shaping are in the shaped-width cache).
  [[gnu::noinline]] std::int32_t MarkedAdvance(std::u16string_view line) {
    if (const ShapedSlot* s = FindShaped(line, ShapedHash(line))) return s->width;
    return EntryAdvance(line);
  }

  // The width from the code point entries, shaping when an entry needs it;
  // records each BMP unit's plain advance in the flat table on the way.
  // Kept out of line so that the fast path needs no stack frame.
  // Without the cache (cached = false), for tests that compare.
  [[gnu::noinline]] std::int32_t EntryAdvance(std::u16string_view line, bool cached = true) {
    std::int64_t w = 0;
    const char16_t* p = line.data();
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
      std::uint16_t& flat = flat_[p[i]];
      const CpEntry& e = Lookup(p, n, i);
      if (flat == kFlatUnset) {
        flat = (e.flags & kShape) || e.adv < 0 || e.adv >= kFlatMaxAdvance ? kFlatSlow
                                                                             : static_cast<std::uint16_t>(e.adv);
        ++flat_version_;
      }
      if (e.flags & kShape) return cached ? ShapedWidth(line) : ClampI32(Layout(line, nullptr));
      w += e.adv;
    }
    return ClampI32(w);
  }

  void Draw(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
            Color color) override;

  std::vector<GlyphSource> Describe(std::u16string_view line) {
    std::vector<GlyphSource> out;
    Layout(line, &placed_);
    for (const Placed& g : placed_) out.push_back({faces_[g.face]->file(), faces_[g.face]->index(), g.glyph});
    return out;
  }
  const std::string& MainFile() const { return faces_[0]->file(); }

 private:
  struct Page {
    std::array<CpEntry, 256> e{};
  };
  struct Cp {
    char32_t c;
    std::uint32_t unit;  // index of its first code unit in the line
    CpEntry e;
  };
  struct Run {
    std::size_t begin, end;  // code point indices
    std::uint8_t face, kind;  // kind: kShape / kRtl bits
  };
  struct ShapedSlot {
    std::uint64_t hash = 0;
    std::int32_t width = -1;  // -1: empty
    bool recent = false;      // the one of its pair used last
    std::u16string text;
  };

  // The entry of the code point starting at p[i]; steps i over a surrogate pair.
  const CpEntry& Lookup(const char16_t* p, std::size_t n, std::size_t& i) {
    const char16_t u = p[i];
    if (u < 0xD800 || u >= 0xE000) {
      const Page* pg = pages_[u >> 8].get();
      if (pg && pg->e[u & 0xFF].flags) return pg->e[u & 0xFF];
      return FillBmp(u);
    }
    if (u < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
      const char32_t c = 0x10000 + ((char32_t{u} - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
      auto it = astral_.find(c);
      if (it != astral_.end()) return it->second;
      return astral_.emplace(c, MakeEntry(c)).first->second;
    }
    const Page* pg = pages_[0xFF].get();
    if (pg && pg->e[0xFD].flags) return pg->e[0xFD];
    return FillBmp(0xFFFD);  // a lone surrogate
  }

  const CpEntry& FillBmp(char16_t u) {
    auto& pg = pages_[u >> 8];
    if (!pg) pg = std::make_unique<Page>();
    CpEntry& e = pg->e[u & 0xFF];
    e = MakeEntry(u);
    return e;
  }

  CpEntry MakeEntry(char32_t c);
  std::pair<std::uint8_t, std::uint32_t> FindFallback(char32_t c);
  static std::uint64_t ShapedHash(std::u16string_view line);
  std::int32_t ShapedWidth(std::u16string_view line);

 public:
  std::int32_t DrawnAdvance(std::u16string_view line) { return ClampI32(Layout(line, &placed_)); }

 private:
  std::int64_t Layout(std::u16string_view line, std::vector<Placed>* out);
  void ShapeRun(std::u16string_view line, const Run& r, std::int64_t& pen, std::vector<Placed>* out);
  void Blit(Bitmap& t, const Rect& c, Face& face, std::uint32_t glyph, std::int64_t gx, std::int64_t baseline,
            Color color);
  void Lines(Bitmap& t, const Rect& c, std::int64_t x, std::int32_t top, std::int64_t width, Color color);

  FtEngine* engine_;
  std::vector<Face*> faces_;  // [0] is the main face; the rest are fallbacks, at most 255 in all
  // What the fallback list is sorted against. Kept as values: a pattern
  // held for long hides its memory from the leak checker behind offsets.
  std::string fallback_family_;
  int fc_weight_;
  const char* fc_lang_;
  FcFontSet* sorted_ = nullptr;
  bool sorted_loaded_ = false;
  bool bold_, italic_, underline_, strike_;
  LineMetrics metrics_;
  std::array<std::unique_ptr<Page>, 256> pages_;
  // Per BMP code unit: its whole-pixel advance when it is drawn plain (below
  // kFlatMaxAdvance, so that four of them stay below kFlatMarker), or a
  // marker: kFlatUnset (no entry yet) or kFlatSlow (needs shaping, is a
  // surrogate, or its advance is negative or too large).
  static constexpr std::uint16_t kFlatMaxAdvance = 0x2000, kFlatMarker = 0x8000;
  static constexpr std::uint16_t kFlatUnset = 0xFFFF, kFlatSlow = kFlatMarker;
  std::unique_ptr<std::uint16_t[]> flat_;
  std::uint64_t flat_version_ = 0;  // entries set so far
  std::unordered_map<char32_t, CpEntry> astral_;
  static constexpr std::size_t kMaxShapedSlots = 8192;
  // Pairs of slots, a pair by hash; a new text replaces the one of the pair
  // used less recently.
  std::vector<ShapedSlot> shaped_ = std::vector<ShapedSlot>(64);
  std::size_t shaped_misses_ = 0;  // since it last grew
  ShapedSlot* ShapedPair(std::uint64_t h) { return &shaped_[(h & (shaped_.size() / 2 - 1)) * 2]; }
  const ShapedSlot* FindShaped(std::u16string_view line, std::uint64_t h) {
    ShapedSlot* pair = ShapedPair(h);
    for (int k = 0; k < 2; ++k) {
      ShapedSlot& s = pair[k];
      if (s.width >= 0 && s.hash == h && s.text == line) {
        s.recent = true;
        pair[1 - k].recent = false;
        return &s;
      }
    }
    return nullptr;
  }
  hb_buffer_t* buf_ = nullptr;
  hb_language_t lang_;
  std::vector<Cp> cps_;
  std::vector<Run> runs_;
  std::vector<Placed> placed_;
};

// ---------------------------------------------------------------------------

// Engines alive at exit. The process-wide engine is never destroyed (fonts
// it handed out must stay valid), so its fontconfig configuration is
// released by an exit handler, before the leak checker looks. The list
// itself is never freed, so engines destroyed later still find it.
void ReleaseLiveEngines();
std::vector<FtEngine*>& LiveEngines() {
  static auto* live = [] {
    std::atexit(ReleaseLiveEngines);
    return new std::vector<FtEngine*>;
  }();
  return *live;
}

class FtEngine final : public TextEngine {
 public:
  explicit FtEngine(FreeTypeEngineOptions options) : options_(std::move(options)) {
    if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    LiveEngines().push_back(this);
  }
  ~FtEngine() override {
    auto& live = LiveEngines();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    ReleaseFontconfig();
    fonts_.clear();  // fonts point at faces
    faces_.clear();
    if (lib_) FT_Done_FreeType(lib_);
  }

  RealFont* Realize(const FontAttrs& a) override;

  const FreeTypeEngineOptions& options() const { return options_; }

  // This engine's own fontconfig configuration, loaded on first use; null
  // when there is none (or no longer, at exit).
  FcConfig* Fontconfig() {
    if (!fc_tried_) {
      fc_tried_ = true;
      fc_ = FcInitLoadConfigAndFonts();
    }
    return fc_;
  }

  void ReleaseFontconfig() {
    for (auto& [key, font] : fonts_) font->DropFallbackList();
    if (fc_) FcConfigDestroy(fc_);
    fc_ = nullptr;
    fc_tried_ = true;
  }

  Face* OpenFace(const std::string& file, int index, int px, bool embolden, bool oblique) {
    if (!lib_) return nullptr;
    const FaceKey key{file, index, px, embolden, oblique};
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second.get();
    std::unique_ptr<Face> f = Face::Open(lib_, file, index, px, embolden, oblique);
    Face* raw = f.get();
    faces_.emplace(key, std::move(f));  // a failure is remembered as null
    return raw;
  }

 private:
  using FaceKey = std::tuple<std::string, int, int, bool, bool>;
  using FontKey = std::tuple<std::u16string, int, int, bool, bool, bool, bool, std::string>;

  struct Match {
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
  };
  bool MatchFamily(const std::string& family, int weight, bool italic, const char* lang, bool exact, Match* out);

  FreeTypeEngineOptions options_;
  FT_Library lib_ = nullptr;
  bool fc_tried_ = false;
  FcConfig* fc_ = nullptr;
  std::map<FaceKey, std::unique_ptr<Face>> faces_;
  std::map<FontKey, std::unique_ptr<FtFont>> fonts_;
  std::unique_ptr<TextEngine> last_resort_;  // when no font file can be opened at all
};

void ReleaseLiveEngines() {
  for (FtEngine* e : LiveEngines()) e->ReleaseFontconfig();
}

FcPattern* MakePattern(FcConfig* config, const std::string& family, int weight, bool italic, const char* lang) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, weight);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  return p;
}

// The face fontconfig matches. With `exact`, only when the match really is
// that family (fontconfig always answers something; an unknown name must
// give the default face instead of whatever its aliases prefer).
bool FtEngine::MatchFamily(const std::string& family, int weight, bool italic, const char* lang, bool exact,
                           Match* out) {
  FcConfig* config = Fontconfig();
  if (!config) return false;
  FcPattern* p = MakePattern(config, family, weight, italic, lang);
  FcResult res = FcResultNoMatch;
  FcPattern* m = FcFontMatch(config, p, &res);
  FcPatternDestroy(p);
  if (!m) return false;
  bool ok = !exact;
  FcChar8* s = nullptr;
  for (int i = 0; !ok && FcPatternGetString(m, FC_FAMILY, i, &s) == FcResultMatch; ++i) {
    ok = FcStrCmpIgnoreCase(s, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
  }
  if (ok && FcPatternGetString(m, FC_FILE, 0, &s) == FcResultMatch) {
    out->file = reinterpret_cast<const char*>(s);
    if (FcPatternGetInteger(m, FC_INDEX, 0, &out->index) != FcResultMatch) out->index = 0;
    if (FcPatternGetInteger(m, FC_WEIGHT, 0, &out->weight) != FcResultMatch) out->weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(m, FC_SLANT, 0, &out->slant) != FcResultMatch) out->slant = FC_SLANT_ROMAN;
  } else {
    ok = false;
  }
  FcPatternDestroy(m);
  return ok;
}

bool IsGenericFamily(const std::string& f) {
  static const char* const kGeneric[] = {"sans-serif", "sans", "serif", "monospace", "mono", "system-ui"};
  for (const char* g : kGeneric) {
    if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(f.c_str()), reinterpret_cast<const FcChar8*>(g)) == 0)
      return true;
  }
  return false;
}

RealFont* FtEngine::Realize(const FontAttrs& a) {
  const int px = PixelsForSize(a.Size);
  const bool bold = a.Bold || a.Weight >= 550;
  // Weight picks the face weight (ExtraLight, Book, Bold, ...) within what
  // Bold says; out-of-range weights mean the plain one.
  int weight = a.Weight > 0 && a.Weight <= 1000 ? a.Weight : 400;
  if (bold && weight < 550) weight = 700;
  if (!bold && weight >= 550) weight = 400;
  const char* lang = LanguageOfCharset(a.Charset);
  const FontKey key{a.Name, px, weight, bold, a.Italic, a.Underline, a.Strikethrough, lang};
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second.get();

  const int fc_weight = FcWeightFromOpenType(weight);
  Face* main = nullptr;
  std::string family = kDefaultFamily;
  if (!options_.face_file.empty()) {
    const bool own_bold = bold && !options_.bold_face_file.empty();
    main = OpenFace(own_bold ? options_.bold_face_file : options_.face_file, 0, px, bold && !own_bold, a.Italic);
  } else if (Fontconfig()) {
    Match m;
    const std::string name = ToUtf8(a.Name);
    bool found = !name.empty() && MatchFamily(name, fc_weight, a.Italic, lang, !IsGenericFamily(name), &m);
    if (found) {
      family = name;
    } else {
      found = MatchFamily(kDefaultFamily, fc_weight, a.Italic, lang, true, &m) ||
              MatchFamily(kDefaultFamily, fc_weight, a.Italic, lang, false, &m);
    }
    if (found) {
      main = OpenFace(m.file, m.index, px, bold && m.weight < FC_WEIGHT_DEMIBOLD,
                      a.Italic && m.slant == FC_SLANT_ROMAN);
    }
  }
  if (!main) {
    if (!last_resort_) last_resort_ = MakeFixedMetricsEngine();
    return last_resort_->Realize(a);
  }
  auto font = std::make_unique<FtFont>(this, main, options_.fallback ? family : std::string(), fc_weight, lang,
                                       bold, a.Italic, a.Underline, a.Strikethrough);
  RealFont* raw = font.get();
  fonts_.emplace(key, std::move(font));
  return raw;
}

// ---------------------------------------------------------------------------

FtFont::FtFont(FtEngine* engine, Face* main, std::string fallback_family, int fc_weight, const char* lang,
               bool bold, bool italic, bool underline, bool strike)
    : engine_(engine), fallback_family_(std::move(fallback_family)), fc_weight_(fc_weight), fc_lang_(lang),
      bold_(bold), italic_(italic), underline_(underline), strike_(strike) {
  faces_.push_back(main);
  lang_ = hb_language_from_string(lang, -1);
  flat_ = std::make_unique<std::uint16_t[]>(0x10000);
  std::fill(flat_.get(), flat_.get() + 0x10000, kFlatUnset);
  std::fill(flat_.get() + 0xD800, flat_.get() + 0xE000, kFlatSlow);

  // Line metrics from the main face, each value scaled and rounded on its
  // own, like the classic platform's text metrics.
  FT_Face f = main->ft();
  const std::int64_t px = main->px();
  std::int32_t asc = 0, desc = 0, ul_center = 0, ul_thick = 0, st_top = 0, st_thick = 0;
  if (FT_IS_SCALABLE(f) && f->units_per_EM > 0) {
    const std::int64_t em = f->units_per_EM;
    auto scale = [&](std::int64_t v) {
      const std::int64_t n = v * px;
      return static_cast<std::int32_t>(n >= 0 ? (2 * n + em) / (2 * em) : -((-2 * n + em) / (2 * em)));
    };
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    const bool has_os2 = os2 && os2->version != 0xFFFF;
    if (has_os2 && os2->usWinAscent + os2->usWinDescent > 0) {
      asc = scale(os2->usWinAscent);
      desc = scale(os2->usWinDescent);
    } else {
      asc = scale(f->ascender);
      desc = scale(-f->descender);
    }
    if (f->underline_thickness > 0) {
      ul_thick = std::max(1, scale(f->underline_thickness));
      ul_center = scale(-f->underline_position);
    }
    if (has_os2 && os2->yStrikeoutSize > 0) {
      st_thick = std::max(1, scale(os2->yStrikeoutSize));
      st_top = asc - scale(os2->yStrikeoutPosition);
    }
  } else if (f->size) {
    asc = Round26(f->size->metrics.ascender);
    desc = Round26(-f->size->metrics.descender);
  }
  if (asc + desc <= 0) {
    asc = static_cast<std::int32_t>(px);
    desc = static_cast<std::int32_t>(px / 4);
  }
  const std::int32_t height = asc + desc;
  if (ul_thick == 0) {  // no underline in the face: a line half-way into the descent
    ul_thick = std::max<std::int32_t>(1, static_cast<std::int32_t>((px + 7) / 14));
    ul_center = std::max(1, desc / 2);
  }
  if (st_thick == 0) {  // no strikeout in the face: about half the x-height
    st_thick = ul_thick;
    st_top = asc - static_cast<std::int32_t>((px + 2) / 4) - st_thick / 2;
  }
  auto inside = [&](std::int32_t y, std::int32_t thick) { return std::clamp(y, 0, std::max(0, height - thick)); };
  metrics_.height = height;
  metrics_.ascent = asc;
  metrics_.underline_thickness = ul_thick;
  metrics_.underline_y = inside(asc + ul_center - ul_thick / 2, ul_thick);
  metrics_.strike_thickness = st_thick;
  metrics_.strike_y = inside(st_top, st_thick);
}

CpEntry FtFont::MakeEntry(char32_t c) {
  CpEntry e;
  e.flags = static_cast<std::uint8_t>(kKnown | Classify(c));
  std::uint32_t glyph = faces_[0]->CharIndex(c);
  if (glyph == 0 && !fallback_family_.empty()) {
    const auto [face, g] = FindFallback(c);
    if (g != 0) {
      e.face = face;
      glyph = g;
    }
  }
  e.glyph = glyph;
  e.adv = static_cast<std::int16_t>(std::clamp(faces_[e.face]->Advance(glyph), -32768, 32767));
  return e;
}

// The first face of fontconfig's list (sorted against the font's own
// pattern, so the order is fixed for a given set of installed fonts) whose
// charset covers c. Faces already opened for this font are reused.
std::pair<std::uint8_t, std::uint32_t> FtFont::FindFallback(char32_t c) {
  if (!sorted_loaded_) {
    sorted_loaded_ = true;
    if (FcConfig* config = engine_->Fontconfig()) {
      FcPattern* p = MakePattern(config, fallback_family_, fc_weight_, italic_, fc_lang_);
      FcResult res = FcResultNoMatch;
      sorted_ = FcFontSort(config, p, FcTrue, nullptr, &res);
      FcPatternDestroy(p);
    }
  }
  if (!sorted_) return {0, 0};
  for (int i = 0; i < sorted_->nfont; ++i) {
    FcPattern* p = sorted_->fonts[i];
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !FcCharSetHasChar(cs, c)) continue;
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    const std::string path = reinterpret_cast<const char*>(file);
    std::size_t k = 0;
    while (k < faces_.size() && !(faces_[k]->file() == path && faces_[k]->index() == index)) ++k;
    if (k == faces_.size()) {
      if (faces_.size() >= 255) return {0, 0};
      Face* f = engine_->OpenFace(path, index, faces_[0]->px(), bold_ && weight < FC_WEIGHT_DEMIBOLD,
                                  italic_ && slant == FC_SLANT_ROMAN);
      if (!f) continue;
      faces_.push_back(f);
    }
    if (const std::uint32_t g = faces_[k]->CharIndex(c)) return {static_cast<std::uint8_t>(k), g};
  }
  return {0, 0};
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

  runs_.clear();
  for (std::size_t k = 0; k < cps_.size(); ++k) {
    const CpEntry& e = cps_[k].e;
    const std::uint8_t kind = e.flags & (kShape | kRtl);
    if (!runs_.empty()) {
      Run& r = runs_.back();
      bool join;
      if (e.flags & kMark) {
        join = true;
      } else if (e.flags & kNeutral) {
        join = e.face == r.face || ((r.kind & kShape) && faces_[r.face]->CharIndex(cps_[k].c) != 0);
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

namespace {

// Coverage of a glyph's rows blended into the target in one colour: each
// channel becomes (d * (255 - a) + s * a + 127) / 255, the division done
// exactly as (t + 1 + (t >> 8)) >> 8, which holds for every t a channel can
// reach. a = 0 and a = 255 give the destination and the colour themselves,
// so no pixel needs a branch, and a row's last pixels can go with a full
// vector whose coverage past the row's end is 0 (those pixels stay as they
// are) as long as the vector still lies inside the bitmap.
struct BlendJob {
  Color* dst;               // first pixel of the first row
  std::size_t dst_stride;   // pixels per bitmap row
  const std::uint8_t* src;  // its coverage
  std::size_t src_stride;
  std::int32_t n, rows;     // pixels per row, rows
  Color color;
  const Color* end;         // end of the bitmap's pixels
};

// The pixels of one row from i on, one at a time, red and blue side by side.
inline void BlendScalar(Color* dst, const std::uint8_t* src, std::int32_t i, std::int32_t n, Color color) {
  const std::uint32_t s_rb = color & 0xFF00FF, s_g = (color >> 8) & 0xFF;
  for (; i < n; ++i) {
    const std::uint32_t a = src[i], na = 255 - a, d = dst[i];
    std::uint32_t rb = (d & 0xFF00FF) * na + s_rb * a + 0x007F007F;
    std::uint32_t gg = ((d >> 8) & 0xFF) * na + s_g * a + 0x7F;
    rb = ((rb + 0x00010001 + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    gg = ((gg + 1 + (gg >> 8)) >> 8) & 0xFF;
    dst[i] = rb | (gg << 8);
  }
}

// `want` (4 or 8) coverage bytes of a row from i as one word, zeros past n.
// Reading past the row is safe: the glyph's padding follows its last row.
template <int kWant>
inline std::uint64_t CoverageWord(const std::uint8_t* src, std::int32_t i, std::int32_t n) {
  std::uint64_t a = 0;
  std::memcpy(&a, src + i, kWant);
  const std::int32_t left = n - i;
  if (left < kWant) a &= (std::uint64_t{1} << (8 * left)) - 1;
  return a;
}

#if defined(__SSE2__)
inline __m128i Blend2(__m128i d16, __m128i a16, __m128i s16) {  // two pixels in 16-bit lanes
  const __m128i k255 = _mm_set1_epi16(255), k127 = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(k255, a16)), _mm_mullo_epi16(s16, a16));
  t = _mm_add_epi16(t, k127);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
}
#endif

// Four pixels at a time.
void BlendSse2(const BlendJob& j) {
  Color* dst = j.dst;
  const std::uint8_t* src = j.src;
  for (std::int32_t r = 0; r < j.rows; ++r, dst += j.dst_stride, src += j.src_stride) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(j.color)), zero);
    const std::int32_t vector_end = dst + j.n + 3 < j.end ? j.n + 3 : j.n;
    for (; i < vector_end - 3; i += 4) {
      const auto a4 = static_cast<std::uint32_t>(CoverageWord<4>(src, i, j.n));
      if (a4 == 0) continue;
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
      __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a4)), zero);  // a0 a1 a2 a3
      a = _mm_unpacklo_epi16(a, a);                                                     // a0 a0 a1 a1 ...
      const __m128i lo = Blend2(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a), s16);
      const __m128i hi = Blend2(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a), s16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    BlendScalar(dst, src, i, j.n, j.color);
  }
}

#if GM_AVX2_BLEND
__attribute__((target("avx2"), always_inline)) inline __m256i Blend8(__m256i d16, __m256i a16, __m256i s16) {
  const __m256i k255 = _mm256_set1_epi16(255), k127 = _mm256_set1_epi16(127), one = _mm256_set1_epi16(1);
  __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(k255, a16)), _mm256_mullo_epi16(s16, a16));
  t = _mm256_add_epi16(t, k127);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, one), _mm256_srli_epi16(t, 8)), 8);
}

// Eight pixels at a time: most glyph rows in one step.
__attribute__((target("avx2"))) void BlendAvx2(const BlendJob& j) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i s16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(j.color)), zero);
  Color* dst = j.dst;
  const std::uint8_t* src = j.src;
  for (std::int32_t r = 0; r < j.rows; ++r, dst += j.dst_stride, src += j.src_stride) {
    std::int32_t i = 0;
    const std::int32_t vector_end = dst + j.n + 7 < j.end ? j.n + 7 : j.n;
    for (; i < vector_end - 7; i += 8) {
      const std::uint64_t a8 = CoverageWord<8>(src, i, j.n);
      if (a8 == 0) continue;
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
      const __m128i w = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(a8)), _mm_setzero_si128());
      // Per 128-bit lane as the byte unpacks pair the pixels: 0 1 2 3 | 4 5 6 7.
      const __m256i a = _mm256_set_m128i(_mm_unpackhi_epi16(w, w), _mm_unpacklo_epi16(w, w));
      const __m256i lo = Blend8(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi32(a, a), s16);
      const __m256i hi = Blend8(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi32(a, a), s16);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    BlendScalar(dst, src, i, j.n, j.color);
  }
}
#endif

}  // namespace

void FtFont::Blit(Bitmap& t, const Rect& c, Face& face, std::uint32_t glyph, std::int64_t gx, std::int64_t baseline,
                  Color color) {
  const GlyphBitmap& g = face.Glyph(glyph);
  if (g.width == 0 || g.rows == 0) return;
  const std::int64_t left = gx + g.left, top = baseline - g.top;
  const std::int32_t x0 = ClampI32(std::max<std::int64_t>(left, c.left));
  const std::int32_t x1 = ClampI32(std::min<std::int64_t>(left + g.width, c.right));
  const std::int32_t y0 = ClampI32(std::max<std::int64_t>(top, c.top));
  const std::int32_t y1 = ClampI32(std::min<std::int64_t>(top + g.rows, c.bottom));
  if (x0 >= x1 || y0 >= y1) return;
  const std::uint8_t* cov = face.Coverage(g);
  BlendJob job;
  job.dst = &t.At(x0, y0);
  job.dst_stride = static_cast<std::size_t>(t.width);
  job.src = cov + static_cast<std::size_t>(y0 - top) * g.width + (x0 - left);
  job.src_stride = static_cast<std::size_t>(g.width);
  job.n = x1 - x0;
  job.rows = y1 - y0;
  job.color = color & 0xFFFFFF;
  job.end = t.pixels.data() + t.pixels.size();
#if GM_AVX2_BLEND
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) {
    BlendAvx2(job);
    return;
  }
#endif
  BlendSse2(job);
}

void FtFont::Lines(Bitmap& t, const Rect& c, std::int64_t x, std::int32_t top, std::int64_t width, Color color) {
  auto band = [&](std::int32_t y, std::int32_t thick) {
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{top} + y, c.top);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{top} + y + thick, c.bottom);
    const std::int64_t x0 = std::max<std::int64_t>(x, c.left), x1 = std::min<std::int64_t>(x + width, c.right);
    for (std::int64_t yy = y0; yy < y1; ++yy) {
      for (std::int64_t xx = x0; xx < x1; ++xx) {
        t.At(static_cast<std::int32_t>(xx), static_cast<std::int32_t>(yy)) = color & 0xFFFFFF;
      }
    }
  };
  if (underline_) band(metrics_.underline_y, metrics_.underline_thickness);
  if (strike_) band(metrics_.strike_y, metrics_.strike_thickness);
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

}  // namespace

std::unique_ptr<TextEngine> MakeFreeTypeEngine(const FreeTypeEngineOptions& options) {
  return std::make_unique<FtEngine>(options);
}

std::unique_ptr<TextEngine> MakeFreeTypeEngine() { return MakeFreeTypeEngine(FreeTypeEngineOptions{}); }

std::vector<GlyphSource> DescribeGlyphs(RealFont& font, std::u16string_view line) {
  if (auto* f = dynamic_cast<FtFont*>(&font)) return f->Describe(line);
  return {};
}

std::int32_t AdvanceByEntries(RealFont& font, std::u16string_view line) {
  if (auto* f = dynamic_cast<FtFont*>(&font)) return f->EntryAdvance(line, false);
  return -1;
}

std::int32_t AdvanceAsDrawn(RealFont& font, std::u16string_view line) {
  if (auto* f = dynamic_cast<FtFont*>(&font)) return f->DrawnAdvance(line);
  return -1;
}

std::string MainFaceFile(const RealFont& font) {
  if (const auto* f = dynamic_cast<const FtFont*>(&font)) return f->MainFile();
  return {};
}

}  // namespace gm::platform
