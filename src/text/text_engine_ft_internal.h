// The FreeType engine's parts, shared by its files. Each file does one
// thing:
//   text_engine_ft.cpp           the engine: a font's attributes to a realised
//                                font, the main face by fontconfig's match
//   text_engine_ft_face.cpp      one font file at one size: HarfBuzz fonts,
//                                glyph advances, the glyph bitmap cache; a
//                                font's line metrics
//   text_engine_ft_fallback.cpp  code point entries and the fallback faces
//                                they come from
//   text_engine_ft_layout.cpp    one line measured and drawn: the fast path,
//                                runs, shaping, placing glyphs
//   text_engine_ft_blend.cpp     glyph coverage blended into the target;
//                                underline and strikethrough; glyph tints and
//                                the copy of kept lines
//   text_engine_ft_kept.cpp      the store of kept lines, found by their key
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
//  3. Otherwise the line is laid out (text_engine_ft_layout.cpp): bidi levels
//     by the Unicode algorithm when a character may need them, each grapheme
//     cluster drawn from one face, runs of one level, face, kind and script,
//     each shaped run through HarfBuzz without kerning in its direction, the
//     runs placed in visual order. Measuring and drawing share this layout.
//
// Terms: "px" is the pixel size (ppem) the faces are set to; "26.6" is
// FreeType's fixed point with six fraction bits.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/text_engine_ft.h"
#include "text/text_engine_ft_kept.h"

namespace gm::platform::ft {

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
  kEmoji = 32,    // drawn from the colour face as (part of) an emoji sequence
  kBidi = 64,     // right-to-left or Arabic number, or an explicit right-to-left
                  // embedding, override or isolate: the line needs the bidi algorithm
};

// The flags above for a code point, by its script and bidi class.
std::uint8_t Classify(char32_t c);

// Grapheme cluster boundaries of a line by the Unicode rules (ICU's
// character break iterator, kept open between lines).
class Graphemes {
 public:
  Graphemes() = default;
  ~Graphemes() {
    if (it_) ubrk_close(it_);
  }
  Graphemes(const Graphemes&) = delete;
  Graphemes& operator=(const Graphemes&) = delete;
  // Code unit offsets where clusters start, ascending, 0 first; `line.size()`
  // closes the list. False when ICU fails (the caller treats every code
  // point as its own cluster).
  bool Starts(std::u16string_view line, std::vector<std::uint32_t>* out);

 private:
  UBreakIterator* it_ = nullptr;
};

// 26.6 to whole pixels, halves up.
inline std::int32_t Round26(std::int64_t v) { return static_cast<std::int32_t>((v + 32) >> 6); }

inline std::int32_t ClampI32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Copies rows of w pixels from src (rows w apart) to dst (rows stride apart)
// for as long as the row under each one holds nothing but `back`; returns
// how many were copied (rows, when all were).
void CopyRows(Color* dst, std::size_t stride, const Color* src, std::size_t w, std::int32_t rows);
std::int32_t CopyRowsWhilePlain(Color* dst, std::size_t stride, const Color* src, std::size_t w, std::int32_t rows,
                                Color back);

// Fills [x0, x1) x [y, y + thick) inside c with the colour.
void Band(Bitmap& t, const Rect& c, std::int64_t x0, std::int64_t x1, std::int64_t y, std::int32_t thick,
          Color color);

// A fontconfig pattern of a family, weight, slant and language, with the
// configuration's substitutions made.
FcPattern* MakePattern(FcConfig* config, const std::string& family, int weight, bool italic, const char* lang);

// ---------------------------------------------------------------------------
// One font file at one pixel size with its synthetic styles; shared by every
// realised font that uses it. Holds the glyph bitmap cache.

// A coverage glyph already blended in one text colour onto one uniform
// background: where the target under the glyph still is that background,
// its pixels are copied instead of blended again (the same pixels).
struct GlyphTint {
  Color color = 0, back = 0;
  std::uint32_t generation = 0;  // the face's tint generation it was made in; 0 = none
  std::size_t offset = 0;        // width * rows pixels in the face's tint pool
};

