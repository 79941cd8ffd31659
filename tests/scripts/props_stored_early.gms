# args: --fixed-metrics
# A ReadProperties that stops early keeps the colours read before the key that
# failed, and the selection fill is always the contrast of the colours then in
# place (ContrastColor of BackColor and FontColor).
new 200 100
call BackColor
call FontColor
peek mSelectionColor
echo -- stops with 13 at FontColor: BackColor white, FontColor still white
readprops bag_fontcolor.json
call BackColor
call FontColor
call BorderColor
peek mSelectionColor
echo -- and the repaint fills a selected row with it
call InsertItem ["a"]
call SetColumnheaderWidth 0 100
call SetItemSelected 0 -1 -1
pixel 190 30
echo -- the same through the property setters, for comparison
new 200 100
put BackColor 0xFFFFFF
peek mSelectionColor
echo -- stops with 6 at BackColor: nothing of the colours changes
new 200 100
put BackColor 0x808080
readprops bag_backcolor.json
call BackColor
peek mSelectionColor
echo -- stops at BorderColor: both colours read, the fill follows them
readprops bag_border.json
call BackColor
call FontColor
peek mSelectionColor
