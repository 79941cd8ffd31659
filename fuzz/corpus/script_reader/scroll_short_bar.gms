# args: --fixed-metrics
# A vertical bar shorter than 34 pixels: 300 x 50 leaves it 33 long, split
# into two 16-pixel arrows (y 0..15 and 17..32) around a one-pixel track at
# y 16 that a press cannot set a value from. One row fits: VSCROLL_MAX 3.
new 300 50
put ColumnCount 1
call SetColumnheaderWidth 0 250
call InsertItem ["r0"]
call InsertItem ["r1"]
call InsertItem ["r2"]
call InsertItem ["r3"] -1 -1
call VSCROLL_MAX
peek mVScrollLargeChange
peek mVScrollLayout.ThumbSize
click 1 0 290 17
call VSCROLL_VALUE
click 1 0 290 16
call VSCROLL_VALUE
click 1 0 290 15.4
call VSCROLL_VALUE
