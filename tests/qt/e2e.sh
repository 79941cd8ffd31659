#!/usr/bin/env bash
# The Qt example (gm-qt-example, on the Qt adapter) in a real X window:
# Xvfb gives the display, xdotool the real mouse and key events, ImageMagick
# the screenshots. A row and a check box are clicked, the wheel is turned, a
# row is double-clicked, keys are pressed and typed, the scroll bar's arrow
# is held (its auto-repeat runs on the adapter's QTimer), the list is saved
# with Ctrl+S and the window resized. The same input goes through the
# automation host, with the same fonts: the events must be the same, the
# list's part of the window the same pixels, the saved file the same bytes.
#
#   e2e.sh GM-QT-EXAMPLE GRIDMANTLE DATA.csv WORKDIR
# Exit status 77 (skipped) only when Xvfb cannot start.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
example=$(realpath "$1")
gm=$(realpath "$2")
src=$(realpath "$3")
out=$4
rm -rf "$out"
mkdir -p "$out"
cd "$out"
cp "$src" small.csv  # the example saves into it
cp "$src" script.csv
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

. "$here/../view/buses.sh"
start_xvfb 800x600x24
export XDG_RUNTIME_DIR=$out/runtime QT_ACCESSIBILITY=0
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# The list is at the window's top left (the example's bars are below it).
W=480 H=260
row_x=60 row_y=47 check_x=8 check_y=65 wheel_x=200 wheel_y=120 dbl_x=100 dbl_y=100
arrow_x=$((W - 8)) arrow_y=$((H - 24))  # the vertical bar's down arrow, above the corner

"$example" "$data" --size ${W}x${H} --log-events >events.log 2>example.err &
epid=$!
pids+=($epid)
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^small\.csv' | head -n 1) ||
  fail "the example's window did not appear: $(cat example.err)"

x() { xdotool "$@"; sleep 0.3; }
x windowfocus --sync "$wid"
import -window "$wid" start.png
x mousemove --window "$wid" $row_x $row_y click 1
sleep 0.4  # no double click with the next press
x mousemove --window "$wid" $check_x $check_y click 1
sleep 0.4
x mousemove --window "$wid" $wheel_x $wheel_y click 5  # one notch towards the user
sleep 0.4
x mousemove --window "$wid" $dbl_x $dbl_y click --repeat 2 --delay 120 1
x key Next
x type a
import -window "$wid" keys.png
# Held for a second and a half, the arrow scrolls on by the control's timer to the end.
x mousemove --window "$wid" $arrow_x $arrow_y mousedown 1
sleep 1.5
x mouseup 1
x mousemove 0 0
import -window "$wid" held.png
grep -v '^event \(MouseMove\|Resize\)' events.log >got-events.txt
x key ctrl+s
[ "$(identify -format %wx%h start.png)" != "" ] || fail "no screenshot of the window"
cmp -s start.png keys.png && fail "the window's pixels did not change with the clicks and keys (start.png, keys.png)"

# The same input through the automation host.
cat >expected.gms <<EOF
new $W $H
call LoadCSV "$(realpath script.csv)" 1048576 0
call SetDefWidthAllCol
call Refresh
hookwheel 0
click 1 0 $row_x $row_y
click 1 0 $check_x $check_y
wheel -120 0
doubleclick 1 0 $dbl_x $dbl_y
keydown 34 0
keyup 34 0
keydown 65 0
keypress 97
keyup 65 0
snapshot expected-keys.png
mousedown 1 0 $arrow_x $arrow_y
tick 3000
mouseup 1 0 $arrow_x $arrow_y
snapshot expected-held.png
call SaveCSV "$(realpath script.csv)" 0 0
EOF
"$gm" script expected.gms >expected.out 2>expected.err || fail "the automation host failed: $(tail -n 3 expected.err)"
grep '^event ' expected.out | grep -v '^event \(MouseMove\|Resize\|Terminate\)' >want-events.txt
# The timer's ticks come at their own pace: a run of the same scroll
# events, as many as the hold lasted, is one.
squash() { uniq "$1" | awk '!(/^event (StartVertScroll|EndVertScroll)/ && $0 == prev) { print } { prev = $0 }'; }
diff <(squash want-events.txt) <(squash got-events.txt) >events.diff ||
  fail "the example's events differ from the automation host's (events.diff):
