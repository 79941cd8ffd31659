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
//  2. Otherwise Layout places the glyphs and Draw blits those that reach
//     the clip; the prefix underline goes under each listed character's
//     cluster where it lies.
// Layout, the one path both share:
//  1. Itemize: each code point's entry; bidi levels (ICU's ubidi,
//     left-to-right paragraph) when one needs them; ClusterFaces for a
//     grapheme cluster whose characters come from different faces; runs of
//     one level, face, kind (plain or shaped) and script; the runs' visual
//     order from their levels (rule L2).
//  2. The runs in visual order: plain runs glyph by glyph, shaped runs
//     through HarfBuzz in their direction (which mirrors brackets in
//     right-to-left runs). Drawing takes shaped runs from a bounded cache
//     and stops once the pen passes the clip.
#include <unicode/uchar.h>

#include <cstring>

#include "text/text_engine_ft_internal.h"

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

// Bidi classes that can give a character an odd level in a left-to-right
// paragraph; a line without any is drawn in logical order.
bool NeedsBidi(char32_t c) {
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_RIGHT_TO_LEFT: case U_RIGHT_TO_LEFT_ARABIC: case U_ARABIC_NUMBER: case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE: case U_RIGHT_TO_LEFT_ISOLATE: case U_FIRST_STRONG_ISOLATE:
      return true;
    default:
      return false;
  }
}

