#!/usr/bin/env bash
# The GTK 3 example in a real X window: Xvfb, xdotool's clicks, keys and
# wheel, the events the example logs (--log-events) and the window's pixels
# (ImageMagick's import) before and after.
#
#   e2e.sh GM-GTK3-EXAMPLE DATA.csv WORKDIR [ADAPTER-TEST]
# ADAPTER-TEST, the adapter's own tests, runs first on the same display.
# Exit status 77 (skipped) only when Xvfb cannot start.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; [ -f ex.log.err ] && tail -n 5 ex.log.err; exit 1; }

ex=$(realpath "$1")
src=$(realpath "$2")
out=$3
unit=""
[ -n "${4:-}" ] && unit=$(realpath "$4")
rm -rf "$out"
mkdir -p "$out"
cd "$out"
cp "$src" small.csv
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
. "$here/../view/buses.sh"
start_xvfb 800x600x24

if [ -n "$unit" ]; then
  "$unit" >unit.log 2>&1 || { cat unit.log; fail "the adapter's tests (above)"; }
  grep -q "SKIPPED" unit.log && { cat unit.log; fail "the adapter's tests found no display"; }
fi

# Bad arguments: one line and status 2, before any window.
status=0
"$ex" >/dev/null 2>bad.err || status=$?
[ $status -eq 2 ] && grep -q "no file given" bad.err || fail "no file: status $status, $(cat bad.err)"
status=0
"$ex" small.csv --size 0x3 >/dev/null 2>bad.err || status=$?
[ $status -eq 2 ] || fail "--size 0x3: status $status"

"$ex" small.csv --size 480x300 --log-events >ex.log 2>ex.log.err &
pids+=($!)
wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --name '^small\.csv$' 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no window named small.csv"
waitlog() {  # PATTERN: the example logged a line matching it, within 5 s
  for _ in $(seq 100); do
    grep -aqE "$1" ex.log && return 0
    sleep 0.05
  done
  return 1
}
shot() { sleep 0.3; import -window "$wid" "$1"; }
differ() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" != "0" ]; }
waitlog '^event Resize' || fail "the list was not sized"
shot 0.png
# The list's top left in the window: the widget sits below the header bar.
eval "$(xdotool getwindowgeometry --shell "$wid")"

# A click on the third row's name (rows of 21 pixels under a header of 21).
xdotool windowfocus --sync "$wid" || true
border=$(( (WIDTH - 480) / 2 ))  # the window's frame, drawn by GTK around the header bar and the list
list_y=$(( HEIGHT - 300 - border ))
y_row2=$(( list_y + 21 + 2 * 21 + 10 ))
x_name=$(( border + 70 ))
xdotool mousemove --window "$wid" $x_name $y_row2 click 1
waitlog '^event ItemClick 2 ' || fail "a click on row 2: no ItemClick 2 ($(grep -a Mouse ex.log | tail -n 2 | tr '\n' ' '))"
waitlog '^event MouseUp 1 0 ' || fail "no MouseUp after the click"
shot 1.png
differ 0.png 1.png || fail "the click changed no pixel (the row is drawn selected)"

# A double click: MouseDown, DblClick, MouseUp; the second press is not a second ItemClick pair.
before=$(grep -ac '^event MouseDown' ex.log)
xdotool mousemove --window "$wid" $x_name $((y_row2 + 21)) click --repeat 2 --delay 60 1
waitlog '^event DblClick' || fail "a double click: no DblClick"
sleep 0.2
after=$(grep -ac '^event MouseDown' ex.log)
[ $((after - before)) -eq 2 ] || fail "a double click raised $((after - before)) MouseDowns, not 2"

