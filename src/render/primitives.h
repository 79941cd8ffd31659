// The control's drawing operations on a surface, built from the platform's
// device-context calls: a text in a box, a filled box, a line.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/gdi.h"
#include "platform/surface.h"
#include "platform/types.h"

namespace gm::render {

enum class HAlign : std::uint32_t { Left = platform::DT_LEFT, Center = platform::DT_CENTER };
enum class VAlign : std::uint32_t { Top = platform::DT_TOP, Center = platform::DT_VCENTER };
// How a single line too wide for its box ends: cut at the box, or
// shortened to "…" at its end or in its middle.
enum class TextEnd : std::uint32_t {
  Cut = 0,
  EndEllipsis = platform::DT_END_ELLIPSIS,
  MiddleEllipsis = platform::DT_MIDDLE_ELLIPSIS,
};

// Header texts are bold whatever the font says: makes the surface's font bold
// for this object's life, then puts it back as it was (Bold and the Weight
// that goes with it), whatever happens in between.
class BoldHeaderFont {
 public:
  explicit BoldHeaderFont(platform::Surface& pic)
      : pic_(pic), bold_(pic.FontAttributes().Bold), weight_(pic.FontAttributes().Weight) {
    pic_.SetFontBold(true);
  }
  ~BoldHeaderFont() {
    pic_.SetFontWeight(weight_);
    if (pic_.FontAttributes().Bold != bold_) pic_.SetFontBold(bold_);
  }
  BoldHeaderFont(const BoldHeaderFont&) = delete;
  BoldHeaderFont& operator=(const BoldHeaderFont&) = delete;

 private:
  platform::Surface& pic_;
  bool bold_;
  std::int16_t weight_;
};

// Draws text clipped to the box (left, top, width, height), glyphs only (the
// background stays). An ampersand underlines the next character. A colour
// with the top bit set (a system colour) keeps the surface's current text
// colour; any other colour becomes the surface's text colour and stays so.
void DrawTextBox(platform::Surface& surface, std::u16string_view text, std::int32_t left, std::int32_t top,
                 std::int32_t width, std::int32_t height, HAlign halign, VAlign valign, platform::Color color);
// The same, clipped to the box's columns and to the rows clip_top to
// clip_bottom - 1 instead of the box's: a cell's text may use the padding of
// its row above and below the line.
void DrawTextBox(platform::Surface& surface, std::u16string_view text, std::int32_t left, std::int32_t top,
                 std::int32_t width, std::int32_t height, HAlign halign, VAlign valign, platform::Color color,
                 std::int32_t clip_top, std::int32_t clip_bottom, TextEnd end = TextEnd::Cut);

// Many texts in one colour, each as the clipped DrawTextBox with HAlign::Left
// and VAlign::Top draws it, the transparent mode and the text colour set
// once for all of them (and the mode put back at the end) instead of once
// a text: a repaint's cells.
class TextRun {
 public:
  TextRun(platform::Surface& surface, platform::Color color);
  ~TextRun();
  TextRun(const TextRun&) = delete;
  TextRun& operator=(const TextRun&) = delete;
  void Draw(std::u16string_view text, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
            std::int32_t clip_top, std::int32_t clip_bottom, TextEnd end = TextEnd::Cut);

 private:
  platform::HDC hdc_;
  int previous_mode_;
};

// Fills the box with both corners inside it, in whatever order they come.
void FillBox(platform::Surface& surface, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
             platform::Color color);

// A solid line of the given pen width; the end point is not drawn.
void DrawLine(platform::Surface& surface, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t width, platform::Color color);

// The control's border lines: a line of pen width 2 in `border`, then one of
// width 1 in `back` over it, as two DrawLine calls would leave them (the
// border colour in the row above a horizontal line, in the column left of a
// vertical one; the back colour on the line), written straight into the
// pixels, and the pen left where the second line would leave it.
// Horizontal: row y from x = 0 to x_end (not drawn); row y is not written
// when the caller knows it holds `back` there already.
// A line `thickness` pixels thick (a scale above 1) is that many rows of
// `back` ending on row y and as many of `border` above them (columns
// ending on x and left of them).
void DrawBorderRow(platform::Surface& surface, std::int32_t y, std::int32_t x_end, platform::Color border,
                   platform::Color back, bool row_holds_back = false, std::int32_t thickness = 1);
// Vertical, at each x of xs in turn, over the pixel rows y0 to y1 (not drawn).
void DrawBorderColumns(platform::Surface& surface, std::span<const std::int32_t> xs, std::int32_t y0, std::int32_t y1,
                       platform::Color border, platform::Color back, std::int32_t thickness = 1);

}  // namespace gm::render
