# args: --fixed-metrics
# Each appearance setter: the current value (all of its bits) changes nothing,
# a new one repaints twice around its notification; the font putref always
# notifies; a stored column count below the current one drops the cells.
new 200 100
peek paints
# The creation values put back: nothing at all.
put HeaderBckColor 0x777777
put BorderColor 0xAAAAAA
put FontColor 0xFFFFFF
put BackColor 0
put Multiselect 0
put HasColumnheader -1
put HasCheckBox -1
put HasHorizBorder -1
peek paints
# New values, one notification each under its own name.
put HeaderBckColor 0x80000005
put BorderColor 1
put FontColor 0
put BackColor 0xFFFFFF
put Multiselect -1
put HasColumnheader 0
put HasCheckBox 0
put HasHorizBorder 0
peek paints
peek mSelectionColor
# 1 is not the 16 bits of True: a change, stored as given.
put HasCheckBox 1
call HasCheckBox
put HasCheckBox 1
call HeaderBckColor
call version
call Major
call Minor
call Revision
# The selection mode switch keeps the rows' selected bits.
call InsertItem ["a"]
call InsertItem ["b"]
call SetItemSelected 0 -1
call SetItemSelected 1 -1
put Multiselect 0
peek row[0].Flags
put Multiselect -1
call GetItemSelected 0
call GetItemSelected 1
# A font of the same text height: widths stay, still notified, two repaints.
peek mColumns[0].MaxWidth
peek paints
putref font {"Size":9}
peek paints
peek mColumns[0].MaxWidth
peek mRowHeight
# An unset font: 91, nothing changes.
putref font null
peek paints
call font
# One attribute through the object held: copied to the surface, one repaint.
fontattr Name "DejaVu Serif"
peek font.Name
peek paints
# Fewer stored columns drop the cells beyond them for good.
put ColumnCount 3
call EditItem 0 ["a","b","c"]
peek row[0].cells
readprops bag_one_column.json
peek row[0].cells
put ColumnCount 3
call GetItem 0 []
# The ratio of text heights is kept in single precision: 18 -> 21 is
# 1.16666663 as a float, so 27 becomes 31 (31.4999989), not 32.
new 200 100
putref font {"Size":12.75}
call InsertItem ["ab"]
peek mColumns[0].MaxWidth
putref font {"Size":15}
peek mColumns[0].MaxWidth
peek mRowHeight
peek mListHeight
