#!/usr/bin/env bash
# `gridmantle view` in a real X window: Xvfb gives the display, xdotool the
# real mouse and key events, ImageMagick the screenshot and its comparison.
# A row and a check box are clicked, the wheel is turned, a column border is
# dragged and double-clicked, and Page Down is pressed; then the events the viewer logged are
# checked, and the list's part of the window is compared pixel by pixel with what the
# automation host draws for the same input (both use fixed metrics, so no
# font on the machine matters). The tooltip, the pointer's shape over a
# column border (read from the X server) and the viewer's find bar below the
# list are looked at on the way.
#
#   e2e.sh GRIDMANTLE DATA.csv WORKDIR
# Exit status 77 (skipped) only when Xvfb cannot start.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
gm=$1
src=$(realpath "$2")
out=$3
rm -rf "$out"
mkdir -p "$out"
cd "$out"
cp "$src" small.csv  # the viewer saves into it
data=$(realpath small.csv)

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/deps.sh installs it)"
for tool in xdotool import compare; do
  command -v $tool >/dev/null || fail "$tool is missing: run scripts/deps.sh"
done

pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

. "$here/buses.sh"
start_xvfb 800x600x24

# Where things are with fixed metrics: rows are 19 pixels high, the header is
# the first row; a row's check box is the square 2..14 from its top-left.
W=480 H=260
row_x=60 row_y=47       # row 1, in its text
check_x=8 check_y=65    # row 2's check box
wheel_x=200 wheel_y=120
# Column 0's right border, from the width the control gives it.
cat >probe.gms <<EOF
new $W $H
call LoadCSV "$data" 32768 0
call SetDefWidthAllCol
call GetColumnheaderWidth 0
EOF
width0=$("$gm" script --fixed-metrics probe.gms | sed -n 's/^GetColumnheaderWidth = \([0-9]*\)$/\1/p')
[ -n "$width0" ] || fail "the automation host gives no width for column 0: $("$gm" script --fixed-metrics probe.gms 2>&1 | tail -n 3)"
border_x=$((width0 - 1)) border_y=9 drag_to=$((width0 - 1 + 40))

"$gm" view "$data" --fixed-metrics --size ${W}x${H} --log-events --tooltip "e2e tooltip" >events.log 2>view.err &
vpid=$!
pids+=($vpid)
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^small\.csv' | head -n 1) ||
  fail "the viewer's window did not appear: $(cat view.err)"

x() { xdotool "$@"; sleep 0.3; }
x windowfocus --sync "$wid"
# The pointer: the sizing arrow over a column border (the X cursor font's
# sb_h_double_arrow, 108), the window's usual one over a cell and over the find bar.
pointer() { python3 "$here/pointer.py" "$@" || fail "cannot read the pointer: pointer.py $*"; }
x mousemove --window "$wid" $row_x $row_y
over_cell=$(pointer)
x mousemove --window "$wid" $border_x $border_y
over_border=$(pointer)
x mousemove --window "$wid" $row_x $((H + 8))
over_bar=$(pointer)
sizing=$(pointer 108)
x windowfocus --sync "$wid"
[ "$over_border" = "$sizing" ] || fail "over a column border the pointer is $over_border, not the sizing arrow $sizing"
[ "$over_cell" != "$sizing" ] && [ "$over_bar" = "$over_cell" ] ||
  fail "the pointer over a cell ($over_cell) or over the find bar ($over_bar) is not the usual one"
