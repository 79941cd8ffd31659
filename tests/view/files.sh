#!/usr/bin/env bash
# `gridmantle view` and its file, in a real X window (Xvfb, xdotool):
#  - F5 reads the file as the first open did: a UTF-16 file replaced by the
#    same rows in the narrow code page reloads as those rows, and Ctrl+S then
#    writes them in the narrow code page;
#  - a load that did not read the whole file (the file grew while it was
#    read) shows the list as incomplete, and Ctrl+S writes it over the file
#    only when it is pressed a second time;
#  - --log-frames does not count rest: a key answered after a second in
#    which only the mouse moved logs a frame far shorter than that second.
#
#   files.sh GRIDMANTLE DATA.csv WORKDIR
# Exit status 77 (skipped) only when Xvfb cannot start.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
gm=$1
src=$(realpath "$2")
out=$3
rm -rf "$out"
mkdir -p "$out"
cd "$out"

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/deps.sh installs it)"
command -v xdotool >/dev/null || fail "xdotool is missing: run scripts/deps.sh"

pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

. "$here/buses.sh"
start_xvfb 800x600x24

# The same rows in UTF-16 with a byte-order mark and in the narrow code page.
cat >make.gms <<EOF
new 100 100
call LoadCSV "$src" 32768 0
call SaveCSV "$out/narrow.csv" 0 0
call SaveCSV "$out/utf16.csv" -1 -1
EOF
"$gm" script make.gms >/dev/null
rows=$(($(wc -l <narrow.csv) - 1))

x() { xdotool "$@"; sleep 0.3; }
title_of() { xdotool getwindowname "$1"; }
# Waits until the title matches a glob (a load or a save may take a while,
# above all in the sanitizer build); false with $title the last one seen.
title_is() {
  local _
  for _ in $(seq 100); do
    title=$(title_of "$wid")
    # shellcheck disable=SC2053
    [[ $title == $1 ]] && return 0
    sleep 0.2
  done
  return 1
}
viewer() {  # viewer FILE LOG ARGS...: starts it, sets $vpid and $wid
  local file=$1 log=$2
  shift 2
  "$gm" view "$file" --fixed-metrics --size 480x260 "$@" >"$log" 2>"$log.err" &
  vpid=$!
  pids+=($vpid)
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^$(basename "$file")" | head -n 1) ||
    fail "the viewer's window did not appear: $(cat "$log.err")"
  x windowfocus --sync "$wid"
}
quit() {
  xdotool key ctrl+q
  for _ in $(seq 50); do kill -0 $vpid 2>/dev/null || break; sleep 0.1; done
  kill -0 $vpid 2>/dev/null && fail "Ctrl+Q did not end the viewer"
  wait $vpid || fail "the viewer ended with status $?"
}

# F5 after the encoding changed.
cp utf16.csv list.csv
viewer "$out/list.csv" frames.log --log-frames
title_is "* - $rows rows*" || fail "the UTF-16 file: the title says '$title'"
# Rest: only the mouse moves for a second, then a key scrolls the list.
x mousemove --window "$wid" 100 100
x mousemove --window "$wid" 120 110
sleep 1
frames_before=$(grep -c '^frame ' frames.log || true)
x key Down
worst=$(sed -n "$((frames_before + 1)),\$p" frames.log | sed -n 's/^frame [0-9]* \([0-9.]*\) ms.*/\1/p' | sort -g | tail -n 1)
[ -n "$worst" ] || fail "no frame was logged after Down (frames.log)"
awk -v w="$worst" 'BEGIN { exit !(w < 500) }' ||
  fail "the frame after a second of rest took $worst ms: the rest was counted (frames.log)"
cp narrow.csv list.csv
x key F5
title_is "* - $rows rows*reloaded *list.csv: $rows rows, read as narrow code page*" ||
  fail "F5 after the file became narrow: the title says '$title'"
x key ctrl+s
title_is "*saved *" || fail "Ctrl+S after F5: the title says '$title'"
quit
cmp -s list.csv narrow.csv || fail "Ctrl+S after F5 did not write the rows in the narrow code page ($(wc -c <list.csv) bytes)"

# A load that did not read the whole file: the file grows while it is read.
python3 - "$out/big.csv" <<'EOF'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b'"ID";"Name";"City"\r\n')
    f.write(b"".join(b"%07d;row %d;somewhere;0\r\n" % (i, i) for i in range(300000)))
EOF
(while :; do printf 'zz;grown;x;0\r\n' >>big.csv; done) &
grower=$!
pids+=($grower)
viewer "$out/big.csv" big.log
kill $grower
wait $grower 2>/dev/null || true
cp big.csv big-before.csv
title_is "* rows (incomplete)*could not be read to its end*" ||
  fail "a load that did not read the whole file: the title says '$title'"
x key ctrl+s
title_is "*the list is incomplete: Ctrl+S again writes*" || fail "the first Ctrl+S: the title says '$title'"
cmp -s big.csv big-before.csv || fail "the first Ctrl+S wrote the incomplete list over the file"
x key Down  # any other key: Ctrl+S asks again
x key ctrl+s
cmp -s big.csv big-before.csv || fail "Ctrl+S after another key wrote the incomplete list over the file"
x key ctrl+s
title_is "*saved *" || fail "the second Ctrl+S: the title says '$title'"
case $title in *"(incomplete)"*) fail "after the save the list is still called incomplete: '$title'" ;; esac
cmp -s big.csv big-before.csv && fail "the second Ctrl+S did not write the list"
quit
echo "passed"
