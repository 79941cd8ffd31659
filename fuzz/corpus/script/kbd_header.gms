# args: --fixed-metrics
# The header by keyboard: Ctrl+Tab in and out, Left, Right, Home and End
# along it (scrolled into view), Enter and Space as a click, Ctrl+Plus
# sizing the columns, Escape and Down back to the rows, and the focus
# rectangle in the header.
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
put ColumnCount 4
call SetColumnheaderValue 2 "Wide column name"
call SetColumnheaderWidth 2 0
call SetColumnheaderWidth 3 90 -1
put KeyboardSelection -1
gotfocus
keydown 40 0
echo -- Ctrl+Tab takes the keys into the header, at its first column shown; the rows keep their focus
keydown 9 2
peek mHeaderFocus
call FocusedItem
echo -- the focus rectangle is in the header cell now, not on the row
pixel 1 1
pixel 2 1
pixel 1 17
pixel 1 37
echo -- Right and Left move along the header, past the hidden column 2, and stop at its ends
keydown 39 0
peek mHeaderFocus
keydown 39 0
peek mHeaderFocus
call HSCROLL_VALUE
keydown 39 0
peek mHeaderFocus
keydown 37 0
peek mHeaderFocus
keydown 37 0
keydown 37 0
peek mHeaderFocus
call HSCROLL_VALUE
echo -- End and Home go to the last and first column
keydown 35 0
peek mHeaderFocus
keydown 36 0
peek mHeaderFocus
echo -- Enter and Space raise ColumnClick as a click on the header does
keydown 39 0
keydown 13 0
keydown 32 0
keypress 32
click 1 0 150 9
echo -- Up, Page keys and letters do nothing here; the rows' focus stays
keydown 38 0
keydown 34 0
keypress 97
call FocusedItem
peek mHeaderFocus
echo -- Escape goes back to the rows, and Down too; the focus row stays where it was
keydown 27 0
peek mHeaderFocus
pixel 1 1
pixel 1 37
keydown 9 2
keydown 40 0
peek mHeaderFocus
call FocusedItem
keydown 9 2
keydown 9 2
peek mHeaderFocus
echo -- Ctrl+Plus (keypad + or the main keyboard's +) sizes every shown column to its texts: ColumnArrange for each
call SetColumnheaderWidth 0 30
call SetColumnheaderWidth 1 30
call SetColumnheaderWidth 3 30 -1
keydown 9 2
keydown 107 2
call GetColumnheaderWidth 0
call GetColumnheaderWidth 1
call GetColumnheaderWidth 2
call GetColumnheaderWidth 3
keydown 27 0
call SetColumnheaderWidth 0 30 -1
keydown 187 3
call GetColumnheaderWidth 0
echo -- without Ctrl the + keys do nothing
call SetColumnheaderWidth 0 30 -1
keydown 107 0
call GetColumnheaderWidth 0
echo -- a click on a row gives the keys back to the rows
keydown 9 2
click 1 0 100 50
peek mHeaderFocus
echo -- without a header Ctrl+Tab stays in the rows; a header hidden while the keys are in it gives them back
put HasColumnheader 0
keydown 9 2
peek mHeaderFocus
put HasColumnheader -1
keydown 9 2
put HasColumnheader 0
keydown 39 0
peek mHeaderFocus
call HSCROLL_VALUE
echo -- mirrored, Left goes to the next column and Right back, as the columns run leftwards
put HasColumnheader -1
put RightToLeft -1
keydown 9 2
peek mHeaderFocus
keydown 37 0
peek mHeaderFocus
keydown 39 0
peek mHeaderFocus