x mousemove --window "$wid" $row_x $row_y click 1
sleep 0.4  # no double click with the next press
x mousemove --window "$wid" $check_x $check_y click 1
x mousemove --window "$wid" $wheel_x $wheel_y
sleep 1    # the mouse rests: the tooltip shows
import -window "$wid" tooltip.png
x click 5  # one wheel notch towards the user
x mousemove --window "$wid" $border_x $border_y mousedown 1
x mousemove --window "$wid" $drag_to $border_y
x mouseup 1
sleep 0.6  # the drag's release and the next press are no double click
# A double click on the dragged border gives the column back its automatic width.
x click --repeat 2 --delay 120 1
x mousemove 0 0  # out of the window: no tooltip on the screenshot
x key Next
sleep 0.5
import -window "$wid" shot.png
# The title is the file and its rows, never the events (a screen reader
# reads it as the window's name).
title=$(xdotool getwindowname "$wid")
[ "$title" = "small.csv - 30 rows" ] || fail "after the clicks and Page Down the title says '$title'"
# The viewer's own keys, through the host's KeyDown handler. The find bar
# shows the query as it is typed and then the result, in black; with fixed
# metrics each character is a block 7 pixels apart, so the black ink of the
# bar is as wide as the text it should show (6 + 7 per further character),
# 4 pixels from the left.
bar_ink() {  # the bounding box of the black pixels below the list, or "none"
  import -window "$wid" "$1"
  convert "$1" -crop "${W}x40+0+$H" +repage -fill white +opaque black "bw-$1"
  if [ "$(convert "bw-$1" -format '%[fx:round((1-mean)*w*h)]' info:)" = 0 ]; then echo none
  else convert "bw-$1" -format %@ info:; fi
}
ink_of() { echo "$((${#1} * 7 - 1))x10+4+6"; }
ink=$(bar_ink bar-rest.png)
[ "$ink" = none ] || fail "the find bar shows black text ($ink) before anything was looked for (bar-rest.png)"
# At rest the bar holds the viewer's keys, in grey, against its right end
# (at this width without "F1 keys", which does not fit).
keys="Ctrl+F find   F3 again   F5 reload   Ctrl+S save   Ctrl+Q quit"
grey=$(convert bar-rest.png -crop "${W}x40+0+$H" +repage -fill white +opaque "#707070" -fill black -opaque "#707070" \
  -format %@ info:)
[ "$grey" = "$(( ${#keys} * 7 - 1 ))x10+$(( W - 4 - ${#keys} * 7 ))+6" ] ||
  fail "the viewer's keys are not in the find bar at rest ($grey; bar-rest.png)"
x key ctrl+f
x type hedy
ink=$(bar_ink bar-typing.png)
[ "$ink" = "$(ink_of "Find: hedy_")" ] || fail "typing 'hedy': the find bar's text is $ink, not 'Find: hedy_' (bar-typing.png)"
x key Return
title=$(xdotool getwindowname "$wid")
case $title in *'"hedy" found in row 14'*) ;; *) fail "Ctrl+F hedy Enter: the title says '$title'" ;; esac
ink=$(bar_ink bar-found.png)
[ "$ink" = "$(ink_of '"hedy" found in row 14')" ] || fail "the find bar's text is $ink, not the result (bar-found.png)"
x key F3
title=$(xdotool getwindowname "$wid")
case $title in *'"hedy" found in row 14'*) ;; *) fail "F3: the title says '$title'" ;; esac
cp small.csv before-save.csv
x key ctrl+s
x key F5
title=$(xdotool getwindowname "$wid")
case $title in *'reloaded '*'small.csv: 30 rows'*) ;; *) fail "F5: the title says '$title'" ;; esac
# The control's extent follows the window's size.
resizes=$(grep -c '^event Resize' events.log || true)
x windowsize "$wid" 360 200
sleep 0.3
import -window "$wid" small.png
[ "$(identify -format %wx%h small.png)" = 360x200 ] || fail "the window did not become 360x200"
[ "$(grep -c '^event Resize' events.log)" -gt "$resizes" ] || fail "no Resize when the window changed size"
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 $vpid 2>/dev/null || break; sleep 0.1; done
kill -0 $vpid 2>/dev/null && fail "Ctrl+Q did not end the viewer"
wait $vpid || fail "the viewer ended with status $?: $(cat view.err)"

