# args: --fixed-metrics
# The text looks of the extension interface through the host, by name and
# by DISPID: a column's ellipsis, the header's sort arrow and the cut
# texts' tooltips. Column 1's text box is x 22..61, its first row's line
# from y 21; its header's arrow takes x 55..61, rows 6..9, pointing up
# from (58, 6) or down from (58, 9).
new 200 100
put ColumnCount 2
put HasCheckBox 0
call SetColumnheaderWidth 0 20
call SetColumnheaderWidth 1 46
call SetColumnheaderValue 1 "Am"
call InsertItem ["a","abcdefghij"] -1 -1
# Cut as ever: the sixth block reaches the box's edge.
pixel 58 26
pixel 60 26
call SetColumnEllipsis 1 1
pixel 58 26
invoke method 0x60040022 1 2
pixel 58 26
call SetColumnEllipsis 2 1
call SetColumnEllipsis 1 7
call SetColumnEllipsis 1 null
# The arrow, rising then falling, one column at a time.
pixel 58 6
pixel 55 9
call SetSortIndicator 1 1
pixel 58 6
pixel 55 9
pixel 55 6
invoke method 0x60040024 1 2
pixel 58 9
pixel 55 6
pixel 55 9
call SetSortIndicator 0 2
pixel 55 6
call SetSortIndicator 0 0
call SetSortIndicator -1 1
call SetSortIndicator 1 3
# The whole text as the tooltip, where the host gives none.
host tooltip ""
call CellToolTips
mousemove 0 0 40 25
peek tooltip
put CellToolTips -1
invoke get 0x60040023
mousemove 0 0 40 25
peek tooltip
call SetColumnPassword 1 -1 -1
mousemove 0 0 40 25
peek tooltip
put CellToolTips -1
invoke put 0x60040023 0
