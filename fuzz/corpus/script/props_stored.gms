# args: --fixed-metrics
# Stored properties through writeprops / readprops: a round trip, the empty
# bag (creation state, ambient font), a failing key keeping what was read
# before it, conversions, and files that are no property bag.
host ambientfont {"Name":"DejaVu Serif","Size":12}
new 200 100
put HasHorizBorder 0
put BackColor 0xFFFFFF
put Multiselect -1
put ColumnCount 2
putref font {"Size":15,"Italic":-1}
writeprops props_stored_out.json
new 200 100
peek paints
readprops props_stored_out.json
peek paints
call HasHorizBorder
call BackColor
call Multiselect
call ColumnCount
peek mColumns[0].Width
peek mColumns[1].Width
call font
peek font.Italic
peek mRowHeight
peek mSelectionColor
# An empty bag: the creation values, and the ambient font.
readprops bag_empty.json
call font
peek font.Name
peek mRowHeight
call HasHorizBorder
call BackColor
call Multiselect
call ColumnCount
peek mSelectionColor
# The object held is the host's ambient font itself: its changes are followed.
fontattr Size 15
peek mRowHeight
# A text where a number belongs: 13 at that key; the keys before it are read,
# the font first (the host's new ambient font).
host ambientfont {"Size":9}
readprops bag_string.json
peek mRowHeight
call HasCheckBox
call ColumnCount
peek mColumns[2].Width
call BackColor
call FontColor
# Conversions: halves to even, any non-zero number is True; names in any case.
readprops bag_round.json
call BackColor
call FontColor
call HasCheckBox
readprops bag_zero.json
call ColumnCount
call Multiselect
call BorderColor
# Too large, or not a font.
readprops bag_huge.json
readprops bag_hugeint.json
call HasCheckBox
readprops bag_columns.json
call ColumnCount
call BackColor
readprops bag_nullfont.json
# Files that are no property bag.
readprops bag_notjson.json
readprops bag_trailing.json
readprops bag_deep.json
readprops bag_array.json
readprops bag_badfont.json
readprops no_such_bag.json
writeprops no_such_folder/out.json
call font