# Keys: Page Down scrolls (KeyDown 34, the pixels change); a typed letter is KeyPress 97.
xdotool key Next
waitlog '^event KeyDown 34 0' || fail "Page Down: no KeyDown 34"
shot 2.png
differ 1.png 2.png || fail "Page Down changed no pixel"
xdotool type a
waitlog '^event KeyPress 97' || fail "typing a: no KeyPress 97"
xdotool key ctrl+b
waitlog '^event KeyPress 2$' || fail "Ctrl+B: no KeyPress 2"
# A dead key and a letter: GTK's input method composes them, one KeyPress.
xdotool key dead_acute e
waitlog '^event KeyPress 233$' || fail "dead acute, e: no KeyPress 233 (é)"

# The wheel scrolls back up (the discrete or the smooth event: GTK gives one).
xdotool mousemove --window "$wid" $x_name $y_row2 click 4 click 4 click 4
sleep 0.3
shot 3.png
differ 2.png 3.png || fail "the wheel changed no pixel"

# The pointer: another shape (GTK's col-resize) somewhere along the header
# where a column border is, the usual one over a cell.
pointer() { python3 "$here/../view/pointer.py" || fail "cannot read the pointer"; }
xdotool mousemove --window "$wid" $x_name $y_row2
sleep 0.2
over_cell=$(pointer)
sizing=""
for bx in $(seq $((border + 30)) 2 $((border + 70))); do
  xdotool mousemove --window "$wid" $bx $((list_y + 8))
  sleep 0.05
  p=$(pointer)
  [ "$p" != "$over_cell" ] && sizing=$p && break
done
[ -n "$sizing" ] || fail "the pointer never changed along the header (over a column border)"
xdotool mousemove --window "$wid" $x_name $y_row2
sleep 0.2
[ "$(pointer)" = "$over_cell" ] || fail "the pointer did not come back over a cell"

# A header press: ColumnClick.
xdotool mousemove --window "$wid" $x_name $((list_y + 8)) click 1
waitlog '^event ColumnClick 1' || fail "a header click: no ColumnClick 1"

# The header bar's Save button writes the list back: the same rows, the
# check mark of the first row shown toggled by a click on its box.
cp small.csv before.csv
xdotool mousemove --window "$wid" $(( border + 14 )) $(( list_y + 21 + 10 )) click 1
waitlog '^event ItemCheck ' || fail "a click on a check box: no ItemCheck"
xdotool mousemove --window "$wid" $(( WIDTH - border - 150 )) $(( border + 25 )) click 1
for _ in $(seq 50); do
  cmp -s small.csv before.csv || break
  sleep 0.1
done
cmp -s small.csv before.csv && fail "the Save button wrote nothing"
[ "$(wc -l <small.csv)" -eq "$(wc -l <before.csv)" ] || fail "the saved file has another number of lines"
grep -aq '^"ID";"Name";"City"' small.csv || fail "the saved file has no header line"
kill "${pids[-1]}"
wait "${pids[-1]}" 2>/dev/null || true
cp before.csv small.csv

# At GDK_SCALE=2 the list is drawn in the screen's pixels, twice GTK's:
# the window is twice as wide, and two clicks 40 screen pixels apart reach
# the control 40 of its pixels apart (not 20).
GDK_SCALE=2 "$ex" small.csv --size 240x150 --log-events >ex.log 2>ex.log.err &
pids+=($!)
wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --name '^small\.csv$' 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "GDK_SCALE=2: no window"
waitlog '^event Resize' || fail "GDK_SCALE=2: the list was not sized"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" -ge 480 ] || fail "GDK_SCALE=2: the window is $WIDTH pixels wide, not twice 240"
x=$(( WIDTH / 2 ))
y=$(( HEIGHT - 160 ))
xdotool mousemove --window "$wid" $x $y click 1
sleep 0.3
xdotool mousemove --window "$wid" $x $((y + 40)) click 1
sleep 0.3
ys=$(grep -a '^event MouseDown' ex.log | tail -n 2 | awk '{print $6}')
set -- $ys
[ $# -eq 2 ] && [ $(( ${2%.*} - ${1%.*} )) -eq 40 ] ||
  fail "GDK_SCALE=2: clicks 40 pixels apart reached the control at y $ys"
echo "PASSED"
