#!/usr/bin/env bash
# `gridmantle view` worked with Orca, the desktop's screen reader, as a
# blind user works it: Orca under Xvfb in a private D-Bus session with its
# own accessibility bus, a silent speech server (orca/gm_silent_speech.py)
# and Orca's debug file, which records every utterance ("SPEECH OUTPUT");
# keys typed with xdotool, and what Orca said read back from the file.
#
#   orca.sh GRIDMANTLE DATA.csv WORKDIR [--toolkit PROGRAM]
# With --toolkit, a toolkit's example in place of the viewer (PROGRAM
# FILE.csv --size WxH [--password COL] --log-events, with keyboard
# selection on), its own accessibility read by Orca: the first part only.
# GM_ORCA_EXPLORE=COMMANDS runs those commands (with key, mark, said_since)
# in place of the checks once Orca reads the list, to see what it says.
# Exit status 77 (skipped) only when the buses, the display or Orca cannot start.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

if [ -z "${GM_ORCA_SESSION:-}" ]; then
  command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (the dbus package)"
  export GM_ORCA_SESSION=1
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  exit $status
fi

gm=$(realpath "$1")
src=$(realpath "$2")
out=$3
toolkit=""
[ "${4:-}" = "--toolkit" ] && toolkit=$(realpath "$5")
rm -rf "$out"
mkdir -p "$out/home"
cd "$out"
out=$(pwd)
cp "$src" small.csv

command -v orca >/dev/null || fail "orca is missing: run scripts/deps.sh (orca)"
command -v xdotool >/dev/null || fail "xdotool is missing: run scripts/deps.sh"

pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

. "$here/buses.sh"
start_buses

# Orca's own home: its settings (the silent speech server, no braille, no
# sound) and nothing of the user's.
export HOME=$out/home XDG_CONFIG_HOME=$out/home/.config XDG_DATA_HOME=$out/home/.local/share
export XDG_RUNTIME_DIR=$out/home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p prefs
cat >prefs/user-settings.conf <<'JSON'
{
  "general": {
    "speechServerFactory": "gm_silent_speech",
    "speechServerInfo": null,
    "enableSpeech": true,
    "enableBraille": false,
    "enableBrailleMonitor": false,
    "enableSound": false,
    "enableTutorialMessages": false,
    "keyboardLayout": 1,
    "orcaModifierKeys": ["Insert", "KP_Insert"],
    "startingProfile": ["Default", "default"]
  },
  "profiles": {"default": {"profile": ["Default", "default"]}},
  "pronunciations": {},
  "keybindings": {}
}
JSON
export PYTHONPATH=$here/orca${PYTHONPATH:+:$PYTHONPATH}

# Debian's Python, which has pyatspi and Orca's modules.
py=/usr/bin/python3

# The viewer on a file; its window id in $wid.
start_view() {
  local file=$1
  shift
  if [ -n "$toolkit" ]; then
    "$toolkit" "$file" --size 640x400 "$@" --log-events >view.log 2>view.err &
  else
    "$gm" view "$file" --fixed-metrics --size 640x400 "$@" --log-events >view.log 2>view.err &
  fi
  view_pid=$!
  pids+=($view_pid)
  wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$view_pid" | head -n 1) ||
    fail "the viewer's window did not appear: $(tail -n 3 view.err)"
}
stop_view() {
  kill "$view_pid" 2>/dev/null || true
  wait "$view_pid" 2>/dev/null || true
}

# What Orca said after line $1 of its debug file, one utterance a line.
said_since() { tail -n +"$(($1 + 1))" orca.debug | sed -n "s/^.* - SPEECH OUTPUT: '\(.*\)' *\[\{0,1\}{'established.*$/\1/p"; }
mark() { wc -l <orca.debug; }
# Waits up to 5 s for Orca to say something matching the pattern (grep -E,
# over what it said since the mark joined by " | ").
expect_said() {
  local since=$1 pattern=$2 what=$3 heard=""
  for _ in $(seq 50); do
    heard=$(said_since "$since" | tr '\n' '|' | sed 's/|/ | /g')
    if grep -Eq -- "$pattern" <<<"$heard"; then
      echo "ok   $what: $heard"
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL $what: Orca said: ${heard:-nothing}"
  failures=$((failures + 1))
}
key() {
  local m
  m=$(mark)
  xdotool key --window "$wid" "$@"
  echo "$m"
}

start_orca() {
  # Through run_orca.py: not stopped by (nor stopping) another test's Orca.
  "$py" "$here/orca/run_orca.py" "$(command -v orca)" -u "$out/prefs" --debug-file "$out/orca.debug" \
    >orca.out 2>&1 &
  orca_pid=$!
  pids+=($orca_pid)
  for _ in $(seq 300); do
    grep -q "SPEECH OUTPUT: 'Screen reader on.'" orca.debug 2>/dev/null && return 0
    kill -0 "$orca_pid" 2>/dev/null ||
      skip "Orca cannot start here: $(tail -n 5 orca.out | tr '\n' ' ')"
    sleep 0.1
  done
  fail "Orca runs but did not start in 30 s: $(tail -n 5 orca.out | tr '\n' ' ')"
}

