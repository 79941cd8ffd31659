# args: --fixed-metrics
# Hit-tests follow the horizontal scroll value. Columns 100, 0, 150 and 120
# wide on 300 x 200 need the horizontal bar (range 0..70); scrolled to 70,
# column 0 spans x -70..29, column 1 takes no room at x 30, column 2 spans
# 30..179 and column 3 180..299.
new 300 200
put ColumnCount 4
call SetColumnheaderWidth 0 100
call SetColumnheaderWidth 1 0
call SetColumnheaderWidth 2 150
call SetColumnheaderWidth 3 120
call InsertItem ["r0","a","b","c"]
call InsertItem ["r1","a","b","c"] -1 -1
call HSCROLL_MAX
echo -- the horizontal thumb (x 17..33 at 0) dragged past the bar's end
mousedown 1 0 25 190
mousemove 1 0 1000 190
tick 10
mouseup 1 0 1000 190
call HSCROLL_VALUE
echo -- x 27: column 0's border at 29 is within 3, and so is column 1's at 30; the last wins
mousedown 1 0 27 5
peek mResizeColumn
peek mResizeGrabOffset
tick 10
mousemove 1 0 50 5
tick 10
mouseup 1 0 50 5
call GetColumnheaderWidth 1
call HSCROLL_MAX
call HSCROLL_VALUE
echo -- x 5 lies in column 0, 24 pixels from its border: a click
click 1 0 5 5
echo -- the check box moved with column 0 (x -68..-56): a press at x 5 only selects
click 1 0 5 24
peek row[0].Flags
