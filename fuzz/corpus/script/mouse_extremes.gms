# args: --fixed-metrics
# Mouse positions far beyond any surface: rounded into the int32 range, and
# a border dragged that far widens its column only as far as the columns'
# total width stays an int32, so later repaints still work.
new 300 200
put ColumnCount 2
call SetColumnheaderWidth 0 100
call SetColumnheaderWidth 1 100
call InsertItem ["a","b"] -1 -1
mousedown 1 0 1e30 1e30
mousemove 1 0 -1e30 5
tick 1000
mouseup 1 0 1e30 1e30
mousedown 1 0 99 5
mousemove 1 0 1e20 5
tick 10
call HSCROLL_MAX
mousemove 1 0 -1e20 5
tick 10
mouseup 1 0 1 1
mousemove 0 0 1e20 5
call GetColumnheaderWidth 0
