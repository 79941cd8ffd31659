#!/usr/bin/env bash
# `gridmantle view` worked with Orca, the desktop's screen reader, as a
# blind user works it: Orca under Xvfb in a private D-Bus session with its
# own accessibility bus, a silent speech server (orca/gm_silent_speech.py)
# and Orca's debug file, which records every utterance ("SPEECH OUTPUT");
# keys typed with xdotool. orca_check.py reads the debug file.
#
#   orca.sh GRIDMANTLE DATA.csv WORKDIR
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
rm -rf "$out"
mkdir -p "$out/home"
cd "$out"
out=$(pwd)
cp "$src" small.csv

command -v orca >/dev/null || fail "orca is missing: run scripts/deps.sh (orca)"
command -v xdotool >/dev/null || fail "xdotool is missing: run scripts/deps.sh"
py=/usr/bin/python3

pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

. "$here/buses.sh"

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
export GTK_MODULES="" NO_AT_BRIDGE=0

# Debian's Python, which has pyatspi and Orca's modules.
py=/usr/bin/python3

# The viewer on a file; its window id in $wid.
start_view() {
  local file=$1
  shift
  "$gm" view "$file" --fixed-metrics --size 640x400 "$@" --log-events >view.log 2>view.err &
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
said_since() { tail -n +"$(($1 + 1))" orca.debug | sed -n "s/^.* - SPEECH OUTPUT: '\(.*\)'.*$/\1/p"; }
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
  orca -u "$out/prefs" --debug-file "$out/orca.debug" >orca.out 2>&1 &
  orca_pid=$!
  pids+=($orca_pid)
  for _ in $(seq 150); do
    grep -q "SPEECH OUTPUT: 'Screen reader on.'" orca.debug 2>/dev/null && return 0
    kill -0 "$orca_pid" 2>/dev/null || break
    sleep 0.1
  done
  skip "Orca cannot start here: $(tail -n 5 orca.out | tr '\n' ' ')"
}

failures=0