struct GlyphBitmap {
  std::uint32_t id = kNoGlyph;
  std::int32_t left = 0, top = 0;  // bitmap origin: from the pen, up from the baseline
  std::int32_t width = 0, rows = 0;
  std::size_t offset = 0;  // coverage bytes in the face's pool, or colour pixels in its colour pool
  bool color = false;      // a colour picture (premultiplied), not coverage
  std::uint8_t next_tint = 0;  // the tint slot a new pair takes
  GlyphTint tints[2];          // usually the list's background and the selection's
};

class Face {
 public:
  static std::unique_ptr<Face> Open(FT_Library lib, const std::string& file, int index, int px, bool embolden,
                                    bool oblique);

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
  // Colour pictures: a colour bitmap face (CBDT, sbix) or colour outlines (COLR).
  bool color() const { return FT_HAS_COLOR(ft_); }
  // Font pixels per strike pixel of a colour bitmap face; 0 for other faces.
  double color_scale() const { return color_scale_; }

  hb_font_t* hb();

  // The font measuring shapes with: HarfBuzz's own OpenType functions at
  // hb()'s scale, except that each glyph's advance is hb()'s hinted one,
  // fetched once per glyph (hb() keeps only a few hundred advances, so a
  // face with more glyphs loads and hints them again and again). Layout
  // and positioning see the very advances hb() gives: same widths.
  hb_font_t* MeasureFont();

  // The plan hb_shape would look up for these properties, kept at hand: the
  // look-up is a fair part of shaping a short run.
  hb_shape_plan_t* MeasurePlan(const hb_segment_properties_t& props, const hb_feature_t* features, unsigned n);

  // Whole-pixel advance of a HarfBuzz advance (26.6), widened like the
  // glyphs when emboldened synthetically.
  std::int32_t ShapedAdvance(hb_position_t adv) const { return adv == 0 ? 0 : Round26(adv + embolden_extra_); }

  // Hinted advance of one glyph in whole pixels.
  std::int32_t Advance(std::uint32_t glyph);

  GlyphBitmap& Glyph(std::uint32_t glyph) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = Hash(glyph) & mask;
    while (slots_[i].id != kNoGlyph) {
      if (slots_[i].id == glyph) return slots_[i];
      i = (i + 1) & mask;
    }
    const bool full = color_pool_.size() > kMaxColorPixels;
    if (full) DropColorGlyphs();
    if ((count_ + 1) * 4 > slots_.size() * 3 || full) {
      if (!full) Grow();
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
  // The glyph blended in `color` onto `back`, row by row with kTintPad
  // readable pixels after it; null when not made yet.
  static constexpr std::size_t kTintPad = 8;
  const Color* FindTint(const GlyphBitmap& g, Color color, Color back) const {
    for (const GlyphTint& t : g.tints) {
      if (t.generation == tint_generation_ && t.color == color && t.back == back) return tint_pool_.data() + t.offset;
    }
    return nullptr;
  }
  // Room for a new tint of g, every pixel `back`; the caller blends into it.
  // Valid until the next NewTint.
  Color* NewTint(GlyphBitmap& g, Color color, Color back) {
    const std::size_t n = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows) + kTintPad;
    if (tint_pool_.size() + n > kMaxTintPixels) {  // start again: every tint made so far goes
      tint_pool_.clear();
      if (++tint_generation_ == 0) tint_generation_ = 1;
    }
    GlyphTint& t = g.tints[g.next_tint];
    g.next_tint = static_cast<std::uint8_t>((g.next_tint + 1) % std::size(g.tints));
    t = GlyphTint{color, back, tint_generation_, tint_pool_.size()};
    tint_pool_.resize(tint_pool_.size() + n, back);
    return tint_pool_.data() + t.offset;
  }
  static constexpr std::size_t kMaxTintPixels = std::size_t{1} << 20;
  // A colour glyph's premultiplied pixels (0xAABBGGRR), row by row.
  const std::uint32_t* ColorPixels(const GlyphBitmap& g) const { return color_pool_.data() + g.offset; }
  std::size_t ColorCacheBytes() const { return color_pool_.size() * sizeof(std::uint32_t); }
  // Scaled colour pictures kept per face (and so per size) before the cache
  // starts again: a few thousand emoji at text sizes.
  static constexpr std::size_t kMaxColorPixels = std::size_t{1} << 20;

