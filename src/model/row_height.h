// The row height, measured one way wherever it is set (the creation
// sequence, the repaint, the font and the stored properties): TextHeightU
// of kRowHeightSample in the surface's font, and the cell padding.
#pragma once
#include <cstdint>

#include "model/sizes.h"
#include "platform/measure.h"

namespace gm::model {

// TextHeightU(hdc, kRowHeightSample, False).
inline std::int32_t SampleTextHeight(platform::HDC hdc) { return platform::TextHeightU(hdc, kRowHeightSample, false); }
// The row height in the font of the device context `hdc`, with the cell
// padding of the measures `k` (the list's scale).
inline std::int32_t RowHeightFor(platform::HDC hdc, const Measures& k = Measures{}) {
  return static_cast<std::int32_t>(RowHeightOf(SampleTextHeight(hdc), k));
}

}  // namespace gm::model
