// Where each code point's glyph comes from. A code point's entry (glyph,
// face, whole-pixel advance, script flags) is made once per font, the first
// time a line holds it:
//  1. the main face, when its character map has the code point;
//  2. else the first face of fontconfig's fallback list, sorted once per font
//     against the font's own pattern, whose charset covers it; the faces
//     opened on the way join the font's face list (at most 255 faces);
//  3. else the main face's .notdef.
// A character shown as emoji by default (Emoji_Presentation) comes from the
// colour face before all of these, when it has the character. A line's
// emoji sequences (a flag, a keycap, a family, VS16 after a text character)
// are marked when it is laid out: all their code points go to the colour
// face, to be shaped there as one run.
#include <unicode/uchar.h>

#include "text/emoji_sequence.h"
#include "text/text_engine_ft_internal.h"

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
  std::uint32_t glyph = 0;
  if (c >= 0x80 && HasEmojiPresentation(c) && EmojiFace() >= 0) {
    const auto face = static_cast<std::uint8_t>(emoji_face_);
    if ((glyph = faces_[face]->CharIndex(c)) != 0) {
      e.face = face;
      e.flags |= kEmoji;
      // Flags are pairs, and skin tones join the emoji before them.
      if (IsEmojiComponent(c)) e.flags |= kShape;
    }
  }
  if (glyph == 0) glyph = faces_[0]->CharIndex(c);
  if (glyph == 0 && !fallback_family_.empty()) {
    const auto [face, g] = FindFallback(c);
    if (g != 0) {
      e.face = face;
      glyph = g;
    }
  }
  e.glyph = glyph;
  e.adv = static_cast<std::int16_t>(std::clamp(faces_[e.face]->Advance(glyph), -32768, 32767));
  // A default-ignorable character drawn plain (a soft hyphen inside a line,
  // a word joiner, a byte-order mark) shows nothing and takes no room, as
  // shaping hides it: many faces draw U+00AD as a hyphen.
  if (!(e.flags & kShape) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
    e.face = 0;
    e.glyph = faces_[0]->CharIndex(u' ');
    e.adv = 0;
  }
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

namespace gm::platform::ft {

int FtFont::EmojiFace() {
  if (emoji_face_ != kEmojiUnknown) return emoji_face_;
  emoji_face_ = -1;
  if (faces_[0]->color()) return emoji_face_ = 0;  // the font is a colour face itself
  std::string file = engine_->emoji_face_file();
  int index = 0;
  if (file.empty() && !fallback_family_.empty()) {
    FcConfig* config = engine_->Fontconfig();
    if (!config) return -1;
    FcPattern* p = MakePattern(config, "emoji", FC_WEIGHT_REGULAR, false, "und-zsye");
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(config, p, &res);
    FcPatternDestroy(p);
    if (!m) return -1;
    FcBool color = FcFalse;
    FcChar8* s = nullptr;
    if (FcPatternGetBool(m, FC_COLOR, 0, &color) == FcResultMatch && color &&
        FcPatternGetString(m, FC_FILE, 0, &s) == FcResultMatch) {
      file = reinterpret_cast<const char*>(s);
      if (FcPatternGetInteger(m, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    FcPatternDestroy(m);
  }
  if (file.empty()) return -1;
  std::size_t k = 0;
  while (k < faces_.size() && !(faces_[k]->file() == file && faces_[k]->index() == index)) ++k;
  if (k == faces_.size()) {
    if (faces_.size() >= 255) return -1;
    Face* f = engine_->OpenFace(file, index, faces_[0]->px(), false, false);
    if (!f || !f->color()) return -1;
    faces_.push_back(f);
  }
  emoji_face_ = static_cast<int>(k);
  return emoji_face_;
}

void FtFont::MarkEmojiSequences() {
  std::size_t k = 0;
  while (k < cps_.size() && !MayStartEmoji(cps_[k].c)) ++k;
  if (k == cps_.size() || EmojiFace() < 0) return;
  emoji_cps_.clear();
  for (const Cp& cp : cps_) emoji_cps_.push_back(cp.c);
  const auto ef = static_cast<std::uint8_t>(emoji_face_);
  Face& face = *faces_[ef];
  const std::size_t n = emoji_cps_.size();
  while (k < n) {
    if (!MayStartEmoji(emoji_cps_[k])) {
      ++k;
      continue;
    }
    const EmojiSequence s = EmojiSequenceAt(emoji_cps_.data(), n, k);
    if (s.length == 0) {
      ++k;
      continue;
    }
    CpEntry& base = cps_[k].e;
    if (!s.emoji && (base.flags & kEmoji)) {
      // An emoji asked for as text (VS15): the main face's glyph, when it has one.
      if (const std::uint32_t g = faces_[0]->CharIndex(emoji_cps_[k])) {
        base.face = 0;
        base.glyph = g;
        base.adv = static_cast<std::int16_t>(std::clamp(faces_[0]->Advance(g), -32768, 32767));
        base.flags = static_cast<std::uint8_t>(base.flags & ~kEmoji);
      }
    } else if (s.emoji && face.CharIndex(emoji_cps_[k]) != 0) {
      for (std::size_t j = k; j < k + s.length; ++j) {
        CpEntry& e = cps_[j].e;
        // A part the colour face lacks keeps its own face (and so its own run).
        if (const std::uint32_t g = face.CharIndex(emoji_cps_[j])) {
          e.face = ef;
          e.glyph = g;
          e.adv = static_cast<std::int16_t>(std::clamp(face.Advance(g), -32768, 32767));
        }
        e.flags |= kShape | kEmoji;
      }
    }
    k += s.length;
  }
}

}  // namespace gm::platform::ft
