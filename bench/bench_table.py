#!/usr/bin/env python3
"""Prints the benchmark table from Google Benchmark JSON files: for every path our median time,
the median of its baseline measured in the same run, their ratio and whether the target holds.

usage: bench_table.py RESULTS.json...
"""

import json
import os
import sys

LEVELS = (100, 300, 1000)
JUDGED_LEVEL = 1000
UNIT_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def read_runs(paths):
    """Median time in microseconds and counters of every benchmark, by name."""
    runs = {}
    for path in paths:
        with open(path) as results:
            benchmarks = json.load(results)["benchmarks"]
        for run in benchmarks:
            aggregate = run.get("run_type") == "aggregate"
            if aggregate and run.get("aggregate_name") != "median":
                continue
            name = run["run_name"].split("/iterations:")[0]
            if not aggregate and name in runs:
                continue  # a median of the repetitions wins over any single one
            runs[name] = {
                "us": run["real_time"] * UNIT_US[run["time_unit"]],
                "counters": {k: v for k, v in run.items() if isinstance(v, (int, float))},
                "error": run.get("error_message"),
            }
    return runs


def duration(us):
    if us >= 1000:
        return f"{us / 1000:.2f} ms"
    return f"{us:.1f} us" if us >= 1 else f"{us * 1000:.0f} ns"


class Ratio:
    """Ours at most `limit` times the baseline."""

    def __init__(self, limit):
        self.limit = limit

    def judge(self, ours, base):
        ratio = ours["us"] / base["us"]
        return f"{ratio:.2f}x", f"<= {self.limit:g}x", ratio <= self.limit


class PlacementRatio(Ratio):
    """Ours at most `limit` times the baseline, painting no cell out of view."""

    def judge(self, ours, base):
        ratio_text, _, holds = super().judge(ours, base)
        counters = ours["counters"]
        painted_in_view = counters["painted"] <= counters["copies_in_view"] + 1
        return (
            f"{ratio_text}; painted {counters['painted']:.0f} cells, "
            f"{counters['copies_in_view']:.0f} copies in view",
            f"<= {self.limit:g}x; no cell out of view painted",
            holds and painted_in_view,
        )


class RatioPlusPainting(Ratio):
    """Ours at most `limit` times the baseline plus one painting of every cell in view, and
    each cell in view painted exactly once."""

    def judge(self, ours, base):
        counters = ours["counters"]
        paint = counters["view_paint_us"]
        ratio = (ours["us"] - paint) / base["us"]
        once = counters["painted"] == counters["painted_cells"] == counters["cells_in_view"]
        return (
            f"{ratio:.2f}x besides {duration(paint)} painting; {counters['painted']:.0f} paints "
            f"of {counters['cells_in_view']:.0f} cells in view",
            f"<= {self.limit:g}x besides painting each cell in view once",
            ratio <= self.limit and once,
        )


class FasterBy:
    """Ours at least `factor` times faster than the baseline."""

    def __init__(self, factor):
        self.factor = factor

    def judge(self, ours, base):
        speedup = base["us"] / ours["us"]
        return f"{speedup:.1f}x faster", f">= {self.factor:g}x faster", speedup >= self.factor


class MemoryGrowth:
    """Resident memory at most `megabytes` above that of a fresh editor."""

    def __init__(self, megabytes):
        self.megabytes = megabytes

    def judge(self, ours, _base):
        counters = ours["counters"]
        growth = counters["loaded_mb"] - counters["fresh_mb"]
        return f"+{growth:.1f} MB", f"<= +{self.megabytes:g} MB", growth <= self.megabytes


