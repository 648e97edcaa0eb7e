#!/usr/bin/env python3
"""Writes a large cave level for trying the editor on (and for the README's zoomed-out
screenshot): rock with winding caves, platforms, ladders, crates, water and a few enemies.

usage: make-large-level.py OUT.txt [SIDE]   (SIDE 20 to 1000, default 1000; fixed seed)
"""

import math
import random
import sys


def main(out, side=1000):
    rng = random.Random(14)
    # Smooth value noise from a few layers of sines: rock where it is high.
    waves = [(rng.uniform(0.01, 0.05), rng.uniform(0.01, 0.05), rng.uniform(0, 6.3), 1.0 / (i + 1))
             for i in range(5)]

    def rock(x, y):
        value = sum(w * math.sin(fx * x * (i + 1) + fy * y * (i + 2) + p)
                    for i, (fx, fy, p, w) in enumerate(waves))
        return value > 0.15

    rows = [[("x" if rock(x, y) else " ") for x in range(side)] for y in range(side)]
    for y in range(side):
        rows[y][0] = rows[y][side - 1] = "x"
    rows[0] = ["x"] * side
    rows[side - 1] = ["x"] * side
    # On cave floors: platforms, crates, treasure, enemies; water pools low down.
    for y in range(2, side - 2):
        for x in range(2, side - 4):
            if rows[y][x] != " " or rows[y + 1][x] != "x":
                continue
            roll = rng.random()
            if roll < 0.02:
                rows[y][x] = rng.choice("bbbKK/|")
            elif roll < 0.025:
                rows[y][x] = rng.choice("+3455")
            elif roll < 0.03 and y > side // 2:
                rows[y][x] = "~"
        for x in range(2, side - 6):
            if rows[y][x:x + 5] == [" "] * 5 and y + 3 < side and rows[y + 3][x] == " " and rng.random() < 0.004:
                rows[y][x:x + 5] = list("[===]")
    # Ladders up the cave walls.
    for _ in range(side * side // 4000):
        x, y = rng.randrange(2, side - 2), rng.randrange(2, side - 12)
        for dy in range(rng.randrange(4, 10)):
            if rows[y + dy][x] == " ":
                rows[y + dy][x] = '"'
    rows[2][2] = "z"
    rows[3][2] = " "
    with open(out, "wb") as file:
        file.write(b"The Deep Warren\r\nterrain 2\r\nbackground 1\r\nwater dark\r\n")
        for row in rows:
            file.write("".join(row).encode("latin-1") + b"\r\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1000)