 private:
  Face(FT_Face ft, std::string file, int index, int px, bool embolden, bool oblique, double color_scale)
      : ft_(ft), file_(std::move(file)), index_(index), px_(px), embolden_(embolden), oblique_(oblique),
        color_scale_(color_scale) {
    load_flags_ = FT_LOAD_DEFAULT | (FT_HAS_COLOR(ft_) ? FT_LOAD_COLOR : 0);
    // The widening FT_GlyphSlot_Embolden applies to outline glyphs.
    if (embolden_ && ft_->size) embolden_extra_ = FT_MulFix(ft_->units_per_EM, ft_->size->metrics.y_scale) / 24;
    slots_.resize(256);
  }

  static std::size_t Hash(std::uint32_t g) { return (g * 2654435761u) >> 8; }

  static constexpr hb_position_t kNoAdvance = std::numeric_limits<hb_position_t>::min();

  hb_position_t CachedAdvance(hb_codepoint_t glyph);
  static void CachedAdvances(hb_font_t*, void* data, unsigned count, const hb_codepoint_t* glyph,
                             unsigned glyph_stride, hb_position_t* advance, unsigned advance_stride, void*);
  static hb_position_t CachedAdvanceOne(hb_font_t*, void* data, hb_codepoint_t glyph, void*);
  // Made once and never freed: the same table serves every face.
  static hb_font_funcs_t* CachedAdvanceFuncs();
  void Grow();
  void DropColorGlyphs();
  GlyphBitmap Render(std::uint32_t glyph);

  FT_Face ft_;
  std::string file_;
  int index_, px_;
  bool embolden_, oblique_;
  // A colour bitmap face: its strike's pixels per font pixel (0 otherwise).
  // Pictures, advances and positions are scaled by it to the font's size.
  double color_scale_;
  FT_Int32 load_flags_ = FT_LOAD_DEFAULT;
  FT_Pos embolden_extra_ = 0;
  hb_font_t* hb_ = nullptr;
  hb_font_t* measure_ = nullptr;
  std::vector<hb_position_t> advances_;  // by glyph id, for measure_
  std::vector<std::pair<hb_segment_properties_t, hb_shape_plan_t*>> plans_;  // measure_'s, by run kind
  std::vector<GlyphBitmap> slots_;  // open addressing, linear probing, power-of-two size
  std::size_t count_ = 0;
  std::vector<std::uint8_t> pool_;
  std::vector<std::uint32_t> color_pool_;
  std::vector<Color> tint_pool_;
  std::uint32_t tint_generation_ = 1;
};

// ---------------------------------------------------------------------------

class FtEngine;

struct CpEntry {
  std::uint32_t glyph = 0;
  std::int16_t adv = 0;
  std::uint8_t face = 0;  // index into the font's faces
  std::uint8_t flags = 0;
};

// One glyph where the layout puts it.
struct Placed {
  std::uint8_t face;
  std::uint32_t glyph;
  std::int64_t x;        // pen position, from the line's left edge
  std::int32_t dx, dy;   // drawn at (x + dx), dy up from the baseline
  std::int32_t adv;      // what it moves the pen by
  std::uint32_t cluster; // first code unit of the characters it draws
};

// A run as shaped: its glyphs in visual order, clusters relative to the
// run's first code unit.
struct ShapedGlyph {
  std::uint32_t glyph, cluster;
  std::int32_t dx, dy, adv;
};

