#!/usr/bin/env bash
# `gridmantle view` as a screen reader sees it: a private D-Bus session with
# the accessibility bus (at-spi2-core's launcher and registry), Xvfb, the
# viewer on a small file and then on a million rows, and pyatspi, the
# desktop's own client library, as the client (a11y_client.py).
#
#   a11y.sh GRIDMANTLE DATA.csv WORKDIR [--toolkit PROGRAM APP]
# With --toolkit, a toolkit's example instead (PROGRAM FILE.csv --size WxH
# --password COL --log-events, its application named APP on the bus), on the
# small file only.
# Exit status 77 (skipped) only when the buses or the display cannot start.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

# The whole test runs inside its own session bus, gone when it ends.
if [ -z "${GM_A11Y_SESSION:-}" ]; then
  command -v dbus-run-session >/dev/null || skip "dbus-run-session is not installed (the dbus package)"
  export GM_A11Y_SESSION=1
  status=0
  dbus-run-session -- "$0" "$@" || status=$?
  exit $status
fi

gm=$(realpath "$1")
src=$(realpath "$2")
out=$3
toolkit="" toolkit_app=""
if [ "${4:-}" = "--toolkit" ]; then
  toolkit=$(realpath "$5")
  toolkit_app=$6
fi
rm -rf "$out"
mkdir -p "$out"
cd "$out"
cp "$src" small.csv

# Debian's Python, which has pyatspi; not whatever python3 comes first on PATH.
py=/usr/bin/python3
"$py" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing: run scripts/deps.sh (python3-pyatspi)"
command -v xdotool >/dev/null || fail "xdotool is missing: run scripts/deps.sh"

pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb and the accessibility bus.
. "$here/buses.sh"
start_buses

# The viewer, its events logged; waits until it is on the bus.
start_view() {
  local log=$1
  shift
  "$gm" view "$@" --log-events >"$log" 2>"$log.err" &
  view_pid=$!
  pids+=($view_pid)
}
stop_view() {
  kill "$view_pid" 2>/dev/null || true
  wait "$view_pid" 2>/dev/null || true
}

# A toolkit's example: its own accessibility, read as the viewer's is.
if [ -n "$toolkit" ]; then
  "$toolkit" small.csv --size 480x300 --password 2 --log-events >toolkit.log 2>toolkit.log.err &
  view_pid=$!
  pids+=($view_pid)
  GM_A11Y_APP=$toolkit_app "$py" "$here/a11y_client.py" toolkit "$(realpath toolkit.log)" ||
    fail "the client's checks on the toolkit's example (above); its errors: $(tail -n 5 toolkit.log.err)"
  stop_view
  echo "PASSED"
  exit 0
fi

# 1. The small file, its third column masked.
start_view small.log small.csv --fixed-metrics --size 480x300 --password 2
"$py" "$here/a11y_client.py" small "$(realpath small.log)" || fail "the client's checks on the small file (above)"
stop_view
grep -q '^event Terminate' small.log || fail "the viewer did not end normally: $(tail -n 3 small.log.err)"

# 2. The small file in multiple selection.
start_view multi.log small.csv --fixed-metrics --size 480x300 --multiselect
"$py" "$here/a11y_client.py" multi "$(realpath multi.log)" || fail "the client's checks in multiple selection (above)"
stop_view

# 3. A million rows: what reading the visible cells costs (reported, not asserted).
"$py" - <<'EOF'
with open("million.csv", "w", encoding="cp1252", newline="\r\n") as f:
    f.write('"ID";"Name";"City"\n')
    for i in range(1000000):
        f.write(f"{i:07d};Name {i};City {i % 977};0\n")
EOF
start_view million.log million.csv --size 800x600
"$py" "$here/a11y_client.py" million "$(realpath million.log)" || fail "the client's checks on a million rows (above)"
stop_view
rm -f million.csv
echo "PASSED"
