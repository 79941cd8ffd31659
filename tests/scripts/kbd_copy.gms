# args: --fixed-metrics
# Copying with keyboard selection: Ctrl+C and Ctrl+Insert put the selected
# rows (or the focused row) on the host's clipboard, cells as shown and a
# masked column as its mask; CopySelection with and without the column
# names.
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
put ColumnCount 3
call SetColumnheaderValue 2 "PIN"
call SetColumnPassword 2 -1
call EditItem 1 ["Banana","1","4711"]
call EditItem 3 ["blue\r\nberry","3\t4","0000"]
put KeyboardSelection -1
echo -- the host's clipboard is empty at first; Ctrl+C with nothing selected or focused leaves it so
clipboard
keydown 67 2
clipboard
echo -- Ctrl+C: the selected row, its cells as shown: one line, a tab as a blank, the masked column as its mask
keydown 40 0
keydown 40 0
keydown 67 2
clipboard
keydown 40 0
keydown 40 0
keydown 67 2
clipboard
echo -- the same with Ctrl+Insert; CopySelection gives it to the host, with the column names if asked
call SetItemSelected 0 -1
keydown 45 2
clipboard
call CopySelection
call CopySelection -1
echo -- with no row selected, the focused row
call SetItemSelected 0 0
call GetFirstSelectedItemID
call CopySelection
echo -- multiple selection: every selected row from the top, each ended by a line feed
put Multiselect -1
keydown 36 0
keydown 40 1
keydown 40 1
keydown 40 1
call SetItemSelected 7 -1
keydown 67 2
clipboard
echo -- C and Insert without Ctrl copy nothing
call SetItemSelected 9 -1
keydown 67 0
keydown 45 0
clipboard
echo -- the copy is the key's effect: the host's KeyDown handler finds it on the clipboard
call SetItemSelected 7 0
on KeyDown clipboard
keydown 67 2
on KeyDown
clipboard