# Ctrl+S wrote the list back: row 2 now checked (flags 2), nothing else changed.
sed 's/^003;Edsger;Nuenen;0\r$/003;Edsger;Nuenen;2\r/' before-save.csv >want-saved.csv
cmp -s small.csv want-saved.csv || fail "Ctrl+S: the saved file is not the list with row 2 checked: $(diff before-save.csv small.csv | head)"

# The events, as the automation host prints them.
for want in "event ItemClick 1 -1" "event ItemClick 2 -1" "event ItemCheck 2 -1" \
            "event ItemFocus 1" "event ItemFocus 2" \
            "event ColumnResizing 0 " "event ColumnArrange 0 $width0" "event KeyDown 34 0" "event KeyUp 34 0"; do
  grep -q "^$want" events.log || fail "no '$want' in the logged events (events.log):
$(grep -v MouseMove events.log)"
done
# DblClick stays away: the clicks on rows were single, and the double click auto-fitted.
grep -q "^event DblClick" events.log && fail "a DblClick was raised (events.log)"

# The tooltip: its pale box (#FFFFE1) is on the window.
tip=$(convert tooltip.png -fill black +opaque "#FFFFE1" -fill white -opaque "#FFFFE1" -format "%[fx:round(mean*w*h)]" info:)
[ "$tip" -gt 100 ] || fail "no tooltip on the window while the mouse rested (tooltip.png)"

# The same input through the automation host, with the viewer's keyboard
# selection and the window's focus: the clicks put the focus row on row 2,
# Page Down takes it to the page's last row, drawn with its focus rectangle.
cat >expected.gms <<EOF
new $W $H
call LoadCSV "$data" 32768 0
call SetDefWidthAllCol
call Refresh
put KeyboardSelection -1
gotfocus
host tooltip "e2e tooltip"
click 1 0 $row_x $row_y
click 1 0 $check_x $check_y
hookwheel 0
wheel -120 0
mousedown 1 0 $border_x $border_y
tick 10
mousemove 1 0 $drag_to $border_y
tick 10
mouseup 1 0 $drag_to $border_y
doubleclick 1 0 $drag_to $border_y
keydown 34 0
snapshot expected.png
EOF
"$gm" script --fixed-metrics expected.gms >expected.out
convert shot.png -crop "${W}x${H}+0+0" +repage list.png
differ=$(compare -metric AE list.png expected.png diff.png 2>&1 || true)
if [ "$differ" != "0" ]; then
  cp shot.png view_err.png
  fail "the window differs from the automation host's picture in $differ pixels (view_err.png, expected.png, diff.png in $out)"
fi
# At scale 2 in a Hebrew locale the viewer mirrors the list by itself: a
# click on row 2's check box, now at the row's right end (the box is the
# square 4..28 from the right edge), toggles it, and the window shows what
# the automation host draws with Scale 2 and RightToLeft (and, as above,
# the viewer's keyboard selection with the focus on the clicked row).
W2=480 H2=320
box_x=$((W2 - 1 - 16)) box_y=$((37 + 2 * 37 + 4 + 12))
LANG=he_IL.UTF-8 "$gm" view "$data" --fixed-metrics --size 240x160 --scale 2 --log-events >events-rtl.log 2>view-rtl.err &
vpid=$!
pids+=($vpid)
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^small\.csv' | head -n 1) ||
  fail "the mirrored viewer's window did not appear: $(cat view-rtl.err)"
