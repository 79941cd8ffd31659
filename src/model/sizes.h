// The control's fixed measures in pixels, each written once: every layer
// that lays out, draws, hit-tests or measures takes them from here.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace gm::model {

// Both scroll bars are this thick; the corner square is this big.
inline constexpr std::int32_t kScrollBarThickness = 17;
// A cell's padding: a text box is the column's width - 6 wide and the
// row's height - 6 high, and a column's widest text measure adds 6.
inline constexpr std::int32_t kCellPadding = 6;
// The text box starts 2 pixels right of the cell and 2 below the row's top.
inline constexpr std::int32_t kTextInset = 2;
// The row height is measured on this sample: TextHeightU("Ay") + kCellPadding.
inline constexpr std::u16string_view kRowHeightSample = u"Ay";
// The header borders answer the sizing pointer left of the surface's width
// less this when the vertical bar shows.
inline constexpr std::int32_t kSizingRightInset = kScrollBarThickness - 1;
// The widest a column can be made (automatic width and SetColumnheaderWidth).
inline constexpr std::int32_t kMaxColumnWidth = 2048;

// A header's sort arrow: a triangle kSortArrowWidth wide at its base and
// kSortArrowHeight high, centred on the text line at the right end of the
// header's text box, which gives up that width and kSortArrowGap more for it.
inline constexpr std::int32_t kSortArrowWidth = 7;
inline constexpr std::int32_t kSortArrowHeight = 4;
inline constexpr std::int32_t kSortArrowGap = 3;

// The row height for a text height (TextHeightU of kRowHeightSample).
constexpr std::int64_t RowHeightOf(std::int64_t text_height) { return text_height + kCellPadding; }
// The room column 0 gives its check box: the box's side (the text height)
// and 2 pixels after it.
constexpr std::int32_t CheckBoxRoom(std::int32_t text_height) { return text_height + 2; }
// TextWidthU of one line, from the font's advance: the right edge never
// goes left of 0, and the width adds 1.
constexpr std::int32_t OneLineWidth(std::int32_t advance) { return std::max<std::int32_t>(advance, 0) + 1; }

}  // namespace gm::model
