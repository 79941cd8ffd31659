#!/usr/bin/env bash
# The Qt example (gm-qt-example, on the Qt adapter) as a screen reader sees
# it through Qt's own AT-SPI bridge: a private D-Bus session with the
# accessibility bus (at-spi2-core's launcher and registry), Xvfb, the example
# on a small file and then on a million rows, and pyatspi as the client
# (a11y_client.py), as tests/view/a11y.sh reads the viewer.
#
#   a11y.sh GM-QT-EXAMPLE DATA.csv WORKDIR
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

example=$(realpath "$1")
src=$(realpath "$2")
out=$3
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
. "$here/../view/buses.sh"
start_buses -noreset

# Qt's bridge starts where the display names the accessibility bus (the
# root window's AT_SPI_BUS, as the bus launcher sets it on an X desktop) or
# the desktop says a screen reader runs. The launcher here leaves the
# display alone, so the test names the bus on it.
command -v xprop >/dev/null || fail "xprop is missing: run scripts/deps.sh (x11-utils)"
xprop -root -f AT_SPI_BUS 8s -set AT_SPI_BUS "$address"
export XDG_RUNTIME_DIR=$out/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# The example, its events logged; the client waits until it is on the bus.
start_example() {
  local log=$1
  shift
  "$example" "$@" --log-events >"$log" 2>"$log.err" &
  example_pid=$!
  pids+=($example_pid)
}
# Quit (Ctrl+Q) closes the window: the control's teardown raises Terminate.
stop_example() {
  local wid
  wid=$(xdotool search --onlyvisible --pid "$example_pid" 2>/dev/null | head -n 1 || true)
  [ -n "$wid" ] && xdotool windowfocus --sync "$wid" key ctrl+q 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$example_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$example_pid" 2>/dev/null || true
  wait "$example_pid" 2>/dev/null || true
}

# 1. The small file, its third column masked.
start_example small.log small.csv --size 480x300 --password 2
"$py" "$here/a11y_client.py" small "$(realpath small.log)" || fail "the client's checks on the small file (above)"
stop_example
grep -q '^event Terminate' small.log || fail "the example did not end normally: $(tail -n 3 small.log.err)"

# 2. The small file in multiple selection.
start_example multi.log small.csv --size 480x300 --multiselect
"$py" "$here/a11y_client.py" multi "$(realpath multi.log)" || fail "the client's checks in multiple selection (above)"
stop_example

# 3. A million rows: what reading the visible cells costs (reported, not asserted).
"$py" - <<'EOF2'
with open("million.csv", "w", encoding="cp1252", newline="\r\n") as f:
    f.write('"ID";"Name";"City"\n')
    for i in range(1000000):
        f.write(f"{i:07d};Name {i};City {i % 977};0\n")
EOF2
start_example million.log million.csv --size 800x600
"$py" "$here/a11y_client.py" million "$(realpath million.log)" || fail "the client's checks on a million rows (above)"
stop_example
rm -f million.csv
echo "PASSED"