std::uint8_t ClassifyScript(char32_t c) {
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

std::uint8_t Classify(char32_t c) {
  std::uint8_t f = ClassifyScript(c);
  if (c >= 0x0590 && NeedsBidi(c)) f |= kBidi | kShape;
  return f;
}

bool Graphemes::Starts(std::u16string_view line, std::vector<std::uint32_t>* out) {
  out->clear();
  UErrorCode err = U_ZERO_ERROR;
  if (!it_) it_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
  if (U_FAILURE(err) || !it_) return false;
  ubrk_setText(it_, reinterpret_cast<const UChar*>(line.data()), static_cast<std::int32_t>(line.size()), &err);
  if (U_FAILURE(err)) return false;
  for (std::int32_t b = ubrk_first(it_); b != UBRK_DONE; b = ubrk_next(it_)) out->push_back(static_cast<std::uint32_t>(b));
  if (out->empty() || out->back() != line.size()) out->push_back(static_cast<std::uint32_t>(line.size()));
  return true;
}

std::int32_t FtFont::ShapedWidth(std::u16string_view line) {
  const std::uint64_t h = TextHash(line);
  if (const ShapedSlot* s = FindShaped(line, h)) return s->width;
  const std::int32_t w = ClampI32(Layout(line, nullptr));
  if (line.size() > kMaxShapedText) return w;  // long texts are not kept: the cache stays small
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

namespace {

bool DefaultIgnorable(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT); }

bool GraphemeExtend(char32_t c) {
  const auto b = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return b == U_GCB_EXTEND || b == U_GCB_SPACING_MARK || b == U_GCB_ZWJ;
}

bool NonSpacingMark(char32_t c) {
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_NON_SPACING_MARK || t == U_ENCLOSING_MARK;
}

bool RealScript(hb_script_t s) {
  return s != HB_SCRIPT_INVALID && s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

// Runs longer than this are cut at a space, so that a clipped line shapes
// little more than what shows.
constexpr std::size_t kLongRun = 1024;

}  // namespace

void FtFont::Itemize(std::u16string_view line) {
  cps_.clear();
  bool bidi = false, mixed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::uint32_t unit = static_cast<std::uint32_t>(i);
    const std::size_t first = i;
    const CpEntry& e = Lookup(line.data(), line.size(), i);
    char32_t c = line[first];
    if (i != first) c = 0x10000 + ((c - 0xD800) << 10) + (line[i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    bidi |= (e.flags & kBidi) != 0;
    cps_.push_back({c, unit, e});
  }
  MarkEmojiSequences();
  // A character that continues a cluster but comes from another face than
  // the one before it: the cluster's face is chosen as a whole (emoji
  // sequences have theirs already).
  for (std::size_t k = 1; k < cps_.size() && !mixed; ++k) {
    const CpEntry& e = cps_[k].e;
    if (e.face == cps_[k - 1].e.face || (e.flags & kEmoji)) continue;
    mixed = (e.flags & kMark) || GraphemeExtend(cps_[k].c) || DefaultIgnorable(cps_[k].c);
  }
  if (mixed) ClusterFaces(line);
  if (bidi) Levels(line);

  runs_.clear();
  hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
  for (std::size_t k = 0; k < cps_.size(); ++k) {
    const Cp& cp = cps_[k];
    const CpEntry& e = cp.e;
    const bool rtl = (cp.level & 1) != 0;
    const std::uint8_t kind = static_cast<std::uint8_t>((rtl ? (kShape | kRtl) : (e.flags & kShape)) | (e.flags & kEmoji));
    hb_script_t script = HB_SCRIPT_INVALID;
    if (kind & kShape) script = hb_unicode_script(uf, cp.c);
    if (!runs_.empty()) {
      Run& r = runs_.back();
      bool join = false;
      if (cp.level != r.level) {
        join = false;
      } else if (cp.attached) {
        join = true;
      } else if (e.flags & kMark) {
        join = e.face == r.face || faces_[r.face]->CharIndex(cp.c) != 0 || DefaultIgnorable(cp.c);
      } else if (e.flags & kNeutral) {
        join = !(r.kind & kEmoji) &&
               (e.face == r.face || ((r.kind & kShape) && faces_[r.face]->CharIndex(cp.c) != 0));
        if (join && cp.c == u' ' && k - r.begin >= kLongRun) join = false;
      } else {
        join = e.face == r.face && kind == r.kind &&
               !(RealScript(script) && RealScript(r.script) && script != r.script);
      }
      if (join) {
        r.end = k + 1;
        if (e.flags & kMark) r.kind |= kShape;
        if (!RealScript(r.script) && RealScript(script)) r.script = script;
        continue;
      }
    }
    runs_.push_back({k, k + 1, e.face, kind, cp.level, RealScript(script) ? script : HB_SCRIPT_INVALID});
  }

  // Visual order: the runs' levels reordered as the bidi algorithm's rule
  // L2 reorders characters (each run is of one level).
  order_.resize(runs_.size());
  if (bidi && !runs_.empty()) {
    run_levels_.resize(runs_.size());
    for (std::size_t i = 0; i < runs_.size(); ++i) run_levels_[i] = runs_[i].level;
    ubidi_reorderVisual(run_levels_.data(), static_cast<std::int32_t>(runs_.size()), order_.data());
  } else {
    for (std::size_t i = 0; i < runs_.size(); ++i) order_[i] = static_cast<std::int32_t>(i);
  }
}

// Levels by the Unicode bidi algorithm, left-to-right paragraph; ICU's
// levels already hold rule L1 (trailing white space at the paragraph's
// level). Three corrections follow, where ICU 72 and the consortium's own
// test file disagree, or where a removed character would cut a run.
void FtFont::Levels(std::u16string_view line) {
  UErrorCode err = U_ZERO_ERROR;
  if (!bidi_) bidi_ = ubidi_open();
  if (!bidi_) return;
  ubidi_setPara(bidi_, reinterpret_cast<const UChar*>(line.data()), static_cast<std::int32_t>(line.size()), UBIDI_LTR,
                nullptr, &err);
  const UBiDiLevel* levels = U_SUCCESS(err) ? ubidi_getLevels(bidi_, &err) : nullptr;
  if (U_FAILURE(err) || !levels) return;
  for (Cp& cp : cps_) cp.level = levels[cp.unit];
  CorrectLevels(cps_);
}

namespace {

bool Removed(UCharDirection d) {  // taken out by rule X9
  return d == U_BOUNDARY_NEUTRAL || d == U_LEFT_TO_RIGHT_EMBEDDING || d == U_RIGHT_TO_LEFT_EMBEDDING ||
         d == U_LEFT_TO_RIGHT_OVERRIDE || d == U_RIGHT_TO_LEFT_OVERRIDE || d == U_POP_DIRECTIONAL_FORMAT;
}

bool IsolateControl(UCharDirection d) {
  return d == U_LEFT_TO_RIGHT_ISOLATE || d == U_RIGHT_TO_LEFT_ISOLATE || d == U_FIRST_STRONG_ISOLATE ||
         d == U_POP_DIRECTIONAL_ISOLATE;
}

// Whether the first strong character after the isolate initiator at k, up
// to its matching PDI, is right-to-left (rule P2 within the isolate).
bool FirstStrongIsRightToLeft(const std::vector<UCharDirection>& dir, std::size_t k) {
  int depth = 0;
  for (std::size_t j = k + 1; j < dir.size(); ++j) {
    const UCharDirection dj = dir[j];
    if (dj == U_RIGHT_TO_LEFT_ISOLATE || dj == U_LEFT_TO_RIGHT_ISOLATE || dj == U_FIRST_STRONG_ISOLATE) {
      ++depth;
    } else if (dj == U_POP_DIRECTIONAL_ISOLATE) {
      if (depth-- == 0) break;
    } else if (depth == 0 && (dj == U_LEFT_TO_RIGHT || dj == U_RIGHT_TO_LEFT || dj == U_RIGHT_TO_LEFT_ARABIC)) {
      return dj != U_LEFT_TO_RIGHT;
    }
  }
  return false;
}

// Nonspacing marks after a paired bracket resolve with the bracket
// (rule N0's last paragraph); ICU leaves those ending the paragraph
// at its level.
template <typename Cps>
void MarksTakeBracketLevels(Cps& cps, const std::vector<UCharDirection>& dir) {
  const std::size_t n = cps.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (dir[k] != U_DIR_NON_SPACING_MARK) continue;
    std::size_t j = k;
    while (j > 0 && (dir[j - 1] == U_DIR_NON_SPACING_MARK || dir[j - 1] == U_BOUNDARY_NEUTRAL)) --j;
    if (j == 0) continue;
    const auto bpt = u_getIntPropertyValue(static_cast<UChar32>(cps[j - 1].c), UCHAR_BIDI_PAIRED_BRACKET_TYPE);
    if (bpt != U_BPT_NONE) cps[k].level = cps[j - 1].level;
  }
}

// An isolate initiator or its PDI inside a directional override takes
// the override's direction (rules X5a-X5c, X6a); ICU resolves it as a
// neutral. The explicit levels are followed as rules X1-X8 do.
template <typename Cps>
void IsolatesTakeOverrides(Cps& cps, const std::vector<UCharDirection>& dir) {
  const std::size_t n = cps.size();
  struct Entry {
    int level;
    int override;  // 0 none, 1 left-to-right, 2 right-to-left
    bool isolate;
  };
  std::vector<Entry> stack{{0, 0, false}};
  int overflow_isolates = 0, overflow_embeddings = 0, valid_isolates = 0;
  std::size_t last_strong = n;  // past the last character that rule L1 does not reset
  for (std::size_t k = n; k-- > 0;) {
    const UCharDirection d = dir[k];
    if (d != U_WHITE_SPACE_NEUTRAL && !IsolateControl(d) && !Removed(d)) {
      last_strong = k;
      break;
    }
  }
  auto with_override = [&](std::size_t k, const Entry& e) {
    if (e.override == 0 || last_strong == n || k > last_strong) return;
    const bool odd = (e.level & 1) != 0;
    cps[k].level = static_cast<std::uint8_t>(e.override == 1 ? (odd ? e.level + 1 : e.level) : (odd ? e.level : e.level + 1));
  };
  for (std::size_t k = 0; k < n; ++k) {
    const UCharDirection d = dir[k];
    const Entry top = stack.back();
    if (d == U_RIGHT_TO_LEFT_EMBEDDING || d == U_LEFT_TO_RIGHT_EMBEDDING || d == U_RIGHT_TO_LEFT_OVERRIDE ||
        d == U_LEFT_TO_RIGHT_OVERRIDE) {
      const bool rtl = d == U_RIGHT_TO_LEFT_EMBEDDING || d == U_RIGHT_TO_LEFT_OVERRIDE;
      const int level = rtl ? (top.level + 1) | 1 : (top.level + 2) & ~1;
      if (level <= 125 && overflow_isolates == 0 && overflow_embeddings == 0) {
        stack.push_back({level, d == U_LEFT_TO_RIGHT_OVERRIDE ? 1 : d == U_RIGHT_TO_LEFT_OVERRIDE ? 2 : 0, false});
      } else if (overflow_isolates == 0) {
        ++overflow_embeddings;
      }
    } else if (d == U_RIGHT_TO_LEFT_ISOLATE || d == U_LEFT_TO_RIGHT_ISOLATE || d == U_FIRST_STRONG_ISOLATE) {
      with_override(k, top);
      bool rtl = d == U_RIGHT_TO_LEFT_ISOLATE;
      if (d == U_FIRST_STRONG_ISOLATE) rtl = FirstStrongIsRightToLeft(dir, k);
      const int level = rtl ? (top.level + 1) | 1 : (top.level + 2) & ~1;
      if (level <= 125 && overflow_isolates == 0 && overflow_embeddings == 0) {
        ++valid_isolates;
        stack.push_back({level, 0, true});
      } else {
        ++overflow_isolates;
      }
    } else if (d == U_POP_DIRECTIONAL_ISOLATE) {
      if (overflow_isolates > 0) {
        --overflow_isolates;
      } else if (valid_isolates > 0) {
        overflow_embeddings = 0;
        while (!stack.back().isolate) stack.pop_back();
        stack.pop_back();
        --valid_isolates;
      }
      with_override(k, stack.back());
    } else if (d == U_POP_DIRECTIONAL_FORMAT) {
      if (overflow_isolates > 0) {
      } else if (overflow_embeddings > 0) {
        --overflow_embeddings;
      } else if (!top.isolate && stack.size() >= 2) {
        stack.pop_back();
      }
    } else if (d == U_BLOCK_SEPARATOR) {
      stack.assign(1, {0, 0, false});
      overflow_isolates = overflow_embeddings = valid_isolates = 0;
    }
  }
}

// Characters rule X9 removes draw nothing; they take the level of the
// character before them (the first ones: after them), so that they
// never cut a run or reverse one of their own.
template <typename Cps>
void RemovedTakeNeighbourLevels(Cps& cps, const std::vector<UCharDirection>& dir) {
  const std::size_t n = cps.size();
  std::size_t first_kept = 0;
  while (first_kept < n && Removed(dir[first_kept])) ++first_kept;
  for (std::size_t k = 0; k < n; ++k) {
    if (!Removed(dir[k])) continue;
    if (k < first_kept) {
      if (first_kept < n) cps[k].level = cps[first_kept].level;
    } else {
      cps[k].level = cps[k - 1].level;
    }
  }
}

}  // namespace

// The levels ICU resolved, corrected where it departs from the algorithm.
template <typename Cps>
void CorrectLevelsOf(Cps& cps) {
  const std::size_t n = cps.size();
  std::vector<UCharDirection> dir(n);
  bool overrides = false, isolates = false;
  for (std::size_t k = 0; k < n; ++k) {
    dir[k] = u_charDirection(static_cast<UChar32>(cps[k].c));
    overrides |= dir[k] == U_LEFT_TO_RIGHT_OVERRIDE || dir[k] == U_RIGHT_TO_LEFT_OVERRIDE;
    isolates |= IsolateControl(dir[k]);
  }
  MarksTakeBracketLevels(cps, dir);
  if (overrides && isolates) IsolatesTakeOverrides(cps, dir);
  RemovedTakeNeighbourLevels(cps, dir);
}

void FtFont::CorrectLevels(std::vector<Cp>& cps) { CorrectLevelsOf(cps); }

// Each grapheme cluster whose characters come from different faces is drawn
// from one face that has them all: the base's, the main face, one of the
// font's open faces, else the first of fontconfig's list. With none, the
// nonspacing marks the base's face lacks are drawn from their own faces
// over the base (attached), never by a second copy of the base.
void FtFont::ClusterFaces(std::u16string_view line) {
  if (!graphemes_.Starts(line, &starts_)) return;
  std::size_t k = 0;
  for (std::size_t b = 0; b + 1 < starts_.size(); ++b) {
    const std::uint32_t end = starts_[b + 1];
    const std::size_t first = k;
    while (k < cps_.size() && cps_[k].unit < end) ++k;
    if (k - first < 2) continue;
    bool same = true, emoji = false;
    for (std::size_t j = first; j < k; ++j) {
      same = same && cps_[j].e.face == cps_[first].e.face;
      emoji = emoji || (cps_[j].e.flags & kEmoji);
    }
    if (same || emoji) continue;

    const std::u16string key(line.substr(cps_[first].unit, end - cps_[first].unit));
    auto it = cluster_faces_.find(key);
    if (it == cluster_faces_.end()) {
      ClusterFace cf;
      cluster_cps_.clear();
      for (std::size_t j = first; j < k; ++j)
        if (!DefaultIgnorable(cps_[j].c)) cluster_cps_.push_back(cps_[j].c);
      auto has_all = [&](std::uint8_t f) {
        for (char32_t c : cluster_cps_)
          if (faces_[f]->CharIndex(c) == 0) return false;
        return true;
      };
      const std::uint8_t base = cps_[first].e.face;
      if (has_all(base)) cf.face = base;
      for (std::size_t f = 0; cf.face == 0xFF && f < faces_.size(); ++f)
        if (has_all(static_cast<std::uint8_t>(f))) cf.face = static_cast<std::uint8_t>(f);
      if (cf.face == 0xFF && !fallback_family_.empty()) cf.face = FindFallbackFor(cluster_cps_);
      if (cf.face != 0xFF) {
        Face& face = *faces_[cf.face];
        for (std::size_t j = first; j < k; ++j) {
          const std::uint32_t g = face.CharIndex(cps_[j].c);
          cf.glyphs.emplace_back(g, static_cast<std::int16_t>(std::clamp(face.Advance(g), -32768, 32767)));
        }
      }
      // Bounded: clusters from several faces are rare, but texts are not.
      if (cluster_faces_.size() >= 4096) cluster_faces_.clear();
      it = cluster_faces_.emplace(key, std::move(cf)).first;
    }
    const ClusterFace& cf = it->second;
    if (cf.face != 0xFF) {
      for (std::size_t j = first; j < k; ++j) {
        CpEntry& e = cps_[j].e;
        e.face = cf.face;
        e.glyph = cf.glyphs[j - first].first;
        e.adv = cf.glyphs[j - first].second;
      }
      continue;
    }
    const std::uint8_t base = cps_[first].e.face;
    for (std::size_t j = first + 1; j < k; ++j) {
      Cp& cp = cps_[j];
      if (cp.e.face == base) continue;
      if (DefaultIgnorable(cp.c)) {
        cp.e.face = base;  // shaped with the base; its face hides it
      } else if (NonSpacingMark(cp.c) && faces_[base]->CharIndex(cp.c) == 0 && cp.e.glyph != 0) {
        cp.attached = true;
        cp.e.flags |= kShape;
      }
    }
  }
}

std::int64_t FtFont::Layout(std::u16string_view line, std::vector<Placed>* out, std::int64_t stop) {
  if (out) out->clear();
  Itemize(line);
  std::int64_t pen = 0;
  for (const std::int32_t v : order_) {
    if (out && pen >= stop) break;
    const Run& r = runs_[static_cast<std::size_t>(v)];
    if (r.kind & kShape) {
      ShapeRun(line, r, pen, out);
      continue;
    }
    for (std::size_t k = r.begin; k < r.end; ++k) {
      const CpEntry& e = cps_[k].e;
      if (out) out->push_back({e.face, e.glyph, pen, 0, 0, e.adv, cps_[k].unit});
      pen += e.adv;
    }
  }
  return pen;
}

std::vector<std::uint32_t> FtFont::VisualUnits(std::u16string_view line) {
  Itemize(line);
  std::vector<std::uint32_t> out;
  out.reserve(line.size());
  for (const std::int32_t v : order_) {
    const Run& r = runs_[static_cast<std::size_t>(v)];
    const std::uint32_t begin = cps_[r.begin].unit;
    const std::uint32_t end = r.end < cps_.size() ? cps_[r.end].unit : static_cast<std::uint32_t>(line.size());
    if (r.level & 1) {
      for (std::uint32_t u = end; u-- > begin;) out.push_back(u);
    } else {
      for (std::uint32_t u = begin; u < end; ++u) out.push_back(u);
    }
  }
  return out;
}

namespace {

const hb_feature_t kNoKerning = {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};

}  // namespace

// The run's text into the buffer: the code units as they are, or, when the
// run holds marks drawn from other faces, its other code points one by one
// (clusters stay the code units' offsets), with the line around as context.
static void FillBuffer(hb_buffer_t* buf, std::u16string_view line, std::uint32_t begin, std::uint32_t end,
                       bool gaps, const auto& cps, std::size_t cb, std::size_t ce) {
  const auto* text = reinterpret_cast<const std::uint16_t*>(line.data());
  const int n = static_cast<int>(line.size());
  if (!gaps) {
    hb_buffer_add_utf16(buf, text, n, begin, static_cast<int>(end - begin));
    return;
  }
  hb_buffer_add_utf16(buf, text, n, begin, 0);
  for (std::size_t k = cb; k < ce; ++k)
    if (!cps[k].attached) hb_buffer_add(buf, cps[k].c, cps[k].unit);
  hb_buffer_add_utf16(buf, text, n, end, 0);
}

void FtFont::ShapeRun(std::u16string_view line, const Run& r, std::int64_t& pen, std::vector<Placed>* out) {
  Face& face = *faces_[r.face];
  const std::uint32_t begin = cps_[r.begin].unit;
  bool gaps = false;
  for (std::size_t k = r.begin; k < r.end && !gaps; ++k) gaps = cps_[k].attached;
  if (out) {
    // Drawing: the run as shaped with FreeType's glyph functions, from the
    // run cache when it was drawn before.
    const std::vector<ShapedGlyph>& glyphs = ShapeForDrawing(line, r);
    const std::size_t first = out->size();
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
      const ShapedGlyph& s = glyphs[g];
      const std::uint32_t cluster = begin + s.cluster;
      if (s.glyph == 0) {
        // The run's face lacks a character that is a cluster of its own:
        // its own entry (a fallback face) draws it.
        const bool alone = (g == 0 || glyphs[g - 1].cluster != s.cluster) &&
                           (g + 1 == glyphs.size() || glyphs[g + 1].cluster != s.cluster);
        auto it = std::lower_bound(cps_.begin() + static_cast<std::ptrdiff_t>(r.begin),
                                   cps_.begin() + static_cast<std::ptrdiff_t>(r.end), cluster,
                                   [](const Cp& cp, std::uint32_t unit) { return cp.unit < unit; });
        if (alone && it != cps_.begin() + static_cast<std::ptrdiff_t>(r.end) && it->unit == cluster &&
            it->e.glyph != 0 && it->e.face != r.face) {
          out->push_back({it->e.face, it->e.glyph, pen, 0, 0, it->e.adv, cluster});
          pen += it->e.adv;
          continue;
        }
      }
      out->push_back({r.face, s.glyph, pen, s.dx, s.dy, s.adv, cluster});
      pen += s.adv;
    }
    if (gaps) PlaceAttached(r, first, out);
    return;
  }

  // Measuring: the advances alone, through the measuring font and its plan.
  if (!buf_) buf_ = hb_buffer_create();
  hb_buffer_clear_contents(buf_);
  const std::uint32_t end = r.end < cps_.size() ? cps_[r.end].unit : static_cast<std::uint32_t>(line.size());
  FillBuffer(buf_, line, begin, end, gaps, cps_, r.begin, r.end);
  hb_buffer_set_direction(buf_, (r.kind & kRtl) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (RealScript(r.script)) hb_buffer_set_script(buf_, r.script);
  hb_buffer_set_language(buf_, lang_);
  hb_buffer_guess_segment_properties(buf_);
  hb_segment_properties_t props;
  hb_buffer_get_segment_properties(buf_, &props);
  hb_shape_plan_execute(face.MeasurePlan(props, &kNoKerning, 1), face.MeasureFont(), buf_, &kNoKerning, 1);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf_, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf_, &n);
  for (unsigned g = 0; g < n; ++g) {
    if (info[g].codepoint == 0) {
      const bool alone = (g == 0 || info[g - 1].cluster != info[g].cluster) &&
                         (g + 1 == n || info[g + 1].cluster != info[g].cluster);
      auto it = std::lower_bound(cps_.begin() + static_cast<std::ptrdiff_t>(r.begin),
                                 cps_.begin() + static_cast<std::ptrdiff_t>(r.end), info[g].cluster,
                                 [](const Cp& cp, std::uint32_t unit) { return cp.unit < unit; });
      if (alone && it != cps_.begin() + static_cast<std::ptrdiff_t>(r.end) && it->unit == info[g].cluster &&
          it->e.glyph != 0 && it->e.face != r.face) {
        pen += it->e.adv;
        continue;
      }
    }
    pen += face.ShapedAdvance(pos[g].x_advance);
  }
}

const std::vector<ShapedGlyph>& FtFont::ShapeForDrawing(std::u16string_view line, const Run& r) {
  const std::uint32_t begin = cps_[r.begin].unit;
  const std::uint32_t end = r.end < cps_.size() ? cps_[r.end].unit : static_cast<std::uint32_t>(line.size());
  bool gaps = false;
  for (std::size_t k = r.begin; k < r.end && !gaps; ++k) gaps = cps_[k].attached;
  // The key: face, direction, script, the units either side (shaping looks
  // at its neighbours), and the text, attached marks left out.
  run_key_.clear();
  run_key_.push_back(static_cast<char16_t>(r.face));
  run_key_.push_back(static_cast<char16_t>((r.kind & kRtl) ? 1 : 0));
  run_key_.push_back(static_cast<char16_t>(static_cast<std::uint32_t>(r.script) >> 16));
  run_key_.push_back(static_cast<char16_t>(static_cast<std::uint32_t>(r.script) & 0xFFFF));
  run_key_.push_back(begin > 0 ? line[begin - 1] : 0);
  run_key_.push_back(end < line.size() ? line[end] : 0);
  if (!gaps) {
    run_key_.append(line.substr(begin, end - begin));
  } else {
    for (std::size_t k = r.begin; k < r.end; ++k) {
      if (cps_[k].attached) continue;
      const std::uint32_t u1 = k + 1 < cps_.size() ? cps_[k + 1].unit : static_cast<std::uint32_t>(line.size());
      run_key_.push_back(static_cast<char16_t>(0xFFFF));  // a gap marker never equal to text
      run_key_.append(line.substr(cps_[k].unit, u1 - cps_[k].unit));
    }
  }
  if (auto it = run_cache_.find(run_key_); it != run_cache_.end()) return it->second;
  if (auto it = run_cache_old_.find(run_key_); it != run_cache_old_.end()) {
    auto node = run_cache_old_.extract(it);
    run_cache_size_ += node.mapped().size() + 1;
    return run_cache_.insert(std::move(node)).position->second;
  }

  Face& face = *faces_[r.face];
  if (!buf_) buf_ = hb_buffer_create();
  hb_buffer_clear_contents(buf_);
  FillBuffer(buf_, line, begin, end, gaps, cps_, r.begin, r.end);
  hb_buffer_set_direction(buf_, (r.kind & kRtl) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (RealScript(r.script)) hb_buffer_set_script(buf_, r.script);
  hb_buffer_set_language(buf_, lang_);
  hb_buffer_guess_segment_properties(buf_);
  hb_shape(face.hb(), buf_, &kNoKerning, 1);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf_, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf_, &n);
  std::vector<ShapedGlyph> glyphs(n);
  for (unsigned g = 0; g < n; ++g) {
    glyphs[g] = {info[g].codepoint, info[g].cluster - begin, Round26(pos[g].x_offset), Round26(pos[g].y_offset),
                 face.ShapedAdvance(pos[g].x_advance)};
  }
  if (!(r.kind & kEmoji)) SeatStrayMarks(line.substr(begin, end - begin), face, glyphs);
  if (run_cache_size_ >= kRunCacheGlyphs) {
    run_cache_old_.swap(run_cache_);
    run_cache_.clear();
    run_cache_size_ = 0;
  }
  if (n + 1 > kRunCacheGlyphs) {  // a run too long to keep
    shaped_tmp_ = std::move(glyphs);
    return shaped_tmp_;
  }
  run_cache_size_ += n + 1;
  return run_cache_.emplace(run_key_, std::move(glyphs)).first->second;
}

// A face without anchors for a base of another script (a CJK face's
// acute after a Han character) leaves the mark where the pen stood after
// the base, drawn beside it. In a cluster of a base and nonspacing marks
// only, a mark that takes no room and whose ink lies wholly outside the
// base's advance is centred over the base instead, at its own height, as
// shaping without anchors would place it.
void FtFont::SeatStrayMarks(std::u16string_view text, Face& face, std::vector<ShapedGlyph>& glyphs) {
  if (glyphs.size() < 2) return;
  std::vector<std::uint32_t> starts;
  for (const ShapedGlyph& g : glyphs) starts.push_back(g.cluster);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  // Whether the cluster starting at `c` is one base and nonspacing marks.
  auto base_and_marks = [&](std::uint32_t c) {
    const auto next = std::upper_bound(starts.begin(), starts.end(), c);
    const std::size_t stop = next == starts.end() ? text.size() : *next;
    bool first = true, marks = false;
    for (std::size_t i = c; i < stop && i < text.size(); ++i) {
      char32_t ch = text[i];
      if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < stop && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
      if (first) {
        if (NonSpacingMark(ch)) return false;
        first = false;
      } else if (NonSpacingMark(ch)) {
        marks = true;
      } else {
        return false;
      }
    }
    return marks;
  };
  std::int64_t pen = 0;
  std::size_t k = 0;
  while (k < glyphs.size()) {
    // One cluster's glyphs, side by side in visual order.
    std::size_t end = k + 1;
    while (end < glyphs.size() && glyphs[end].cluster == glyphs[k].cluster) ++end;
    std::int64_t base_pen = 0, base_adv = 0, p = pen;
    std::size_t bases = 0;
    for (std::size_t g = k; g < end; ++g) {
      if (glyphs[g].adv > 0) {
        if (bases++ == 0) base_pen = p;
        base_adv = p + glyphs[g].adv - base_pen;  // the base's glyphs, first to last
      }
      p += glyphs[g].adv;
    }
    if (bases > 0 && end - k > bases && base_and_marks(glyphs[k].cluster)) {
      p = pen;
      for (std::size_t g = k; g < end; ++g) {
        ShapedGlyph& s = glyphs[g];
        if (s.adv == 0 && s.glyph != 0) {
          const GlyphBitmap& b = face.Glyph(s.glyph);
          const std::int64_t ink_left = p + s.dx + b.left, ink_right = ink_left + b.width;
          if (b.width > 0 && (ink_left >= base_pen + base_adv || ink_right <= base_pen)) {
            const std::int64_t want = base_pen + base_adv / 2 - (b.left + b.width / 2);
            s.dx = static_cast<std::int32_t>(std::clamp<std::int64_t>(want - p, INT32_MIN / 2, INT32_MAX / 2));
          }
        }
        p += s.adv;
      }
    }
    pen = p;
    k = end;
  }
}

// Marks drawn from their own faces: each centred over its base's glyphs,
// at the height its face draws it, advancing nothing.
void FtFont::PlaceAttached(const Run& r, std::size_t first_glyph, std::vector<Placed>* out) {
  const std::size_t last = out->size();
  const std::uint32_t begin = cps_[r.begin].unit;
  const std::uint32_t end = r.end < cps_.size() ? cps_[r.end].unit : cps_.back().unit + 2;
  // The span of each cluster's glyphs, by the cluster's first unit.
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
  attach_extent_.assign(2 * static_cast<std::size_t>(end - begin), kNone);
  for (std::size_t g = first_glyph; g < last; ++g) {
    const Placed& p = (*out)[g];
    if (p.cluster < begin || p.cluster >= end) continue;
    std::int64_t* e = &attach_extent_[2 * static_cast<std::size_t>(p.cluster - begin)];
    if (e[0] == kNone) e[0] = p.x, e[1] = p.x + p.adv;
    else e[0] = std::min(e[0], p.x), e[1] = std::max(e[1], p.x + p.adv);
  }
  // A mark goes over the cluster that holds its base: the closest cluster
  // start at or before it (shaping merges a base with its own marks).
  std::size_t owner = attach_extent_.size();
  for (std::size_t k = r.begin; k < r.end; ++k) {
    const Cp& cp = cps_[k];
    const std::size_t at = 2 * static_cast<std::size_t>(cp.unit - begin);
    if (!cp.attached) {
      if (attach_extent_[at] != kNone) owner = at;
      continue;
    }
    if (owner == attach_extent_.size()) continue;
    const GlyphBitmap& b = faces_[cp.e.face]->Glyph(cp.e.glyph);
    const std::int64_t centre = (attach_extent_[owner] + attach_extent_[owner + 1]) / 2;
    const std::int64_t origin = centre - b.left - b.width / 2;
    out->push_back({cp.e.face, cp.e.glyph, origin, 0, 0, 0, begin + static_cast<std::uint32_t>(owner / 2)});
  }
}

// The prefix underline under each listed character where its cluster is
// drawn: the span of the glyphs of the cluster that holds it.
void FtFont::Underline(Bitmap& t, const Rect& c, std::int64_t x, std::int32_t top, std::u16string_view line,
                       std::span<const std::size_t> underlined, Color color) {
  const std::size_t n = line.size();
  extent_.assign(2 * (n + 1), 0);
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i <= n; ++i) extent_[2 * i] = kNone;
  for (const Placed& p : placed_) {
    if (p.cluster >= n || p.adv == 0) continue;
    std::int64_t& lo = extent_[2 * p.cluster];
    std::int64_t& hi = extent_[2 * p.cluster + 1];
    if (lo == kNone) lo = p.x, hi = p.x + p.adv;
    else lo = std::min(lo, p.x), hi = std::max(hi, p.x + p.adv);
  }
  std::size_t owner = n;  // the cluster start the units so far belong to
  std::size_t u = 0;
  for (std::size_t i = 0; i < n && u < underlined.size(); ++i) {
    if (extent_[2 * i] != kNone) owner = i;
    while (u < underlined.size() && underlined[u] < i) ++u;
    if (u == underlined.size() || underlined[u] != i) continue;
    if (owner == n) continue;
    std::int64_t lo = extent_[2 * owner], hi = extent_[2 * owner + 1];
    LetterShare(line, owner, i, &lo, &hi);
    Band(t, c, x + lo, x + hi, std::int64_t{top} + metrics_.underline_y, metrics_.underline_thickness, color);
  }
}

