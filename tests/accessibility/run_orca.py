#!/usr/bin/python3
"""Runs Debian's Orca as /usr/bin/orca --debug-file=FILE does, with two differences a test
needs: every line of the debug file is written out at once (the test reads the file while Orca
runs, and Orca's own file waits for a full buffer), and it runs beside any other Orca of this
user (another test's, on another display and bus) instead of refusing to start, nor does it
take the process name "orca" by which those would find and stop it.

usage: run_orca.py DEBUG-FILE
"""

import sys

from orca import debug


def main():
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(sys.argv[1], "w", buffering=1)  # line-buffered
    del sys.argv[1:]
    from orca import orca
    manager = orca.getSettingsManager()
    if not manager:
        print("run_orca: Orca's settings manager did not start", file=sys.stderr)
        return 1
    manager.activate(None, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main())
