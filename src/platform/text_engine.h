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
  // A bound on widths: every line whose code units all lie in [lo, hi]
  // measures at most `advance` pixels a unit (never less than 0). lo is
  // above CR and LF. advance < 0: no bound.
  struct UnitBound {
    char16_t lo = 0x20, hi = 0;
    std::int32_t advance = -1;
  };
  virtual UnitBound WidestUnit() { return {}; }
  // A snapshot for measuring on other threads; nullptr where the font has none.
  virtual std::shared_ptr<const LineSnapshot> Snapshot() { return nullptr; }
  // Grows whenever a snapshot made now would tell lines that one made before could not.
  virtual std::uint64_t SnapshotVersion() const { return 0; }
};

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
// cached realised fonts can be dropped.
std::uint64_t TextEngineEpoch();

std::unique_ptr<TextEngine> MakeFreeTypeEngine();
std::unique_ptr<TextEngine> MakeFixedMetricsEngine();

}  // namespace gm::platform