// A glyph cluster of several letters and nothing else (a ligature: lam-alef,
// "fi"): the letter at `unit` gets its equal share of the cluster's span,
// counted from the side its run starts on. Clusters with marks or joiners
// (an Indic conjunct, a base with its accents) keep their whole span.
void FtFont::LetterShare(std::u16string_view line, std::size_t owner, std::size_t unit, std::int64_t* lo,
                         std::int64_t* hi) const {
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
  const std::size_t n = line.size();
  std::size_t end = unit + 1;
  while (end < n && end - owner < 64 && extent_[2 * end] == kNone) ++end;
  if (end - owner < 2 || (end < n && extent_[2 * end] == kNone)) return;
  int count = 0, index = -1;
  for (std::size_t j = owner; j < end; ++j) {
    const std::size_t first = j;
    char32_t ch = line[j];
    if (ch >= 0xD800 && ch < 0xDC00 && j + 1 < end && line[j + 1] >= 0xDC00 && line[j + 1] < 0xE000)
      ch = 0x10000 + ((ch - 0xD800) << 10) + (line[++j] - 0xDC00);
    const auto type = u_charType(static_cast<UChar32>(ch));
    if (type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK ||
        type == U_FORMAT_CHAR)
      return;
    if (unit >= first && unit <= j) index = count;
    ++count;
  }
  if (count < 2 || index < 0) return;
  auto cp = std::lower_bound(cps_.begin(), cps_.end(), static_cast<std::uint32_t>(owner),
                             [](const Cp& c, std::uint32_t u) { return c.unit < u; });
  if (cp != cps_.end() && cp->unit == owner && (cp->level & 1)) index = count - 1 - index;
  const std::int64_t w = *hi - *lo, left = *lo;
  *lo = left + w * index / count;
  *hi = left + w * (index + 1) / count;
}

