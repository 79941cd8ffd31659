#!/usr/bin/env bash
# The viewer's speed on a big file, in a real X window (Xvfb + xdotool):
# the time from start to the first frame (best of three starts), and a drag
# of the vertical thumb from top to bottom with the worst frame and the
# longest gap between frames while it moves. Not part of the test run.
#
#   scripts/view-speed.sh [FILE] [GRIDMANTLE]
set -euo pipefail
file=${1:-/tmp/gmdata/rows-1000000.u16.csv}
gm=${2:-build/release/gridmantle}
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb cannot start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

best=""
for _ in 1 2 3; do
  first=$("$gm" view "$file" --frames 1 --log-frames 2>/dev/null | sed -n 's/^frames 1 first \([0-9.]*\) ms.*/\1/p')
  if [ -z "$best" ] || awk "BEGIN {exit !($first < $best)}"; then best=$first; fi
done
echo "start to first frame: $best ms (best of 3)"

W=800 H=600
"$gm" view "$file" --size ${W}x${H} --log-frames >"$work/frames.log" 2>/dev/null &
vpid=$!
pids+=($vpid)
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$(basename "$file")" | head -n 1)
sleep 0.5
x=$((W - 9))
start=$(grep -c '^frame' "$work/frames.log" || true)
xdotool mousemove --window "$wid" $x 24 mousedown 1
for y in $(seq 24 4 $((H - 20))); do
  xdotool mousemove --window "$wid" $x $y
  sleep 0.008
done
xdotool mouseup 1
sleep 0.3
xdotool key ctrl+q
wait $vpid || true
# Frames after the press: "frame N W ms (copy to the window C ms), G ms after the last".
tail -n +$((start + 2)) "$work/frames.log" | awk '/after the last/ {
    n++; w = $3 + 0; g = $(NF - 4) + 0; c = $9 + 0
    if (w > worst) worst = w; if (g > gap) gap = g; if (c > copy) copy = c }
  END { printf "thumb drag: %d frames, worst frame %.2f ms (its copy to the window up to %.2f ms), longest gap %.1f ms (%.0f frames per second at the slowest)\n", n, worst, copy, gap, 1000 / gap }'
