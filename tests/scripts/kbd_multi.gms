# args: --fixed-metrics
# Keyboard selection in multiple selection: plain moves, Shift ranges from
# the anchor, Ctrl+Shift ranges added, Ctrl+Space, Ctrl+A, Space, and the
# anchor a click sets.
new 300 200
put ColumnCount 2
call SetColumnheaderWidth 0 120
call SetColumnheaderWidth 1 100
call SetColumnheaderValue 0 "Fruit"
call SetColumnheaderValue 1 "No"
call InsertItem ["apple","0"] -1 0
call InsertItem ["Banana","1"] -1 0
call InsertItem ["cherry","2"] -1 0
call InsertItem ["blueberry","3"] -1 0
call InsertItem ["date","4"] -1 0
call InsertItem ["elder","5"] -1 0
call InsertItem ["fig","6"] -1 0
call InsertItem ["grape","7"] -1 0
call InsertItem ["honeydew","8"] -1 0
call InsertItem ["kiwi","9"] -1 0
call InsertItem ["lemon","10"] -1 0
call InsertItem ["lime","11"] -1 0
call InsertItem ["mango","12"] -1 0
call InsertItem ["nectarine","13"] -1 0
call InsertItem ["olive","14"] -1 0
call InsertItem ["papaya","15"] -1 0
call InsertItem ["quince","16"] -1 0
call InsertItem ["raspberry","17"] -1 0
call InsertItem ["strawberry","18"] -1 0
call InsertItem ["tangerine","19"] -1 -1
put Multiselect -1
put KeyboardSelection -1
gotfocus
echo -- a plain move selects the focused row alone, also after other rows were selected
call SetItemSelected 7 -1
call SetItemSelected 12 -1
keydown 40 0
call GetItemSelected 7
call GetItemSelected 12
call GetFirstSelectedItemID
echo -- Shift+Down and Shift+Up select from the anchor (row 0) to the focus, nothing else
keydown 40 1
keydown 40 1
keydown 40 1
call GetItem 0 []
call GetItemSelected 0
call GetItemSelected 3
call GetItemSelected 4
keydown 38 1
call GetItemSelected 3
call GetItemSelected 2
echo -- Shift+End and Shift+Home reach the list's ends from the same anchor
keydown 35 1
call GetItemSelected 19
call GetFirstSelectedItemID
keydown 36 1
call GetItemSelected 1
call GetItemSelected 19
call GetFirstSelectedItemID
echo -- Shift+Page Down from the anchor
keydown 34 1
call FocusedItem
call GetItemSelected 8
call GetItemSelected 9
echo -- Ctrl+Down moves only the focus; Ctrl+Space toggles the focused row: ItemClick as a click in multiple selection
keydown 40 2
keydown 40 2
call GetItemSelected 10
keydown 32 2
call GetItemSelected 10
call GetItemSelected 5
keydown 32 2
call GetItemSelected 10
echo -- Ctrl+Space makes the anchor: Shift+Down then selects from row 10
keydown 32 2
keydown 40 1
keydown 40 1
call GetItemSelected 8
call GetItemSelected 10
call GetItemSelected 12
echo -- Ctrl+Shift+move adds the range from the anchor and keeps the rest
keydown 38 2
keydown 38 2
keydown 38 2
keydown 32 2
keydown 36 3
call GetItemSelected 0
call GetItemSelected 9
call GetItemSelected 11
call GetItemSelected 12
call GetItemSelected 13
echo -- Ctrl+A selects every row; the remembered first row is row 0
keydown 65 2
call GetItemSelected 7
call GetFirstSelectedItemID
echo -- a plain move then selects the focused row alone again
keydown 36 0
call GetItemSelected 1
call GetItemSelected 0
echo -- Space checks in multiple selection too; the selection stays
keydown 32 0
call GetItemCheckbox 0
call GetItemSelected 0
echo -- a click toggles as before and moves the focus and the anchor
click 1 0 150 107
call FocusedItem
call GetItemSelected 4
keydown 40 1
call GetItemSelected 4
call GetItemSelected 5
call GetItemSelected 0
