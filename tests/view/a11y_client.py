"""The screen reader's side of tests/view/a11y.sh: pyatspi finds the viewer on
the accessibility bus and reads and works its list as an assistive tool does.

    a11y_client.py small LOG     the small file (ID, Name, City; City masked)
    a11y_client.py multi LOG     the small file in multiple selection
    a11y_client.py million LOG   a million rows: the cost of the visible cells
    a11y_client.py toolkit LOG   the small file in a toolkit's example (GM_A11Y_APP
                                 names its application): as `small`, without F5

LOG is the viewer's --log-events output, where the host's events show."""
import os
import subprocess
import sys
import time

import pyatspi

sys.dont_write_bytecode = True  # nothing written into the source tree
from a11y_common import check, count_logged, do_action, failures, logged, pump, screen_rect, states, wait_for  # noqa: E402


def first_table(acc, depth=0):
    """The first table under acc, breadth first (a toolkit's window holds boxes and bars)."""
    level = [acc]
    for _ in range(8):
        below = []
        for a in level:
            for i in range(a.childCount):
                child = a[i]
                if child is None:
                    continue
                if child.getRole() == pyatspi.ROLE_TABLE:
                    return child
                below.append(child)
        level = below
    return None


def find_table():
    """The program's application, frame and table, once it is on the bus."""
    name = os.environ.get("GM_A11Y_APP", "gridmantle")
    for _ in range(200):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.childCount > 0:
                frame = app[0]
                table = first_table(frame)
                if table is not None:
                    return app, frame, table
        time.sleep(0.05)
    return None, None, None


def small(log, reload=True):
    app, frame, table = find_table()
    check(table is not None, "the application and its table are on the bus")
    if table is None:
        return
    check(frame.getRole() == pyatspi.ROLE_FRAME, "the application holds a frame (the window)")
    check(table.getRole() == pyatspi.ROLE_TABLE, "the frame holds a table")
    check(states(table).contains(pyatspi.STATE_MANAGES_DESCENDANTS), "the table manages its descendants")
    ti = table.queryTable()
    check(ti.nRows == 30, f"30 rows (read {ti.nRows})")
    check(ti.nColumns == 3, f"3 columns (read {ti.nColumns})")
    names = [ti.getColumnDescription(c) for c in range(ti.nColumns)]
    check(names == ["ID", "Name", "City"], f"header names {names}")
    headers = [ti.getColumnHeader(c).name for c in range(ti.nColumns)]
    check(headers == ["ID", "Name", "City"], f"header cells {headers}")
    cell = ti.getAccessibleAt(1, 1)
    text = cell.queryText().getText(0, -1)
    check(text == "Grace", f"cell (1, 1) reads 'Grace' (read '{text}')")
    check(states(cell).contains(pyatspi.STATE_SHOWING), "a cell on the screen is showing")

    # The masked column: the mask, never the stored text, by any route.
    masked = ti.getAccessibleAt(0, 2)
    mtext = masked.queryText().getText(0, -1)
    check(masked.getRole() == pyatspi.ROLE_PASSWORD_TEXT, "a masked cell is password text")
    check(mtext == "*****" and masked.name == "*****", f"a masked cell reads the mask (read '{mtext}', '{masked.name}')")
    check("London" not in mtext + masked.name, "the stored text of a masked cell is not readable")

    # A row's check-box cell is read once: no name (a reader would read it
    # as the box's label and again as the text), its text as the cell shows it.
    box0 = ti.getAccessibleAt(0, 0)
    check(box0.name == "" and box0.queryText().getText(0, -1) == "001",
          f"the check-box cell has no name and reads '001' (name '{box0.name}')")
    # Where a cell is, in one question; its column's header.
    tc = ti.getAccessibleAt(3, 2).queryTableCell()
    check(tuple(tc.position)[-2:] == (3, 2),
          f"cell (3, 2) says where it is (read {tc.position})")
    heads = [h.name for h in ti.getAccessibleAt(3, 1).queryTableCell().get_columnHeaderCells()]
    check(heads == ["Name"], f"cell (3, 1) names its column's header (read {heads})")

    events = []
    listener = lambda e: events.append(e.type)
    kinds = ("object:selection-changed", "object:state-changed", "object:visible-data-changed",
             "object:row-inserted", "object:row-deleted")
    pyatspi.Registry.registerEventListener(listener, *kinds)
    pump(0.5)  # the registry tells the viewer that someone listens

    # Toggle a check box through its action: the host sees ItemCheck.
    box = ti.getAccessibleAt(2, 0)
    check(states(box).contains(pyatspi.STATE_CHECKABLE), "column 0's cell is checkable")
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
    check(wait_for(lambda: "object:selection-changed" in events), "a selection-changed event came")
    ti.addRowSelection(5)
    check(wait_for(lambda: logged(log, r"event ItemClick 5 ")), "addRowSelection(5): the host sees ItemClick 5")
    sel = table.querySelection()
    check(sel.nSelectedChildren == 1 and ti.getRowAtIndex(sel.getSelectedChild(0).getIndexInParent()) == 5,
          "the selection interface has row 5")

    # A header cell's action presses the header: the host sees ColumnClick.
    do_action(ti.getColumnHeader(1), "click")
    check(wait_for(lambda: logged(log, r"event ColumnClick 1")), "a header cell's 'click': the host sees ColumnClick 1")

    # A real click with the mouse where the bus says row 7 is: selection-changed.
    events.clear()
    x, y, w, h = screen_rect(ti.getAccessibleAt(7, 1))
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
    check(wait_for(lambda: "object:selection-changed" in events),
          "a click with xdotool at row 7's extents: selection-changed came")
    check(wait_for(lambda: logged(log, r"event ItemClick 7 ")), "the host sees ItemClick 7")
    check(ti.isRowSelected(7), "row 7 is selected")

    wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", r"^small\.csv"], check=True,
                         capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)

    # A move of the focus row: the row's first cell becomes the active
    # descendant, with the focused state, as the host sees ItemFocus.
    actives = []
    on_active = lambda e: actives.append(e.any_data)
    pyatspi.Registry.registerEventListener(on_active, "object:active-descendant-changed")
    pump(0.3)
    subprocess.run(["xdotool", "key", "Down"], check=True)
    check(wait_for(lambda: logged(log, r"event ItemFocus 8")), "Down from row 7: the host sees ItemFocus 8")
    check(wait_for(lambda: any(a is not None and ti.getRowAtIndex(a.getIndexInParent()) == 8 for a in actives)),
          "active-descendant-changed to row 8")
    check(states(ti.getAccessibleAt(8, 0)).contains(pyatspi.STATE_FOCUSED)
          and not states(ti.getAccessibleAt(8, 1)).contains(pyatspi.STATE_FOCUSED)
          and not states(ti.getAccessibleAt(7, 0)).contains(pyatspi.STATE_FOCUSED),
          "row 8's first cell alone is focused")
    pyatspi.Registry.deregisterEventListener(on_active, "object:active-descendant-changed")

    # Page Down in the window scrolls: the visible rows change.
    first_before = ti.getRowAtIndex(table.queryComponent().getAccessibleAtPoint(
        x + 2, y + 2, pyatspi.DESKTOP_COORDS).getIndexInParent())
    events.clear()
    subprocess.run(["xdotool", "key", "Next"], check=True)
    check(wait_for(lambda: "object:visible-data-changed" in events), "Page Down: visible-data-changed came")
    first_after = ti.getRowAtIndex(table.queryComponent().getAccessibleAtPoint(
        x + 2, y + 2, pyatspi.DESKTOP_COORDS).getIndexInParent())
    check(first_after > first_before, f"another row is under the same place ({first_before} -> {first_after})")
    if not reload:
        pyatspi.Registry.deregisterEventListener(listener, *kinds)
        return
    # F5 reloads the file: the rows go and come again.
    events.clear()
    subprocess.run(["xdotool", "key", "F5"], check=True)
    check(wait_for(lambda: "object:row-deleted" in events and "object:row-inserted" in events),
          "F5 (reload): row-deleted and row-inserted came")
    check(ti.nRows == 30, "30 rows again")
    pyatspi.Registry.deregisterEventListener(listener, *kinds)


