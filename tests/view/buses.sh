# Sourced by the tests that run in a real X session: Xvfb on a free display
# and, for the screen-reader tests, the accessibility bus (at-spi2-core's
# launcher, which starts the bus and the registry) in the session bus the
# caller runs in. The caller defines skip(), and pids (an array its cleanup
# kills); the logs (xvfb.log, launcher.log) go into the current directory.

# start_xvfb SCREEN [ARG...]: Xvfb with screen 0 of SCREEN (WxHxDEPTH) and
# the extra ARGs; exports DISPLAY, sets xvfb_pid.
start_xvfb() {
  local screen=$1
  shift
  command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/deps.sh installs it)"
  # Xvfb picks a free display and writes its number to fd 3.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>display >xvfb.log 2>&1 &
  xvfb_pid=$!
  pids+=($xvfb_pid)
  local _
  for _ in $(seq 50); do
    [ -s display ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s display ] || skip "Xvfb cannot start here: $(tail -n 3 xvfb.log | tr '\n' ' ')"
  export DISPLAY=":$(head -n 1 display)"
}

# find_a11y_launcher: sets launcher, or skips when at-spi2-core is missing.
find_a11y_launcher() {
  launcher=""
  local p
  for p in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$p" ] && launcher=$p && break
  done
  [ -n "$launcher" ] || skip "at-spi-bus-launcher is not installed (the at-spi2-core package)"
}

# start_a11y_bus: runs $launcher; sets launcher_pid and address (the
# accessibility bus's), or skips when the bus does not come up.
start_a11y_bus() {
  "$launcher" --launch-immediately >launcher.log 2>&1 &
  launcher_pid=$!
  pids+=($launcher_pid)
  # Wait for it to own its name (asking the bus itself would start another).
  local owned="" _
  for _ in $(seq 50); do
    owned=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | tr -d ' ' || true)
    [ "$owned" = "booleantrue" ] && break
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.1
  done
  address=""
  [ "$owned" = "booleantrue" ] &&
    address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
              2>/dev/null | tr -d ' ' || true)
  [ -n "$address" ] || skip "the accessibility bus cannot start here: $(tail -n 3 launcher.log | tr '\n' ' ')"
}

# start_buses [ARG...]: the screen readers' session: Xvfb at 1024x768 (with
# the extra Xvfb ARGs) and the accessibility bus.
start_buses() {
  find_a11y_launcher
  start_xvfb 1024x768x24 "$@"
  start_a11y_bus
}