# (path, level sizes or a fixed label, our benchmark, its baseline, target)
PATHS = [
    ("decode map bytes into a level (ReadMapFile + LoadedLevel)", LEVELS, "decode/ours",
     "decode/baseline", Ratio(3)),
    ("encode a level into map bytes (WriteMapFile)", LEVELS, "encode/ours", "encode/baseline",
     Ratio(3)),
    ("TakeUndoSnapshot", LEVELS, "snapshot/ours", "snapshot/baseline", Ratio(2)),
    ("Undo exchange", LEVELS, "undo/ours", "undo/baseline", Ratio(2)),
    ("single-instance placement, the tile in 1 cell of 56 (lbTilesDblClick)", LEVELS,
     "placement/ours", "placement/baseline", PlacementRatio(3)),
    ("fill the whole level (lbTilesDblClick)", LEVELS, "fill/ours", "cells/baseline",
     RatioPlusPainting(3)),
    ("Clear the whole level (btnClearClick)", LEVELS, "clear/ours", "cells/baseline",
     RatioPlusPainting(3)),
    ("Paste a block of the whole level (miPasteClick)", LEVELS, "paste/ours", "cells/baseline",
     RatioPlusPainting(3)),
    ("repaint a 1600x1000 px view of tiles, per frame (Refresh)", "1000x1000",
     "repaint/ours", "repaint/baseline", FasterBy(10)),
    ("the same view zoomed out to 25 %, 16x the cells, per frame (Refresh)", "1000x1000",
     "repaint25/ours", "repaint/ours", Ratio(1.2)),
    ("framed text into the text view (WriteMapText)", LEVELS, "textview/ours",
     "textview/baseline", Ratio(1.5)),
    ("main window to its first paint", "40x40", "startup/ours", "startup/baseline", Ratio(3)),
    ("resident memory with level, snapshot and block", "1000x1000", "memory/ours", None,
     MemoryGrowth(8)),
]

BASELINES = {
    "decode/baseline": "copy the bytes, find the line ends",
    "encode/baseline": "copy as many bytes",
    "snapshot/baseline": "copy the cells",
    "undo/baseline": "swap the cells",
    "placement/baseline": "read every cell once",
    "cells/baseline": "copy the cells",
    "repaint/baseline": "a new bitmap per cell",
    "repaint/ours": "the view at 100 %",
    "textview/baseline": "setPlainText of the joined text",
    "startup/baseline": "an empty QMainWindow",
    "memory/ours": "a fresh editor",
}


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"machine: {len(os.sched_getaffinity(0))} processors (nproc), {model}"


def table_rows(runs):
    rows = []
    judged = held = 0
    for path, levels, ours_name, base_name, target in PATHS:
        sized = isinstance(levels, tuple)
        first_us = None
        for level in levels if sized else (None,):
            suffix = f"/{level}" if sized else ""
            ours = runs.get(ours_name + suffix)
            base = runs.get(base_name + suffix) if base_name else ours
            label = f"{level}x{level}" if sized else levels
            if ours is None or base is None or ours["error"] or base["error"]:
                rows.append([path, label, "missing", "", "", "", "NO", ""])
                judged += 1
                continue
            ratio, goal, holds = target.judge(ours, base)
            growth = ""
            if sized:
                if first_us is None:
                    first_us = ours["us"]
                else:
                    cells = (level / LEVELS[0]) ** 2
                    growth = f"x{cells:.0f} cells: x{ours['us'] / first_us:.1f}"
            if isinstance(target, MemoryGrowth):
                ours_text = f"{ours['counters']['loaded_mb']:.1f} MB"
                base_text = f"{ours['counters']['fresh_mb']:.1f} MB ({BASELINES[ours_name]})"
            else:
                ours_text = duration(ours["us"])
                base_text = f"{duration(base['us'])} ({BASELINES[base_name]})"
            counts = not sized or level == JUDGED_LEVEL
            verdict = ("yes" if holds else "NO") if counts else "-"
            if counts:
                judged += 1
                held += holds
            rows.append([path, label, ours_text, base_text, ratio, goal, verdict, growth])
    return rows, judged, held


def print_table(rows):
    header = ["path", "level", "ours (median)", "baseline (median, same run)", "ratio", "target",
              "holds", "growth"]
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]

    def line(cells):
        return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))


def main(paths):
    runs = read_runs(paths)
    rows, judged, held = table_rows(runs)
    print(machine())
    print_table(rows)
    print(f"Targets are judged on the {JUDGED_LEVEL}x{JUDGED_LEVEL} level; the smaller levels "
          "show how each cost grows (growth: our time against the 100x100 level's).")
    print(f"targets: {held} of {judged} hold")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
