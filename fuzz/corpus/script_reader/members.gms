# args: --fixed-metrics
# Members by name and by DISPID: spelling as in the member table, in/out
# parameters, statuses 438 / 450 / 13, AutoRefresh and repaints, members not
# built yet (445).
new 120 80
peek paints
call itemcount
call COLUMNCOUNT
put columncount 3
put ColumnCount 3
peek paints
invoke get 0x6803000c
invoke put 0x6803000c 2
invoke method 0x60030027 ["a","b"]
invoke method 1610809383 ["c","d"]
invoke method 0x12345
invoke get 0x60030027
call EditItemCol 0 1 "x"
call GetItemCol 0 1 "old"
call GetItemCol 0 2 "old"
call GetItemCol 5 0 "old"
call GetItemCol 0
call GetItemCol 0 1 "" 7
call GetItemCol "zero" 1 ""
call GetItemCol " 1 " 1 ""
call InsertItem "notarray"
call InsertItem []
call ItemCount
call SetColumnheaderValue 0 "Name"
call GetColumnheaderWidth 0
call GetColumnheaderValue 0
call SetColumnheaderWidth 1 5000
call GetColumnheaderWidth 1
call GetColumnheaderWidth 7
call Nonsense
put Nonsense 1
put ItemCount 5
call ItemCount 1
peek paints
call InsertItem ["z"] -1 1
peek paints
call InsertItem ["z"] -1 -1
peek paints
call SortByCol 0 null -1
peek paints
call CLEAR
call ItemCount
call FindString 0 0 ""
call GetFirstSelectedItemID
call BackColor
put BackColor 0x80000005
putref font null
putref font {"Name":"DejaVu Serif","Size":12.5,"Bold":-1}
call font