void FtFont::Draw(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
                  Color color, std::span<const std::size_t> underlined) {
  DrawLine(target, clip, x, top, line, color, underlined, false);
}

void FtFont::DrawOnPlain(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
                         Color color, std::span<const std::size_t> underlined) {
  DrawLine(target, clip, x, top, line, color, underlined, true);
}

void FtFont::DrawLine(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
                      Color color, std::span<const std::size_t> underlined, bool plain) {
  const Rect c = target.Clip(clip);
  if (c.left >= c.right || c.top >= c.bottom || line.empty()) return;
  // Underlines and strike lines are left to DrawNow: kept lines are glyphs only.
  if (underlined.empty() && !underline_ && !strike_ && ink_ == nullptr &&
      DrawKept(target, c, x, top, line, color, plain))
    return;
  DrawNow(target, c, x, top, line, color, underlined);
}

const KeptLines::Line* FtFont::KeepLine(std::u16string_view line, Color color, Color back, const Rect& c,
                                        std::int32_t x, std::int32_t top) {
  const std::int64_t cl = std::int64_t{c.left} - x, ct = std::int64_t{c.top} - top;
  const std::int64_t cr = std::int64_t{c.right} - x, cb = std::int64_t{c.bottom} - top;
  const KeptLines::Key key{line, color, back, cl, ct, cr, cb};
  const std::uint64_t hash = KeptLines::Hash(key);
  if (const KeptLines::Line* k = kept_.Find(key, hash)) return k;
  std::uint64_t& slot = seen_[(hash >> 20) % seen_.size()];
  if (slot != hash) {
    slot = hash;
    return nullptr;
  }
  // Drawn onto a scratch bitmap of the clip's size, all `back`, at the
  // same place relative to the clip.
  const std::size_t w = static_cast<std::size_t>(c.right - c.left), h = static_cast<std::size_t>(c.bottom - c.top);
  if (w * h > kKeptClipArea || cl > INT32_MAX || ct > INT32_MAX) return nullptr;
  const auto sx = static_cast<std::int32_t>(-cl), sy = static_cast<std::int32_t>(-ct);
  kept_scratch_.width = static_cast<std::int32_t>(w);
  kept_scratch_.height = static_cast<std::int32_t>(h);
  kept_scratch_.pixels.assign(w * h, back);
  Rect ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  {
    struct Unset {
      Rect*& ink;
      ~Unset() { ink = nullptr; }
    } unset{ink_};
    ink_ = &ink;
    DrawNow(kept_scratch_, Rect{0, 0, kept_scratch_.width, kept_scratch_.height}, sx, sy, line, color, {});
  }
  if (ink.left >= ink.right || ink.top >= ink.bottom) return kept_.Add(key, hash, 0, 0, 0, 0);
  KeptLines::Line* made = kept_.Add(key, hash, std::int64_t{ink.left} - sx, std::int64_t{ink.top} - sy,
                                    std::int64_t{ink.right} - sx, std::int64_t{ink.bottom} - sy);
  const std::size_t iw = static_cast<std::size_t>(ink.right - ink.left);
  Color* to = made->Pixels();
  for (std::int32_t r = ink.top; r < ink.bottom; ++r, to += iw)
    std::memcpy(to, &kept_scratch_.At(ink.left, r), iw * sizeof(Color));
  return made;
}

