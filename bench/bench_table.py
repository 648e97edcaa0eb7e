#!/usr/bin/env python3
"""Prints the benchmark table from Google Benchmark JSON files: for every path our median time,
the median of its baseline, the median of their ratios and whether the target holds. Each file
is one round in which a path and its baseline ran one after the other; a path measured in
several rounds is judged on the median of its rounds' ratios, printed with their spread, so
that one noisy round cannot flip the verdict. With --peers, the table of whole programs beside
Debian's tiled instead.

usage: bench_table.py RESULTS.json...
       bench_table.py --peers RESULTS.json
"""

import json
import os
import re
import statistics
import sys

LEVELS = (100, 300, 1000)
PAIRS_PER_ROUND = 60
JUDGED_LEVEL = 1000
UNIT_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def read_rounds(paths):
    """Per round, as read_runs reads it: the files of one round ("core-3.json" and
    "window-3.json") read together, so a row of one program can be judged against a floor
    measured by the other in the same round; a file of no numbered round is a round alone."""
    grouped = {}
    for path in paths:
        numbered = re.search(r"-(\d+)\.json$", path)
        grouped.setdefault(numbered.group(1) if numbered else path, []).append(path)
    return [read_runs(group) for group in grouped.values()]


def read_runs(paths):
    """Median time in microseconds and counters of every benchmark, by name."""
    runs = {}
    for path in paths:
        with open(path) as results:
            benchmarks = json.load(results).get("benchmarks") or []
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
    if us >= 1e6:
        return f"{us / 1e6:.2f} s"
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


class Information:
    """The ratio, shown for what it tells; no target."""

    limit = None

    def judge(self, ours, base):
        return f"{ours['us'] / base['us']:.2f}x", "none (information)", None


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


class LimitOfParts(Ratio):
    """Ours at most `limit` times the sum of the parts' medians (each part a benchmark timed
    alone), and each cell in view painted exactly once."""

    def __init__(self, limit, parts):
        super().__init__(limit)
        self.parts = parts  # (benchmark name, what it does)

    def baseline(self, runs, suffix):
        found = [runs.get(name + suffix) for name, _ in self.parts]
        if any(part is None or part["error"] for part in found):
            return None
        described = " + ".join(f"{what} {duration(part['us'])}"
                               for (_, what), part in zip(self.parts, found))
        return {"us": sum(part["us"] for part in found), "error": None,
                "text": f"each alone: {described}"}

    def judge(self, ours, base):
        counters = ours["counters"]
        ratio = ours["us"] / base["us"]
        once = counters["painted"] == counters["painted_cells"] == counters["cells_in_view"]
        return (
            f"{ratio:.2f}x; {counters['painted']:.0f} paints of {counters['cells_in_view']:.0f} "
            "cells in view",
            f"<= {self.limit:g}x, painting each cell in view once",
            ratio <= self.limit and once,
        )


class OpenRatio(Ratio):
    """Ours at most `limit` times the baseline, each cell in view painted once."""

    def judge(self, ours, base):
        ratio_text, goal, holds = super().judge(ours, base)
        counters = ours["counters"]
        once = counters["painted"] == counters["cells_in_view"]
        return (f"{ratio_text}; {counters['painted']:.0f} paints of "
                f"{counters['cells_in_view']:.0f} cells in view", goal, holds and once)


class ProcessRatio(Ratio):
    """A whole program's median time at most `limit` times its baseline program's, both run in
    turn by the same benchmark, which reports them as counters."""

    def __init__(self, limit, baseline_text):
        super().__init__(limit)
        self.baseline_text = baseline_text

    def baseline(self, runs, suffix):
        return None

    def texts(self, ours):
        counters = ours["counters"]
        size = f"{counters['width']:.0f}x{counters['height']:.0f}" if "width" in counters else ""
        return (f"{duration(counters['ours_ms'] * 1000)}",
                f"{duration(counters['theirs_ms'] * 1000)} ({self.baseline_text.format(size=size)})")

    def judge(self, ours, _base):
        counters = ours["counters"]
        # The median of the runs' ratios, each run of ours against the run of theirs beside it.
        ratio = counters.get("ratio_median", counters["ours_ms"] / counters["theirs_ms"])
        text = f"{ratio:.2f}x"
        if "ratio_low" in counters:
            text += f" (spread {counters['ratio_low']:.2f}-{counters['ratio_high']:.2f}, " \
                    f"{counters['runs']:.0f} pairs)"
        if self.limit is None:
            return text, "none (information)", None
        return text, f"<= {self.limit:g}x", ratio <= self.limit


