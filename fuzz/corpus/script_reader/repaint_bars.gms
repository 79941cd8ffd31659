# args: --fixed-metrics
# Which bars a repaint shows and the scroll limits it sets, on a 200 x 76
# surface whose rows area (76 - 19 for the header) holds exactly 3 rows.
new 200 76
call SetColumnheaderWidth 0 200
call InsertItem ["r0"]
call InsertItem ["r1"]
call InsertItem ["r2"] -1 -1
echo -- 3 rows fill the rows area exactly, 200 fills the width: no bar
peek mVScrollVisible
peek mHScrollVisible
peek mVisibleRows
peek mTotalColumnsWidth
echo -- a 4th row brings the vertical bar, whose 17 pixels bring the horizontal one
call InsertItem ["r3"] -1 -1
peek mVScrollVisible
peek mHScrollVisible
peek mVisibleRows
call VSCROLL_MAX
peek mVScrollLargeChange
call HSCROLL_MAX
peek mHScrollLargeChange
pixel 100 68
pixel 191 67
echo -- both scrolled by a large step: the thumbs follow
call Scroll_Horiz -1 -1 -1
call Scroll_Vert -1 -1 -1
call HSCROLL_VALUE
call VSCROLL_VALUE
peek mHScrollLayout.ThumbLeft
peek mHScrollLayout.ThumbRight
peek mVScrollLayout.ThumbTop
peek mVScrollLayout.ThumbBottom
echo -- a tenth of the range, halves to even, at least the small change
call SetColumnheaderWidth 0 208 -1
call HSCROLL_MAX
peek mHScrollLargeChange
call SetColumnheaderWidth 0 218 -1
call HSCROLL_MAX
peek mHScrollLargeChange
call SetColumnheaderWidth 0 187 -1
call HSCROLL_MAX
peek mHScrollLargeChange
call HSCROLL_VALUE
echo -- back to 3 rows: no bar, the values go to their minimum, the maxima
echo -- and both layouts stay as they were
call RemoveItem 3 -1
peek mVScrollVisible
peek mHScrollVisible
call HSCROLL_VALUE
call VSCROLL_VALUE
call HSCROLL_MAX
call VSCROLL_MAX
peek mHScrollLayout.ThumbLeft
peek mVScrollLayout.ThumbTop
echo -- one pixel too wide: the horizontal bar takes the room of a row and brings the vertical one
call SetColumnheaderWidth 0 201 -1
peek mHScrollVisible
peek mVScrollVisible
peek mVisibleRows
call HSCROLL_MAX
peek mHScrollLargeChange
call VSCROLL_MAX
peek mVScrollLargeChange
echo -- no whole row fits: the large step is 1 and the maximum the last row
resize 200 50
peek mVisibleRows
peek mVScrollLargeChange
call VSCROLL_MAX
peek mVScrollLayout.Length
peek mVScrollLayout.ButtonSize
peek mVScrollLayout.TrackLength
peek mVScrollLayout.ThumbSize
echo -- 17 wide with the vertical bar: no width left, only the message, in a
echo -- font as tall as the control; the scroll members and layouts stay
resize 17 50
peek mVScrollVisible
peek mHScrollVisible
peek mVisibleRows
call VSCROLL_MAX
call HSCROLL_MAX
peek mVScrollLayout.Length
pixel 3 0
pixel 3 1
pixel 3 48
pixel 3 49
peek font.Size
