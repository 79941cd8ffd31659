# args: --fixed-metrics
# The column model through the host: count limits, automatic widths (bold
# header, check-box room), fixed widths, removing and trimming columns,
# widest-text upkeep.
new 200 100
put ColumnCount 0
put ColumnCount -5
call ColumnCount
put ColumnCount 3
call InsertItem ["a","bb","ccc"]
call SetColumnheaderValue 0 "Id"
call GetColumnheaderWidth 0
peek mColumns[0].MaxWidth
call SetColumnheaderWidth 1 80
call SetColumnheaderValue 1 "Long header"
call GetColumnheaderWidth 1
peek mColumns[1].MaxWidth
call SetColumnheaderValue 2 "two\r\nlines"
call GetColumnheaderValue 2
call GetColumnheaderWidth 2
call SetColumnheaderWidth 2 5000
call GetColumnheaderWidth 2
call SetColumnheaderWidth 2 0
call GetColumnheaderWidth 2
call SetColumnheaderWidth 2
call GetColumnheaderWidth 2
call RemoveCol 0
call RemoveCol 3
call RemoveCol 1
call ColumnCount
call GetItem 0 []
call GetColumnheaderValue 1
call GetColumnheaderWidth 1
put ColumnCount 4
call EditItemCol 0 3 "d"
peek row[0].cells
call GetItemCol 0 2 "x"
put ColumnCount 2
peek row[0].cells
put ColumnCount 4
call GetItem 0 []
call GetColumnheaderWidth 3
call SetColumnPassword 1 -1
call GetColumnPassword 1
call GetColumnPassword 9
call SetDefaultColsMaxWidth
peek mColumns[0].MaxWidth
call RefreshColumnsMaxWidth
peek mColumns[0].MaxWidth
peek mColumns[1].MaxWidth
call SetDefWidthAllCol
call GetColumnheaderWidth 0
call GetColumnheaderWidth 1
call GetColumnheaderWidth 2
