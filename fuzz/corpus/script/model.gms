# args: --fixed-metrics
# The list model through the host: sort order (buckets by the low byte of
# the first unit, equal keys reversed), find, single selection, check marks,
# state codes, TrackVisible.
new 200 100
call InsertItem ["b"]
call InsertItem ["B"]
call InsertItem ["a"]
call InsertItem ["A"]
call SortByCol 0
call GetItemCol 0 0 ""
call GetItemCol 1 0 ""
call GetItemCol 2 0 ""
call GetItemCol 3 0 ""
call SortByCol 0 0
call GetItemCol 0 0 ""
call GetItemCol 3 0 ""
call CLEAR
call InsertItem ["10"]
call InsertItem ["9"]
call InsertItem ["100"]
call SortByCol 0
call GetItemCol 0 0 ""
call GetItemCol 1 0 ""
call GetItemCol 2 0 ""
call CLEAR
put ColumnCount 2
call InsertItem ["x","r0"]
call InsertItem ["x","r1"]
call InsertItem ["y","r2"]
call SortByCol 0
call GetItemCol 0 1 ""
call GetItemCol 1 1 ""
call GetItemCol 2 1 ""
call SortByCol 0
call GetItemCol 0 1 ""
call GetItemCol 1 1 ""
call CLEAR
call InsertItem ["B"]
call InsertItem ["\u0141x"]
call InsertItem ["A"]
call InsertItem ["only0"]
call SortByCol 1
call GetItemCol 0 0 ""
call SortByCol 0
call GetItemCol 0 0 ""
call GetItemCol 1 0 ""
call GetItemCol 2 0 ""
call GetItemCol 3 0 ""
call EditItemCol 2 1 "Row Two"
call FindString 0 -1 "two" 0 1
call FindString 0 1 "two" 0 0
call FindString 0 0 "a" -1 1
call FindString 1 0 "A"
call FindString 0 1 ""
call FindString -1 0 "A"
call FindString 0 2 "A"
call SetItemSelected 2 -1
call SetItemSelected 1 -1
call GetFirstSelectedItemID
call GetItemSelected 2
call GetItemSelected 1
call SetItemSelected 3 1
call GetFirstSelectedItemID
call InsertItem ["new"] 0 0 0x01000002
peek row[0].Flags
call GetItemCheckbox 0
call GetItemCheckbox 1
peek paints
call SetItemCheckbox 0 -1 -1
peek paints
call SetItemCheckbox 1 -1 -1
peek paints
call SetItemSelected 2 -1
call SetAllItemSelectCheckbox 0 2
call GetFirstSelectedItemID
peek row[0].Flags
peek row[1].Flags
call SetAllItemSelectCheckbox
call GetItemCheckbox 0
call GetItemCheckbox 4
call TrackVisible 5
call TrackVisible 4
peek mVScrollValue
