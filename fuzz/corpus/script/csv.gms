# args: --fixed-metrics
# Saving and loading through the members, in both encodings.
new 200 120
put ColumnCount 2
call SetColumnheaderValue 0 "Name"
call SetColumnheaderValue 1 "Size"
call InsertItem ["7","5"] -1 0 2
call InsertItem ["a;b","say \"hi\""] -1 0 -3
call InsertItem ["short"] -1 0 1
call SaveCSV "csv_u16.csv" -1 -1
call SaveCSV "csv_ansi.csv"
call SaveCSV "no/such/folder/x.csv"
call LoadCSV "csv_missing.csv"
call ItemCount
call CLEAR 0
put ColumnCount 1
call LoadCSV "csv_u16.csv" 0 -1
call ColumnCount
call GetColumnheaderValue 1
call GetColumnheaderWidth 1
call ItemCount
call GetItem 1 []
call GetItemCheckbox 0
call GetItem 2 []
peek row[1].Flags
call LoadCSV "csv_ansi.csv" 129
call ItemCount
call GetItem 1 []
call SetDefWidthAllCol -1
call GetColumnheaderWidth 1
