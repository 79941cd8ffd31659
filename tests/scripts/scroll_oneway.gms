# args: --fixed-metrics
# The keys, the wheel and the arrow buttons clamp only on the side they move
# towards: a value that a list operation left beyond the other limit stays
# there until a repaint brings it in line. The public Scroll_Vert clamps on
# both sides. 300 x 100 with 10 rows: 4 fit, VSCROLL_MAX 6, large step 4.
new 300 100
put ColumnCount 1
call SetColumnheaderWidth 0 250
call InsertItem ["r0"]
call InsertItem ["r1"]
call InsertItem ["r2"]
call InsertItem ["r3"]
call InsertItem ["r4"]
call InsertItem ["r5"]
call InsertItem ["r6"]
call InsertItem ["r7"]
call InsertItem ["r8"]
call InsertItem ["r9"] -1 -1
call VSCROLL_MAX
peek mVScrollLargeChange

echo -- TrackVisible past the last page: the handler sees the key's own result
on KeyDown call VSCROLL_VALUE
call TrackVisible 9
keydown 38 0
call VSCROLL_VALUE
call TrackVisible 9
keydown 33 0
call TrackVisible 9
keydown 40 0
call TrackVisible 9
keydown 36 0
call TrackVisible 9
keydown 35 0
echo -- the same through the public step: cut to the maximum at once
call TrackVisible 9
call Scroll_Vert 0
call VSCROLL_VALUE
call TrackVisible 9
call Scroll_Vert 1 0 -1
call VSCROLL_VALUE
on KeyDown

echo -- a surface too small for the list repaints without touching the values
resize 10 10
call VSCROLL_MAX
call TrackVisible 9
hookwheel 0
wheel 120 0
call VSCROLL_VALUE
wheel -120 0
call VSCROLL_VALUE
keydown 38 0
call VSCROLL_VALUE

echo -- the emptied list leaves -1: towards the user stays at -1, away goes to 0
call CLEAR
call InsertItem ["only"]
call RemoveItem 0
call VSCROLL_MAX
call VSCROLL_VALUE
wheel -120 0
call VSCROLL_VALUE
keydown 40 0
call VSCROLL_VALUE
wheel 120 0
call VSCROLL_VALUE
echo -- a repaint with room brings it in line: no vertical bar, the minimum
resize 300 100
call VSCROLL_VALUE

echo -- 30 high with both bars: the rows area is -6, so the large change is -1
echo -- and VSCROLL_MAX 4; a page still moves one row, towards its own side
new 300 30
put ColumnCount 1
call SetColumnheaderWidth 0 400
call InsertItem ["r0"]
call InsertItem ["r1"]
call InsertItem ["r2"] -1 -1
peek mVisibleRows
peek mVScrollLargeChange
call VSCROLL_MAX
keydown 34 0
call VSCROLL_VALUE
keydown 40 0
keydown 33 0
call VSCROLL_VALUE
keydown 35 0
keydown 33 0
call VSCROLL_VALUE
