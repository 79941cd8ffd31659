# args: --fixed-metrics
# Presses on rows in single-selection mode. Rows are 19 high below the
# 19-pixel header: row 1 spans y 38..56, row 2 57..75; the check box of a
# row is the 13-pixel square 2 pixels in from column 0's left edge and the
# row's top (x 2..14), cut to column 0's width - 6.
new 300 200
put ColumnCount 2
call SetColumnheaderWidth 0 100
call SetColumnheaderWidth 1 100
call InsertItem ["r0","a"]
call InsertItem ["r1","b"]
call InsertItem ["r2","c"]
call InsertItem ["r3","d"]
call InsertItem ["r4","e"] -1 -1

echo -- a row: selected
click 1 0 50 40
peek mSelectedIndex
peek mMouseAction
echo -- the check box: ItemClick, then ItemCheck; a second press unchecks
click 1 0 5 60
peek row[2].Flags
peek mSelectedIndex
click 1 0 14 71
peek row[2].Flags
echo -- just outside the box (x 15, y 72): only selects
click 1 0 15 60
click 1 0 5 72
peek row[3].Flags
echo -- beyond the columns but inside the list: still the row
click 1 0 290 40
echo -- below the last row: the selection is cleared, no ItemClick
click 1 0 50 150
peek mSelectedIndex
echo -- 114 high, row 4 (95..113) reaches the last pixel row, which takes no press
resize 300 114
click 1 0 50 113
click 1 0 50 112
resize 300 200
echo -- column 0 10 wide: the box is cut to 4 pixels (x 2..5) but keeps its height
call SetColumnheaderWidth 0 10 -1
click 1 0 5 59
click 1 0 6 59
click 1 0 5 71
peek row[2].Flags
echo -- column 0 6 wide: no box to hit
call SetColumnheaderWidth 0 6 -1
click 1 0 2 60
peek row[2].Flags
call SetColumnheaderWidth 0 100 -1

echo -- the press waits for the repaint: a plain press keeps no timer
mousedown 1 0 50 40
peek timer.enabled
peek mMouseAction
echo -- a move without a button drops the pending press
mousemove 0 0 50 40
peek mMouseAction
mouseup 1 0 50 40

echo -- double click on a row: resolved twice, DblClick once
doubleclick 1 0 50 40
peek mSelectedIndex
peek mMouseAction
echo -- double click on the box: checked, then unchecked again
doubleclick 1 0 5 41
peek row[1].Flags
echo -- with Shift held at the first click: no DblClick
doubleclick 1 1 50 40
peek mLastShift
