# args: --fixed-metrics
# What each Button value of MouseMove does while an arrow is held, the
# sizing pointer's right limit beside the vertical bar, and a double click
# of the secondary button. 300 x 100, columns 100 and 183 (borders at x 99
# and 282, no horizontal bar), 10 rows: VSCROLL_MAX 6; the vertical bar's
# lower arrow is y 66..82.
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

echo -- the sizing pointer stops 16 pixels short of the edge when the bar shows
mousemove 0 0 283.9 5
peek pointer
mousemove 0 0 284 5
peek pointer

echo -- while the arrow is held, only Button 1 moves the mouse; 2 and 3 change nothing
host tooltip "T1"
mousedown 1 0 290 75
mousemove 2 0 290 20
mousemove 3 0 290 20
peek mMouseAction
peek mMouseY
peek pointer
peek tooltip
host tooltip "T2"
mousemove 1 0 290 20
peek mMouseY
peek tooltip
tick 500
call VSCROLL_VALUE
echo -- Button 0 ends the action: the timer goes on ticking idle, no repaint, no end event
mousemove 0 0 290 20
peek mMouseAction
peek paints
tick 1000
peek paints
peek timer.enabled
peek timer.interval
mouseup 1 0 290 20
peek timer.enabled

echo -- a double click of the secondary button replays it at the last primary press
click 1 0 50 40
doubleclick 2 0 10 60
peek mMouseAction
doubleclick 2 2 10 60
peek mLastShift
