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
// How far from a column's right border a press still grabs it.
inline constexpr std::int32_t kBorderGrab = 3;
// The gap after a row's check box, before column 0's text.
inline constexpr std::int32_t kCheckBoxGap = 2;
// The thinnest line: the grid line and the separators are one line of the
// border colour above (left of) one of the back colour.
inline constexpr std::int32_t kLineWidth = 1;

// The scales a host may set, and the fixed measures at one of them. At
// scale 1 every measure is the constant above; at another each is that
// constant times the scale, rounded to the nearest (halves to even) and
// never below 1. Fonts follow through their pixel size, so the text
// height, the row height, the header band and the check box's side (the
// text height) grow with the drawn text.
inline constexpr float kMinScale = 1.0f, kMaxScale = 4.0f;
constexpr std::int32_t ScaledMeasure(std::int32_t pixels, float scale) {
  if (scale == 1.0f) return pixels;
  const double v = static_cast<double>(pixels) * static_cast<double>(scale);
  // Halves to even, as every rounding of the control.
  double r = static_cast<double>(static_cast<std::int64_t>(v + 0.5));
  if (r - v == 0.5 && static_cast<std::int64_t>(r) % 2 != 0) r -= 1.0;
  return std::max<std::int32_t>(static_cast<std::int32_t>(r), pixels > 0 ? 1 : 0);
}

struct Measures {
  float Scale = 1.0f;
  std::int32_t ScrollBarThickness = kScrollBarThickness;  // also the buttons' length and the thumb's
  std::int32_t CellPadding = kCellPadding;
  std::int32_t TextInset = kTextInset;
  std::int32_t SizingRightInset = kSizingRightInset;
  std::int32_t BorderGrab = kBorderGrab;
  std::int32_t CheckBoxGap = kCheckBoxGap;
  std::int32_t LineWidth = kLineWidth;
  std::int32_t MaxColumnWidth = kMaxColumnWidth;
  std::int32_t SortArrowWidth = kSortArrowWidth;
  std::int32_t SortArrowHeight = kSortArrowHeight;
  std::int32_t SortArrowGap = kSortArrowGap;
  friend bool operator==(const Measures&, const Measures&) = default;
};
constexpr Measures MeasuresAt(float scale) {
  Measures m;
  m.Scale = scale;
  m.ScrollBarThickness = ScaledMeasure(kScrollBarThickness, scale);
  m.CellPadding = ScaledMeasure(kCellPadding, scale);
  m.TextInset = ScaledMeasure(kTextInset, scale);
  m.SizingRightInset = m.ScrollBarThickness - 1;
  m.BorderGrab = ScaledMeasure(kBorderGrab, scale);
  m.CheckBoxGap = ScaledMeasure(kCheckBoxGap, scale);
  m.LineWidth = ScaledMeasure(kLineWidth, scale);
  m.MaxColumnWidth = ScaledMeasure(kMaxColumnWidth, scale);
  // Odd at every scale, so that the arrow's point is one pixel column.
  m.SortArrowWidth = ScaledMeasure(kSortArrowWidth, scale) | 1;
  m.SortArrowHeight = (m.SortArrowWidth + 1) / 2;
  m.SortArrowGap = ScaledMeasure(kSortArrowGap, scale);
  return m;
}
static_assert(MeasuresAt(1.0f) == Measures{});
static_assert(MeasuresAt(2.0f).ScrollBarThickness == 34 && MeasuresAt(1.5f).ScrollBarThickness == 26);

// The row height for a text height (TextHeightU of kRowHeightSample).
constexpr std::int64_t RowHeightOf(std::int64_t text_height, const Measures& k = Measures{}) {
  return text_height + k.CellPadding;
}
// The room column 0 gives its check box: the box's side (the text height)
// and the gap after it.
constexpr std::int32_t CheckBoxRoom(std::int32_t text_height, const Measures& k = Measures{}) {
  return text_height + k.CheckBoxGap;
}

}  // namespace gm::model
