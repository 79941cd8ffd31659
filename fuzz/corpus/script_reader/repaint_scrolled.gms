# args: --fixed-metrics
# Horizontal scrolling on pixels. Columns 100, 0, 150 and 120 wide on
# 300 x 200 with 5 rows need the horizontal bar only (range 0..70, large
# step 7); the columns, their separators, header texts and the check box
# move left by the value.
new 300 200
put ColumnCount 4
call SetColumnheaderWidth 0 100
call SetColumnheaderWidth 1 0
call SetColumnheaderWidth 2 150
call SetColumnheaderWidth 3 120
call SetColumnheaderValue 2 "C"
call SetColumnheaderValue 3 "D"
call InsertItem ["r0","a","b","c"]
call InsertItem ["r1","a","b","c"]
call InsertItem ["r2","a","b","c"]
call InsertItem ["r3","a","b","c"]
call InsertItem ["r4","a","b","c"] -1 -1
peek mVScrollVisible
peek mHScrollVisible
peek mVisibleRows
call HSCROLL_MAX
peek mHScrollLargeChange
echo -- by one pixel: the check box at (1, 21), the text after it at 16
call Scroll_Horiz -1 0 -1
pixel 0 27
pixel 1 27
pixel 13 27
pixel 14 27
pixel 16 22
pixel 15 22
pixel 98 100
pixel 97 100
echo -- to the end: column 0 spans -70..29, column 2 30..179, column 3 180..299
call Scroll_Horiz -1 -1 0
call Scroll_Horiz -1 -1 0
call Scroll_Horiz -1 -1 0
call Scroll_Horiz -1 -1 0
call Scroll_Horiz -1 -1 0
call Scroll_Horiz -1 -1 0
call Scroll_Horiz -1 -1 0
call Scroll_Horiz -1 -1 0
call Scroll_Horiz -1 -1 0
call Scroll_Horiz -1 -1 -1
call HSCROLL_VALUE
pixel 28 100
pixel 29 100
pixel 178 100
pixel 179 100
pixel 298 100
pixel 299 100
pixel 32 3
pixel 182 3
pixel 189 3
pixel 32 22
pixel 182 22
pixel 2 27
echo -- rows and separators end at rows bottom 182, the bar lies below
pixel 178 181
pixel 178 182
pixel 178 183
peek mHScrollLayout.ThumbLeft
pixel 257 191
echo -- a host whose Resize handler repaints: the nested repaint runs first
on Resize call Refresh
peek paints
resize 300 190
peek paints
peek mVisibleRows
call HSCROLL_VALUE
pixel 178 172
pixel 178 173
