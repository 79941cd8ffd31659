/// @file
/// Text measured and drawn as the control measures and draws its cells, for
/// what a host draws beside the control itself: a tooltip, a status or find
/// bar. One line at a time, into pixels of the surface's format.
#pragma once
#include <cstdint>
#include <string_view>

#include "gridmantle/font.h"
#include "gridmantle/types.h"

namespace gm {

/// Pixels a host draws into, in kSurfacePixelFormat (0x00BBGGRR); the host owns them.
struct PixelView {
  std::uint32_t* pixels = nullptr;  ///< the top-left pixel
  std::int32_t width = 0;           ///< pixels in a row
  std::int32_t height = 0;          ///< rows
  std::int32_t pitch = 0;           ///< bytes from the start of one row to the next, at least width × 4
};

/// The height of one line of text in a font, in pixels.
/// @param font the font's attributes
/// @return the line height (the control's rows are this plus their padding); 0 when no face can be found
std::int32_t TextLineHeight(const FontAttrs& font);

/// The width of one line of text, in pixels, as the control measures its texts.
/// @param font the font's attributes
/// @param line the text; a line break in it counts as a space, as in a one-line cell
/// @return the width in pixels, 0 or more
std::int32_t TextLineWidth(const FontAttrs& font, std::u16string_view line);

/// Draws one line of text, blending its glyphs over the pixels already there.
/// @param target where to draw; nothing outside it is touched
/// @param x the left edge of the text, in target pixels (may lie outside)
/// @param top the top of the line, in target pixels (may lie outside)
/// @param font the font's attributes (underline and strikethrough included)
/// @param line the text; a line break in it is drawn as a space
/// @param color the text colour, 0x00BBGGRR
void DrawTextLine(const PixelView& target, std::int32_t x, std::int32_t top, const FontAttrs& font,
                  std::u16string_view line, Color color);

/// Switches every font of the process, the controls' and these functions',
/// to the fixed-metrics text engine or back to the real one: lines of
/// Size × 4 / 3 pixels and every code unit as wide as seven twelfths of
/// that, drawn as blocks, so that pictures and layouts do not depend on
/// the fonts installed.
/// @param on true for fixed metrics, false for the real engine (the default)
void UseFixedMetrics(bool on);

}  // namespace gm