$(head -n 20 events.diff)"
grep -q '^event DblClick' got-events.txt || fail "the double click raised no DblClick (got-events.txt)"
grep -q '^event ItemCheck' got-events.txt || fail "the click on a check box raised no ItemCheck (got-events.txt)"

for pair in "keys.png expected-keys.png" "held.png expected-held.png"; do
  set -- $pair
  convert "$1" -crop "${W}x${H}+0+0" +repage "list-$1"
  differ=$(compare -metric AE "list-$1" "$2" "diff-$1" 2>&1 || true)
  [ "$differ" = "0" ] || fail "the window differs from the automation host's picture in $differ pixels (list-$1, $2, diff-$1 in $out)"
done
cmp -s start.png held.png && fail "holding the scroll bar's arrow changed nothing"

# Ctrl+S wrote the list back as the automation host's SaveCSV does.
for _ in $(seq 30); do cmp -s small.csv script.csv && break; sleep 0.1; done
cmp -s small.csv script.csv || fail "Ctrl+S: the saved file differs from the automation host's: $(diff small.csv script.csv | head -n 5)"

# The control's extent follows the window's size.
resizes=$(grep -c '^event Resize' events.log || true)
x windowsize "$wid" 360 240
sleep 0.3
[ "$(grep -c '^event Resize' events.log)" -gt "$resizes" ] || fail "no Resize when the window changed size"
x key ctrl+q
for _ in $(seq 50); do kill -0 $epid 2>/dev/null || break; sleep 0.1; done
kill -0 $epid 2>/dev/null && fail "Ctrl+Q did not end the example"
wait $epid || fail "the example ended with status $?: $(cat example.err)"
tail -n 1 events.log | grep -q '^event Terminate' || fail "the control's last event was not Terminate: $(tail -n 2 events.log)"

# At a device pixel ratio of 2 the surface has the screen's pixels and the
# control draws at its Scale 2: the list's part of the window is the
# automation host's picture at that scale, and a click lands where it shows.
cp "$src" small.csv
QT_SCALE_FACTOR=2 "$example" "$data" --size 240x130 --log-events >events2.log 2>example2.err &
epid=$!
pids+=($epid)
wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^small\.csv' | head -n 1) ||
  fail "the example's window at scale 2 did not appear: $(cat example2.err)"
x windowfocus --sync "$wid"
x mousemove --window "$wid" $row_x $row_y click 1  # the display's pixels are the device's
x mousemove 0 0
import -window "$wid" scale2.png
cat >scale2.gms <<EOF
new 480 260
put Scale 2
call LoadCSV "$src" 1048576 0
call SetDefWidthAllCol
call Refresh
click 1 0 $row_x $row_y
snapshot expected-scale2.png
EOF
"$gm" script scale2.gms >scale2.out 2>scale2.err || fail "the automation host failed at scale 2: $(tail -n 3 scale2.err)"
convert scale2.png -crop 480x260+0+0 +repage list-scale2.png
differ=$(compare -metric AE list-scale2.png expected-scale2.png diff-scale2.png 2>&1 || true)
[ "$differ" = "0" ] || fail "at scale 2 the window differs from the automation host's picture in $differ pixels (list-scale2.png, expected-scale2.png)"
want=$(grep '^event ItemClick' scale2.out)
[ -n "$want" ] && grep -q "^$want" events2.log || fail "at scale 2 the click did not raise '$want' (events2.log)"
x key ctrl+q
wait $epid || fail "the example at scale 2 ended with status $?: $(cat example2.err)"
echo "PASSED"
