"""The screen reader's side of tests/qt/a11y.sh: pyatspi finds the Qt example
on the accessibility bus, where Qt's own bridge put it, and reads and works
its list as tests/view/a11y_client.py does the viewer's.

    a11y_client.py small LOG     the small file (ID, Name, City; City masked)
    a11y_client.py multi LOG     the small file in multiple selection
    a11y_client.py million LOG   a million rows: the cost of the visible cells

LOG is the example's --log-events output, where the host's events show."""
import os
import subprocess
import sys
import time

import pyatspi

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "view"))
from a11y_common import check, count_logged, do_action, failures, logged, pump, screen_rect, states, wait_for  # noqa: E402

APP = "gm-qt-example"


def find_role(acc, role, depth=0):
    """The first descendant of that role, widgets first (the table's own
    children are its cells, never looked through)."""
    if acc is None or depth > 8:
        return None
    if acc.getRole() == role:
        return acc
    if acc.getRole() == pyatspi.ROLE_TABLE:
        return None
    for i in range(min(acc.childCount, 50)):
        found = find_role(acc.getChildAtIndex(i), role, depth + 1)
        if found is not None:
            return found
    return None


def find_table():
    """The example's application, frame and table, once they are on the bus."""
    for _ in range(200):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == APP and app.childCount > 0:
                frame = app[0]
                table = find_role(frame, pyatspi.ROLE_TABLE)
                if table is not None:
                    return app, frame, table
        time.sleep(0.05)
    return None, None, None


def row_at(table, ti, x, y):
    cell = table.queryComponent().getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
    return ti.getRowAtIndex(cell.getIndexInParent()) if cell is not None else -1


