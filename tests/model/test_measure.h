// Measuring for model tests: 7 pixels a unit (8 in bold) plus one, by the
// widest line, so widths can be stated without fonts.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace gm::model {

inline std::int32_t FixedWidth(std::u16string_view text, bool bold) {
  std::size_t widest = 0, line = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      widest = std::max(widest, line);
      line = 0;
    } else {
      ++line;
    }
  }
  widest = std::max(widest, line);
  return static_cast<std::int32_t>(widest) * (bold ? 8 : 7) + 1;
}

}  // namespace gm::model