def multi(log):
    app, frame, table = find_table()
    check(table is not None, "the viewer in multiple selection is on the bus")
    if table is None:
        return
    check(states(table).contains(pyatspi.STATE_MULTISELECTABLE), "the table is multiselectable")
    ti, sel = table.queryTable(), table.querySelection()
    sel.selectChild(ti.getIndexAt(2, 0))
    check(wait_for(lambda: logged(log, r"event ItemClick 2 ")), "selectChild: the host sees ItemClick 2")
    ti.addRowSelection(4)
    check(wait_for(lambda: logged(log, r"event ItemClick 4 ")), "addRowSelection(4): the host sees ItemClick 4")
    ti.addRowSelection(4)  # already selected: no click, which would unselect it
    pump(0.3)
    check(count_logged(log, r"event ItemClick 4 ") == 1, "selecting a selected row clicks nothing")
    rows = sorted(ti.getSelectedRows())
    check(rows == [2, 4] and sel.nSelectedChildren == 2, f"rows 2 and 4 are selected (read {rows})")
    ti.removeRowSelection(2)
    check(wait_for(lambda: not ti.isRowSelected(2)), "removeRowSelection(2) unselects it")
    check(count_logged(log, r"event ItemClick 2 ") == 2, "by a second click (ItemClick 2 twice)")
    sel.clearSelection()
    check(wait_for(lambda: sel.nSelectedChildren == 0), "clearSelection leaves nothing selected")
    do_action(ti.getAccessibleAt(6, 0), "toggle")
    check(wait_for(lambda: logged(log, r"event ItemCheck 6 ")), "the 'toggle' action: ItemCheck 6")
    check(not ti.isRowSelected(6) and not logged(log, r"event ItemClick 6 "),
          "in multiple selection the check box only checks")


def read_visible(ti, table):
    """Every cell of the rows on the screen, as a reader finds them: the
    first under the top of the list, then row by row while they show."""
    hx, hy, hw, hh = screen_rect(ti.getColumnHeader(0))
    first = table.queryComponent().getAccessibleAtPoint(hx + 4, hy + hh + 4, pyatspi.DESKTOP_COORDS)
    row = ti.getRowAtIndex(first.getIndexInParent())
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
    check(table is not None, "the viewer on a million rows is on the bus")
    if table is None:
        return
    ti = table.queryTable()
    # The viewer shows the first page at once and counts the rest behind it:
    # the table has rows from the start and all of them once counted.
    check(ti.nRows > 0, f"rows from the first frame on (read {ti.nRows})")
    check(wait_for(lambda: table.queryTable().nRows == 1000000, 60.0),
          f"a million rows once counted (read {table.queryTable().nRows})")
    ti = table.queryTable()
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
    {"small": small, "multi": multi, "million": million,
     "toolkit": lambda log: small(log, reload=False)}[mode](log)
    if failures:
        print(f"{len(failures)} check(s) failed")
        sys.exit(1)


main()