def small(log):
    app, frame, table = find_table()
    check(table is not None, f"the application '{APP}' and its table are on the bus")
    if table is None:
        return
    check(frame.getRole() == pyatspi.ROLE_FRAME, "the application holds a frame (the window)")
    check(table.name == "list", f"the table is named by the widget's accessible name (read '{table.name}')")
    check(states(table).contains(pyatspi.STATE_MANAGES_DESCENDANTS), "the table manages its descendants")
    # With no window manager on the display, the window gets the keyboard by hand.
    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", r"^small\.csv"], check=True,
                         capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
    check(wait_for(lambda: states(table).contains(pyatspi.STATE_FOCUSED)), "the table has the focus")
    ti = table.queryTable()
    check(ti.nRows == 30, f"30 rows (read {ti.nRows})")
    check(ti.nColumns == 3, f"3 columns (read {ti.nColumns})")
    names = [ti.getColumnDescription(c) for c in range(ti.nColumns)]
    check(names == ["ID", "Name", "City"], f"header names {names}")
    headers = [ti.getColumnHeader(c).name for c in range(ti.nColumns)]
    check(headers == ["ID", "Name", "City"], f"header cells {headers}")
    hrole = ti.getColumnHeader(0).getRole()
    check(hrole in (pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_COLUMN_HEADER),
          f"a header cell is a column header (read {ti.getColumnHeader(0).getRoleName()})")
    cell = ti.getAccessibleAt(1, 1)
    text = cell.queryText().getText(0, -1)
    check(text == "Grace", f"cell (1, 1) reads 'Grace' (read '{text}')")
    check(cell.getRole() == pyatspi.ROLE_TABLE_CELL, "a cell is a table cell")
    check(states(cell).contains(pyatspi.STATE_SHOWING), "a cell on the screen is showing")
    check(ti.getRowAtIndex(cell.getIndexInParent()) == 1 and ti.getColumnAtIndex(cell.getIndexInParent()) == 1,
          "a cell's index in the table leads back to its row and column")
    far = ti.getAccessibleAt(29, 1)
    check(not states(far).contains(pyatspi.STATE_SHOWING), "a cell below the window is not showing")

    # The masked column: the mask, never the stored text, by any route.
    masked = ti.getAccessibleAt(0, 2)
    mtext = masked.queryText().getText(0, -1)
    check(masked.getRole() == pyatspi.ROLE_PASSWORD_TEXT, f"a masked cell is password text (read {masked.getRoleName()})")
    check(mtext == "*****" and masked.name == "*****", f"a masked cell reads the mask (read '{mtext}', '{masked.name}')")
    check("London" not in mtext + masked.name, "the stored text of a masked cell is not readable")

    events = []
    listener = lambda e: events.append(e.type)
    kinds = ("object:state-changed", "focus:")
    pyatspi.Registry.registerEventListener(listener, *kinds)
    pump(0.5)  # the registry tells the example that someone listens

    # Toggle a check box through its action: the host sees ItemCheck.
    box = ti.getAccessibleAt(2, 0)
    # Qt 5's bridge carries the checked state but not the checkable one; the
    # cell's toggle action says it can be checked.
    action = box.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check(names == ["click", "toggle"], f"column 0's cell has the actions click and toggle (read {names})")
    checked_before = states(box).contains(pyatspi.STATE_CHECKED)
    do_action(box, "toggle")
    check(wait_for(lambda: logged(log, r"event ItemCheck 2 ")), "the 'toggle' action: the host sees ItemCheck 2")
    check(states(box).contains(pyatspi.STATE_CHECKED) != checked_before, "the cell's checked state changed")
    check(wait_for(lambda: any(t.startswith("object:state-changed:checked") for t in events)),
          "a state-changed:checked event came")

    # Select a row through the cell's action, and another through the table.
    events.clear()
    do_action(ti.getAccessibleAt(3, 1), "click")
    check(wait_for(lambda: logged(log, r"event ItemClick 3 ")), "the 'click' action: the host sees ItemClick 3")
    check(ti.isRowSelected(3), "row 3 is selected")
    check(states(ti.getAccessibleAt(3, 1)).contains(pyatspi.STATE_SELECTED), "its cells are selected")
    check(wait_for(lambda: "object:state-changed:selected" in events), "a state-changed:selected event came")
    check(wait_for(lambda: any(t.startswith("object:state-changed:focused") for t in events)),
          "the focus moved to the selected row")
    ti.addRowSelection(5)
    check(wait_for(lambda: logged(log, r"event ItemClick 5 ")), "addRowSelection(5): the host sees ItemClick 5")
    check(list(ti.getSelectedRows()) == [5] and ti.nSelectedRows == 1, "the table's selected rows are [5]")

    # A header cell's action presses the header: the host sees ColumnClick.
    do_action(ti.getColumnHeader(1), "click")
    check(wait_for(lambda: logged(log, r"event ColumnClick 1")), "a header cell's 'click': the host sees ColumnClick 1")

    # A real click with the mouse where the bus says row 7 is.
    events.clear()
    x, y, w, h = screen_rect(ti.getAccessibleAt(7, 1))
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
    check(wait_for(lambda: logged(log, r"event ItemClick 7 ")), "a click with xdotool at row 7's extents: ItemClick 7")
    check(wait_for(lambda: ti.isRowSelected(7)), "row 7 is selected")
    check(row_at(table, ti, x + w // 2, y + h // 2) == 7, "the cell under that point is row 7's")

    # Page Down in the window scrolls: another row under the same place.
    first_before = row_at(table, ti, x + 2, y + 2)
    subprocess.run(["xdotool", "key", "Next"], check=True)
    check(wait_for(lambda: logged(log, r"event KeyDown 34 ")), "Page Down reaches the control")
    check(wait_for(lambda: row_at(table, ti, x + 2, y + 2) > first_before),
          f"another row is under the same place after Page Down ({first_before} -> {row_at(table, ti, x + 2, y + 2)})")
    check(not states(ti.getAccessibleAt(0, 1)).contains(pyatspi.STATE_SHOWING), "row 0 no longer shows after Page Down")
    pyatspi.Registry.deregisterEventListener(listener, *kinds)


def multi(log):
    app, frame, table = find_table()
    check(table is not None, "the example in multiple selection is on the bus")
    if table is None:
        return
    check(states(table).contains(pyatspi.STATE_MULTISELECTABLE), "the table is multiselectable")
    ti = table.queryTable()
    ti.addRowSelection(2)
    check(wait_for(lambda: logged(log, r"event ItemClick 2 ")), "addRowSelection(2): the host sees ItemClick 2")
    ti.addRowSelection(4)
    check(wait_for(lambda: logged(log, r"event ItemClick 4 ")), "addRowSelection(4): the host sees ItemClick 4")
    ti.addRowSelection(4)  # already selected: no click, which would unselect it
    pump(0.3)
    check(count_logged(log, r"event ItemClick 4 ") == 1, "selecting a selected row clicks nothing")
    rows = sorted(ti.getSelectedRows())
    check(rows == [2, 4] and ti.nSelectedRows == 2, f"rows 2 and 4 are selected (read {rows})")
    ti.removeRowSelection(2)
    check(wait_for(lambda: not ti.isRowSelected(2)), "removeRowSelection(2) unselects it")
    check(count_logged(log, r"event ItemClick 2 ") == 2, "by a second click (ItemClick 2 twice)")
    do_action(ti.getAccessibleAt(6, 0), "toggle")
    check(wait_for(lambda: logged(log, r"event ItemCheck 6 ")), "the 'toggle' action: ItemCheck 6")
    check(not ti.isRowSelected(6) and not logged(log, r"event ItemClick 6 "),
          "in multiple selection the check box only checks")


def read_visible(ti, table):
    """Every cell of the rows on the screen, as a reader finds them: the
    first under the top of the list, then row by row while they show."""
    hx, hy, hw, hh = screen_rect(ti.getColumnHeader(0))
    row = row_at(table, ti, hx + 4, hy + hh + 4)
    texts = []
    while row < ti.nRows:
        cells = [ti.getAccessibleAt(row, c) for c in range(ti.nColumns)]
        if not cells[0].getState().contains(pyatspi.STATE_SHOWING):
            break
        texts.append([c.queryText().getText(0, -1) for c in cells])
        row += 1
    return row - len(texts), texts


def million(log):
    app, frame, table = find_table()
    check(table is not None, "the example on a million rows is on the bus")
    if table is None:
        return
    ti = table.queryTable()
    check(ti.nRows == 1000000, f"a million rows (read {ti.nRows})")
    do_action(ti.getAccessibleAt(500000, 1), "click")  # scrolls it into view
    check(wait_for(lambda: logged(log, r"event ItemClick 500000 ")), "row 500000 clicked through its action")
    times = []
    for _ in range(5):
        t0 = time.perf_counter()
        first, texts = read_visible(ti, table)
        times.append((time.perf_counter() - t0) * 1000)
    ok = len(texts) > 10 and all(t[1] == f"Name {first + i}" for i, t in enumerate(texts))
    check(ok, f"the visible rows {first}..{first + len(texts) - 1} read right")
    check(first <= 500000 < first + len(texts), "row 500000 is among them")
    print(f"MEASURE: {len(texts)} visible rows x {ti.nColumns} columns of 1000000 rows read in "
          f"{times[0]:.1f} ms the first time, {min(times):.1f} ms at best of {len(times)}")


def main():
    mode, log = sys.argv[1], sys.argv[2]
    {"small": small, "multi": multi, "million": million}[mode](log)
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)


main()