class FtFont final : public RealFont {
 public:
  // fallback_family empty: no fallback faces.
  FtFont(FtEngine* engine, Face* main, std::string fallback_family, int fc_weight, const char* lang, bool bold,
         bool italic, bool underline, bool strike);
  ~FtFont() override {
    DropFallbackList();
    if (buf_) hb_buffer_destroy(buf_);
    if (bidi_) ubidi_close(bidi_);
  }
  // Before fontconfig's configuration goes away: no more fallback look-ups.
  void DropFallbackList() {
    if (sorted_) FcFontSetDestroy(sorted_);
    sorted_ = nullptr;
    sorted_loaded_ = true;
  }

  const LineMetrics& Metrics() const override { return metrics_; }

  // Every cell is measured once when stored: text whose units all have a
  // plain advance in the flat table is summed there; a marker entry sends
  // the whole line down the entry path.
  std::int32_t Advance(std::u16string_view line) override {
    const std::int32_t w = FlatTableAdvance(flat_.get(), line);
    return w >= 0 ? w : MarkedAdvance(line);
  }

  const std::uint16_t* FlatAdvances() const override { return flat_.get(); }

  // A copy of the flat table: lines of plain units measure as above on any
  // thread; the others are left to the font.
  std::shared_ptr<const LineSnapshot> Snapshot() override {
    struct Flat final : LineSnapshot {
      explicit Flat(const std::uint16_t* from) {
        std::memcpy(table.get(), from, 0x10000 * sizeof(std::uint16_t));
        // A marked unit makes the whole line's sum -1.
        marks_line_breaks_ = (table[u'\r'] & table[u'\n'] & kFlatMarker) != 0;
        flat_table_ = table.get();
      }
      std::unique_ptr<std::uint16_t[]> table = std::make_unique_for_overwrite<std::uint16_t[]>(0x10000);
      std::int32_t Advance(std::u16string_view line) const override { return FlatTableAdvance(table.get(), line); }
    };
    return std::make_shared<Flat>(flat_.get());
  }
  std::uint64_t SnapshotVersion() const override { return flat_version_; }

  // Printable ASCII: always plain advances (never shaped), so a line of
  // them is the sum of their entries, each at most the widest.
  UnitBound WidestUnit() override {
    if (ascii_bound_ == kUnknownBound) {
      std::int32_t widest = 0;
      for (char16_t u = 0x20; u <= 0x7E; ++u) {
        Advance(std::u16string_view(&u, 1));  // fills the unit's entry
        const std::uint16_t e = flat_[u];
        if (e >= kFlatMarker) {
          widest = -1;  // not plain after all: no bound
          break;
        }
        widest = std::max<std::int32_t>(widest, e);
      }
      ascii_bound_ = widest;
    }
    return {0x20, 0x7E, ascii_bound_};
  }