bool FtFont::DrawKept(Bitmap& t, const Rect& c, std::int32_t x, std::int32_t top, std::u16string_view line,
                      Color color, bool plain) {
  const Color back = t.At(c.left, c.top);
  const KeptLines::Line* k = KeepLine(line, color, back, c, x, top);
  if (k == nullptr) return false;
  if (k->il >= k->ir) return true;  // touches nothing
  // Inside the clip, so on the bitmap. Row by row: the rows copied are
  // done, and from the first row that is not all `back` on, the line is
  // blended (each pixel depends on its own only, so a clip that leaves out
  // the rows above gives the rest exactly as a whole drawing would).
  const auto l = static_cast<std::int32_t>(x + k->il), tp = static_cast<std::int32_t>(top + k->it);
  const auto w = static_cast<std::size_t>(k->ir - k->il);
  const auto h = static_cast<std::int32_t>(k->ib - k->it);
  if (plain) {
    CopyRows(&t.At(l, tp), static_cast<std::size_t>(t.width), k->Pixels(), w, h);
    return true;
  }
  const std::int32_t copied = CopyRowsWhilePlain(&t.At(l, tp), static_cast<std::size_t>(t.width), k->Pixels(), w,
                                                 h, back);
  if (copied == h) return true;
  Rect rest = c;
  rest.top = tp + copied;
  DrawNow(t, rest, x, top, line, color, {});
  return true;
}

