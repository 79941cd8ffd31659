# args: --fixed-metrics
# What a host's handler sees of the control when the mouse events reach it.
# 300 x 100, columns 100 and 183 (borders at x 99 and 282), 10 rows of 19
# below the header: VSCROLL_MAX 6, the lower arrow at y 66..82.
new 300 100
put ColumnCount 2
call SetColumnheaderWidth 0 100
call SetColumnheaderWidth 1 183
call InsertItem ["r0","x"]
call InsertItem ["r1","x"]
call InsertItem ["r2","x"]
call InsertItem ["r3","x"]
call InsertItem ["r4","x"]
call InsertItem ["r5","x"]
call InsertItem ["r6","x"]
call InsertItem ["r7","x"]
call InsertItem ["r8","x"]
call InsertItem ["r9","x"] -1 -1

echo -- MouseDown comes after the action was reset, before the press is classified
on MouseDown peek mMouseAction
mousedown 1 0 290 75
on MouseDown
echo -- StartVertScroll comes before the first step, EndVertScroll after the release repaint
mouseup 1 0 290 75
on StartVertScroll call VSCROLL_VALUE
on EndVertScroll call VSCROLL_VALUE
click 1 0 290 75
on StartVertScroll
on EndVertScroll
keydown 36 0

echo -- ItemClick and ItemCheck: flags and selection stored, the press still active
on ItemClick peek mMouseAction
on ItemCheck peek row[1].Flags
mousedown 1 0 5 41
peek mSelectedIndex
mouseup 1 0 5 41
on ItemClick
on ItemCheck

echo -- ColumnClick during the header action
on ColumnClick peek mMouseAction
click 1 0 50 5
on ColumnClick

echo -- ColumnResizing after the width is stored, before the tick's repaint
on ColumnResizing peek mColumns[0].Width
mousedown 1 0 99 5
mousemove 1 0 120 5
tick 10
mouseup 1 0 120 5
on ColumnResizing

echo -- ColumnArrange while the border is still grabbed
on ColumnArrange peek mResizeColumn
doubleclick 1 0 120 5
on ColumnArrange
peek mResizeColumn
