// Text engines: turn a font's attributes into line metrics, advances and
// glyph pixels. Two stand behind this interface: the real one (FreeType,
// HarfBuzz, fontconfig) and the fixed-metrics one whose numbers are exact by
// definition, for layout tests. The engine is chosen per process.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/bitmap.h"
#include "platform/font.h"
#include "platform/types.h"

namespace gm::platform {

struct LineMetrics {
  std::int32_t height = 0;   // ascender + descender, rounded: one line of text
  std::int32_t ascent = 0;   // baseline offset from the line's top
  std::int32_t underline_y = 0;      // offset of the underline from the line's top
  std::int32_t underline_thickness = 1;
  std::int32_t strike_y = 0;         // offset of the strikethrough from the line's top
  std::int32_t strike_thickness = 1;
};

// Measures lines as its font's Advance does, from what the font knew when
// the snapshot was made, so that other threads may measure with it while
// the font goes on being used on its own thread. -1 for a line it cannot
// tell: the font itself measures that one.
class LineSnapshot {
 public:
  virtual ~LineSnapshot() = default;
  virtual std::int32_t Advance(std::u16string_view line) const = 0;
  // True when Advance is -1 for every line that holds CR or LF, so a caller
  // that wants such lines left to the font need not look for them first.
  bool MarksLineBreaks() const { return marks_line_breaks_; }
  // Where not nullptr: Advance(line) is FlatTableAdvance(FlatTable(), line)
  // for every line, so a caller measuring many sums the table itself
  // rather than making a call for each.
  const std::uint16_t* FlatTable() const { return flat_table_; }

 protected:
  bool marks_line_breaks_ = false;
  const std::uint16_t* flat_table_ = nullptr;
};

// A font realised at one set of attributes. Owned and cached by its engine;
// the pointer stays valid for the engine's lifetime.
class RealFont {
 public:
  virtual ~RealFont() = default;
  virtual const LineMetrics& Metrics() const = 0;
  // Width in pixels of one line of UTF-16 text (no line breaks inside; lone
  // surrogates count as U+FFFD). No kerning.
  virtual std::int32_t Advance(std::u16string_view line) = 0;
  // Draws one line with the line's top-left at (x, top), blending glyph
  // coverage in `color` into `target`, nothing outside `clip`. Underline and
  // strikethrough of the font are drawn too, and the characters whose first
  // code units are listed in `underlined` (ascending) are underlined where
  // they are drawn (the prefix underline of "&x").
  virtual void Draw(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top,
                    std::u16string_view line, Color color, std::span<const std::size_t> underlined) = 0;
  void Draw(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top, std::u16string_view line,
            Color color) {
    Draw(target, clip, x, top, line, color, {});
  }
  // As Draw, for a caller that vouches that the target under `clip` is all
  // the colour of the clip's top-left pixel wherever this line's pixels are
  // still to show after what the caller draws next: the font need not look
  // at the pixels under the line before it copies a kept line there.
  virtual void DrawOnPlain(Bitmap& target, const Rect& clip, std::int32_t x, std::int32_t top,
                           std::u16string_view line, Color color, std::span<const std::size_t> underlined) {
    Draw(target, clip, x, top, line, color, underlined);
  }
  // A bound on widths: every line whose code units all lie in [lo, hi]
  // measures at most `advance` pixels a unit (never less than 0). lo is
  // above CR and LF. advance < 0: no bound.
  struct UnitBound {
    char16_t lo = 0x20, hi = 0;
    std::int32_t advance = -1;
  };
  virtual UnitBound WidestUnit() { return {}; }
  // Where the font keeps one: per BMP code unit, its plain advance (below
  // kFlatPlain) or a mark (kFlatMarked or more), such that Advance(line) is
  // FlatTableAdvance(table, line) whenever that is not -1. The table lives
  // as long as the font; Advance may turn marks into plain entries.
  static constexpr std::uint16_t kFlatPlain = 0x2000, kFlatMarked = 0x8000;
  virtual const std::uint16_t* FlatAdvances() const { return nullptr; }
  // A snapshot for measuring on other threads; nullptr where the font has none.
  virtual std::shared_ptr<const LineSnapshot> Snapshot() { return nullptr; }
  // Grows whenever a snapshot made now would tell lines that one made before could not.
  virtual std::uint64_t SnapshotVersion() const { return 0; }
};

// The sum of a line's entries in a flat advance table (RealFont::FlatAdvances),
// clamped to int32, or -1 when one of them is marked. Four units a step (a
// mark makes their sum reach kFlatMarked); the last one to three are added
// without branches, as lengths vary from line to line.
inline std::int32_t FlatTableAdvance(const std::uint16_t* t, std::u16string_view line) {
  // Which of the three last lanes still count, by how many units are left.
  static constexpr std::uint32_t kKeep[4][3] = {{0, 0, 0}, {0, 0, ~0u}, {0, ~0u, ~0u}, {~0u, ~0u, ~0u}};
  constexpr std::uint32_t kMarked = RealFont::kFlatMarked;
  const char16_t* p = line.data();
  const std::size_t n = line.size();
  std::uint64_t w = 0;
  std::size_t r;
  char16_t x, y, z;  // the last lanes
  if (n >= 4) {
    std::size_t i = 0;
    for (; n - i >= 4; i += 4) {
      const std::uint32_t s = t[p[i]] + t[p[i + 1]] + t[p[i + 2]] + t[p[i + 3]];
      if (s >= kMarked) return -1;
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
  if (s >= kMarked) return -1;
  const std::uint64_t total = w + s;
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(total);
}

class TextEngine {
 public:
  virtual ~TextEngine() = default;
  virtual RealFont* Realize(const FontAttrs& attrs) = 0;
};

// The process-wide engine. The real engine is the default; SetFixedMetrics(true)
// switches every font of the process to the fixed-metrics engine.
TextEngine& CurrentTextEngine();
void SetFixedMetrics(bool on);
bool FixedMetrics();
// Changes whenever the engine behind CurrentTextEngine() changes, so that
// cached realised fonts can be dropped. Inline: the list reads it for every
// row it appends.
namespace detail {
extern std::uint64_t g_text_engine_epoch;
}
inline std::uint64_t TextEngineEpoch() { return detail::g_text_engine_epoch; }

std::unique_ptr<TextEngine> MakeFreeTypeEngine();
std::unique_ptr<TextEngine> MakeFixedMetricsEngine();

}  // namespace gm::platform
