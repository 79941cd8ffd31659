// The control state: every member of one control instance, with its initial
// value. One record per instance; nothing is shared between instances.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gridmantle/types.h"
#include "model/rowstore.h"
#include "model/sizes.h"

namespace gm::model {

using gm::Bool16;  // True is -1, False is 0
using gm::kFalse;
using gm::kTrue;
using gm::ToBool16;

struct ColumnInfo {
  std::u16string HeaderValue;
  std::int32_t Width = -1;
  std::int32_t MaxWidth = 0;
  Bool16 IsPassword = kFalse;
  // How a text too wide for its box ends (TextEllipsis); kCut draws it cut.
  std::int32_t Ellipsis = 0;
  // The header's sort arrow (SortOrder); one column at most has one.
  std::int32_t SortOrder = 0;
};

// ColumnInfo::Ellipsis: cut at the box (as ever), "…" at the end, or "…" in
// the middle.
enum TextEllipsis : std::int32_t { kEllipsisCut = 0, kEllipsisEnd = 1, kEllipsisMiddle = 2 };
// ColumnInfo::SortOrder: no arrow, rising, falling.
enum SortOrder : std::int32_t { kSortNone = 0, kSortRising = 1, kSortFalling = 2 };

// Geometry of one scroll bar, 20 fields in this order; rectangles are
// inclusive, "along" is x for the horizontal bar and y for the vertical one.
struct ScrollBarLayout {
  std::int32_t Length = 0;      // along the bar, corner square excluded
  std::int32_t ButtonSize = 0;  // along the bar, each arrow button
  std::int32_t Button1Left = 0, Button1Top = 0, Button1Right = 0, Button1Bottom = 0;  // left / top button
  std::int32_t Button2Left = 0, Button2Top = 0, Button2Right = 0, Button2Bottom = 0;  // right / bottom button
  std::int32_t TrackLeft = 0, TrackTop = 0, TrackRight = 0, TrackBottom = 0;
  std::int32_t TrackLength = 0;
  std::int32_t ThumbLeft = 0, ThumbTop = 0, ThumbRight = 0, ThumbBottom = 0;
  std::int32_t ThumbSize = 0;  // 0 when the track has no room for a thumb
  friend bool operator==(const ScrollBarLayout&, const ScrollBarLayout&) = default;
};
static_assert(sizeof(ScrollBarLayout) == 20 * sizeof(std::int32_t));

struct ControlState {
  // Appearance
  std::uint32_t mBackColor = 0;
  std::uint32_t mSelectionColor = 0;
  std::uint32_t mFontColor = 0;
  std::uint32_t mHeaderBckColor = 0;
  std::uint32_t mBorderColor = 0;
  Bool16 mHasCheckBox = kFalse;
  Bool16 mMultiselect = kFalse;
  Bool16 mHasHorizBorder = kFalse;
  Bool16 mHasColumnheader = kFalse;
  // A cut text's whole text as the tooltip where the host gives none.
  Bool16 mCellToolTips = kFalse;
  // Run-time only: the fixed measures at the scale (1 by default) and the
  // mirrored layout (off by default).
  Measures mMeasures;
  Bool16 mRightToLeft = kFalse;
  // The scale the sprite surfaces hold pictures for, and the check box's
  // side they were filtered to (0: the picture as drawn).
  float mSpritesScale = 1.0f;
  std::int32_t mSpritesBoxSide = 0;

  // Selection
  std::int32_t mSelectedIndex = 0;
  NodeRef mSelectedNode = kNone;

  // Window procedure found at creation
  std::int32_t mOrigWndproc = 0;

  // Columns
  std::int32_t mColumnCount = 0;
  std::vector<ColumnInfo> mColumns;

  // Row list
  NodeRef mCursorNode = kNone;
  std::int32_t mCursorIndex = 0;
  std::int32_t mListHeight = 0;
  NodeRef mFirstNode = kNone;
  NodeRef mLastNode = kNone;
  std::int32_t mLastRowSerial = 0;
  std::int32_t mItemCount = 0;

  // Geometry of the last repaint
  std::int32_t mRowHeight = 0;
  std::int32_t mVisibleRows = 0;
  std::int32_t mTotalColumnsWidth = 0;
  Bool16 mHScrollVisible = kFalse;
  Bool16 mVScrollVisible = kFalse;
  ScrollBarLayout mHScrollLayout;
  ScrollBarLayout mVScrollLayout;

  // Scrolling
  std::int32_t mHScrollMin = 0, mHScrollValue = 0, mHScrollMax = 0, mHScrollSmallChange = 0,
               mHScrollLargeChange = 0;
  std::int32_t mVScrollMin = 0, mVScrollValue = 0, mVScrollMax = 0, mVScrollSmallChange = 0,
               mVScrollLargeChange = 0;

  // Mouse
  std::int32_t mDownX = 0, mDownY = 0;
  std::int32_t mMouseX = 0, mMouseY = 0;
  std::int32_t mMouseAction = 0;
  std::int32_t mResizeColumn = 0;
  std::int32_t mResizeGrabOffset = 0;
  std::int16_t mLastButton = 0;
  std::int16_t mLastShift = 0;

  // Keyboard selection, opt in (off: the keys only scroll). The focused row
  // itself is kept by the list model, on its row (ListModel::FocusedIndex).
  Bool16 mKeyboardSelection = kFalse;
  std::int32_t mTypeAheadColumn = 0;  // negative: no type-ahead
  std::int32_t mHeaderFocus = -1;     // the header column the keys are in; -1: the rows
  bool mHasFocus = false;             // the control has the keyboard focus (focus rectangle)
};

}  // namespace gm::model
