# args: --fixed-metrics
# Looking at the control: state members by name, record fields, rows, the
# surface, the timer and the font; a new control's state.
new 300 150
peek mRowHeight
peek mSelectedIndex
peek mSelectionColor
peek mBackColor
peek mFontColor
peek mBorderColor
peek mHeaderBckColor
peek mHasCheckBox
peek mHasColumnheader
peek mHasHorizBorder
peek mMultiselect
peek mColumnCount
peek mColumns[0].Width
peek mColumns[0].MaxWidth
peek mColumns[0].HeaderValue
peek mColumns[0].IsPassword
peek mColumns[1].Width
peek mItemCount
peek mLastRowSerial
peek mCursorIndex
peek mVScrollSmallChange
peek mVScrollLargeChange
peek mHScrollLargeChange
peek mHScrollLayout.ThumbLeft
peek mVScrollLayout.Bottom
peek mMouseAction
peek timer.enabled
peek timer.interval
peek surface.width
peek surface.height
peek pointer
peek tooltip
peek font.Name
peek font.Size
peek font.Bold
peek font.Weight
peek font.Charset
peek paints
call InsertItem ["a","b"]
peek row[0].Serial
peek row[0].Flags
peek row[0].cells
peek row[0].Text
put ColumnCount 3
call InsertItem ["x","y","zz"] -1 0 2
call InsertItem ["front"] 0
peek row[0].Serial
peek row[0].cells
peek row[1].Serial
peek row[2].Serial
peek row[2].Flags
peek row[2].cells
peek row[3].Serial
peek mCursorIndex
peek mColumns[2].MaxWidth
peek mColumns[0].MaxWidth
peek mVScrollMax
peek mListHeight
peek mItemCount
resize 90 40
peek surface.width
peek surface.height
