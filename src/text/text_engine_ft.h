// The FreeType engine's own knobs, beyond MakeFreeTypeEngine(): pinning the
// face by file (so that exact numbers do not depend on what fontconfig
// prefers) and a look at which face and glyph each character comes from.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_engine.h"

namespace gm::platform {

struct FreeTypeEngineOptions {
  // Regular face for every font name; empty lets fontconfig choose by Name.
  std::string face_file;
  // With face_file: the face for bold fonts; empty means synthetic emboldening.
  std::string bold_face_file;
  // Glyphs missing from the face come from fontconfig's fallback list.
  bool fallback = true;
};

std::unique_ptr<TextEngine> MakeFreeTypeEngine(const FreeTypeEngineOptions& options);

struct GlyphSource {
  std::string file;         // font file the glyph is taken from
  int face_index = 0;       // face in that file (collections hold several)
  std::uint32_t glyph = 0;  // glyph index in that face; 0 is .notdef
  std::int64_t x = 0;       // where it is drawn, from the line's left edge
  std::uint32_t cluster = 0;  // first code unit of the characters it draws
};

// The glyphs one line is drawn with, in visual order. Empty for a font that
// does not come from the FreeType engine.
std::vector<GlyphSource> DescribeGlyphs(RealFont& font, std::u16string_view line);

// How each glyph of DescribeGlyphs(font, line) draws, in the same order:
// whether it draws any pixel, and whether as a colour picture.
struct GlyphInk {
  bool ink = false;
  bool color = false;
};
std::vector<GlyphInk> DescribeInk(RealFont& font, std::u16string_view line);

// Advance by the per-code-point entries and shaping alone, without the flat
// table and the shaped-width cache Advance uses; for tests that compare the
// two. -1 for a font of another engine.
std::int32_t AdvanceByEntries(RealFont& font, std::u16string_view line);

// Width as drawing lays the line out: shaped runs through HarfBuzz on
// FreeType's glyph functions, the reference for the measuring path's
// cached advances. -1 for a font of another engine.
std::int32_t AdvanceAsDrawn(RealFont& font, std::u16string_view line);

// The line's code units in the order the engine places them, left to right:
// the bidi algorithm's reordering (left-to-right paragraph) as the layout
// applies it to its runs. Empty for a font of another engine.
std::vector<std::uint32_t> VisualOrder(RealFont& font, std::u16string_view line);

// Where the engine's grapheme clusters start: code unit offsets, ascending,
// 0 first, then line.size().
std::vector<std::uint32_t> GraphemeStarts(std::u16string_view line);

// File of the font's main face ("" for a font of another engine).
std::string MainFaceFile(const RealFont& font);

// Pins the colour face emoji are drawn from, for fonts the engine realises
// from now on. Without it: fontconfig's "emoji" family when that is a
// colour face and fallback is on, else none (emoji then fall back like any
// other character). No effect on an engine of another kind.
void SetEmojiFaceFile(TextEngine& engine, const std::string& file);

// File of the colour face the font draws emoji from ("" when none).
std::string EmojiFaceFile(RealFont& font);

// Bytes of scaled colour pictures the font's colour face keeps.
std::size_t ColorGlyphCacheBytes(RealFont& font);

}  // namespace gm::platform
