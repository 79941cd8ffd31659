// Where each code point's glyph comes from. A code point's entry (glyph,
// face, whole-pixel advance, script flags) is made once per font, the first
// time a line holds it:
//  1. the main face, when its character map has the code point;
//  2. else the first face of fontconfig's fallback list, sorted once per font
//     against the font's own pattern, whose charset covers it; the faces
//     opened on the way join the font's face list (at most 255 faces);
//  3. else the main face's .notdef.
#include "platform/text_engine_ft_internal.h"

namespace gm::platform::ft {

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
  cluster_cps_.assign(1, c);
  const std::uint8_t k = FindFallbackFor(cluster_cps_);
  if (k == 0xFF) return {0, 0};
  return {k, faces_[k]->CharIndex(c)};
}

// The same for every one of several code points at once: the face of a
// grapheme cluster.
std::uint8_t FtFont::FindFallbackFor(const std::vector<char32_t>& want) {
  if (!sorted_loaded_) {
    sorted_loaded_ = true;
    if (FcConfig* config = engine_->Fontconfig()) {
      FcPattern* p = MakePattern(config, fallback_family_, fc_weight_, italic_, fc_lang_);
      FcResult res = FcResultNoMatch;
      sorted_ = FcFontSort(config, p, FcTrue, nullptr, &res);
      FcPatternDestroy(p);
    }
  }
  if (!sorted_ || want.empty()) return 0xFF;
  for (int i = 0; i < sorted_->nfont; ++i) {
    FcPattern* p = sorted_->fonts[i];
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch) continue;
    bool covers = true;
    for (char32_t c : want) covers = covers && FcCharSetHasChar(cs, c);
    if (!covers) continue;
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
      if (faces_.size() >= 255) return 0xFF;
      Face* f = engine_->OpenFace(path, index, faces_[0]->px(), bold_ && weight < FC_WEIGHT_DEMIBOLD,
                                  italic_ && slant == FC_SLANT_ROMAN);
      if (!f) continue;
      faces_.push_back(f);
    }
    bool has = true;
    for (char32_t c : want) has = has && faces_[k]->CharIndex(c) != 0;
    if (has) return static_cast<std::uint8_t>(k);
  }
  return 0xFF;
}

}  // namespace gm::platform::ft
