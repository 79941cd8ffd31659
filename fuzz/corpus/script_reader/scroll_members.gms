# args: --fixed-metrics
# The public scroll members through the dispatch: IsIncrement counts any
# non-zero value, IsLarge and AutoRefresh only -1; every step is clamped to
# the range on both sides. Two 250-pixel columns on 300 x 200 with one row:
# horizontal range 0..200, large step 20; no vertical bar (range 0..0).
new 300 200
put ColumnCount 2
call SetColumnheaderWidth 0 250
call SetColumnheaderWidth 1 250
call InsertItem ["r0","a"] -1 -1
call HSCROLL_MAX
call HSCROLL_VALUE
peek mHScrollLargeChange
peek paints
call Scroll_Horiz 1 1
call HSCROLL_VALUE
call Scroll_Horiz 5 -1
call HSCROLL_VALUE
invoke method 0x60030034 0 -1
call HSCROLL_VALUE
call Scroll_Horiz 0 -1
call HSCROLL_VALUE
call Scroll_Horiz -1 -1 1
peek paints
call Scroll_Horiz -1 -1 -1
peek paints
call HSCROLL_VALUE
echo -- nine large steps more run into the maximum
call Scroll_Horiz -1 -1
call Scroll_Horiz -1 -1
call Scroll_Horiz -1 -1
call Scroll_Horiz -1 -1
call Scroll_Horiz -1 -1
call Scroll_Horiz -1 -1
call Scroll_Horiz -1 -1
call Scroll_Horiz -1 -1
call Scroll_Horiz -1 -1
call HSCROLL_VALUE
call Scroll_Horiz -1
call HSCROLL_VALUE
echo -- IsIncrement is required
call Scroll_Horiz
echo -- the vertical range is 0..0: no step moves it
call VSCROLL_MAX
call Scroll_Vert -1 -1 -1
call VSCROLL_VALUE
invoke method 0x60030035 0
call VSCROLL_VALUE
invoke get 0x68030008
invoke get 0x68030007
