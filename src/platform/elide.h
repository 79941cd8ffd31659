// A line too wide for its box, shortened at grapheme clusters to end in
// "…" (at its logical end, or in its middle), as list views do.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gm::platform {

class RealFont;

enum class Elision : std::uint8_t { kEnd, kMiddle };

// What ElideLine kept: the line's first `head` units, then "…" (with a
// zero-width joiner beside it where a cursive letter would otherwise lose
// its join), then the units from `tail` on (tail = the line's size when
// only the head is kept).
struct ElidedLine {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::u16string text;
  std::size_t head = 0;
  std::size_t tail = 0;
  std::size_t line_size = 0;
  // Where unit i of the line is in `text`; npos for a unit left out.
  std::size_t Map(std::size_t i) const {
    if (i < head) return i;
    if (i >= tail && i < line_size) return i - tail + (text.size() - (line_size - tail));
    return npos;
  }
};

// False, leaving *out alone, when the line fits in `width` pixels as it is
// or when "…" alone does not: it is then drawn cut, as without an ellipsis.
// Otherwise *out holds the most clusters (from the start; in the middle
// mode, from both ends, one at a time, the start first) that fit with "…",
// each candidate measured as the whole line it would draw.
bool ElideLine(RealFont& font, std::u16string_view line, std::int32_t width, Elision how, ElidedLine* out);

}  // namespace gm::platform
