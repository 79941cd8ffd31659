# Sourced by the screen-reader tests: Xvfb on a free display and the
# accessibility bus (at-spi2-core's launcher, which starts the bus and the
# registry) in the session bus the caller runs in. Needs skip(), and pids
# (an array the caller's cleanup kills); exports DISPLAY.

launcher=""
for p in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$p" ] && launcher=$p && break
done
[ -n "$launcher" ] || skip "at-spi-bus-launcher is not installed (the at-spi2-core package)"

# Xvfb picks a free display and writes its number to fd 3.
command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/deps.sh installs it)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display >xvfb.log 2>&1 &
xvfb_pid=$!
pids+=($xvfb_pid)
for _ in $(seq 50); do
  [ -s display ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s display ] || skip "Xvfb cannot start here: $(tail -n 3 xvfb.log | tr '\n' ' ')"
export DISPLAY=":$(head -n 1 display)"

"$launcher" --launch-immediately >launcher.log 2>&1 &
launcher_pid=$!
pids+=($launcher_pid)
# Wait for it to own its name (asking the bus itself would start another).
owned=""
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
