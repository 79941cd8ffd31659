# args: --fixed-metrics
# What the list holds around a save and a load: saving changes and repaints
# nothing; a load that cannot start leaves everything; a load clears the
# rows and the selection, puts the vertical position back to the top, keeps
# the horizontal position and the masks, and does not repaint.
new 120 80
put ColumnCount 3
call SetColumnheaderValue 0 "A"
call SetColumnheaderWidth 0 100
call SetColumnheaderWidth 1 100
call SetColumnheaderWidth 2 100
call SetColumnPassword 2 -1
call InsertItem ["a","b","c"] -1 0 0
call InsertItem ["a","b","c"] -1 0 2
call InsertItem ["a","b","c"] -1 0 0
call InsertItem ["a","b","c"] -1 0 0
call InsertItem ["last","x"] -1 -1 0
call SetItemSelected 3 -1 -1
call Scroll_Horiz -1 -1 -1
call Scroll_Vert -1 0 -1
peek paints
call SaveCSV "csv_state.csv"
peek paints
call LoadCSV "csv_state_missing.csv"
call LoadCSV "empty.csv"
call ItemCount
call GetFirstSelectedItemID
peek mVScrollValue
peek paints
call LoadCSV "csv_state.csv" 0
peek paints
call ItemCount
call GetFirstSelectedItemID
call HSCROLL_VALUE
peek mVScrollValue
call GetColumnPassword 2
call GetColumnheaderValue 0
call GetColumnheaderWidth 0
peek mColumns[0].MaxWidth
peek mColumns[2].MaxWidth
call GetItem 4 []
peek row[1].Flags
peek row[4].cells
call Refresh
call HSCROLL_VALUE
