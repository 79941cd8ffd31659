# args: --fixed-metrics
# Appearance properties and the font through the host's verbs: the current
# value changes nothing, a new one repaints twice around one notification;
# the font object is held and followed (9 points: "Ay" 13 high, row 19).
new 200 100
peek paints
put HasHorizBorder -1
peek paints
put HasHorizBorder 0
peek paints
call HasHorizBorder
put BackColor 0xFFFFFF
peek mSelectionColor
call version
call Major
call Revision
# A font of twice the text height doubles MaxWidth, keeps Width.
put ColumnCount 2
call InsertItem ["abc","hello"]
peek mColumns[0].MaxWidth
peek mColumns[1].MaxWidth
peek paints
putref font {"Size":18.75}
peek paints
peek mColumns[0].MaxWidth
peek mColumns[1].MaxWidth
peek mColumns[1].Width
peek mRowHeight
peek mListHeight
peek font.Size
# A change made through the object held: one repaint, no notification.
fontattr Bold -1
peek paints
peek font.Bold
peek font.Weight
fontattr size 9
peek mColumns[0].MaxWidth
peek mColumns[1].MaxWidth
peek mRowHeight
call font
putref font null
call font