class SumAtMost:
    """The sum of the parts' medians (each part a benchmark timed alone) at most `bound_us`."""

    def __init__(self, bound_us, parts):
        self.limit = bound_us
        self.parts = parts  # (benchmark name, what it does)

    def baseline(self, runs, suffix):
        found = [runs.get(name + suffix) for name, _ in self.parts]
        if any(part is None or part["error"] for part in found):
            return None
        return {"us": sum(part["us"] for part in found), "error": None,
                "parts": [(what, part["us"]) for (_, what), part in zip(self.parts, found)]}

    def texts(self, ours):
        return duration(ours["us"]), ""

    def judge(self, ours, base):
        described = " + ".join(f"{what} {duration(us)}" for what, us in base["parts"])
        return (f"{duration(base['us'])} in all: {described}", f"<= {duration(self.limit)}",
                base["us"] <= self.limit)


class JobRatio(ProcessRatio):
    """A whole job of programs: its median time beside its baseline's, for information, and its
    peak memory at most `mebibytes`."""

    def __init__(self, mebibytes, baseline_text):
        super().__init__(None, baseline_text)
        self.mebibytes = mebibytes

    def texts(self, ours):
        time, baseline = super().texts(ours)
        return (f"{time}, {ours['counters']['ours_peak_mib']:.0f} MiB peak", baseline)

    def judge(self, ours, base):
        counters = ours["counters"]
        ratio = counters.get("ratio_median", counters["ours_ms"] / counters["theirs_ms"])
        peak = counters["ours_peak_mib"]
        return f"{ratio:.0f}x", f"peak <= {self.mebibytes:g} MiB", peak <= self.mebibytes


class PeakMemory:
    """A whole program's largest resident set at most `mebibytes`."""

    def __init__(self, mebibytes):
        self.mebibytes = mebibytes

    def baseline(self, runs, suffix):
        return None

    def texts(self, ours):
        counters = ours["counters"]
        return (f"{counters['peak_mib']:.0f} MiB peak, {counters['seconds']:.2f} s, "
                f"{counters['png_mib']:.0f} MiB of PNG", "")

    def judge(self, ours, _base):
        peak = ours["counters"]["peak_mib"]
        return "", f"<= {self.mebibytes:g} MiB", peak <= self.mebibytes


class FasterBy:
    """Ours at least `factor` times faster than the baseline."""

    def __init__(self, factor):
        self.factor = factor

    def judge(self, ours, base):
        speedup = base["us"] / ours["us"]
        return f"{speedup:.1f}x faster", f">= {self.factor:g}x faster", speedup >= self.factor


class DrawnOnce(Ratio):
    """Ours at most `limit` times the baseline, a real whole-level command drawing the picture's
    pixels once."""

    def judge(self, ours, base):
        ratio_text, goal, holds = super().judge(ours, base)
        counters = ours["counters"]
        once = counters["drawn_pixels"] <= counters["picture_pixels"]
        return (f"{ratio_text}; a fill drew {counters['drawn_pixels']:.0f} of "
                f"{counters['picture_pixels']:.0f} pixels", f"{goal}, drawn once",
                holds and once)


class MemoryGrowth:
    """Resident memory at most `megabytes` above that of a fresh editor."""

    def __init__(self, megabytes):
        self.megabytes = megabytes

    def judge(self, ours, _base):
        counters = ours["counters"]
        growth = counters["loaded_mb"] - counters["fresh_mb"]
        return f"+{growth:.1f} MB", f"<= +{self.megabytes:g} MB", growth <= self.megabytes


