# A small list: three columns, a few rows, one of them checked.
new 480 200
put ColumnCount 3
call SetColumnheaderValue 0 "Name"
call SetColumnheaderValue 1 "City"
call SetColumnheaderValue 2 "Amount"
call InsertItem ["Łódź Müller","Kraków","12.50"]
call InsertItem ["Ahmad","القاهرة","7.00"] -1 0 2
call InsertItem ["李王","東京","1234.00"]
call Refresh
snapshot demo.png
# Widths follow the widest text of each column.
peek mColumns[0].Width
peek mColumns[1].Width
call SortByCol 1
call GetItem 0 []
call FindString 0 -1 "müller" 0 1
call GetItemCheckbox 2
