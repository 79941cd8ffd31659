# args: --fixed-metrics
# Keyboard selection in single selection: the focus row moved by every
# navigation key, kept in view and drawn while the control has the focus;
# Shift, Ctrl, Ctrl+Space, Space and Ctrl+A; the focus following its row;
# FocusedItem; a click moving the focus.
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
peek mVisibleRows
put KeyboardSelection -1
call KeyboardSelection
gotfocus
echo -- from no focus row Down and Up start at the first visible row
keydown 40 0
call GetFirstSelectedItemID
put FocusedItem -1
call VSCROLL_VALUE 
call Scroll_Vert -1 0 -1
call Scroll_Vert -1 0 -1
keydown 38 0
call GetFirstSelectedItemID
echo -- each move selects the focused row alone and raises ItemFocus after KeyDown; the host's handler sees the new focus
on KeyDown call FocusedItem
keydown 40 0
keydown 38 0
keydown 38 0
on KeyDown
keydown 38 0
echo -- Up on the first row: no move, no ItemFocus
keydown 38 0
call FocusedItem
echo -- Down past the last whole row scrolls by one row to keep it in view
keydown 40 0
keydown 40 0
keydown 40 0
keydown 40 0
keydown 40 0
keydown 40 0
keydown 40 0
keydown 40 0
call VSCROLL_VALUE
keydown 40 0
call FocusedItem
call VSCROLL_VALUE
echo -- Page Down goes a page (the rows that fit less one) with the view; Page Up back
keydown 34 0
call FocusedItem
call VSCROLL_VALUE
keydown 34 0
call FocusedItem
call VSCROLL_VALUE
keydown 33 0
call FocusedItem
call VSCROLL_VALUE
echo -- Home and End
keydown 35 0
call FocusedItem
call GetFirstSelectedItemID
call VSCROLL_VALUE
keydown 34 0
keydown 36 0
call FocusedItem
call VSCROLL_VALUE
echo -- Shift+move in single selection is a plain move
keydown 40 1
call GetFirstSelectedItemID
echo -- Ctrl+move moves only the focus; Ctrl+Space then toggles the focused row as a click would
keydown 40 2
keydown 40 2
call FocusedItem
call GetFirstSelectedItemID
keydown 32 2
call GetFirstSelectedItemID
keydown 32 2
call GetFirstSelectedItemID
echo -- Space checks the focused row and raises ItemCheck as a click on its box does; the KeyPress of the blank types nothing
keydown 32 0
keypress 32
keyup 32 0
call GetItemCheckbox 3
keydown 32 0
call GetItemCheckbox 3
echo -- without check boxes Space does nothing but KeyDown
put HasCheckBox 0
keydown 32 0
put HasCheckBox -1
echo -- Ctrl+A selects nothing more in single selection
keydown 65 2
call GetFirstSelectedItemID
echo -- Left and Right still scroll
put ColumnCount 3
call SetColumnheaderWidth 2 200 -1
keydown 39 0
call HSCROLL_VALUE
keydown 37 0
call HSCROLL_VALUE
call FocusedItem
put ColumnCount 2
echo -- the focus follows its row through inserts, removals and sorts
call InsertItem ["aaa","x"] 0
call FocusedItem
call RemoveItem 0
call FocusedItem
call SortByCol 0 0
call FocusedItem
call GetItemCol 17 0 ""
call SortByCol 0 -1
call FocusedItem
call RemoveItem 2
call FocusedItem
echo -- a key with no focus row after the removal starts at the first visible row again
call TrackVisible 5 -1
keydown 40 0
echo -- FocusedItem put: the row is scrolled into view, the selection stays, no ItemFocus; outside the list nothing changes
put FocusedItem 17
call VSCROLL_VALUE
call GetFirstSelectedItemID
put FocusedItem 19
put FocusedItem -2
call FocusedItem
echo -- the focus rectangle: every other pixel of the row's edge in the font colour, while the control has the focus
pixel 1 171
pixel 2 171
pixel 1 189
lostfocus
pixel 1 171
call FocusedItem
gotfocus
pixel 1 171
echo -- without keyboard selection no rectangle is drawn
put KeyboardSelection 0
pixel 1 171
put KeyboardSelection 1
call KeyboardSelection
put KeyboardSelection -1
echo -- a click moves the focus to the pressed row: ItemFocus after ItemClick
click 1 0 150 50
call FocusedItem
click 1 0 150 50
echo -- on an empty list the keys move nothing
call CLEAR -1
call FocusedItem
keydown 40 0
keydown 35 0
keydown 32 0
keydown 65 2
