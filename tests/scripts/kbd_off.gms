# args: --fixed-metrics
# Without keyboard selection (the default) the keys of keyboard selection
# change nothing: the keys scroll as before, no row gets the focus, nothing
# is copied, and nothing more is repainted.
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
echo -- keyboard selection is off by default: the new keys do nothing but raise their events, nothing gets the focus
call KeyboardSelection
call FocusedItem
call TypeAheadColumn
gotfocus
peek paints
keydown 40 0
call VSCROLL_VALUE
call FocusedItem
call GetFirstSelectedItemID
peek paints
keydown 32 0
keypress 32
keyup 32 0
call GetItemCheckbox 1
keydown 32 2
keydown 65 2
keypress 1
keydown 67 2
keypress 3
keydown 45 2
keydown 9 2
keydown 107 2
keydown 187 2
keydown 13 0
keydown 27 0
keypress 98
keypress 108
call FocusedItem
call GetFirstSelectedItemID
call GetColumnheaderWidth 0
clipboard
peek paints
echo -- a click selects without moving a focus row, as before
click 1 0 150 50
call FocusedItem
echo -- losing the focus repaints nothing
peek paints
lostfocus
peek paints
echo -- a focus row put by the host is kept but not drawn, and the keys still only scroll
put FocusedItem 3
call FocusedItem
pixel 1 57
keydown 40 0
call FocusedItem
call VSCROLL_VALUE
echo -- CopySelection works without keyboard selection: the selected row
call CopySelection
