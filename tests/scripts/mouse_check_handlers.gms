# args: --fixed-metrics
# A press on a row's check box whose ItemClick handler changes the list:
# ItemCheck names the pressed row where it is now, and is not raised when the
# row is gone; the check mark lands on the pressed row only.
# 300 x 200, column 0 100 wide: row i spans y 19 + 19 i .. 37 + 19 i, its box
# x 2..14; the presses are on the boxes of a (y 25) and b (y 44).
echo -- the only row, the handler clears the list
new 300 200
call InsertItem ["a"]
call SetColumnheaderWidth 0 100
on ItemClick call CLEAR
click 1 0 5 25
call ItemCount
echo -- the handler removes the pressed row: no ItemCheck, and b stays unchecked
new 300 200
call InsertItem ["a"]
call InsertItem ["b"]
call SetColumnheaderWidth 0 100
on ItemClick call RemoveItem 0
click 1 0 5 25
call GetItem 0 []
call GetItemCheckbox 0
echo -- the handler removes the row above b: ItemCheck 0
new 300 200
call InsertItem ["a"]
call InsertItem ["b"]
call InsertItem ["c"]
call SetColumnheaderWidth 0 100
on ItemClick call RemoveItem 0 -1
click 1 0 5 44
call ItemCount
call GetItem 0 []
call GetItemCheckbox 0
call GetItem 1 []
call GetItemCheckbox 1
call GetItem 2 []
call GetItemCheckbox 2
echo -- the handler removes the row below b: ItemCheck 1
new 300 200
call InsertItem ["a"]
call InsertItem ["b"]
call InsertItem ["c"]
call SetColumnheaderWidth 0 100
on ItemClick call RemoveItem 2 -1
click 1 0 5 44
call ItemCount
call GetItem 0 []
call GetItemCheckbox 0
call GetItem 1 []
call GetItemCheckbox 1
call GetItem 2 []
call GetItemCheckbox 2
echo -- the handler inserts a row above b: ItemCheck 2
new 300 200
call InsertItem ["a"]
call InsertItem ["b"]
call InsertItem ["c"]
call SetColumnheaderWidth 0 100
on ItemClick call InsertItem ["n"] 0 -1
click 1 0 5 44
call ItemCount
call GetItem 0 []
call GetItemCheckbox 0
call GetItem 1 []
call GetItemCheckbox 1
call GetItem 2 []
call GetItemCheckbox 2
call GetItem 3 []
call GetItemCheckbox 3
echo -- the handler sorts descending: a moves to 2
new 300 200
call InsertItem ["a"]
call InsertItem ["b"]
call InsertItem ["c"]
call SetColumnheaderWidth 0 100
on ItemClick call SortByCol 0 0 -1
click 1 0 5 25
call ItemCount
call GetItem 0 []
call GetItemCheckbox 0
call GetItem 1 []
call GetItemCheckbox 1
call GetItem 2 []
call GetItemCheckbox 2
echo -- the handler loads the same rows from a file: new rows, no ItemCheck
call SaveCSV "mouse_check_handlers.csv"
on ItemClick call LoadCSV "mouse_check_handlers.csv"
click 1 0 5 44
call GetItemCheckbox 0
call GetItemCheckbox 1
call GetItemCheckbox 2
echo -- multiple selection: the box only checks; ItemCheck's own handler may clear
new 300 200
put Multiselect -1
call InsertItem ["a"]
call InsertItem ["b"]
call SetColumnheaderWidth 0 100
on ItemCheck call CLEAR -1
click 1 0 5 44
call ItemCount
