# args: --fixed-metrics
# The -1 that emptying the list leaves in VSCROLL_VALUE lasts only until the
# next repaint: the repaint cuts the value to the maximum and lifts it to the
# minimum, and the thumb starts below the up arrow (y 17 on), at the top.
echo -- 300 x 200: the list emptied, then 20 rows (9 fit, VSCROLL_MAX 11)
new 300 200
call SetColumnheaderWidth 0 200
call InsertItem ["a"]
call RemoveItem 0
call VSCROLL_VALUE
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call InsertItem ["r"]
call Refresh
call VSCROLL_VALUE
peek mVScrollMin
call VSCROLL_MAX
peek mVScrollLayout.Button1Bottom
peek mVScrollLayout.ThumbTop
echo -- 2000 x 30: one row, no whole row fits, the bar is shown
new 2000 30
call InsertItem ["a"]
call RemoveItem 0
call InsertItem ["r"]
call Refresh
peek mVScrollVisible
call VSCROLL_VALUE
call VSCROLL_MAX
