# args: --fixed-metrics
# A repaint that lays out no rows (no column takes room) leaves a plain
# press pending: the first repaint that does lay them out, while the button
# is still down, resolves it, and later ones do not.
new 300 200
put ColumnCount 2
call SetColumnheaderWidth 0 0
call SetColumnheaderWidth 1 0
call InsertItem ["r0","a"]
call InsertItem ["r1","b"] -1 -1
mousedown 1 0 5 25
peek mMouseAction
call Refresh
echo -- column 0 gets room: the press lands on row 0's check box
call SetColumnheaderWidth 0 100 -1
call Refresh
call SetColumnheaderWidth 1 50 -1
mouseup 1 0 5 25
peek row[0].Flags
