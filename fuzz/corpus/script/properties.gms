# Appearance, the font and the stored properties: run with
#   gridmantle script --fixed-metrics examples/properties.gms
new 320 160
put ColumnCount 2
call InsertItem ["Ada","London"]
call InsertItem ["Grace","New York"]
# Colours: the selection fill follows background and text colour.
put BackColor 0xFFFFFF
put FontColor 0x000000
peek mSelectionColor
# A bigger font widens every column's widest-text width in proportion.
peek mColumns[1].MaxWidth
putref font {"Name":"DejaVu Sans","Size":13.5}
peek mColumns[1].MaxWidth
peek mRowHeight
# The object the control holds: changing it reaches the control at once.
fontattr Bold -1
peek font.Bold
# Save the settings, and bring them into a new control.
writeprops properties.json
new 320 160
readprops properties.json
call BackColor
call ColumnCount
call font