failures=0
# A measurement, not a check: GM_ORCA_MEASURE=FILE.csv times Down keys on
# that file, from Orca's receipt of each key to its first utterance after
# it, by Orca's own time stamps; the viewer runs on the real fonts.
if [ -n "${GM_ORCA_MEASURE:-}" ]; then
  "$gm" view "$(realpath "$GM_ORCA_MEASURE")" --size 800x600 >view.log 2>view.err &
  view_pid=$!
  pids+=($view_pid)
  wid=$(timeout 60 xdotool search --sync --onlyvisible --pid "$view_pid" | head -n 1) ||
    fail "the viewer's window did not appear: $(tail -n 3 view.err)"
  start_orca
  xdotool windowfocus --sync "$wid"
  expect_said 0 "table with" "Orca reads the list"
  sleep 1
  # Held for 60 ms, as a hand does: xdotool's key would release it at once,
  # and the release, asked of the reader too, would delay the press.
  for _ in $(seq "${GM_ORCA_KEYS:-30}"); do
    xdotool keydown --window "$wid" Down
    sleep "${GM_ORCA_HOLD:-0.06}"
    xdotool keyup --window "$wid" Down
    sleep 0.4
  done
  sleep 1
  "$py" - orca.debug <<'PY'
import re, sys, datetime, statistics
lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().split("\n")
lat, key_time = [], None
for i, line in enumerate(lines):
    if line.startswith("KEYBOARD_EVENT:  type=ATSPI_KEY_PRESSED_EVENT"):
        block = "\n".join(lines[i:i + 12])
        if "event_string=(Down)" in block:
            key_time = float(re.search(r"time=([0-9.]+)", block).group(1))
    m = re.match(r"(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: ", line)
    if m and key_time is not None:
        day = datetime.datetime.fromtimestamp(key_time)
        said = day.replace(hour=int(m.group(1)), minute=int(m.group(2)), second=0, microsecond=0).timestamp()
        said += float(m.group(3))
        lat.append((said - key_time) * 1000)
        key_time = None
if not lat:
    sys.exit("no Down key was followed by speech")
print(" ".join(f"{x:.0f}" for x in lat))
lat.sort()
print(f"Down to speech over {len(lat)} keys: median {statistics.median(lat):.1f} ms, "
      f"min {lat[0]:.1f} ms, 90th percentile {lat[int(len(lat) * 0.9) - 1]:.1f} ms, max {lat[-1]:.1f} ms")
PY
  exit 0
fi

# 1. Keyboard selection (the viewer's default), the third column masked.
start_view small.csv --password 2
start_orca
xdotool windowfocus --sync "$wid"
# Orca reads the window and the list when it gets the focus.
expect_said 0 "table with 30 rows 3 columns" "Orca reads the list when the window gets the focus"
if [ -n "${GM_ORCA_EXPLORE:-}" ]; then
  eval "$GM_ORCA_EXPLORE"
  sleep 1
  exit 0
fi
sleep 0.5
m=$(key Down)
expect_said "$m" "not checked\. \| 001\. \| Ada\. \| \*\*\*\*\*" "Down speaks the focused row (the first) with its check box"
m=$(key Down)
expect_said "$m" "not checked\. \| 002\. \| Grace\." "Down again: the next row"
m=$(key space)
expect_said "$m" "(^|\| )checked\." "Space speaks the new check state: checked"
m=$(key space)
expect_said "$m" "\| not checked\." "Space again: not checked"
m=$(key End)
expect_said "$m" "030\. \| Kathleen\." "End speaks the last row"
# Orca's own commands, on the keypad with NumLock off (the desktop layout):
# flat review's current line, and where-am-I.
m=$(key KP_Up)
expect_said "$m" "030 .*Kathleen" "flat review (keypad 8) reads the line"
m=$(key KP_Enter)
expect_said "$m" "row 30 of 30" "where-am-I (keypad Enter) says where the focus is"
m=$(key ctrl+Tab)
expect_said "$m" "ID table column header" "Ctrl+Tab: the header cell the keys are in"
m=$(key Right)
expect_said "$m" "Name table column header" "Right: the next header cell"
m=$(key Escape)
expect_said "$m" "030\. \| Kathleen\." "Escape: back to the focus row"
# The columns sized to their texts: the cells Orca held are gone, the focus is not.
m=$(key ctrl+plus)
sleep 0.5
m=$(key KP_Enter)
expect_said "$m" "row 30 of 30" "after Ctrl+Plus where-am-I still finds the focus"
stop_view

# 2. The keys that only scroll: the rows the view brings are read (the viewer's option).
if [ -z "$toolkit" ]; then
start_view small.csv --password 2 --seed-keys
xdotool windowfocus --sync "$wid"
sleep 1
m=$(key Down)
expect_said "$m" "002\. \| Grace\." "with the keys that only scroll, Down reads the new first row"
m=$(key Next)
expect_said "$m" "011\. \| Tony\." "Page Down reads the new first row"
stop_view
fi

# Orca heard every key, through the viewer.
keys=$(grep -c "^vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT" orca.debug || true)
typed=15
[ -n "$toolkit" ] && typed=12
if [ "$keys" -ge $typed ]; then echo "ok   Orca received the keys ($keys presses)"; else
  echo "FAIL Orca received $keys key presses, $typed were typed"; failures=$((failures + 1)); fi
# No masked text in anything Orca read (its whole debug file: every name,
# text and utterance it got).
leaked=$("$py" - small.csv orca.debug <<'PY'
import sys
cities = set()
with open(sys.argv[1], encoding="cp1252") as f:
    next(f)
    for line in f:
        parts = line.rstrip("\r\n").split(";")
        if len(parts) > 2 and parts[2].strip('"'):
            cities.add(parts[2].strip('"'))
log = open(sys.argv[2], encoding="utf-8", errors="replace").read()
print(" ".join(sorted(c for c in cities if c in log)) if cities else "(no masked texts in the file: the check means nothing)")
PY
)
if [ -z "$leaked" ]; then echo "ok   no masked text in anything Orca read"; else
  echo "FAIL masked texts Orca read: $leaked"; failures=$((failures + 1)); fi

[ "$failures" -eq 0 ] || fail "$failures of Orca's checks (above); Orca's debug file: $out/orca.debug"
echo "PASSED"
