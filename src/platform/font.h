// The font object is the public gm::Font, shared between the host and the
// control; the platform layer names it here.
#pragma once
#include "gridmantle/font.h"

namespace gm::platform {
using gm::Font;
using gm::FontAttrs;
inline constexpr std::int64_t kSizeScale = kFontSizeScale;
}  // namespace gm::platform
