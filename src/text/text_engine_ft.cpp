// The real text engine: fontconfig picks the face, FreeType rasterises,
// HarfBuzz shapes the runs that need it. The engine's parts and the flow of
// one line are mapped in text_engine_ft_internal.h.
//
// This file: a font's attributes to a realised font.
//  1. The size in points becomes a pixel size, the weight and Bold a face
//     weight, the Charset a language; realised fonts are kept by all of these.
//  2. The main face: the pinned face file when there is one, else the face
//     fontconfig matches for the Name (an unknown name gives the default
//     family), else, when no font file opens at all, the fixed-metrics engine.
//  3. Faces are opened once per file, index, size and synthetic style, and
//     shared by the fonts that use them.
#include "text/text_engine_ft_internal.h"

#include <cstdlib>

namespace gm::platform {
namespace ft {
namespace {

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

}  // namespace

std::vector<FtEngine*>& LiveEngines() {
  static auto* live = [] {
    std::atexit(ReleaseLiveEngines);
    return new std::vector<FtEngine*>;
  }();
  return *live;
}

void ReleaseLiveEngines() {
  for (FtEngine* e : LiveEngines()) e->ReleaseFontconfig();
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

}  // namespace ft

using ft::FtEngine;
using ft::FtFont;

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

std::vector<std::uint32_t> VisualOrder(RealFont& font, std::u16string_view line) {
  if (auto* f = dynamic_cast<FtFont*>(&font)) return f->VisualUnits(line);
  return {};
}

std::vector<std::uint32_t> GraphemeStarts(std::u16string_view line) {
  static ft::Graphemes graphemes;
  std::vector<std::uint32_t> out;
  if (!graphemes.Starts(line, &out)) {
    out.clear();
    for (std::uint32_t i = 0; i <= line.size(); ++i) out.push_back(i);
  }
  return out;
}

std::string MainFaceFile(const RealFont& font) {
  if (const auto* f = dynamic_cast<const FtFont*>(&font)) return f->MainFile();
  return {};
}

std::vector<GlyphInk> DescribeInk(RealFont& font, std::u16string_view line) {
  if (auto* f = dynamic_cast<FtFont*>(&font)) return f->DescribeInk(line);
  return {};
}

void SetEmojiFaceFile(TextEngine& engine, const std::string& file) {
  if (auto* e = dynamic_cast<ft::FtEngine*>(&engine)) e->set_emoji_face_file(file);
}

std::string EmojiFaceFile(RealFont& font) {
  if (auto* f = dynamic_cast<FtFont*>(&font)) {
    if (const ft::Face* face = f->EmojiFaceOrNull()) return face->file();
  }
  return {};
}

std::size_t ColorGlyphCacheBytes(RealFont& font) {
  if (auto* f = dynamic_cast<FtFont*>(&font)) {
    if (const ft::Face* face = f->EmojiFaceOrNull()) return face->ColorCacheBytes();
  }
  return 0;
}

}  // namespace gm::platform
