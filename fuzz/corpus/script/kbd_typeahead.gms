# args: --fixed-metrics
# Type-ahead, on the host's virtual clock: prefixes, the one-second pause,
# repeated letters, case folding by the locale's rules, the type-ahead
# column, the blank, and what turns it off.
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
call EditItemCol 5 0 "Élan"
call EditItemCol 6 0 "éclair"
call EditItemCol 7 0 "Straße"
put KeyboardSelection -1
gotfocus
echo -- a letter goes to the first row starting with it, without regard to case: "b" finds Banana
keypress 98
call FocusedItem
call GetFirstSelectedItemID
echo -- more letters within a second grow the prefix, the focused row still counting: "bl" finds blueberry
tick 999
keypress 108
call FocusedItem
peek typeahead.enabled
echo -- a second without a key ends the prefix: "b" again starts from the row after the focus and wraps to Banana
tick 1000
peek typeahead.enabled
keypress 98
call FocusedItem
echo -- the same letter typed again steps through the rows starting with it
keypress 98
call FocusedItem
keypress 98
call FocusedItem
tick 1000
echo -- no row starts with the prefix: the focus stays
keypress 120
call FocusedItem
tick 1000
echo -- locale-aware case folding: "É" finds the first of Élan and éclair after the focus, "STRASS" finds Straße
keypress 201
call FocusedItem
keypress 108
call FocusedItem
tick 1000
keypress 233
call FocusedItem
keypress 99
call FocusedItem
tick 1000
keypress 83
keypress 84
keypress 82
keypress 65
keypress 83
keypress 83
call FocusedItem
tick 1000
echo -- the type-ahead column: column 1 holds numbers
put TypeAheadColumn 1
keypress 49
call FocusedItem
keypress 55
call FocusedItem
tick 1000
echo -- a blank within a prefix is typed, not a check; alone it checks
call EditItemCol 3 1 "1 x"
keypress 49
call FocusedItem
keydown 32 0
keypress 32
call FocusedItem
call GetItemCheckbox 3
tick 1000
keydown 32 0
keypress 32
call GetItemCheckbox 3
echo -- a character that came with Ctrl or Alt, and control characters, type nothing
keydown 50 2
keypress 50
keypress 8
keypress 27
call FocusedItem
echo -- a navigation key ends the prefix
keypress 49
call FocusedItem
keydown 40 0
keypress 53
call FocusedItem
echo -- TypeAheadColumn -1 (or past the columns) turns type-ahead off
tick 1000
put TypeAheadColumn -1
call TypeAheadColumn
keypress 49
call FocusedItem
put TypeAheadColumn 5
keypress 49
call FocusedItem
peek typeahead.enabled
echo -- in the header the letters type nothing
put TypeAheadColumn 0
keydown 9 2
keypress 97
call FocusedItem