# The parts of the least a command on the whole level must do, each timed alone.
SNAPSHOT = ("limit/snapshot", "TakeUndoSnapshot")
VIEW_PAINT = ("limit/view_paint", "one paint of the cells in view")

# (path, level sizes or a fixed label, our benchmark, its baseline, target)
PATHS = [
    ("Open end to end: LoadMap from the file to the level on screen", LEVELS, "open/ours",
     "open/limit", OpenRatio(2)),
    ("Save end to end: SaveMap to a finished file", LEVELS, "save/ours", "save/limit", Ratio(2)),
    ("decode map bytes into a level (ReadMapFile + LoadedLevel)", LEVELS, "decode/ours",
     "decode/baseline", Information()),
    ("encode a level into map bytes (WriteMapFile)", LEVELS, "encode/ours", "encode/baseline",
     Information()),
    ("TakeUndoSnapshot", LEVELS, "snapshot/ours", "snapshot/baseline", Ratio(2)),
    ("Undo exchange", LEVELS, "undo/ours", "undo/baseline", Ratio(2)),
    ("single-instance placement, the tile in 1 cell of 56 (lbTilesDblClick)", LEVELS,
     "placement/ours", "placement/baseline", PlacementRatio(3)),
    ("fill the whole level (lbTilesDblClick)", LEVELS, "fill/ours", None,
     LimitOfParts(1.3, [SNAPSHOT, ("limit/fill_writes", "the cell writes"), VIEW_PAINT])),
    ("Clear the whole level (btnClearClick)", LEVELS, "clear/ours", None,
     LimitOfParts(1.3, [("limit/clear_snapshot", SNAPSHOT[1]),
                        ("limit/clear_writes", "the cell writes"),
                        ("limit/clear_view_paint", VIEW_PAINT[1])])),
    ("Paste a block of the whole level (miPasteClick)", LEVELS, "paste/ours", None,
     LimitOfParts(1.3, [("limit/paste_snapshot", SNAPSHOT[1]),
                        ("limit/paste_writes", "the block's columns copied"),
                        ("limit/paste_view_paint", VIEW_PAINT[1])])),
    ("a brush segment across 100 cells, one pointer move (dgLevelStrokeCrossed)", LEVELS,
     "brush/ours", "limit/brush_paint", Ratio(1.5)),
    ("a Stamp stroke of a 10 x 10 block across 100 cells, one pointer move (dgLevelStrokeCrossed)",
     LEVELS, "stamp/ours", "limit/stamp_paint", Ratio(1.5)),
    ("Fill of the whole level, every cell of one tile (dgLevelCellClicked)", LEVELS,
     "floodfill/ours", None,
     LimitOfParts(1.5, [SNAPSHOT, ("limit/fill_writes", "the cell writes"), VIEW_PAINT])),
    ("Rectangle over the whole level (dgLevelRectangleDragged)", LEVELS, "rectangle/ours",
     "fill/ours", Ratio(1.3)),
    ("History: return to the oldest of 100 states after 100 edits of 1,000 cells (History...)",
     LEVELS, "history/ours", None,
     LimitOfParts(2, [("limit/undo_exchange", "the Undo exchange"),
                      ("limit/refresh_after_edits", "one Refresh of the view")])),
    ("repaint a 1600x1000 px view of tiles, per frame (Refresh)", "1000x1000",
     "repaint/ours", "repaint/baseline", FasterBy(10)),
    ("the same view zoomed out to 25 %, 16x the cells, per frame (Refresh)", "1000x1000",
     "repaint25/ours", "repaint/cell_by_cell", Ratio(1)),
    ("a frame of the whole level at Fit Level (the view repainted)", "1000x1000",
     "fitlevel/ours", "fitlevel/limit", Ratio(2)),
    ("Undo of a whole-level Delete at Fit Level, shown, against the Delete, shown", "1000x1000",
     "undo_delete/ours", "undo_delete/change", Ratio(1)),
    ("Undo of a whole-level fill at Fit Level, shown, against the fill, shown", "1000x1000",
     "undo_fill/ours", "undo_fill/change", Ratio(1)),
    ("the overview after a one-cell edit (CellsChanged, shown)", "1000x1000",
     "overview_cell/ours", "overview_cell/limit", Ratio(2)),
    ("the overview after a fill of the whole level (CellsChanged, shown)", "1000x1000",
     "overview_fill/ours", "overview_fill/limit", DrawnOnce(2)),
    ("framed text into the text view (WriteMapText)", LEVELS, "textview/ours",
     "textview/baseline", Ratio(1.5)),
    ("window start-up, whole process, to the window shown on Xvfb", "40x40",
     "startup/with_text", None,
     ProcessRatio(1.5, "a Qt Widgets program showing an empty QMainWindow of {size} after "
                       "measuring one caption, which loads the fonts")),
    ("window start-up, the same, against the empty window without text", "40x40",
     "startup/whole_process", None,
     ProcessRatio(None, "the empty QMainWindow of {size}")),
    ("recovery copy, the window thread's share per copy (Differs at its slowest + the level "
     "handed to the writer)", LEVELS, "recovery/handover", None,
     SumAtMost(1000, [("recovery/differs", "Differs"), ("recovery/handover", "hand-over")])),
    ("keeping an earlier version of a map (TEarlierVersions::Keep, as a Save or normalize "
     "--in-place does), the store holding 5000 other maps", "5000 maps", "versions/keep/5000",
     "versions/keep/5", Ratio(1.5)),
    ("the same, the store holding 500 other maps", "500 maps", "versions/keep/500",
     "versions/keep/5", Information()),
    ("recovery copy, the writer thread's share (bytes built and written whole)", LEVELS,
     "recovery/write", "save/limit", Information()),
    ("resident memory with level, snapshot and block", "1000x1000", "memory/ours", None,
     MemoryGrowth(8)),
    ("lodeforge-map render at full size (32000 x 32000 px), whole process", "1000x1000",
     "render/large_level", None, PeakMemory(256)),
    ("lodeforge-map diff of two levels, a tenth of the cells changed, whole process "
     "(tiled has no such tool)", "1000x1000", "maptool/diff", None,
     ProcessRatio(3, "reading both as the editor does: normalize --check of the two")),
    ("lodeforge-map merge of two sides' changes, whole process (tiled has no such tool)",
     "1000x1000", "maptool/merge", None,
     ProcessRatio(3, "reading the three and writing one: normalize --check of two, then "
                     "normalize of the third")),
    ("lodeforge-map check of a 4096x4096 map of Heart Crates, 16,777,215 findings, whole process",
     "4096x4096", "maptool/check_findings", None,
     ProcessRatio(2, "normalize of the same map")),
    ("lodeforge-map render of 300 levels into a folder at --cell-size 8, --jobs the processors",
     "300 x 100x100", "maptool/batch_render", None,
     ProcessRatio(1.5, "the same renders, one process a level, run by xargs -P the processors")),
    ("a studio's CI job: check in all 5 formats, thumbnails within 256 px, normalize --check, "
     "each at the default --jobs", "226 x 100x100 + 74 up to 665x665", "maptool/ci_job", None,
     JobRatio(256, "cat > /dev/null of the same files")),
]

