# args: --fixed-metrics
# Presses in the header: a border grabs within 3 pixels either side (the
# distance rounded, halves to even) and suppresses the column's click; the
# last of coinciding borders wins; the held header repeats at 500 ms then
# 50 ms; a border drag resizes on each 10 ms tick; the sizing pointer; a
# double click on a border auto-fits the column. Columns 0..99, 100..179,
# 180..239, 240..279; rows are 19 high, so the header is y 0..18.
new 300 200
put ColumnCount 4
call InsertItem ["abcdef","x","y","z"]
call SetColumnheaderValue 0 "Name"
call SetColumnheaderWidth 0 100
call SetColumnheaderWidth 1 80
call SetColumnheaderWidth 2 60
call SetColumnheaderWidth 3 40 -1

echo -- 3 pixels left of the border of column 0: grabbed, no click
mousedown 1 0 96 5
peek mMouseAction
peek mResizeColumn
peek mResizeGrabOffset
peek timer.interval
peek timer.enabled
mouseup 1 0 96 5
peek timer.enabled
echo -- 3 pixels right
mousedown 1 0 102 5
peek mResizeColumn
peek mResizeGrabOffset
mouseup 1 0 102 5
echo -- 4 pixels away on either side: the column under the pointer
click 1 0 95 5
click 1 0 103 5
echo -- 3.5 rounds to 4 (a click), 2.5 to 2 (a grab)
click 1 0 95.5 5
mousedown 1 0 96.5 5
peek mResizeColumn
peek mResizeGrabOffset
mouseup 1 0 96.5 5
echo -- other buttons only forward the press
mousedown 2 0 50 5
peek mMouseAction
mouseup 2 0 50 5

echo -- a held header without a border: a repaint after 500 ms, then every 50
mousedown 1 0 50 5
peek timer.interval
peek paints
tick 499
peek paints
tick 1
peek paints
peek timer.interval
tick 50
peek paints
mouseup 1 0 50 5

echo -- zero-width columns 1 and 2 share x 100 with column 3's left edge
call SetColumnheaderWidth 1 0
call SetColumnheaderWidth 2 0 -1
mousedown 1 0 101 5
peek mResizeColumn
peek mResizeGrabOffset
mouseup 1 0 101 5
click 1 0 104 5
call SetColumnheaderWidth 1 80
call SetColumnheaderWidth 2 60 -1

echo -- dragging the border of column 0
mousedown 1 0 99 5
tick 10
mousemove 1 0 120 5
tick 10
peek mColumns[0].Width
tick 10
mousemove 1 0 -50 5
tick 10
mousemove 1 0 10 5
tick 10
mouseup 1 0 10 5
peek mColumns[0].Width
tick 100
call SetColumnheaderWidth 0 100 -1

echo -- the sizing pointer, without a button
mousemove 0 0 97 5
peek pointer
mousemove 0 0 95 5
peek pointer
mousemove 0 0 97 19
peek pointer
mousemove 0 0 277 18
peek pointer

echo -- the host's tooltip follows every move; a failing one changes nothing
host tooltip "Tip"
mousemove 0 0 200 100
peek tooltip
host tooltip null
mousemove 0 0 200 100
peek tooltip

echo -- a double click on a border fits the column: ColumnArrange, no DblClick
doubleclick 1 0 99 5
peek mColumns[0].Width
peek mMouseAction
peek timer.enabled

echo -- a double click inside a column: two clicks and DblClick
doubleclick 1 0 150 5