x windowfocus --sync "$wid"
x mousemove --window "$wid" $box_x $box_y click 1
x mousemove 0 0
sleep 0.5
import -window "$wid" shot-rtl.png
# The find bar follows the scale and the mirroring: its text 24 pixels
# high (each character a block 14 apart), its padding 8, its top line 2;
# the query against the right end, the keys that fit at the left.
x key ctrl+f
x type a
import -window "$wid" bar-rtl.png
x key Escape
strip=$(( $(identify -format %h bar-rtl.png) - H2 ))
[ "$strip" = $((24 + 2 * 8 + 2)) ] || fail "at scale 2 the find bar is $strip pixels high, not 42 (bar-rtl.png)"
count_of() {  # pixels of colour $1 in the crop $2 of bar-rtl.png
  convert bar-rtl.png -crop "$2" +repage -fill black +opaque "$1" -fill white -opaque "$1" -format "%[fx:round(mean*w*h)]" info:
}
[ "$(count_of "#A0A0A0" "${W2}x2+0+$H2")" = $((2 * W2)) ] && [ "$(count_of "#A0A0A0" "${W2}x1+0+$((H2 + 2))")" = 0 ] ||
  fail "at scale 2 the find bar's top line is not 2 pixels (bar-rtl.png)"
words_box=$(convert bar-rtl.png -crop "${W2}x60+0+$H2" +repage -fill white +opaque black -format %@ info:)
keys_box=$(convert bar-rtl.png -crop "${W2}x60+0+$H2" +repage -fill white +opaque "#707070" -fill black -opaque "#707070" \
  -format %@ info:)
words="Find: a_" keys="Enter find   Esc cancel"
[ "$words_box" = "$(( ${#words} * 14 - 1 ))x22+$(( W2 - 8 - ${#words} * 14 ))+11" ] ||
  fail "mirrored at scale 2 the find bar's query is at $words_box, not against its right end (bar-rtl.png)"
[ "$keys_box" = "$(( ${#keys} * 14 - 1 ))x22+8+11" ] ||
  fail "mirrored at scale 2 the find bar's keys are at $keys_box, not at its left (bar-rtl.png)"
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 $vpid 2>/dev/null || break; sleep 0.1; done
wait $vpid || fail "the mirrored viewer ended with status $?: $(cat view-rtl.err)"
# (Row 2 was checked and saved above: the click unchecks it.)
grep -q "^event ItemCheck 2 0" events-rtl.log || fail "a click on the mirrored check box toggled nothing (events-rtl.log):
$(grep -v MouseMove events-rtl.log)"
cat >expected-rtl.gms <<EOF
new $W2 $H2
put Scale 2
put RightToLeft -1
call LoadCSV "$data" 32768 0
call SetDefWidthAllCol
call Refresh
put KeyboardSelection -1
gotfocus
click 1 0 $box_x $box_y
snapshot expected-rtl.png
EOF
"$gm" script --fixed-metrics expected-rtl.gms >expected-rtl.out
convert shot-rtl.png -crop "${W2}x${H2}+0+0" +repage list-rtl.png
differ=$(compare -metric AE list-rtl.png expected-rtl.png diff-rtl.png 2>&1 || true)
[ "$differ" = "0" ] ||
  fail "the mirrored window differs from the automation host's picture in $differ pixels (shot-rtl.png, expected-rtl.png, diff-rtl.png in $out)"

# With --sort-on-click a header click sorts by its column, a second one the
# other way; the header's arrow says which (the title, the result).
cp "$data" sort.csv
"$gm" view sort.csv --fixed-metrics --size ${W}x${H} --sort-on-click --no-accessibility >/dev/null 2>sort.err &
spid=$!
pids+=($spid)
swid=$(timeout 10 xdotool search --sync --onlyvisible --name '^sort\.csv' | head -n 1) ||
  fail "the sorting viewer's window did not appear: $(cat sort.err)"
x windowfocus --sync "$swid"
name_x=$((width0 + 12))  # column 1's header, clear of the borders
x mousemove --window "$swid" $name_x $border_y click 1
title=$(xdotool getwindowname "$swid")
case $title in *'sorted by Name, rising'*) ;; *) fail "a header click: the title says '$title'" ;; esac
sleep 0.4  # no double click with the next press
x click 1
title=$(xdotool getwindowname "$swid")
case $title in *'sorted by Name, falling'*) ;; *) fail "a second header click: the title says '$title'" ;; esac
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 $spid 2>/dev/null || break; sleep 0.1; done
wait $spid || fail "the sorting viewer ended with status $?: $(cat sort.err)"
cmp -s sort.csv "$data" || fail "sorting in the viewer changed its file"
echo "passed"