void FtFont::DrawNow(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
                     Color color, std::span<const std::size_t> underlined) {
  const Rect c = target.Clip(clip);
  if (c.left >= c.right || c.top >= c.bottom || line.empty()) return;
  const std::int64_t baseline = std::int64_t{top} + metrics_.ascent;
  // Glyphs reach at most about an em beyond their advance box.
  const std::int64_t reach = 2 * std::int64_t{faces_[0]->px()} + 2;
  const std::int64_t stop = std::int64_t{c.right} - x + reach;

  bool plain = true;
  for (std::size_t i = 0; i < line.size() && plain; ++i) plain = !(Lookup(line.data(), line.size(), i).flags & kShape);
  std::int64_t width = 0;
  if (plain) {
    std::int64_t pen = x;
    std::size_t u = 0;
    plain_underlines_.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
      const std::size_t first = i;
      const CpEntry& e = Lookup(line.data(), line.size(), i);
      if (pen - reach < c.right && pen + e.adv + reach > c.left) {
        Blit(target, c, *faces_[e.face], e.glyph, pen, baseline, color);
      }
      while (u < underlined.size() && underlined[u] < first) ++u;
      if (u < underlined.size() && underlined[u] <= i) plain_underlines_.emplace_back(pen, pen + e.adv);
      pen += e.adv;
      if (pen - x >= stop) break;  // nothing further shows
    }
    width = pen - x;
  } else {
    width = Layout(line, &placed_, stop);
    for (const Placed& g : placed_) {
      const std::int64_t gx = x + g.x + g.dx;
      if (gx - reach < c.right && gx + reach > c.left) {
        Blit(target, c, *faces_[g.face], g.glyph, gx, baseline - g.dy, color);
      }
    }
  }
  Lines(target, c, x, top, width, color);
  if (underlined.empty()) return;
  if (!plain) {
    Underline(target, c, x, top, line, underlined, color);
    return;
  }
  const std::int64_t y = std::int64_t{top} + metrics_.underline_y;
  for (const auto& [x0, x1] : plain_underlines_) Band(target, c, x0, x1, y, metrics_.underline_thickness, color);
}

}  // namespace gm::platform::ft
