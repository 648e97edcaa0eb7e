#!/usr/bin/python3
"""The editor as a screen reader sees it: the accessible tree read through AT-SPI (pyatspi).

Starts the real program with the name of a map file that does not exist yet, on the display and
session bus it is given (CTest runs it under xvfb-run and dbus-run-session), and checks that:
the window stands at left 465, top 204; every control has a name and no object is of unknown
role; the grid is a table named "Level" whose cells are made on demand and named by their
tiles, with their column and row and their selection; the choosers are labelled by their
captions and the size fields named "Width" and "Height"; the current cell is the focused object
and follows the keys pressed on the X server; the title takes Windows-1252's typographic
characters typed there; File > Save, run through the menu item's action, writes the new level
and its title's bytes to the named file; the text map dialog's controls are named too; and the
overview is an image described by the cells in view, which its keys move.

usage: accessible_tree.py PROGRAM
"""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

# Roles a user works with, each of which must carry a name.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "text", "combo box", "list",
    "list item", "menu item", "spin button", "table", "table cell", "page tab", "slider",
    "password text", "check menu item", "radio menu item",
}

XK_RIGHT = 0xFF53
XK_DOWN = 0xFF54
XK_ESCAPE = 0xFF1B
XK_END = 0xFF57

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def pump(seconds=0.0):
    """Lets the events queued for this client arrive, for at least `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(condition, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        pump()
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def walk(node, path=()):
    """Every object below `node`, with its path of names, but not the cells of a table or the
    entries of a list beyond the first level (a level holds up to a million cells)."""
    yield node, path
    if node.getRoleName() == "table":
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, path + (f"{child.getRoleName()} {child.name!r}",))


def states(node):
    return {pyatspi.stateToString(state) for state in node.getState().getStates()}


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def main():
    program = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="lodeforge-atspi-")
    map_file = os.path.join(folder, "new-level.txt")
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                       XDG_STATE_HOME=os.path.join(folder, "state"))
    editor = subprocess.Popen([program, map_file], env=environment)
    focused = []  # (name, description) of each object reported focused, in order
    selection_moves = []  # (description, detail1) of each cell reported (un)selected
    renamed = []  # (name, description) of each table cell reported renamed

    def on_focus(event):
        if event.detail1 == 1:
            focused.append((event.source.name, event.source.description))

    def on_selected(event):
        if event.source.getRoleName() == "table cell":
            selection_moves.append((event.source.description, event.detail1))

    def on_name(event):
        if event.source.getRoleName() == "table cell":
            renamed.append((event.source.name, event.source.description))

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(on_selected, "object:state-changed:selected")
    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    try:
        app = wait_for(lambda: application(editor.pid), 30)
        if not check(app is not None, "the editor did not appear on the accessibility bus"):
            return
        frame = wait_for(lambda: next((child for child in app if child is not None and
                                       child.getRoleName() == "frame"), None))
        check(frame is not None and frame.name == "Vantrel Lodeforge",
              f"main window: {frame.name if frame else None!r}")
        # The window at its designed place: the screen (1920 x 1200) has room for it, and
        # without a window manager nothing moves it.
        place = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check((place.x, place.y) == (465, 204), f"the window is at {place.x}, {place.y}")
        # The tree is complete once the status bar's file name is there.
        wait_for(lambda: any(node.name == "new-level.txt" for node, _ in walk(frame)))

        objects = list(walk(frame))
        for node, path in objects:
            role = node.getRoleName()
            where = " / ".join(path) or "main window"
            check(role != "unknown", f"an object of unknown role: {where}")
            if role in CONTROL_ROLES:
                check(node.name.strip() != "", f"a {role} without a name: {where}")
        print(f"accessible_tree: {len(objects)} objects checked", flush=True)
        tabbed = [node.name for node, _ in objects if "\t" in node.name]
        check(not tabbed, f"names that hold a shortcut after a tab: {tabbed}")

        by_name = {}
        for node, _ in objects:
            by_name.setdefault((node.getRoleName(), node.name), node)

        # The choosers: labelled by their captions.
        for caption in ("Terrain Type", "Background Type", "Water Type"):
            labelled = [node for node, _ in objects if node.getRoleName() == "combo box" and any(
                relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and
                relation.getTarget(0).name == caption for relation in node.getRelationSet())]
            check(len(labelled) == 1, f"no chooser labelled by {caption!r}")

        # The size fields: named by their captions, as a spin button or as a field holding
        # the text and its buttons.
        for caption in ("Width", "Height"):
            field = [node for node, _ in objects if node.name == caption and
                     node.getRoleName() in ("spin button", "filler", "panel")]
            check(len(field) == 1, f"no size field named {caption!r}")
            if field and field[0].getRoleName() != "spin button":
                check(any(child.getRoleName() == "text" and child.name == caption
                          for child in field[0]), f"the {caption} field holds no text so named")

        # The grid: a table of the level's 40 x 40 cells.
        grid = by_name.get(("table", "Level"))
        if not check(grid is not None, "no table named Level"):
            return
        table = grid.queryTable()
        check((table.nRows, table.nColumns) == (40, 40),
              f"the table is {table.nRows} x {table.nColumns}, not 40 x 40")
        check(grid.childCount == 1600, f"the table has {grid.childCount} children, not 1600")
        for row, column, selected in ((0, 0, True), (1, 2, False), (39, 39, False)):
            cell = table.getAccessibleAt(row, column)
            check(cell.getRoleName() == "table cell", f"cell {column},{row}: {cell.getRoleName()}")
            check(cell.name == "Empty", f"cell {column},{row} is named {cell.name!r}")
            check(cell.description == f"Column {column}, Row {row}",
                  f"cell {column},{row} is described {cell.description!r}")
            check(("selected" in states(cell)) == selected,
                  f"cell {column},{row}: selected should be {selected}: {sorted(states(cell))}")
            check(table.getRowAtIndex(table.getIndexAt(row, column)) == row and
                  table.getColumnAtIndex(table.getIndexAt(row, column)) == column,
                  f"cell {column},{row}: its index leads elsewhere")

        # A click into the first cell, on the X server: it activates the window (there is no
        # window manager to do that) and puts the keyboard focus into the grid. Then the keys:
        # two cells right and one down.
        extents = table.getAccessibleAt(0, 0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check(extents.width > 0, f"the first cell has no place on the screen: {extents}")
        pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                            extents.y + extents.height // 2, "b1c")
        check(wait_for(lambda: "active" in states(frame)),
              f"the window is not active: {sorted(states(frame))}")
        check(wait_for(lambda: "focused" in states(table.getAccessibleAt(0, 0))),
              "the current cell is not focused when the grid has the focus")
        check(wait_for(lambda: focused and focused[-1] == ("Empty", "Column 0, Row 0")),
              f"the current cell was not reported focused: {focused[-3:]}")
        for keysym, column, row in ((XK_RIGHT, 1, 0), (XK_RIGHT, 2, 0), (XK_DOWN, 2, 1)):
            press(keysym)
            check(wait_for(lambda: "focused" in states(table.getAccessibleAt(row, column))),
                  f"cell {column},{row} is not focused after the key")
            check(wait_for(lambda: focused and focused[-1][1] == f"Column {column}, Row {row}"),
                  f"cell {column},{row} was not reported focused: {focused[-3:]}")
        check("focused" not in states(table.getAccessibleAt(0, 0)),
              "the first cell is still focused")
        check("selected" in states(table.getAccessibleAt(1, 2)) and
              "selected" not in states(table.getAccessibleAt(0, 0)),
              "the selection did not follow the current cell")
        # Each cell the selection left or entered said so.
        check(wait_for(lambda: ("Column 0, Row 0", 0) in selection_moves and
                       ("Column 2, Row 1", 1) in selection_moves and
                       ("Column 2, Row 0", 0) in selection_moves),
              f"the cells did not report the selection's moves: {selection_moves}")

        # A tile placed from the palette (a double click on its entry) names its cell.
        crate = by_name.get(("list", "Tiles")).getChildAtIndex(1)
        check(crate.name == "Wooden Crate", f"the palette's second entry is {crate.name!r}")
        extents = crate.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                            extents.y + extents.height // 2, "b1d")
        check(wait_for(lambda: table.getAccessibleAt(1, 2).name == "Wooden Crate"),
              f"the placed tile's cell is named {table.getAccessibleAt(1, 2).name!r}")
        check(wait_for(lambda: ("Wooden Crate", "Column 2, Row 1") in renamed),
              f"the placed tile's cell did not report its new name: {renamed}")
        check(wait_for(lambda: focused and focused[-1] == ("Wooden Crate", "Column 2, Row 1")),
              f"the grid took the focus back without its current cell: {focused[-3:]}")

        # The title typed on the X server's keyboard, Windows-1252's typographic characters
        # among its letters; they reach the file as their bytes.
        title = by_name.get(("text", "Title"))
        extents = title.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(extents.x + 5, extents.y + extents.height // 2, "b1c")
        check(wait_for(lambda: "focused" in states(title)), "the title field took no focus")
        typed = "Ren\u2019s \u20ac5 \u2013 \u201cCave\u201d"
        for length, character in enumerate(typed, 1):
            code = ord(character)
            # Latin-1 characters are their own keysyms, the others Unicode's (0x1000000 + code),
            # for which the registry binds a spare key code for the moment: each key waits for
            # the one before it to have arrived, before the binding changes again.
            # On a busy machine the X server can lose a key sent while the binding changes:
            # a character that has not arrived is sent again (at most twice more).
            for _ in range(3):
                press(code if code < 0x100 else 0x1000000 + code)
                if wait_for(lambda: title.queryText().getText(0, -1) == typed[:length], 5):
                    break
        check(wait_for(lambda: title.queryText().getText(0, -1) == typed),
              f"the title reads {title.queryText().getText(0, -1)!r}, not {typed!r}")

        # File > Save, by the menu item's action: the new level goes to the named file.
        save = next((node for node, _ in objects if node.getRoleName() == "menu item" and
                     node.name.split("\t")[0] == "Save"), None)
        if check(save is not None, "no menu item Save"):
            action = save.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            # Named without its shortcut, which is its key binding.
            check(save.name == "Save", f"the menu item Save is named {save.name!r}")
            check(action.nActions > 0 and action.getKeyBinding(0) == "Ctrl+S",
                  f"Save's key binding: {[action.getKeyBinding(i) for i in range(action.nActions)]}")
            action.doAction(names.index("press") if "press" in names else 0)
            check(wait_for(lambda: os.path.exists(map_file)), "Save wrote no file")
            if os.path.exists(map_file):
                with open(map_file, "rb") as saved:
                    lines = saved.read().split(b"\r\n")
                check(lines[0] == b"Ren\x92s \x805 \x96 \x93Cave\x94",
                      f"the saved title: {lines[0]!r}")
                check(lines[1:4] == [b"terrain 1", b"background 1", b"water clear"] and
                      lines[5] == b"  b" + b" " * 37, f"the saved level: {lines[:6]}")

        # The text map dialog, opened from its menu item: its controls named too; Escape
        # closes it.
        view = next((node for node, _ in objects if node.getRoleName() == "menu item" and
                     node.name == "View Map As Text"), None)
        if check(view is not None, "no menu item View Map As Text"):
            # Qt answers the action only once the dialog it opens has closed: the call is
            # left unanswered.
            pyatspi.setTimeout(500, 15000)
            try:
                view.queryAction().doAction(0)
            except GLib.Error:
                pass
            pyatspi.setTimeout(25000, 15000)
            dialog = wait_for(lambda: next((child for child in app if child is not None and
                                            child.name == "frmTextMap"), None))
            if check(dialog is not None, "the text map dialog did not open"):
                named = {}
                for node, path in walk(dialog):
                    role = node.getRoleName()
                    check(role != "unknown", f"an object of unknown role in the dialog: {path}")
                    if role in CONTROL_ROLES:
                        check(node.name.strip() != "", f"a {role} without a name: {path}")
                    named[(role, node.name)] = node
                shown = named.get(("text", "Map as text"))
                if check(shown is not None, f"no text named Map as text: {sorted(named)}"):
                    check(shown.queryText().getText(0, -1).startswith(typed + "\n"),
                          "the dialog does not show the title's characters")
                press(XK_ESCAPE)
                check(wait_for(lambda: all(child is None or child.name != "frmTextMap"
                                           for child in app)), "Escape left the dialog open")

        # View > Overview: it docks beside the grid, and the editor keeps the keyboard; the
        # overview is an image named "Overview" described by the cells in view. A click gives
        # it the focus, the keys move the view, Escape hands the keyboard back.
        item = next((node for node, _ in objects if node.getRoleName().endswith("menu item") and
                     node.name == "Overview"), None)
        if check(item is not None, "no menu item Overview"):
            item.queryAction().doAction(0)
            overview = wait_for(lambda: next((node for child in app if child is not None
                                              for node, _ in walk(child)
                                              if node.name == "Overview" and
                                              node.getRoleName() == "image"), None))
            if check(overview is not None, "no image named Overview after View > Overview"):
                for child in app:
                    if child is not None and any(node == overview for node, _ in walk(child)):
                        for node, path in walk(child):
                            check(node.getRoleName() != "unknown",
                                  f"an object of unknown role by the overview: {path}")
                described = lambda start: overview.description.startswith(start)
                check(wait_for(lambda: overview.description.endswith(" in view, of 40 x 40 cells")
                               and described("Columns 0 to ")),
                      f"the overview is described {overview.description!r}")
                check("active" in states(frame), "showing the overview took the keyboard")
                extents = overview.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                pyatspi.Registry.generateMouseEvent(extents.x + 1, extents.y + 1, "b1c")
                check(wait_for(lambda: "focused" in states(overview)),
                      f"a click gave the overview no focus: {sorted(states(overview))}")
                check(wait_for(lambda: focused and focused[-1][0] == "Overview"),
                      f"the overview was not reported focused: {focused[-3:]}")
                press(XK_RIGHT)
                check(wait_for(lambda: not described("Columns 0 to ")),
                      f"Right left the view where it was: {overview.description!r}")
                press(XK_END)
                check(wait_for(lambda: overview.description.endswith(
                    " to 39 in view, of 40 x 40 cells") and " to 39, Rows " in
                    overview.description), f"End: {overview.description!r}")
                press(XK_ESCAPE)
                check(wait_for(lambda: "active" in states(frame)),
                      "Escape did not hand the keyboard back to the editor")
                check("showing" in states(overview), "Escape closed the overview")
    finally:
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
        pyatspi.Registry.deregisterEventListener(on_selected, "object:state-changed:selected")
        pyatspi.Registry.deregisterEventListener(on_name,
                                                 "object:property-change:accessible-name")
        editor.kill()
        editor.wait()

    if failures:
        print(f"accessible_tree: {len(failures)} failures", flush=True)
        sys.exit(1)
    print("accessible_tree: OK", flush=True)


if __name__ == "__main__":
    main()
