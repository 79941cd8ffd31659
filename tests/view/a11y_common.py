"""What the screen-reader clients (tests/view/a11y_client.py,
tests/qt/a11y_client.py) share: the checks' record, serving pyatspi's events,
waiting, the event log and the widgets' state, extents and actions."""
import re
import time

import pyatspi
from gi.repository import GLib

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def pump(seconds):
    """Serves pyatspi's events for a while."""
    ctx = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not ctx.iteration(False):
            time.sleep(0.005)


def wait_for(predicate, seconds=5.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        pump(0.02)
    return predicate()


def logged(log, pattern):
    with open(log, encoding="utf-8") as f:
        return any(re.match(pattern, line) for line in f)


def count_logged(log, pattern):
    with open(log, encoding="utf-8") as f:
        return sum(1 for line in f if re.match(pattern, line))


def states(acc):
    return acc.getState()


def screen_rect(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def do_action(acc, name):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            return action.doAction(i)
    raise AssertionError("no action " + name)
