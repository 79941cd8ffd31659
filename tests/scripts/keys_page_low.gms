# args: --fixed-metrics
# A control lower than its header: 300 x 10 with three rows leaves a rows
# area of -9, so mVisibleRows and the large change are -1 (VSCROLL_MAX 4).
# A page key still moves one row, towards its own side; so do the large
# wheel step and the public large step.
new 300 10
call InsertItem ["a"]
call InsertItem ["b"]
call InsertItem ["c"]
call Refresh
peek mVisibleRows
peek mVScrollLargeChange
call VSCROLL_MAX
echo -- Page Up at the top stays at 0
keydown 33 0
call VSCROLL_VALUE
keydown 33 0
call VSCROLL_VALUE
echo -- Page Down moves down by one row each time, up to the maximum
keydown 34 0
call VSCROLL_VALUE
keydown 34 0
call VSCROLL_VALUE
keydown 35 0
keydown 34 0
call VSCROLL_VALUE
echo -- Page Up from the bottom moves up
keydown 33 0
call VSCROLL_VALUE
echo -- the large wheel step: towards the user is down, away is up
hookwheel -1
wheel -120 0
call VSCROLL_VALUE
wheel 120 0
call VSCROLL_VALUE
wheel 120 0
call VSCROLL_VALUE
echo -- the public large step
call Scroll_Vert 0 -1
call VSCROLL_VALUE
call Scroll_Vert -1 -1
call VSCROLL_VALUE
