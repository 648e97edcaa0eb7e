#!/usr/bin/python3
"""The editor used through a real screen reader: Orca, driven by the keyboard alone.

Runs on the X display and session bus it is given (CTest runs it under xvfb-run and
dbus-run-session): starts the accessibility bus, a window manager (openbox: without one no
window gets the keyboard focus as AT-SPI sees it), Orca with a debug file and settings folders
of its own (speech-dispatcher's espeak-ng voice, its sound going to libao's null driver), and
the editor with a map file named that does not exist yet. Then it presses keys on the X server
(xdotool) as a blind designer would and reads what Orca says from the `SPEECH OUTPUT:` lines of
its debug file, waiting for each expected utterance (never for a fixed time), along the road:
the start on the terrain chooser, the palette and a tile chosen in it, placing it, the arrows
and Shift+arrows in the grid, placing into the selection, Undo, the History dialog, the width
field, the terrain chooser, Save and Open.

usage: orca_road.py PROGRAM [--keep]
(--keep: leave Orca's debug file and the test's folders in place, and name them)
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# How long one expected utterance may take to come. Orca speaks within a fraction of a second;
# a loaded machine (the test suite running beside it) may take much longer.
PATIENCE = 30.0

HERE = os.path.dirname(os.path.abspath(__file__))

failures = []


class RoadBlocked(Exception):
    """A step of the road failed; the steps after it build on it and are not taken."""


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


class Orca:
    """What Orca said, read from its debug file: the utterances after the last mark()."""

    SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)' ?\{'established'")
    FOCUS = re.compile(r"Changing locusOfFocus from .* to \[(.*)\]\. Notify")

    def __init__(self, log):
        self.log = log
        self.read_to = 0  # bytes of the file already split into lines
        self.partial = ""
        self.lines = []  # every complete line read so far
        self.since = 0  # index into lines of the first line after the mark

    def _read(self):
        try:
            with open(self.log, "rb") as file:
                file.seek(self.read_to)
                data = file.read()
        except FileNotFoundError:
            return
        self.read_to += len(data)
        text = self.partial + data.decode("utf-8", "replace")
        *complete, self.partial = text.split("\n")
        self.lines.extend(complete)

    def mark(self):
        """Forgets what was said so far: the waits below look only at what comes after."""
        self._read()
        self.since = len(self.lines)

    def said(self):
        """The utterances since the mark, in order."""
        self._read()
        return [match.group(1) for line in self.lines[self.since:]
                for match in [self.SPEECH.search(line)] if match]

    def focus_moves(self):
        """The objects Orca moved its focus to since the mark, as "role | name"."""
        self._read()
        return [match.group(1) for line in self.lines[self.since:]
                for match in [self.FOCUS.search(line)] if match]

    def events(self, kind):
        self._read()
        return [line for line in self.lines[self.since:] if f"EVENT MANAGER: {kind} for" in line]

    def wait(self, condition, timeout=PATIENCE):
        end = time.monotonic() + timeout
        while True:
            value = condition()
            if value or time.monotonic() >= end:
                return value
            time.sleep(0.05)

    def expect(self, pattern, why, timeout=PATIENCE):
        """Waits for an utterance since the mark that matches `pattern` (a regular expression,
        searched for); returns it, or fails the test with what was said instead."""
        regex = re.compile(pattern)
        found = self.wait(lambda: next((said for said in self.said() if regex.search(said)), None),
                          timeout)
        if found is None:
            fail(f"{why}: Orca did not say /{pattern}/; it said {self.said()}")
            raise RoadBlocked()
        return found

    def settle(self, quiet=0.4, timeout=PATIENCE):
        """Waits until Orca has said nothing new for `quiet` seconds."""
        end = time.monotonic() + timeout
        count, since = -1, time.monotonic()
        while time.monotonic() < end:
            now = len(self.said())
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
            time.sleep(0.05)


def private_environment(folder):
    """The environment for Orca, speech-dispatcher and the editor: every folder they keep
    settings or state in is the test's own, and the voice makes no sound."""
    environment = dict(os.environ)
    for variable, name in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                           ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                           ("XDG_RUNTIME_DIR", "runtime"), ("XDG_STATE_HOME", "state")):
        path = os.path.join(folder, name)
        os.makedirs(path, mode=0o700)
        environment[variable] = path
    # espeak-ng, not the dummy voice (with which Orca stalls for a minute now and then); its
    # sound goes through libao to libao's null driver.
    speechd = os.path.join(folder, "config", "speech-dispatcher")
    os.makedirs(speechd)
    with open(os.path.join(speechd, "speechd.conf"), "w") as conf:
        conf.write('DefaultModule espeak-ng\nAudioOutputMethod "libao"\n')
    with open(os.path.join(folder, "home", ".libao"), "w") as conf:
        conf.write("default_driver=null\n")
    environment.pop("SESSION_MANAGER", None)
    return environment


