# args: --fixed-metrics
# Host handlers that repaint, remove the pressed row, clear the list or drop
# the control from inside ItemClick / ItemCheck: each press is resolved once,
# whatever the handler does. Row 1 spans y 38..56, its check box x 2..14.
new 300 200
put ColumnCount 2
call SetColumnheaderWidth 0 100
call SetColumnheaderWidth 1 100
call InsertItem ["r0","a"]
call InsertItem ["r1","b"]
call InsertItem ["r2","c"] -1 -1

echo -- the handler removes the pressed row and repaints
on ItemClick call RemoveItem 1 -1
click 1 0 50 40
call ItemCount
call GetItemCol 1 0 ""
echo -- the handler repaints while the button is still down: no second ItemClick
on ItemClick call Refresh
mousedown 1 0 5 41
call Refresh
mouseup 1 0 5 41
peek row[1].Flags
echo -- ItemCheck clears the list
on ItemClick
on ItemCheck call CLEAR -1
click 1 0 5 41
call ItemCount
peek mSelectedIndex
on ItemCheck
echo -- a press after the list was cleared under the previous one
click 1 0 50 40
call InsertItem ["n0","a"] -1 -1
click 1 0 50 21
echo -- the handler drops the control: the teardown comes when the input is done
on ItemClick destroy
click 1 0 50 21
new 100 100
