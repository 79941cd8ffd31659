// The measuring helpers the control calls: width or height of a text in the
// current font of a device context, plus one; and the selection fill colour
// derived from the background and text colours.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/types.h"

namespace gm::platform {

// hdc 0 measures against the screen's device context (the default font).
// Without single_line, CR LF, CR and LF each start a new line. An unknown
// handle measures as the empty text.
std::int32_t TextWidthU(HDC hdc, std::u16string_view text, bool single_line = false);
std::int32_t TextHeightU(HDC hdc, std::u16string_view text, bool single_line = false);

Color ContrastColor(Color background, Color text);

}  // namespace gm::platform