class Processes:
    """The programs the test starts, each in a process group of its own, ended in the reverse
    order (with whatever they started themselves) when the test ends."""

    def __init__(self, environment):
        self.environment = environment
        self.started = []

    def start(self, command, **extra):
        process = subprocess.Popen(command, env=dict(self.environment, **extra),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        self.started.append(process)
        return process

    def end_all(self):
        for process in reversed(self.started):
            for sig, wait in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
                try:
                    os.killpg(process.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    process.wait(wait)
                    break
                except subprocess.TimeoutExpired:
                    pass


def key(environment, *keys):
    subprocess.run(["xdotool", "key", "--delay", "20", *keys], env=environment, check=True)


def type_text(environment, text):
    subprocess.run(["xdotool", "type", "--delay", "10", text], env=environment, check=True)


def road(orca, environment, folder, map_file):
    press = lambda *keys: key(environment, *keys)

    # The start: the window, then the terrain chooser, which has the keyboard focus. Now and
    # then the window manager gives a new window no focus; the user would then click it.
    if not orca.wait(lambda: any(said.startswith("Vantrel Lodeforge frame")
                                 for said in orca.said()), 10):
        print("orca_road: the window manager gave the window no focus: activating it", flush=True)
        subprocess.run(["xdotool", "search", "--sync", "--name", "^Vantrel Lodeforge$",
                        "windowactivate"], env=environment, check=False)
    orca.expect(r"^Vantrel Lodeforge frame", "the window was not announced")
    orca.expect(r"^Terrain Type combo box", "the start focus is not on the terrain chooser")
    orca.expect(r"^Terrain 1\.", "the terrain chooser's value was not read")
    orca.settle()

    # The palette, three fields back from the terrain chooser: the title, the Clear Selection
    # button, then the list of tiles. Down chooses the second tile.
    orca.mark()
    press("shift+Tab")
    orca.expect(r"^Title text", "Shift+Tab did not reach the title")
    orca.mark()
    press("shift+Tab")
    orca.expect(r"^Clear Selection push button", "Shift+Tab did not reach Clear Selection")
    orca.mark()
    press("shift+Tab")
    orca.expect(r"^Tiles", "Shift+Tab did not reach the palette")
    orca.expect(r"^List with 34 items", "the palette's size was not read")
    orca.settle()
    orca.mark()
    press("Down")
    orca.expect(r"^Wooden Crate", "the chosen tile was not read")
    orca.settle()

    # Enter in the palette places the tile into the grid's selection (its first cell) and
    # gives the grid the focus, on its current cell.
    orca.mark()
    press("Return")
    orca.expect(r"^notification Place: Wooden Crate, 1 cell from Column 0, Row 0\.$",
                "placing from the palette was not announced")
    orca.expect(r"^Level", "Enter in the palette did not move to the grid")
    orca.expect(r"^Column 0, Row 0", "the grid's current cell was not read")
    check_focus(orca, "table cell | Wooden Crate", "after Enter in the palette")
    orca.settle()

    # The arrows: the current cell's tile and place.
    for keys, where in ((["Right"], "Column 1, Row 0"), (["Down"], "Column 1, Row 1")):
        orca.mark()
        press(*keys)
        orca.expect("^" + where, f"{keys} did not read the cell")
        orca.settle()

    # Shift+arrows widen the selection to 2 x 2 cells from Column 1, Row 1: the new current
    # cell is read, and the selection's size and corners said.
    for keys, where, size in ((["shift+Right"], "Column 2, Row 1", "2 by 1"),
                              (["shift+Down"], "Column 2, Row 2", "2 by 2")):
        orca.mark()
        press(*keys)
        orca.expect("^" + where, f"{keys} did not read the cell")
        orca.expect(f"^notification {size} selected, Column 1, Row 1 to {where}\\.$",
                    f"{keys}: the selection was not said")
        orca.settle()

    # Space places the chosen tile into the selection; Ctrl+Z takes it back. Each is said once,
    # in the history's words.
    placed = "Place: Wooden Crate, 4 cells from Column 1, Row 1"
    orca.mark()
    press("space")
    orca.expect(f"^notification {placed}\\.$", "Space: the placing was not announced")
    orca.settle()
    if orca.said().count(f"notification {placed}.") != 1:
        fail(f"Space: the placing was not said once: {orca.said()}")
    orca.mark()
    press("ctrl+z")
    orca.expect(f"^notification Undone: {placed}\\.$", "Ctrl+Z: the Undo was not announced")
    orca.settle()

    # Edit > History..., through the menu bar from the keyboard (Alt, then the arrows): the
    # dialog reads its list and the list its current entry, the newest; Escape closes it and
    # the keyboard is back on the grid's current cell.
    orca.mark()
    press("alt")
    orca.expect(r"^File\.$", "Alt did not reach the menu bar")
    # Undo is disabled after the Undo: Down skips it.
    for keys, item in ((["Right"], "Edit"), (["Down"], "Redo"), (["Up"], "View Map As Text"),
                       (["Up"], "History...")):
        orca.mark()
        press(*keys)
        orca.expect("^" + re.escape(item) + r"\.?$", f"{keys} did not reach {item}")
    orca.mark()
    press("Return")
    orca.expect(r"^History dialog", "History... opened no dialog")
    orca.expect(r"^History tree", "the History dialog's list was not read")
    orca.expect(r"^Undo: 4 cells\.$", "the History dialog's current entry was not read")
    orca.settle()
    orca.mark()
    press("Escape")
    orca.expect(r"^Vantrel Lodeforge frame", "the window was not activated after History")
    orca.expect(r"^Column 2, Row 2\.$", "the focus did not come back to the grid's cell")
    orca.settle()

    # The width field, two fields back from the grid: a width of 5 typed, then Tab, which
    # clamps it to 20.
    orca.mark()
    press("shift+Tab")
    orca.expect(r"^Height 40 spin button", "Shift+Tab from the grid did not reach the height")
    orca.settle()
    orca.mark()
    press("shift+Tab")
    orca.expect(r"^Width 40 spin button", "Shift+Tab did not reach the width")
    orca.settle()
    orca.mark()
    press("5")
    orca.expect(r"^5$", "the width's new value was not read")
    orca.settle()
    orca.mark()
    press("Tab")
    orca.expect(r"^Height 40 spin button", "Tab did not leave the width for the height")
    orca.expect(r"^notification Width set to 20\.$", "the clamp of the width was not said")
    orca.settle()

    # The terrain chooser, four fields back: Down chooses Terrain 2.
    for _ in range(4):
        press("shift+Tab")
    orca.mark()
    orca.expect(r"^Terrain Type combo box", "Shift+Tab did not reach the terrain chooser",)
    orca.settle()
    orca.mark()
    press("Down")
    orca.expect(r"^notification Terrain 2\.$", "the terrain chosen was not said")
    orca.settle()

    # Save: the file named on the command line is written without a dialog.
    orca.mark()
    press("ctrl+s")
    if orca.wait(lambda: os.path.exists(map_file)):
        with open(map_file, "rb") as saved:
            lines = saved.read().split(b"\r\n")
        if lines[1:4] != [b"terrain 2", b"background 1", b"water clear"] or len(lines) != 45:
            fail(f"the saved map: {lines[:5]} ..., {len(lines)} lines")
        elif lines[4][:3] != b"b  ":
            fail(f"the saved first row: {lines[4]!r}")
    else:
        fail("Ctrl+S wrote no file")
    orca.settle()

    # Open, through the file dialog: the file name typed, then Enter. The level opens, and
    # the keyboard comes back to the main window, activated, on the control that had it.
    other = os.path.join(folder, "other.txt")
    with open(other, "wb") as level:
        level.write(b"Other\r\nterrain 3\r\nbackground 1\r\nwater dark\r\n" +
                    b"".join(b"k" * 20 + b"\r\n" for _ in range(20)))
    orca.mark()
    press("ctrl+o")
    orca.expect(r"^Open dialog", "Ctrl+O opened no dialog")
    orca.expect(r"^File name: text", "the Open dialog's file name field has no focus")
    orca.settle()
    type_text(environment, other)
    orca.settle()
    orca.mark()
    press("Return")
    orca.expect(r"^Vantrel Lodeforge frame", "the window was not activated after Open")
    orca.expect(r"^Terrain Type combo box", "the focus did not come back to the terrain chooser")
    if not orca.wait(lambda: orca.events("window:activate")):
        fail("no window:activate after Open")
    orca.settle()


def check_focus(orca, wanted, when):
    moves = orca.wait(lambda: orca.focus_moves() and orca.focus_moves()[-1] == wanted and
                      orca.focus_moves())
    if not moves:
        fail(f"{when}: Orca's focus is not on [{wanted}]: {orca.focus_moves()[-3:]}")


def main():
    program = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="lodeforge-orca-")
    environment = private_environment(folder)
    processes = Processes(environment)
    log = os.path.join(folder, "orca-debug.txt")
    orca = Orca(log)
    try:
        processes.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        processes.start(["openbox"])
        processes.start([sys.executable, os.path.join(HERE, "run_orca.py"), log])
        orca.expect(r"^Screen reader on", "Orca did not start", 60)
        orca.mark()
        map_file = os.path.join(folder, "road.txt")
        processes.start([program, map_file], QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        QT_QPA_PLATFORM="xcb")
        road(orca, environment, folder, map_file)
    except RoadBlocked:
        pass
    finally:
        processes.end_all()
    if failures:
        print(f"orca_road: {len(failures)} failures; Orca's debug file: {log}", flush=True)
        sys.exit(1)
    if "--keep" in sys.argv[2:]:
        print(f"orca_road: Orca's debug file: {log}", flush=True)
    else:
        shutil.rmtree(folder, ignore_errors=True)
    print("orca_road: OK", flush=True)


if __name__ == "__main__":
    main()