BASELINES = {
    "decode/baseline": "copy the bytes, find the line ends",
    "encode/baseline": "copy as many bytes",
    "snapshot/baseline": "copy the cells",
    "undo/baseline": "swap the cells",
    "placement/baseline": "read every cell once",
    "limit/brush_paint": "RedrawCell of each of the 100 cells",
    "limit/stamp_paint": "the 9 copies' cells written and each copy's RedrawCell",
    "fill/ours": "the whole-level placement, lbTilesDblClick",
    "open/limit": "read the file's bytes + one Refresh of the same view",
    "save/limit": "the same bytes through QSaveFile and commit",
    "repaint/baseline": "a new bitmap per cell",
    "repaint/ours": "the view at 100 %",
    "repaint/cell_by_cell": "the view at 100 % painted cell by cell through the draw-cell handler",
    "textview/baseline": "setPlainText of the joined text",
    "fitlevel/limit": "copying the view's pixels to the backing store",
    "undo_delete/change": "the Delete itself (btnClearClick), shown",
    "undo_fill/change": "the fill itself (lbTilesDblClick), shown",
    "overview_cell/limit": "painting that cell's pixel in the overview",
    "overview_fill/limit": "drawing the overview's pixels once",
    "memory/ours": "a fresh editor",
    "versions/keep/5": "the same keep, the store holding 5 other maps",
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


def paired(rounds, ours_name, base_name, target, suffix):
    """The (ours, baseline) pairs of the rounds that measured both, without errors."""
    pairs = []
    for runs in rounds:
        ours = runs.get(ours_name + suffix)
        if base_name:
            base = runs.get(base_name + suffix)
        elif hasattr(target, "baseline"):
            base = target.baseline(runs, suffix) or ours
        else:
            base = ours
        if ours is None or base is None or ours["error"] or base["error"]:
            continue
        pairs.append((ours, base))
    return pairs


# Paths also timed in turn with their floor inside one benchmark (bench_window's TimePairs):
# on the judged level their verdict is the median of those rounds' pair ratios.
IN_TURN = {
    "open/ours": "pairs/open",
    "save/ours": "pairs/save",
    "fill/ours": "pairs/fill",
    "clear/ours": "pairs/clear",
    "paste/ours": "pairs/paste",
    "floodfill/ours": "pairs/floodfill",
    "rectangle/ours": "pairs/rectangle",
    "placement/ours": "pairs/placement",
    "textview/ours": "pairs/textview",
    "repaint25/ours": "pairs/repaint25",
    "undo_delete/ours": "pairs/undo_delete",
    "undo_fill/ours": "pairs/undo_fill",
}


def in_turn_ratios(rounds, ours_name):
    """Each round's median ratio of the path timed in turn with its floor, if it was."""
    name = IN_TURN.get(ours_name)
    found = [runs.get(name) for runs in rounds] if name else []
    return [run["counters"]["pair_ratio"] for run in found
            if run and not run["error"] and "pair_ratio" in run["counters"]]


def median_pair(pairs):
    """One pair standing for them all: the medians of ours and of the baseline, ours set so that
    the pair's ratio is the median of the pairs' ratios; and the spread of those ratios."""
    ours, base = pairs[0]
    if len(pairs) == 1:
        return ours, base, []
    ratios = [o["us"] / b["us"] for o, b in pairs]
    base_us = statistics.median(b["us"] for _, b in pairs)
    ours_us = statistics.median(o["us"] for o, _ in pairs)
    judged = dict(ours, us=statistics.median(ratios) * base_us, shown_us=ours_us)
    return judged, dict(base, us=base_us), ratios


def table_rows(rounds):
    rows = []
    judged = held = 0
    for path, levels, ours_name, base_name, target in PATHS:
        sized = isinstance(levels, tuple)
        first_us = None
        for level in levels if sized else (None,):
            suffix = f"/{level}" if sized else ""
            pairs = paired(rounds, ours_name, base_name, target, suffix)
            label = f"{level}x{level}" if sized else levels
            counts = not sized or level == JUDGED_LEVEL
            if not pairs:
                # Missing, a row with a target counts as missed; one for information is left out.
                if getattr(target, "limit", 0) is not None:
                    rows.append([path, label, "missing", "", "", "", "NO" if counts else "-", ""])
                    judged += counts
                continue
            ours, base, ratios = median_pair(pairs)
            in_turn = in_turn_ratios(rounds, ours_name) if counts else []
            if in_turn:
                # Judged on the pairs timed in turn; the separate runs' ratios are shown too.
                separate = f"separately {ours['us'] / base['us']:.2f}x"
                ours = dict(ours, us=statistics.median(in_turn) * base["us"])
                ratios = in_turn
            ratio, goal, holds = target.judge(ours, base)
            if in_turn:
                ratio += (f" (in turn, median of {len(in_turn)} rounds' medians of "
                          f"{PAIRS_PER_ROUND} pairs, rounds {min(in_turn):.2f}-{max(in_turn):.2f}; "
                          f"{separate})")
                ratios = []
            if ratios:
                if isinstance(target, FasterBy):
                    low, high = 1 / max(ratios), 1 / min(ratios)
                else:
                    low, high = min(ratios), max(ratios)
                ratio += f" (spread {low:.2f}-{high:.2f}, {len(ratios)} pairs)"
            ours_us = ours.get("shown_us", ours["us"])
            growth = ""
            if sized:
                if first_us is None:
                    first_us = ours_us
                else:
                    cells = (level / LEVELS[0]) ** 2
                    growth = f"x{cells:.0f} cells: x{ours_us / first_us:.1f}"
            if isinstance(target, MemoryGrowth):
                ours_text = f"{ours['counters']['loaded_mb']:.1f} MB"
                base_text = f"{ours['counters']['fresh_mb']:.1f} MB ({BASELINES[ours_name]})"
            elif hasattr(target, "texts"):
                ours_text, base_text = target.texts(ours)
            else:
                ours_text = duration(ours_us)
                described = base.get("text") or BASELINES[base_name]
                base_text = f"{duration(base['us'])} ({described})"
            counts = counts and holds is not None
            verdict = ("yes" if holds else "NO") if counts else "-"
            if counts:
                judged += 1
                held += holds
            rows.append([path, label, ours_text, base_text, ratio, goal, verdict, growth])
    return rows, judged, held


def print_markdown(header, rows):
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]

    def line(cells):
        return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))


