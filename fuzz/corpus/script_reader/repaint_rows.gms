# args: --fixed-metrics
# The row and header passes on pixels. Text height 13, rows 19 high; a
# character is a 6 x 10 block on a 7-pixel advance (bold: 7 x 10 on 8), one
# pixel below its line's top; an underline is the advance wide at line top + 11.
# Columns 60, 0, 7, 50 (masked) and 60 wide: x 0..59, none, 60..66, 67..116,
# 117..176; 3 rows on 240 x 100, no bar.
new 240 100
put ColumnCount 5
call SetColumnheaderWidth 0 60
call SetColumnheaderWidth 1 0
call SetColumnheaderWidth 2 7
call SetColumnheaderWidth 3 50
call SetColumnheaderWidth 4 60
call SetColumnheaderValue 0 "Id"
call SetColumnheaderValue 4 "P&&Q"
call SetColumnPassword 3 -1
call InsertItem ["A&B","z","q","","a\r\nb"]
call InsertItem ["c"]
call InsertItem ["d","","","",""]
call SetItemCheckbox 2 -1
call SetItemSelected 2 -1 -1
echo -- header: bold texts at (cell left + 2, 2), its background, its bottom line on y 18 and 19
pixel 2 3
pixel 8 12
pixel 9 3
pixel 10 3
pixel 119 3
pixel 126 3
pixel 127 3
pixel 135 3
pixel 143 3
pixel 200 10
pixel 100 18
pixel 100 19
pixel 239 18
echo -- separators at 59, 66, 116 and 176: border colour left of the back colour, none for width 0
pixel 58 45
pixel 59 45
pixel 60 45
pixel 65 45
pixel 66 45
pixel 115 5
pixel 116 5
pixel 175 90
pixel 176 98
pixel 175 98
pixel 175 99
echo -- row 0: the box at (2, 21) 13 square, then "A&B" from 17: A, B underlined on y 32
pixel 8 27
pixel 1 27
pixel 15 27
pixel 17 22
pixel 22 31
pixel 23 25
pixel 24 22
pixel 30 32
pixel 31 32
pixel 29 33
echo -- a 7-wide column draws one pixel of text; the masked column five blocks, also where the cell is empty or missing
pixel 62 25
pixel 63 25
pixel 69 25
pixel 102 25
pixel 103 25
pixel 97 44
pixel 97 63
echo -- a line break shows as a space: "a b" is three blocks
pixel 119 25
pixel 126 25
pixel 133 25
pixel 140 25
echo -- grid lines: border on the row's last but one pixel row, back colour on its last
pixel 200 36
pixel 200 37
echo -- row 1 has only column 0
pixel 17 45
pixel 119 45
echo -- row 2, selected: filled across the list, texts in the font colour, the grid line
echo -- up to rows right - 1 (a line leaves out its end point)
pixel 239 60
pixel 17 65
pixel 23 65
pixel 238 74
pixel 238 75
pixel 239 74
pixel 239 75
pixel 80 80
