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

// The row height for a text height (TextHeightU of kRowHeightSample).
constexpr std::int64_t RowHeightOf(std::int64_t text_height) { return text_height + kCellPadding; }
// The room column 0 gives its check box: the box's side (the text height)
// and 2 pixels after it.
constexpr std::int32_t CheckBoxRoom(std::int32_t text_height) { return text_height + 2; }

}  // namespace gm::model