def print_table(rows):
    print_markdown(["path", "level", "ours (median)", "baseline (median, same run)", "ratio",
                    "target", "holds", "growth"], rows)


# (row, our benchmark, our program, their program, speed-up at least, peak memory at most this
# share of theirs or None)
PEERS = [
    ("rewrite a 1000x1000 map", "peers/rewrite", "lodeforge-map normalize",
     "tiled --export-map csv", 5, None),
    ("draw a 300x300 map to PNG", "peers/draw", "lodeforge-map render", "tmxrasterizer", 2, 0.25),
]


def print_peers(runs):
    rows = []
    judged = held = 0
    for row, name, ours, theirs, speedup, memory_share in PEERS:
        run = runs.get(name)
        judged += 1
        if run is None or run["error"]:
            reason = run["error"] if run else "missing"
            rows.append([row, reason, "", "", "", "NO"])
            continue
        counters = run["counters"]
        faster = counters["theirs_ms"] / counters["ours_ms"]
        share = counters["ours_peak_mib"] / counters["theirs_peak_mib"]
        holds = faster >= speedup and (memory_share is None or share <= memory_share)
        goal = f">= {speedup:g}x faster"
        if memory_share is not None:
            goal += f", <= {memory_share:g} of its peak memory"
        rows.append([
            row,
            f"{ours}: {duration(counters['ours_ms'] * 1000)}, {counters['ours_peak_mib']:.0f} MiB",
            f"{theirs}: {duration(counters['theirs_ms'] * 1000)}, "
            f"{counters['theirs_peak_mib']:.0f} MiB",
            f"{faster:.1f}x faster, {share:.2f} of its peak memory",
            goal,
            "yes" if holds else "NO",
        ])
        held += holds
    print_markdown(["row", "ours (median, peak)", "theirs (median, peak)", "ratio", "target",
                    "holds"], rows)
    counted = {f"{run['counters']['runs']:.0f}" for run in runs.values() if "runs" in run["counters"]}
    print("Whole processes, run in turn (ours, theirs, ours, ...); medians of "
          f"{'/'.join(sorted(counted)) or 'no'} runs each, peak resident memory of the largest run.")
    print(f"peer targets: {held} of {judged} hold")


def main(arguments):
    if arguments[:1] == ["--peers"]:
        print(machine())
        print_peers(read_runs(arguments[1:]))
        return 0
    rows, judged, held = table_rows(read_rounds(arguments))
    print(machine())
    print_table(rows)
    print(f"Targets are judged on the {JUDGED_LEVEL}x{JUDGED_LEVEL} level; the smaller levels "
          "show how each cost grows (growth: our time against the 100x100 level's). A ratio is "
          "the median of the rounds' ratios, each round timing the path and its baseline one "
          "after the other; the spread is their lowest and highest.")
    print(f"targets: {held} of {judged} hold")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