  // A line the flat table does not cover: most often one shaped before
  // (only lines that needed shaping are in the shaped-width cache).
  [[gnu::noinline]] std::int32_t MarkedAdvance(std::u16string_view line) {
    if (const ShapedSlot* s = FindShaped(line, TextHash(line))) return s->width;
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

  using RealFont::Draw;
  void Draw(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
            Color color, std::span<const std::size_t> underlined) override;
  void DrawOnPlain(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
                   Color color, std::span<const std::size_t> underlined) override;

  std::vector<GlyphSource> Describe(std::u16string_view line) {
    std::vector<GlyphSource> out;
    Layout(line, &placed_);
    for (const Placed& g : placed_)
      out.push_back({faces_[g.face]->file(), faces_[g.face]->index(), g.glyph, g.x + g.dx, g.cluster});
    return out;
  }
  // The line's code units in the order its runs are placed, left to right.
  std::vector<std::uint32_t> VisualUnits(std::u16string_view line);
  std::vector<GlyphInk> DescribeInk(std::u16string_view line) {
    std::vector<GlyphInk> out;
    Layout(line, &placed_);
    for (const Placed& g : placed_) {
      const GlyphBitmap& b = faces_[g.face]->Glyph(g.glyph);
      out.push_back({b.width > 0 && b.rows > 0, b.color});
    }
    return out;
  }
  const std::string& MainFile() const { return faces_[0]->file(); }
  Face* EmojiFaceOrNull() { return EmojiFace() >= 0 ? faces_[static_cast<std::size_t>(emoji_face_)] : nullptr; }

 private:
  struct Page {
    std::array<CpEntry, 256> e{};
  };
  struct Cp {
    char32_t c;
    std::uint32_t unit;  // index of its first code unit in the line
    CpEntry e;           // its entry, with the face its cluster is drawn from
    std::uint8_t level = 0;     // bidi embedding level
    bool attached = false;      // a mark drawn from its own face over its base
  };
  struct Run {
    std::size_t begin, end;   // code point indices
    std::uint8_t face, kind;  // kind: kShape, and kRtl for a right-to-left run
    std::uint8_t level;
    hb_script_t script;       // HB_SCRIPT_INVALID: none seen yet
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
  // The first face of the fallback list that has every one of cs; 0xFF if none.
  std::uint8_t FindFallbackFor(const std::vector<char32_t>& cs);
  // Index of the colour face emoji are drawn from, opened on first use; -1
  // when there is none.
  int EmojiFace();
  // Gives every code point of cps_ that belongs to an emoji sequence in
  // emoji presentation the colour face and kShape | kEmoji, so that the
  // sequence is shaped as one run there and becomes the font's one glyph.
  void MarkEmojiSequences();
  std::int32_t ShapedWidth(std::u16string_view line);

 public:
  std::int32_t DrawnAdvance(std::u16string_view line) { return ClampI32(Layout(line, &placed_)); }

 private:
  // Fills cps_, runs_ and order_ for the line.
  void Itemize(std::u16string_view line);
  void ClusterFaces(std::u16string_view line);
  void Levels(std::u16string_view line);
  static void CorrectLevels(std::vector<Cp>& cps);
  // Positions every glyph of the line (when out is given) and returns the
  // width; with out, stops once the pen reaches `stop` (what lies beyond
  // is not drawn), and the width is then where it stopped.
  std::int64_t Layout(std::u16string_view line, std::vector<Placed>* out,
                      std::int64_t stop = std::numeric_limits<std::int64_t>::max());
  void ShapeRun(std::u16string_view line, const Run& r, std::int64_t& pen, std::vector<Placed>* out);
  const std::vector<ShapedGlyph>& ShapeForDrawing(std::u16string_view line, const Run& r);
  void PlaceAttached(const Run& r, std::size_t first_glyph, std::vector<Placed>* out);
  void SeatStrayMarks(std::u16string_view text, Face& face, std::vector<ShapedGlyph>& glyphs);
  void Underline(Bitmap& t, const Rect& c, std::int64_t x, std::int32_t top, std::u16string_view line,
                 std::span<const std::size_t> underlined, Color color);
  void LetterShare(std::u16string_view line, std::size_t owner, std::size_t unit, std::int64_t* lo,
                   std::int64_t* hi) const;
  void Blit(Bitmap& t, const Rect& c, Face& face, std::uint32_t glyph, std::int64_t gx, std::int64_t baseline,
            Color color);
  // Draw without the kept lines.
  void DrawNow(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
               Color color, std::span<const std::size_t> underlined);
  // A line drawn onto one plain background, kept as its pixels: a list
  // draws the same texts frame after frame. Where the target under what the
  // line touches still is that background, the pixels are copied; they are
  // the very pixels drawing gives, as each is a function of the pixel
  // under it alone. False: draw it (nothing has been drawn). plain: the
  // caller vouches for the background (DrawOnPlain), which is not looked at.
  bool DrawKept(Bitmap& t, const Rect& c, std::int32_t x, std::int32_t top, std::u16string_view line, Color color,
                bool plain);
  void DrawLine(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
                Color color, std::span<const std::size_t> underlined, bool plain);
  const KeptLines::Line* KeepLine(std::u16string_view line, Color color, Color back, const Rect& c, std::int32_t x,
                                  std::int32_t top);
  static constexpr std::size_t kKeptPixels = std::size_t{1} << 19, kKeptClipArea = std::size_t{1} << 16;
  KeptLines kept_{kKeptPixels};
  // A line is kept the second time it is drawn the same way: lines drawn
  // once (the rows a long jump brings) cost no keeping. Hashes of lines
  // seen once, by the low bits of the hash; a collision only keeps a line early.
  std::array<std::uint64_t, 4096> seen_{};
  Bitmap kept_scratch_;
  Rect* ink_ = nullptr;  // while set, Blit widens it by every pixel it may touch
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
  static_assert(kFlatMarker == kFlatMarked && kFlatMaxAdvance == kFlatPlain);  // as FlatAdvances tells them
  std::unique_ptr<std::uint16_t[]> flat_;
  std::uint64_t flat_version_ = 0;  // entries set so far
  static constexpr std::int32_t kUnknownBound = -2;
  std::int32_t ascii_bound_ = kUnknownBound;  // WidestUnit's advance, once found
  std::unordered_map<char32_t, CpEntry> astral_;
  static constexpr std::size_t kMaxShapedSlots = 8192;
  static constexpr std::size_t kMaxShapedText = 512;  // longer lines are measured anew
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
  std::vector<char32_t> emoji_cps_;  // cps_'s code points, for the emoji scanner
  static constexpr int kEmojiUnknown = -2;
  int emoji_face_ = kEmojiUnknown;
  std::vector<Run> runs_;
  std::vector<std::int32_t> order_;      // runs_ indices, left to right
  std::vector<UBiDiLevel> run_levels_;
  std::vector<Placed> placed_;
  UBiDi* bidi_ = nullptr;
  Graphemes graphemes_;
  std::vector<std::uint32_t> starts_;
  std::vector<char32_t> cluster_cps_;
  // Faces of grapheme clusters whose characters have different faces, by
  // the cluster's text: the face that has them all (0xFF: none) and the
  // glyphs and advances there.
  struct ClusterFace {
    std::uint8_t face = 0xFF;
    std::vector<std::pair<std::uint32_t, std::int16_t>> glyphs;
  };
  std::unordered_map<std::u16string, ClusterFace> cluster_faces_;
  // Shaped runs for drawing, by face, direction, script, neighbours and
  // text. Two generations: when the newer holds kRunCacheGlyphs glyphs it
  // becomes the older and the oldest is dropped, so memory stays bounded
  // and runs drawn every frame stay.
  static constexpr std::size_t kRunCacheGlyphs = 1 << 16;
  std::unordered_map<std::u16string, std::vector<ShapedGlyph>> run_cache_, run_cache_old_;
  std::size_t run_cache_size_ = 0;
  std::u16string run_key_;
  std::vector<ShapedGlyph> shaped_tmp_;
  std::vector<std::int64_t> extent_;         // underline extents by code unit
  std::vector<std::int64_t> attach_extent_;  // cluster extents of a run with attached marks
  std::vector<std::pair<std::int64_t, std::int64_t>> plain_underlines_;
};

// ---------------------------------------------------------------------------

// Engines alive at exit. The process-wide engine is never destroyed (fonts
// it handed out must stay valid), so its fontconfig configuration is
// released by an exit handler, before the leak checker looks. The list
// itself is never freed, so engines destroyed later still find it.
void ReleaseLiveEngines();
std::vector<FtEngine*>& LiveEngines();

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
  const std::string& emoji_face_file() const { return emoji_face_file_; }
  void set_emoji_face_file(std::string file) { emoji_face_file_ = std::move(file); }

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
  std::string emoji_face_file_;
  FT_Library lib_ = nullptr;
  bool fc_tried_ = false;
  FcConfig* fc_ = nullptr;
  std::map<FaceKey, std::unique_ptr<Face>> faces_;
  std::map<FontKey, std::unique_ptr<FtFont>> fonts_;
  std::unique_ptr<TextEngine> last_resort_;  // when no font file can be opened at all
};

}  // namespace gm::platform::ft
