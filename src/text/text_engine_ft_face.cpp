// One font file at one pixel size, shared by every realised font that uses
// it; and a font's line metrics, taken from its main face.
//
// A face, in the order it is used:
//  1. Open: the file's face set to the pixel size (a bitmap-only face: its
//     nearest strike; a colour bitmap face: the strike it shrinks from,
//     scaled to the pixel size from then on).
//  2. Advance: a glyph's hinted advance, for the code point entries.
//  3. hb() shapes for drawing (FreeType's glyph functions; HarfBuzz's own
//     at the pixel size for a colour bitmap face); MeasureFont() and
//     MeasurePlan() shape for measuring with the same advances, cached per
//     glyph, and one plan kept per run kind.
//  4. Glyph(): a glyph's coverage, rendered once into the face's pool and
//     found again through an open-addressing table; a colour glyph's
//     picture, scaled once into the colour pool, which is bounded.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>

#include "text/color_glyph.h"
#include "text/text_engine_ft_internal.h"

namespace gm::platform::ft {

std::unique_ptr<Face> Face::Open(FT_Library lib, const std::string& file, int index, int px, bool embolden,
                                 bool oblique) {
  FT_Face ft = nullptr;
  if (FT_New_Face(lib, file.c_str(), index, &ft) != 0) return nullptr;
  FT_Error err = 0;
  double color_scale = 0;
  if (FT_IS_SCALABLE(ft)) {
    err = FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(px));
  } else if (ft->num_fixed_sizes > 0 && FT_HAS_COLOR(ft)) {
    // Colour pictures (emoji) come in a few large strikes: the smallest one
    // at least as large as wanted (shrinking keeps detail), else the
    // largest, then scaled to the pixel size.
    int best = -1, largest = 0;
    for (int i = 0; i < ft->num_fixed_sizes; ++i) {
      const FT_Pos ppem = ft->available_sizes[i].y_ppem;
      if (ppem > ft->available_sizes[largest].y_ppem) largest = i;
      if (ppem >= FT_Pos{px} * 64 && (best < 0 || ppem < ft->available_sizes[best].y_ppem)) best = i;
    }
    if (best < 0) best = largest;
    err = FT_Select_Size(ft, best);
    const FT_Pos ppem = ft->available_sizes[best].y_ppem;
    if (ppem <= 0) err = 1;
    else color_scale = static_cast<double>(px) * 64 / static_cast<double>(ppem);
    // Pictures are not emboldened or slanted.
    embolden = oblique = false;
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
  return std::unique_ptr<Face>(new Face(ft, file, index, px, embolden, oblique, color_scale));
}

hb_font_t* Face::hb() {
  if (!hb_) {
    if (color_scale_ > 0) {
      // FreeType's advances of a bitmap face are the strike's; HarfBuzz's own
      // functions read the font's metrics at the pixel size instead.
      hb_face_t* face = hb_ft_face_create_referenced(ft_);
      hb_ = hb_font_create(face);
      hb_face_destroy(face);
      hb_font_set_scale(hb_, px_ * 64, px_ * 64);
      hb_font_set_ppem(hb_, static_cast<unsigned>(px_), static_cast<unsigned>(px_));
    } else {
      hb_ = hb_ft_font_create_referenced(ft_);
      hb_ft_font_set_load_flags(hb_, load_flags_);
    }
  }
  return hb_;
}

// The font measuring shapes with: HarfBuzz's own OpenType functions at
// hb()'s scale, except that each glyph's advance is hb()'s hinted one,
// fetched once per glyph (hb() keeps only a few hundred advances, so a
// face with more glyphs loads and hints them again and again). Layout
// and positioning see the very advances hb() gives: same widths.
hb_font_t* Face::MeasureFont() {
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
hb_shape_plan_t* Face::MeasurePlan(const hb_segment_properties_t& props, const hb_feature_t* features, unsigned n) {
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

// Hinted advance of one glyph in whole pixels.
std::int32_t Face::Advance(std::uint32_t glyph) {
  // The same advance shaping gives, and no picture decoded to get it.
  if (color_scale_ > 0) return ShapedAdvance(hb_font_get_glyph_h_advance(hb(), glyph));
  if (FT_Load_Glyph(ft_, glyph, load_flags_) != 0) return 0;
  FT_GlyphSlot s = ft_->glyph;
  if (embolden_) FT_GlyphSlot_Embolden(s);
  return Round26(s->advance.x);
}

hb_position_t Face::CachedAdvance(hb_codepoint_t glyph) {
  if (glyph >= advances_.size()) return hb_font_get_glyph_h_advance(hb_, glyph);
  hb_position_t& a = advances_[glyph];
  if (a == kNoAdvance) a = hb_font_get_glyph_h_advance(hb_, glyph);
  return a;
}

void Face::CachedAdvances(hb_font_t*, void* data, unsigned count, const hb_codepoint_t* glyph,
                          unsigned glyph_stride, hb_position_t* advance, unsigned advance_stride, void*) {
  Face* self = static_cast<Face*>(data);
  for (unsigned i = 0; i < count; ++i) {
    *advance = self->CachedAdvance(*glyph);
    glyph = reinterpret_cast<const hb_codepoint_t*>(reinterpret_cast<const char*>(glyph) + glyph_stride);
    advance = reinterpret_cast<hb_position_t*>(reinterpret_cast<char*>(advance) + advance_stride);
  }
}

hb_position_t Face::CachedAdvanceOne(hb_font_t*, void* data, hb_codepoint_t glyph, void*) {
  return static_cast<Face*>(data)->CachedAdvance(glyph);
}

hb_font_funcs_t* Face::CachedAdvanceFuncs() {
  static hb_font_funcs_t* funcs = [] {
    hb_font_funcs_t* f = hb_font_funcs_create();
    hb_font_funcs_set_glyph_h_advance_func(f, CachedAdvanceOne, nullptr, nullptr);
    hb_font_funcs_set_glyph_h_advances_func(f, CachedAdvances, nullptr, nullptr);
    hb_font_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

void Face::Grow() {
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

// The colour pool has grown past its bound: every colour glyph goes (they
// are rendered again when drawn again), coverage glyphs stay.
void Face::DropColorGlyphs() {
  std::vector<GlyphBitmap> old(slots_.size());
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  count_ = 0;
  for (const GlyphBitmap& g : old) {
    if (g.id == kNoGlyph || g.color) continue;
    std::size_t i = Hash(g.id) & mask;
    while (slots_[i].id != kNoGlyph) i = (i + 1) & mask;
    slots_[i] = g;
    ++count_;
  }
  color_pool_.clear();
}

GlyphBitmap Face::Render(std::uint32_t glyph) {
  GlyphBitmap g;
  g.id = glyph;
  g.offset = pool_.size();
  if (FT_Load_Glyph(ft_, glyph, load_flags_) != 0) return g;
  FT_GlyphSlot s = ft_->glyph;
  if (embolden_) FT_GlyphSlot_Embolden(s);
  if (oblique_) FT_GlyphSlot_Oblique(s);
  if (s->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(s, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& b = s->bitmap;
  if (b.pixel_mode == FT_PIXEL_MODE_BGRA) {
    ColorGlyph c = ColorGlyphFromBgra(b.buffer, b.pitch, static_cast<std::int32_t>(b.width),
                                      static_cast<std::int32_t>(b.rows), s->bitmap_left, s->bitmap_top);
    if (color_scale_ > 0) c = ScaleColorGlyph(c, color_scale_);
    g.color = true;
    g.offset = color_pool_.size();
    g.left = c.left;
    g.top = c.top;
    g.width = c.width;
    g.rows = c.rows;
    color_pool_.insert(color_pool_.end(), c.pixels.begin(), c.pixels.end());
    return g;
  }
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
    // A colour bitmap face's strike metrics, at the size its pictures are scaled to.
    const double k = main->color_scale() > 0 ? main->color_scale() : 1.0;
    asc = Round26(std::llround(static_cast<double>(f->size->metrics.ascender) * k));
    desc = Round26(std::llround(static_cast<double>(-f->size->metrics.descender) * k));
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

}  // namespace gm::platform::ft
