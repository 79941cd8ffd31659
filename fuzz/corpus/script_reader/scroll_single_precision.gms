# args: --fixed-metrics
# The fraction along the track is kept in single precision before it is
# scaled to the range, so a value that is exactly half-way in double
# precision lands just above or below it.
echo -- a thumb drag: range 0..29 over a 232-pixel room, 20 pixels is 2.5000000447
new 300 200
put ColumnCount 1
call SetColumnheaderWidth 0 329
call InsertItem ["r0"] -1 -1
call HSCROLL_MAX
peek mHScrollLayout.ThumbLeft
mousedown 1 0 25 190
call HSCROLL_VALUE
mousemove 1 0 45 190
tick 10
call HSCROLL_VALUE
mouseup 1 0 45 190

echo -- a bar without a thumb: 58 high gives a 7-pixel track (y 17..23) for the range 0..3
new 300 58
put ColumnCount 1
call SetColumnheaderWidth 0 250
call InsertItem ["r0"]
call InsertItem ["r1"]
call InsertItem ["r2"]
call InsertItem ["r3"]
call InsertItem ["r4"] -1 -1
call VSCROLL_MAX
peek mVScrollLayout.ThumbSize
peek mVScrollLayout.TrackLength
click 1 0 290 18
call VSCROLL_VALUE
click 1 0 290 23
call VSCROLL_VALUE
click 1 0 290 17
call VSCROLL_VALUE
