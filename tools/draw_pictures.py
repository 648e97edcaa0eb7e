#!/usr/bin/env python3
"""Draws the editor's pictures: tiles, terrains, background, the tool icons and the application
icon.

Run from anywhere:  python3 tools/draw_pictures.py [--sheet OUT.png] [--check]

Everything is generated from code with the standard library only, so the output is the same on
every run. The tile pictures follow two pixel conventions the editor relies on:
  * aqua (0, 255, 255) is the key colour of pictures that do not fill their square;
  * alpha is a one-bit mask (0 = see-through, 255 = everything else).
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "resources")

AQUA = (0, 255, 255)
BLACK = (0, 0, 0)
OUTLINE = (30, 22, 30)
CLEAR = (0, 0, 0, 0)  # a masked pixel


# ----------------------------------------------------------------------------------------------
# Images and PNG files


class Image:
    def __init__(self, w, h, fill=BLACK):
        self.w, self.h = w, h
        self.px = [_rgba(fill)] * (w * h)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = _rgba(c)

    def rect(self, x0, y0, x1, y1, c):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), both inclusive."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def copy(self):
        out = Image(self.w, self.h)
        out.px = list(self.px)
        return out

    def blit(self, src, dx, dy, scale=1, key=None):
        """Draws src enlarged by scale; pixels with alpha 0 or equal to key are skipped."""
        for y in range(src.h):
            for x in range(src.w):
                c = src.get(x, y)
                if c[3] == 0 or (key is not None and c[:3] == key):
                    continue
                self.rect(dx + x * scale, dy + y * scale, dx + x * scale + scale - 1,
                          dy + y * scale + scale - 1, c)


def _rgba(c):
    return tuple(c) if len(c) == 4 else (c[0], c[1], c[2], 255)


def write_png(path, img):
    rows = []
    for y in range(img.h):
        row = bytearray([0])  # filter: none
        for c in img.px[y * img.w:(y + 1) * img.w]:
            row.extend(c)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", img.w, img.h, 8, 6, 0, 0, 0)  # 8-bit RGBA
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read_png(path):
    """Reads back an 8-bit RGB or RGBA PNG, for the checks."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and ctype in (2, 6), path
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    img, prev = Image(w, h), bytearray(stride)
    for y in range(h):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        for x in range(w):
            img.set(x, y, tuple(line[x * bpp:x * bpp + bpp]))
        prev = line
    return img


# ----------------------------------------------------------------------------------------------
# Deterministic noise (all of it wraps around, so textures tile without seams)


def hash01(x, y, seed):
    h = (x * 374761393 + y * 668265263 + seed * 1442695041) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFFFF) / float(0xFFFFFF)


def value_noise(x, y, cells, period, seed):
    """Smooth noise in 0..1 with `cells` lattice cells across one `period` of pixels."""
    fx, fy = x * cells / period, y * cells / period
    ix, iy = math.floor(fx), math.floor(fy)
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)

    def v(i, j):
        return hash01(i % cells, j % cells, seed)

    a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx
    b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx
    return a + (b - a) * ty


def fbm(x, y, period, seed, octaves=((2, 0.5), (4, 0.3), (8, 0.2))):
    return sum(value_noise(x + 0.5, y + 0.5, c, period, seed + i) * w
               for i, (c, w) in enumerate(octaves))


def voronoi(x, y, cells, period, seed):
    """Distances to the nearest and second nearest jittered point, the nearest point's id and
    the pixel's offset from that point."""
    size = period / cells
    fx, fy = (x + 0.5) / size, (y + 0.5) / size
    ix, iy = math.floor(fx), math.floor(fy)
    nearest, second = (1e9, 0, 0.0, 0.0), 1e9
    for j in range(iy - 1, iy + 2):
        for i in range(ix - 1, ix + 2):
            ci, cj = i % cells, j % cells
            px = i + 0.15 + 0.7 * hash01(ci, cj, seed)
            py = j + 0.15 + 0.7 * hash01(ci, cj, seed + 1)
            d = math.hypot(fx - px, fy - py) * size
            if d < nearest[0]:
                second = nearest[0]
                nearest = (d, cj * cells + ci, (fx - px) * size, (fy - py) * size)
            elif d < second:
                second = d
    return nearest[0], second, nearest[1], nearest[2], nearest[3]


def pick(shades, t):
    """The shade for t in 0..1 from a dark-to-light list."""
    return shades[max(0, min(len(shades) - 1, int(t * len(shades))))]


# ----------------------------------------------------------------------------------------------
# Sprites: a 32x32 grid of material letters, outlined and shaded, then coloured.
# '.' is the aqua background and 'k' the outline. A material is either one colour or a
# (light, base, dark) triple; triples get light on edges facing the top left and dark on edges
# facing the bottom right, so all sprites share one light direction.


def grid(rows):
    """Parses rows of material letters; 16-letter rows are the left half of a symmetric sprite."""
    out = []
    for r in rows:
        if len(r) == 16:
            r = r + r[::-1]
        assert len(r) == 32, r
        out.append(list(r))
    while len(out) < 32:
        out.append(list("." * 32))
    return out


def empty_grid():
    return [["."] * 32 for _ in range(32)]


def outline(g, ch="k"):
    """Rings every shape with outline pixels (4-neighbourhood)."""
    src = [row[:] for row in g]
    for y in range(32):
        for x in range(32):
            if src[y][x] != ".":
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < 32 and 0 <= ny < 32 and src[ny][nx] not in ".k":
                    g[y][x] = ch
                    break
    return g


def paint(g, materials, background=AQUA, edge=".k"):
    img = Image(32, 32, background)
    for y in range(32):
        for x in range(32):
            m = g[y][x]
            if m == ".":
                continue
            col = OUTLINE if m == "k" else materials[m]
            if isinstance(col[0], tuple):
                lit = _is_edge(g, x - 1, y, edge) or _is_edge(g, x, y - 1, edge)
                shaded = _is_edge(g, x + 1, y, edge) or _is_edge(g, x, y + 1, edge)
                col = col[1] if lit == shaded else (col[0] if lit else col[2])
            img.set(x, y, col)
    return img


def _is_edge(g, x, y, edge):
    return 0 <= x < 32 and 0 <= y < 32 and g[y][x] in edge


def fill_shape(g, ch, inside):
    for y in range(32):
        for x in range(32):
            if inside(x + 0.5, y + 0.5):
                g[y][x] = ch


def in_polygon(px, py, pts):
    inside = False
    for i in range(len(pts)):
        (x0, y0), (x1, y1) = pts[i], pts[i - 1]
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def near_segment(px, py, x0, y0, x1, y1, r):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(px - x0 - t * dx, py - y0 - t * dy) <= r


def in_ellipse(px, py, cx, cy, rx, ry):
    return ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1.0


def line(g, ch, pts, r=0.5):
    """A polyline of width about 2r through the points."""
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        fill_shape(g, ch, lambda px, py: near_segment(px, py, x0, y0, x1, y1, r))


def rotate(g):
    """Turns a grid a quarter turn clockwise."""
    return [[g[31 - x][y] for x in range(32)] for y in range(32)]


def symmetric(g):
    """Copies the left half of a grid onto the right half, mirrored."""
    for row in g:
        row[16:] = row[15::-1]
    return g


def overlay(img, g, materials):
    """Paints an outlined sprite grid over an existing picture (its '.' pixels stay as they are)."""
    sprite = paint(g, materials, background=CLEAR)
    img.blit(sprite, 0, 0)
    return img


# ----------------------------------------------------------------------------------------------
# Colours

WOOD = [(78, 46, 24), (122, 78, 40), (162, 108, 56), (198, 140, 74), (230, 180, 110)]
STEEL = [(50, 55, 68), (92, 99, 114), (134, 142, 158), (176, 184, 198), (218, 224, 234)]
STONE = [(60, 50, 48), (96, 84, 78), (132, 118, 106), (168, 152, 134), (204, 190, 168)]

RED = ((255, 128, 118), (220, 46, 52), (150, 22, 38))
GOLD = ((255, 236, 130), (232, 184, 48), (170, 118, 24))
GREEN = ((156, 238, 112), (62, 186, 62), (28, 126, 44))
YELLOW = ((255, 244, 150), (240, 200, 56), (186, 132, 28))
BLUE = ((140, 196, 255), (52, 120, 228), (30, 70, 168))
GREY = ((214, 220, 230), (150, 158, 172), (96, 102, 118))
BONE = ((248, 244, 226), (214, 204, 178), (156, 146, 124))


# ----------------------------------------------------------------------------------------------
# Crates (they fill their square)


def _board(img, x0, y0, x1, y1, shades, grain_seed, horizontal):
    """A raised board: lit top and left edges, shaded bottom and right, a little grain."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if y == y0 or x == x0:
                c = shades[4]
            elif y == y1 or x == x1:
                c = shades[2]
            else:
                c = shades[3]
                key = (x // 3, y) if horizontal else (x, y // 3)
                if grain_seed is not None and hash01(key[0], key[1], grain_seed) < 0.16:
                    c = shades[2]
            img.set(x, y, c)


def _rivet(img, x, y, shades):
    img.set(x, y, shades[4])
    img.set(x + 1, y, shades[2])
    img.set(x, y + 1, shades[2])
    img.set(x + 1, y + 1, shades[1])


def crate_frame(shades, grain_seed):
    """Outline, a four-pixel frame of boards and a recessed panel in shadow at its top left."""
    img = Image(32, 32, shades[2])
    img.rect(0, 0, 31, 31, shades[0])
    _board(img, 1, 1, 30, 4, shades, grain_seed, True)
    _board(img, 1, 27, 30, 30, shades, grain_seed, True)
    _board(img, 1, 5, 4, 26, shades, grain_seed, False)
    _board(img, 27, 5, 30, 26, shades, grain_seed, False)
    img.rect(5, 5, 26, 5, shades[1])
    img.rect(5, 5, 5, 26, shades[1])
    return img


def wooden_crate(brace=True):
    img = crate_frame(WOOD, grain_seed=11)
    for y in range(6, 27):
        for x in range(6, 27):
            if x in (11, 16, 21):
                c = WOOD[1]
            elif x in (12, 17, 22) or hash01(x, y // 4, 12) < 0.14:
                c = WOOD[3] if x in (12, 17, 22) else WOOD[1]
            else:
                c = WOOD[2]
            img.set(x, y, c)
    if brace:
        for y in range(5, 27):
            for x in range(5, 27):
                s = x + y
                if 29 <= s <= 33:
                    img.set(x, y, WOOD[4] if s == 29 else WOOD[2] if s == 33 else WOOD[3])
                elif s == 34:
                    img.set(x, y, WOOD[1])
    for x, y in ((2, 2), (28, 2), (2, 28), (28, 28)):
        _rivet(img, x, y, STEEL)
    return img


def steel_crate(cross=True):
    img = crate_frame(STEEL, grain_seed=None)
    for y in range(6, 27):
        for x in range(6, 27):
            img.set(x, y, STEEL[1] if (x + 2 * y) % 7 == 0 else STEEL[2])
    if cross:
        for y in range(5, 27):
            for x in range(5, 27):
                for s, lit_side in ((x + y - 31, -2), (x - y, -2)):
                    if -2 <= s <= 2:
                        img.set(x, y, STEEL[4] if s == lit_side else
                                STEEL[2] if s == -lit_side else STEEL[3])
    for x, y in ((2, 2), (28, 2), (2, 28), (28, 28), (15, 2), (15, 28), (2, 15), (28, 15)):
        _rivet(img, x, y, STEEL)
    return img


def emblem_crate(base, draw):
    g = empty_grid()
    materials = draw(g)
    return overlay(base, outline(g), materials)


def dynamite(g):
    for x0 in (9, 14, 19):
        fill_shape(g, "d", lambda x, y, x0=x0: x0 <= x < x0 + 4 and 12 <= y < 27)
        fill_shape(g, "p", lambda x, y, x0=x0: x0 <= x < x0 + 4 and 11 <= y < 12)
    fill_shape(g, "t", lambda x, y: 8.5 <= x < 23.5 and 17 <= y < 20)
    line(g, "f", [(16, 10.5), (17, 7.5), (20, 6), (21.5, 4.5)], r=0.55)
    for x, y in ((22, 3), (21, 2), (23, 4), (23, 2), (21, 4)):
        g[y][x] = "s"
    g[3][22] = "y"
    return {"d": RED, "p": ((246, 226, 190), (226, 200, 160), (190, 160, 120)),
            "t": ((96, 90, 96), (64, 60, 66), (44, 40, 46)), "f": (214, 190, 150),
            "s": (255, 150, 40), "y": (255, 250, 200)}


def heart(g):
    def inside(x, y):
        u, v = (x - 16) / 7.6, -(y - 15) / 7.6
        return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0

    fill_shape(g, "h", inside)
    for x, y in ((12, 12), (13, 11), (12, 13)):
        g[y][x] = "w"
    return {"h": RED, "w": (255, 220, 220)}


def gem(g):
    pts = [(8, 13), (12, 8), (20, 8), (24, 13), (16, 25)]
    fill_shape(g, "m", lambda x, y: in_polygon(x, y, pts))
    for y in range(32):
        for x in range(32):
            if g[y][x] != "m":
                continue
            if y < 12:
                g[y][x] = "a" if x < 13 else ("c" if x >= 19 else "b")
            elif y == 12:
                g[y][x] = "c"
            else:
                g[y][x] = "b" if x < 14 else ("m" if x < 18 else "d")
    for x, y in ((13, 9), (12, 10), (14, 9)):
        g[y][x] = "w"
    return {"a": (236, 196, 255), "b": (206, 138, 246), "m": (164, 82, 214),
            "c": (132, 58, 184), "d": (100, 36, 150), "w": (255, 248, 255)}


def tap(g):
    fill_shape(g, "m", lambda x, y: 6 <= x < 19 and 12 <= y < 17)
    fill_shape(g, "m", lambda x, y: 15 <= x < 20 and 12 <= y < 21)
    fill_shape(g, "m", lambda x, y: 11 <= x < 13 and 8 <= y < 12)
    fill_shape(g, "r", lambda x, y: 7 <= x < 17 and 6 <= y < 8)
    fill_shape(g, "b", lambda x, y: in_ellipse(x, y, 17.5, 25.5, 2.2, 2.6) or
               in_polygon(x, y, [(15.5, 25), (17.5, 22), (19.5, 25)]))
    return {"m": GREY, "r": RED, "b": BLUE}


def drop(g):
    fill_shape(g, "b", lambda x, y: in_ellipse(x, y, 16, 19, 7.5, 7.5) or
               in_polygon(x, y, [(9.2, 17), (16, 5), (22.8, 17)]))
    for x, y in ((12, 16), (12, 17), (13, 15), (12, 18), (13, 19)):
        g[y][x] = "w"
    return {"b": BLUE, "w": (220, 240, 255)}


def crate_arrow(turns):
    def draw(g):
        pts = [(7, 13), (16, 13), (16, 7), (25, 16), (16, 25), (16, 19), (7, 19)]
        fill_shape(g, "y", lambda x, y: in_polygon(x, y, pts))
        for _ in range(turns):
            g[:] = rotate(g)
        return {"y": YELLOW}

    return draw


# ----------------------------------------------------------------------------------------------
# Pictures on aqua


def platform_pieces():
    """One 96-pixel stone ledge cut into its left, middle and right pieces, so they join up."""
    w, bottom, r = 96, 12, 6.0  # rows 0..bottom are solid; r rounds the two ends

    def solid(x, y):
        cx, cy = x + 0.5, y + 0.5
        if y > bottom:
            # a few short drips hang under the ledge
            drip = {3: 2, 4: 1, 12: 1, 20: 3, 21: 2, 27: 1}.get(x % 32, 0)
            return r < cx < w - r and y <= bottom + drip
        if cx < r or cx > w - r:
            ex = r if cx < r else w - r
            ey = min(max(cy, r), bottom + 1 - r)
            return math.hypot(cx - ex, cy - ey) <= r
        return True

    inside = [[solid(x, y) for x in range(w)] for y in range(32)]

    def at(x, y):
        return 0 <= x < w and 0 <= y < 32 and inside[y][x]

    strip = Image(w, 32, AQUA)
    for y in range(32):
        for x in range(w):
            if not inside[y][x]:
                continue
            if not (at(x - 1, y) and at(x + 1, y) and at(x, y - 1) and at(x, y + 1)):
                c = STONE[0]
            elif not at(x, y - 1):
                c = STONE[4]  # the walking surface catches the light
            elif not at(x, y - 2) or not at(x - 1, y):
                c = STONE[3]
            elif y >= bottom - 1 or not at(x + 1, y) or not at(x, y + 1):
                c = STONE[1]
            elif x % 16 == 15 and 3 <= y:
                c = STONE[1]  # joint between blocks, lit on its right
            elif x % 16 == 0 and 3 <= y and at(x - 3, y):
                c = STONE[3]
            else:
                n = hash01(x % 32 // 2, y, 32)
                c = STONE[1] if n < 0.07 else STONE[3] if n > 0.93 else STONE[2]
            strip.set(x, y, c)
    pieces = []
    for i in range(3):
        piece = Image(32, 32)
        for y in range(32):
            for x in range(32):
                piece.set(x, y, strip.get(32 * i + x, y))
        pieces.append(piece)
    return pieces


def ladder():
    g = empty_grid()
    fill_shape(g, "w", lambda x, y: 5 <= x < 8 or 24 <= x < 27)
    fill_shape(g, "r", lambda x, y: 8 <= x < 24 and int(y) % 8 in (4, 5, 6))
    g = outline(g)
    for y in range(32):
        if y % 8 == 5:
            g[y][6] = g[y][25] = "n"
    return paint(g, {"w": ((222, 170, 100), (184, 124, 62), (126, 80, 40)),
                     "r": ((210, 156, 90), (168, 112, 56), (116, 74, 36)),
                     "n": (80, 80, 90)})


def boulder():
    cx, cy = 16.0, 17.0
    shades = [(64, 58, 58), (98, 90, 86), (134, 124, 114), (172, 160, 144), (206, 196, 178)]

    def radius(a):
        return 13.4 + 0.6 * math.sin(3 * a + 1.0) + 0.4 * math.sin(5 * a + 2.0)

    g = empty_grid()
    fill_shape(g, "b",
               lambda x, y: math.hypot(x - cx, y - cy) <= radius(math.atan2(y - cy, x - cx)))
    g = outline(g)
    light = (-0.55, -0.65, 0.52)
    img = paint(g, {"b": shades[2]})
    for y in range(32):
        for x in range(32):
            if g[y][x] != "b":
                continue
            nx, ny = (x + 0.5 - cx) / 14.0, (y + 0.5 - cy) / 14.0
            nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
            t = nx * light[0] + ny * light[1] + nz * light[2]
            t += (hash01(x, y, 41) - 0.5) * 0.25 + ((x + y) % 2) * 0.06
            img.set(x, y, pick(shades, (t + 0.35) / 1.4))
    crack = [(20, 6), (19, 7), (19, 8), (18, 9), (18, 10), (17, 11), (20, 9), (21, 10), (22, 10),
             (9, 20), (10, 21), (11, 21), (12, 22), (13, 22), (13, 23)]
    for x, y in crack:
        img.set(x, y, shades[0])
        if g[y + 1][x] == "b":
            img.set(x, y + 1, shades[3])
    return img


def spikes(hanging):
    """Rock spikes on a band of rock; `hanging` grows them down from the top edge."""
    g = empty_grid()
    band = 3
    teeth = [(4.5, 4.5, 13), (12.5, 5.5, 27), (21.0, 4.5, 19), (28.0, 4.0, 10)]
    for cx, hw, length in teeth:
        for y in range(32):
            d = (y + 0.5) if hanging else (32 - y - 0.5)
            if d > length:
                continue
            half = hw * (1 - d / length) ** 0.9
            for x in range(32):
                u = (x + 0.5 - cx) / max(half, 0.01)
                if abs(u) <= 1.0:
                    g[y][x] = "1" if u < -0.35 else "3" if u > 0.3 else "2"
    for y in range(32):
        if (y < band) if hanging else (y >= 32 - band):
            for x in range(32):
                g[y][x] = "2"
    g = outline(g)
    img = paint(g, {"1": STONE[3], "2": STONE[2], "3": STONE[1]})
    for y in range(32):
        for x in range(32):
            if g[y][x] in "123" and hash01(x, y, 51) < 0.07:
                img.set(x, y, STONE[1] if g[y][x] != "3" else STONE[0])
    edge = 32 - band if not hanging else 0
    for x in range(32):
        if not hanging:
            img.set(x, edge, STONE[4] if g[edge - 1][x] in ".k" else img.get(x, edge))
        else:
            img.set(x, 0, STONE[3])
    return img


def tutorial_arrow(turns):
    g = empty_grid()
    pts = [(3, 11), (17, 11), (17, 3), (29, 16), (17, 29), (17, 21), (3, 21)]
    fill_shape(g, "g", lambda x, y: in_polygon(x, y, pts))
    for _ in range(turns):
        g = rotate(g)
    return paint(outline(g), {"g": GREEN})


def sprite(rows, materials):
    return paint(outline(grid(rows)), materials)


PLAYER = [
    "................",
    "................",
    "................",
    "..........YYYYYY",
    "........YYYYYYkk",
    ".......YYYYYYkLL",
    ".......YYYYYYkLL",
    "......YYYYYYYYkk",
    "....YYYYYYYYYYYY",
    ".....kkkkkkkkkkk",
    ".......SSSSSSSSS",
    ".......SSSSSESSS",
    ".......SSSSSESSS",
    ".......SSSSSSSSS",
    "........SSSSSSMM",
    ".........SSSSSSS",
    "............SSSS",
    "........RRRRRRRR",
    "......RRRRRRBRRR",
    ".....RRRRRRRBRRR",
    ".....RRkRRRRBBBB",
    ".....RRkRRRRBBBB",
    ".....RRkRRRRBBBB",
    ".....SSkBBBBBBBB",
    ".....SSkBBBBBBBB",
    "........BBBBBBBB",
    ".........BBBBB..",
    ".........BBBBB..",
    ".........BBBBB..",
    "........NNNNNN..",
    ".......NNNNNNN..",
    "................",
]

SKELETON = [
    "................",
    "................",
    "..........oooooo",
    ".........ooooooo",
    "........oooooooo",
    "........oooooooo",
    "........okkkoooo",
    "........okekoooo",
    "........ookooook",
    ".........ooooooo",
    "..........okokok",
    "..........oooooo",
    "...............o",
    "..........oooooo",
    "........oo.....o",
    ".......oo.oooo.o",
    ".......o.......o",
    ".......o..oooo.o",
    ".......o.......o",
    ".......o...ooo.o",
    "......oo.......o",
    "......oo..oooooo",
    "..........oo..oo",
    "...........o....",
    "...........o....",
    "...........o....",
    "..........ooo...",
    "...........o....",
    "...........o....",
    "...........o....",
    ".........ooo....",
    "................",
]

CHEST = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "......WWWWWWWWWW",
    "....WWGGWWWWWWWW",
    "...WWWGGWWWWWWWW",
    "..WWWWGGWWWWWWWW",
    "..WWWWGGWWWWWWWW",
    "..WWWWGGWWWWWWWW",
    "..WWWWGGWWWWWWWW",
    "..GGGGGGGGGGGGGG",
    "..kkkkkkkkkkkGGG",
    "..WWWWGGWWWWWGGG",
    "..WWWWGGWWWWWGGk",
    "..wwwwGGwwwwwGGk",
    "..WWWWGGWWWWWGGG",
    "..WWWWGGWWWWWWWW",
    "..wwwwGGwwwwwwww",
    "..WWWWGGWWWWWWWW",
    "..WWWWGGWWWWWWWW",
    "..wwwwGGwwwwwwww",
    "..WWWWGGWWWWWWWW",
    "..WWWWGGWWWWWWWW",
    "..GGGGGGGGGGGGGG",
    "................",
]


def bat():
    g = empty_grid()
    wing = [(13.5, 10), (8, 6.5), (2, 4), (0.8, 9), (1, 17.5), (4, 14), (6, 19.5), (8.5, 15),
            (11, 20.5), (13.5, 17)]
    fill_shape(g, "w", lambda x, y: in_polygon(x, y, wing))
    fill_shape(g, "f", lambda x, y: in_ellipse(x, y, 16, 15.5, 3.6, 5.5) or
               in_ellipse(x, y, 16, 9.5, 3.9, 3.5) or
               in_polygon(x, y, [(12.2, 9), (12.5, 3.2), (15, 7)]))
    line(g, "b", [(13, 10.5), (8, 7), (2.5, 4.8)], r=0.5)
    line(g, "b", [(6, 6.5), (1.6, 16.5)], r=0.45)
    line(g, "b", [(6.5, 6.8), (6, 18.5)], r=0.45)
    line(g, "b", [(8.5, 7.8), (10.8, 19.5)], r=0.45)
    symmetric(g)
    g = outline(g)
    for x in (13, 18):
        g[9][x] = "e"
    g[12][14] = g[12][17] = "t"
    return paint(g, {"w": ((132, 96, 150), (100, 66, 120), (70, 44, 90)),
                     "b": (150, 116, 168),
                     "f": ((156, 112, 92), (120, 80, 66), (84, 54, 46)),
                     "e": (255, 70, 60), "t": (250, 250, 240)})


def spider():
    g = empty_grid()
    legs = [[(12, 13.5), (7, 7.5), (2.5, 11.5)], [(12, 15.5), (5, 12.5), (1.5, 18)],
            [(12, 18), (5, 19.5), (2.5, 25)], [(12.5, 20.5), (7.5, 25), (5.5, 30)]]
    for leg in legs:
        line(g, "g", leg, r=0.55)
    fill_shape(g, "a", lambda x, y: in_ellipse(x, y, 16, 13.5, 6.6, 6.2))
    fill_shape(g, "h", lambda x, y: in_ellipse(x, y, 16, 22.5, 4.6, 3.6))
    fill_shape(g, "r", lambda x, y: abs(x - 16) + abs(y - 11.5) * 0.9 <= 2.2 or
               abs(x - 16) + abs(y - 15.5) * 0.9 <= 1.6)
    symmetric(g)
    for y in range(0, 8):
        g[y][15] = "l"
    g = outline(g)
    for x, y in ((14, 21), (17, 21), (13, 22), (18, 22)):
        g[y][x] = "e"
    g[26][14] = g[26][17] = "t"
    return paint(g, {"a": ((128, 98, 160), (84, 60, 110), (52, 36, 70)),
                     "h": ((110, 84, 140), (74, 54, 98), (48, 34, 64)),
                     "g": ((116, 90, 146), (80, 60, 104), (56, 40, 74)),
                     "r": (220, 40, 40), "l": (214, 214, 226), "e": (255, 80, 60),
                     "t": (236, 230, 210)})


def slime():
    g = empty_grid()
    fill_shape(g, "s", lambda x, y: y < 31 and (in_ellipse(x, y, 16, 26, 14.2, 9.5) or
                                                  in_ellipse(x, y, 16, 19, 9.5, 9) or
                                                  in_polygon(x, y, [(11, 13), (16, 5), (21, 13)])))
    symmetric(g)
    g = outline(g)
    for y in range(17, 22):
        for x in (10, 11, 12, 19, 20, 21):
            g[y][x] = "W"
    for y in range(18, 21):
        g[y][12] = g[y][19] = "P"
    for x in range(13, 19):
        g[25][x] = "M"
    g[24][12] = g[24][19] = "M"
    for x, y in ((9, 13), (10, 12), (11, 11), (8, 15), (12, 9)):
        g[y][x] = "H"
    return paint(g, {"s": ((150, 236, 108), (78, 190, 70), (38, 130, 50)),
                     "W": (250, 255, 246), "P": (24, 40, 28), "M": (28, 80, 36),
                     "H": (224, 255, 206)})


def crab():
    g = empty_grid()
    for leg in ([(8, 24), (4, 26.5), (2.5, 30)], [(10.5, 26), (8.5, 28.5), (8, 30.5)]):
        line(g, "c", leg, r=0.6)
    line(g, "c", [(10, 20), (6.5, 16)], r=1.3)
    fill_shape(g, "c", lambda x, y: in_ellipse(x, y, 16, 22.5, 11.5, 5.8) or
               in_ellipse(x, y, 5.5, 11, 4.6, 4.8))
    fill_shape(g, ".", lambda x, y: in_polygon(x, y, [(5.8, 11.5), (2.5, 4), (7.5, 4)]))
    line(g, "c", [(13.5, 18), (12.5, 12)], r=0.55)
    fill_shape(g, "W", lambda x, y: in_ellipse(x, y, 12.5, 10.5, 1.9, 1.9))
    symmetric(g)
    g = outline(g)
    g[10][13] = g[10][18] = "P"
    for x in range(14, 18):
        g[24][x] = "M"
    return paint(g, {"c": ((252, 154, 90), (222, 88, 44), (158, 46, 30)),
                     "W": (250, 250, 240), "P": (20, 16, 20), "M": (110, 26, 20)})


# ----------------------------------------------------------------------------------------------
# Black squares with lettering cut out of the mask

# Six rows to the cap line; 'p' hangs two rows below.
SMALL_FONT = {
    "S": [".###", "#...", ".##.", "...#", "...#", "###."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "F": ["####", "#...", "###.", "#...", "#...", "#..."],
    "a": ["....", "....", ".###", "#..#", "#..#", ".###"],
    "c": ["...", "...", ".##", "#..", "#..", ".##"],
    "e": ["....", "....", ".##.", "####", "#...", ".###"],
    "l": ["#.", "#.", "#.", "#.", "#.", ".#"],
    "o": ["....", "....", ".##.", "#..#", "#..#", ".##."],
    "p": ["....", "....", "###.", "#..#", "#..#", "###.", "#...", "#..."],
    "r": ["...", "...", "#.#", "##.", "#..", "#.."],
    "t": ["...", ".#.", "###", ".#.", ".#.", "..#"],
    "w": [".....", ".....", "#...#", "#.#.#", "#.#.#", ".#.#."],
}

# Bold capitals, eight rows high, for the one-word signs.
BOLD_FONT = {
    "D": ["#####.", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "#####."],
    "O": [".####.", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    "R": ["#####.", "##..##", "##..##", "#####.", "####..", "##.##.", "##..##", "##..##"],
    "E": ["#####", "##...", "##...", "####.", "##...", "##...", "##...", "#####"],
    "V": ["##..##", "##..##", "##..##", "##..##", "##..##", ".####.", ".####.", "..##.."],
    "I": ["##", "##", "##", "##", "##", "##", "##", "##"],
    "L": ["##...", "##...", "##...", "##...", "##...", "##...", "##...", "#####"],
}


def text_width(font, text):
    return sum(len(font[ch][0]) for ch in text) + len(text) - 1


def cut_text(img, font, text, y, x=None):
    """Masks the letters of text out of img, centred across it unless x is given."""
    if x is None:
        x = (img.w - text_width(font, text)) // 2
    for ch in text:
        for dy, row in enumerate(font[ch]):
            for dx, bit in enumerate(row):
                if bit == "#":
                    img.set(x + dx, y + dy, CLEAR)
        x += len(font[ch][0]) + 1


def sign(lines, font, frame):
    """A black square with lines of text (and a frame along its edges) cut out of the mask.

    lines is a list of (text, top row)."""
    img = Image(32, 32, BLACK)
    if frame:
        for i in range(32):
            for x, y in ((i, 0), (i, 31), (0, i), (31, i)):
                img.set(x, y, CLEAR)
    for text, y in lines:
        cut_text(img, font, text, y)
    return img


def secret():
    img = sign([("Secret", 1 + 8 * i) for i in range(4)], SMALL_FONT, frame=False)
    return img


# ----------------------------------------------------------------------------------------------
# Terrains (32x32, opaque, seamless) and the background (77x77)


def stones(img, shades, seed, count, period):
    """Scatters small pebbles, lit from the top left, wrapping around the edges."""
    for i in range(count):
        cx = hash01(i, 0, seed) * period
        cy = hash01(i, 1, seed) * period
        rx = 1.6 + hash01(i, 2, seed) * 3.2
        ry = rx * (0.6 + hash01(i, 3, seed) * 0.3)
        for y in range(period):
            for x in range(period):
                dx = (x + 0.5 - cx + period / 2) % period - period / 2
                dy = (y + 0.5 - cy + period / 2) % period - period / 2
                d = (dx / rx) ** 2 + (dy / ry) ** 2
                if d > 1.0:
                    if d < 1.7 and dx + dy > 0:
                        img.set(x, y, shades[0])  # shadow under the pebble
                    continue
                t = -(dx / rx + dy / ry) * 0.5 + 0.5 - d * 0.3
                img.set(x, y, pick(shades[1:], t + 0.1))


def terrain_earth():
    shades = [(58, 36, 22), (82, 52, 30), (104, 68, 40), (126, 86, 52)]
    img = Image(32, 32)
    for y in range(32):
        for x in range(32):
            n = fbm(x, y, 32, 100) + (hash01(x, y, 101) - 0.5) * 0.12
            img.set(x, y, pick(shades, (n - 0.25) * 1.9))
            if hash01(x, y, 103) < 0.025:
                img.set(x, y, (150, 112, 76))  # grit
    stones(img, [(50, 32, 20), (104, 90, 80), (140, 124, 106), (176, 160, 138)], 104, 4, 32)
    return img


def terrain_bricks():
    shades = [(46, 48, 54), (84, 88, 96), (110, 114, 122), (136, 140, 148), (170, 174, 182)]
    img = Image(32, 32)
    for y in range(32):
        for x in range(32):
            row = y // 8
            bx = (x + (8 if row % 2 else 0)) % 32
            u, v = bx % 16, y % 8
            brick = (bx // 16, row)
            if u == 15 or v == 7:
                c = shades[0]
            elif v == 0 or u == 0:
                c = shades[4] if v == 0 and u != 0 else shades[3]
            elif v == 6 or u == 14:
                c = shades[1]
            else:
                tone = hash01(brick[0], brick[1], 110)
                n = tone * 0.5 + hash01(x, y, 111) * 0.5
                c = shades[1] if n < 0.18 else shades[3] if n > 0.82 else shades[2]
            img.set(x, y, c)
    return img


def terrain_sand():
    shades = [(150, 104, 48), (180, 132, 64), (206, 160, 84), (226, 186, 112), (242, 210, 142)]
    img = Image(32, 32)
    band_tone = [2, 3, 1, 2]
    for y in range(32):
        for x in range(32):
            wave = 1.6 * math.sin(2 * math.pi * x / 32 + 0.7) + 0.9 * math.sin(4 * math.pi * x / 32)
            yy = (y + wave) % 32
            band = int(yy // 8)
            tone = band_tone[band]
            if yy % 8 < 1.0:
                tone = 0 if band % 2 else 4
            n = hash01(x, y, 120)
            if n < 0.1:
                tone = max(0, tone - 1)
            elif n > 0.92:
                tone = min(4, tone + 1)
            img.set(x, y, shades[tone])
    stones(img, [(132, 90, 40), (150, 120, 90), (184, 156, 120), (214, 192, 160)], 121, 2, 32)
    return img


def terrain_crystal():
    rock = [(16, 26, 34), (26, 40, 50), (36, 54, 64), (48, 68, 78)]
    crystal = [(30, 96, 110), (46, 150, 150), (96, 210, 190), (190, 250, 228)]
    img = Image(32, 32)
    for y in range(32):
        for x in range(32):
            f1, f2 = voronoi(x, y, 3, 32, 130)[:2]
            n = fbm(x, y, 32, 131) * 0.8 + (hash01(x, y, 132) - 0.5) * 0.15
            c = pick(rock, (n - 0.2) * 2.0)
            if f2 - f1 < 1.2:
                c = rock[0]
            img.set(x, y, c)
    # Clusters of prism-shaped crystals: a lit left face, a dark right face and a bright tip.
    prisms = [(7, 26, 7, 0.6), (7, 26, 6, -0.9), (7, 26, 11, -0.25),
              (23, 11, 6, -0.55), (23, 11, 9, 0.2), (27, 30, 4, 0.35)]
    for cx, cy, h, lean in prisms:
        for y in range(32):
            for x in range(32):
                dx = (x + 0.5 - cx + 16) % 32 - 16
                dy = (y + 0.5 - cy + 16) % 32 - 16
                along = -dy * math.cos(lean) + dx * math.sin(lean)
                across = dx * math.cos(lean) + dy * math.sin(lean)
                half = 2.0 if along < h - 2.5 else 2.0 * (h - along) / 2.5
                if 0 <= along <= h and abs(across) <= half:
                    face = 2 if across < -0.5 else (1 if across > 0.7 else 3)
                    if along > h - 1.5:
                        face = 3
                    img.set(x, y, crystal[face])
                elif -1.5 <= along < 0 and abs(across) <= 2.8 and img.get(x, y)[:3] not in crystal:
                    img.set(x, y, crystal[0])
    return img


def background():
    """A dark rock face: large facets, each lit from the top left, split by cracks."""
    size = 77
    shades = [(12, 10, 14), (22, 19, 24), (32, 28, 33), (43, 38, 43), (55, 49, 53), (68, 61, 64)]

    def crack(x, y):
        f1, f2 = voronoi(x % size, y % size, 5, size, 140)[:2]
        g1, g2 = voronoi(x % size, y % size, 11, size, 144)[:2]
        return f2 - f1 < 1.3 or (g2 - g1 < 0.9 and fbm(x % size, y % size, size, 145) > 0.52)

    img = Image(size, size)
    for y in range(size):
        for x in range(size):
            _, _, cid, ox, oy = voronoi(x, y, 5, size, 140)
            t = 0.3 + hash01(cid, 0, 141) * 0.3 - (ox + oy) * 0.012
            t += (fbm(x, y, size, 142) - 0.5) * 0.5 + (hash01(x, y, 143) - 0.5) * 0.1
            if crack(x, y):
                t = 0.0
            elif crack(x - 1, y - 1):
                t += 0.3  # the rim just below and right of a crack faces the light
            elif crack(x + 1, y + 1):
                t -= 0.15
            img.set(x, y, pick(shades, t))
    return img


# ----------------------------------------------------------------------------------------------
# The application icon: a pickaxe over a wooden crate, on a dark cave-blue tile. The shapes are
# described once in a 256-unit square and both rasterised (smooth edges) and written as SVG.


class Shape:
    def __init__(self, kind, params, fill, stroke=None, width=0.0):
        self.kind, self.params, self.fill = kind, params, fill
        self.stroke, self.width = stroke, width
        pad = width / 2 + 1
        if kind == "poly":
            xs, ys = [p[0] for p in params], [p[1] for p in params]
            self.box = (min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad)
        elif kind == "capsule":
            x0, y0, x1, y1, r = params
            self.box = (min(x0, x1) - r - pad, min(y0, y1) - r - pad, max(x0, x1) + r + pad,
                        max(y0, y1) + r + pad)
        else:  # rounded rectangle
            x0, y0, x1, y1, _ = params
            self.box = (x0 - pad, y0 - pad, x1 + pad, y1 + pad)

    def distance(self, x, y):
        """Signed distance to the outline: negative inside."""
        if self.kind == "capsule":
            x0, y0, x1, y1, r = self.params
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
            return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - r
        if self.kind == "rrect":
            x0, y0, x1, y1, r = self.params
            qx = abs(x - (x0 + x1) / 2) - (x1 - x0) / 2 + r
            qy = abs(y - (y0 + y1) / 2) - (y1 - y0) / 2 + r
            return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
        pts = self.params
        d = min(_segment_distance(x, y, pts[i - 1], pts[i]) for i in range(len(pts)))
        return -d if in_polygon(x, y, pts) else d

    def colour_at(self, x, y):
        bx0, by0, bx1, by1 = self.box
        if not (bx0 <= x <= bx1 and by0 <= y <= by1):
            return None
        d = self.distance(x, y)
        if self.stroke is None:
            return self.fill if d <= 0 else None
        if d <= -self.width / 2:
            return self.fill
        return self.stroke if d <= self.width / 2 else None

    def svg(self):
        def hexc(c):
            return "#%02x%02x%02x" % c

        stroke = ('stroke="%s" stroke-width="%g" stroke-linejoin="round"' %
                  (hexc(self.stroke), self.width)) if self.stroke else 'stroke="none"'
        if self.kind == "poly":
            pts = " ".join("%.1f,%.1f" % p for p in self.params)
            return '<polygon points="%s" fill="%s" %s/>' % (pts, hexc(self.fill), stroke)
        if self.kind == "rrect":
            x0, y0, x1, y1, r = self.params
            return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s" %s/>' %
                    (x0, y0, x1 - x0, y1 - y0, r, hexc(self.fill), stroke))
        x0, y0, x1, y1, r = self.params
        out = []
        if self.stroke:
            out.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="%g" '
                       'stroke-linecap="round"/>' % (x0, y0, x1, y1, hexc(self.stroke),
                                                     2 * r + self.width))
        out.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="%g" '
                   'stroke-linecap="round"/>' % (x0, y0, x1, y1, hexc(self.fill),
                                                 2 * r - (self.width if self.stroke else 0)))
        return "\n  ".join(out)


def _segment_distance(x, y, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, ((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(x - a[0] - t * dx, y - a[1] - t * dy)


def pick_head():
    """The curved pickaxe head, perpendicular to the handle, as a polygon."""
    d = (math.sqrt(0.5), -math.sqrt(0.5))  # along the handle, toward the head
    p = (math.sqrt(0.5), math.sqrt(0.5))  # across the handle
    hx, hy = 182.0, 78.0
    upper, lower = [], []
    steps = 16
    for i in range(steps + 1):
        t = -1 + 2 * i / steps
        bend = 34 * t * t
        cx = hx + p[0] * 96 * t - d[0] * bend
        cy = hy + p[1] * 96 * t - d[1] * bend
        w = 2 + 17 * (1 - t * t) ** 0.7
        upper.append((cx + d[0] * w, cy + d[1] * w))
        lower.append((cx - d[0] * w * 0.8, cy - d[1] * w * 0.8))
    return upper + lower[::-1]


def icon_shapes():
    ink = (26, 22, 30)
    wood, wood_dark = (206, 146, 78), (150, 98, 50)
    line_colour = (70, 82, 128)
    grid_lines = [Shape("rrect", (v - 2, 22, v + 2, 234, 0), line_colour) for v in (74, 128, 182)]
    grid_lines += [Shape("rrect", (22, v - 2, 234, v + 2, 0), line_colour) for v in (74, 128, 182)]
    return [
        Shape("rrect", (8, 8, 248, 248, 52), (44, 52, 86), ink, 8),
        Shape("rrect", (20, 20, 236, 236, 42), (56, 66, 106)),
        *grid_lines,
        Shape("rrect", (58, 96, 198, 236, 10), wood, ink, 8),
        Shape("rrect", (84, 122, 172, 210, 4), wood_dark, (110, 68, 34), 4),
        Shape("rrect", (112, 124, 116, 208, 0), (120, 76, 38)),
        Shape("rrect", (140, 124, 144, 208, 0), (120, 76, 38)),
        Shape("capsule", (92, 130, 164, 202, 9), wood, (110, 68, 34), 4),
        Shape("capsule", (40, 222, 188, 74, 12), (154, 98, 50), ink, 8),
        Shape("capsule", (42, 212, 178, 76, 3), (206, 150, 92)),
        Shape("poly", pick_head(), (176, 184, 200), ink, 8),
        Shape("capsule", (116, 64, 166, 50, 4), (230, 236, 246)),
        Shape("rrect", (166, 52, 200, 86, 6), (120, 126, 142), ink, 6),
    ]


def icon(size):
    shapes = icon_shapes()
    n = 4 if size >= 64 else 6
    img = Image(size, size, CLEAR)
    scale = 256.0 / size
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) * scale
                    y = (py + (sy + 0.5) / n) * scale
                    colour = None
                    for s in shapes:
                        colour = s.colour_at(x, y) or colour
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            if acc[3]:
                img.set(px, py, (int(round(acc[0] / acc[3])), int(round(acc[1] / acc[3])),
                                 int(round(acc[2] / acc[3])), int(round(255 * acc[3] / (n * n)))))
    return img


def icon_svg():
    body = "\n  ".join(s.svg() for s in icon_shapes())
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
            'viewBox="0 0 256 256">\n  %s\n</svg>\n' % body)


# ----------------------------------------------------------------------------------------------
# The pointer tools' icons: outlined and shaded sprites like the tiles, on a see-through
# background (they stand on the tool bar, not in a cell). The same pictures are the pointer over
# the grid; HOTSPOTS below is where each one points.


def tool_icon(g, materials):
    return paint(outline(g), materials, background=CLEAR)


def select_tool():
    g = empty_grid()
    pts = [(4, 2), (4, 25), (10, 19), (14, 29), (18, 27), (14, 18), (22, 18)]
    fill_shape(g, "w", lambda x, y: in_polygon(x, y, pts))
    return tool_icon(g, {"w": ((255, 255, 255), (230, 232, 238), (170, 174, 186))})


def brush_tool():
    g = empty_grid()
    # The handle from the top right down to the ferrule, then the bristles to the tip at the
    # bottom left, where the paint is.
    line(g, "h", [(28, 3), (17, 14)], r=2.2)
    line(g, "f", [(17, 14), (13, 18)], r=3.0)
    fill_shape(g, "b", lambda x, y: in_polygon(x, y, [(9, 17), (15, 23), (8, 29), (2, 30), (3, 24)]))
    fill_shape(g, "p", lambda x, y: in_polygon(x, y, [(2, 30), (3, 25), (6, 28)]))
    return tool_icon(g, {"h": ((230, 180, 110), (184, 124, 62), (122, 78, 40)),
                         "f": GREY, "b": ((250, 230, 180), (214, 190, 140), (160, 136, 96)),
                         "p": RED})


def rectangle_tool():
    g = empty_grid()
    fill_shape(g, "r", lambda x, y: (3 <= x < 29 and 6 <= y < 26) and not
               (7 <= x < 25 and 10 <= y < 22))
    fill_shape(g, "c", lambda x, y: 12 <= x < 20 and 13 <= y < 19)
    return tool_icon(g, {"r": GOLD, "c": BLUE})


def fill_tool():
    g = empty_grid()
    # A bucket tipped to the left, paint pouring from its rim to a pool below.
    bucket = [(8, 9), (20, 3), (29, 17), (17, 23)]
    fill_shape(g, "s", lambda x, y: in_polygon(x, y, bucket))
    fill_shape(g, "p", lambda x, y: in_ellipse(x, y, 12.5, 6.5, 5.2, 2.6))
    line(g, "h", [(17, 23), (24, 27), (29, 17)], r=0.6)
    fill_shape(g, "p", lambda x, y: in_polygon(x, y, [(7, 7), (10, 9), (8, 26), (4, 26)]))
    fill_shape(g, "p", lambda x, y: in_ellipse(x, y, 7, 27.5, 6, 2.5))
    return tool_icon(g, {"s": GREY, "h": (60, 64, 76), "p": BLUE})


def eraser_tool():
    g = empty_grid()
    # A block lying on its edge at a slant, its rubber end down to the left.
    rubber = [(3, 21), (12, 12), (19, 19), (10, 28)]
    sleeve = [(12, 12), (21, 3), (28, 10), (19, 19)]
    fill_shape(g, "r", lambda x, y: in_polygon(x, y, rubber))
    fill_shape(g, "s", lambda x, y: in_polygon(x, y, sleeve))
    return tool_icon(g, {"r": ((255, 200, 210), (240, 140, 160), (190, 90, 110)), "s": BLUE})


def stamp_tool():
    g = empty_grid()
    # A rubber stamp seen from the side, its knob up; below it the block it prints, two tiles
    # of a copied block.
    fill_shape(g, "h", lambda x, y: in_ellipse(x, y, 15.5, 5.5, 4.5, 3.5))
    fill_shape(g, "h", lambda x, y: 13 <= x < 19 and 8 <= y < 14)
    fill_shape(g, "s", lambda x, y: 7 <= x < 25 and 14 <= y < 19)
    fill_shape(g, "r", lambda x, y: 5 <= x < 27 and 19 <= y < 22)
    fill_shape(g, "c", lambda x, y: 6 <= x < 15 and 24 <= y < 31)
    fill_shape(g, "p", lambda x, y: 17 <= x < 26 and 24 <= y < 31)
    return tool_icon(g, {"h": ((230, 180, 110), (184, 124, 62), (122, 78, 40)), "s": GREY,
                         "r": ((255, 200, 210), (240, 140, 160), (190, 90, 110)), "c": GOLD,
                         "p": BLUE})


TOOLS = {"select": select_tool, "brush": brush_tool, "rectangle": rectangle_tool,
         "fill": fill_tool, "eraser": eraser_tool, "stamp": stamp_tool}


# ----------------------------------------------------------------------------------------------
# The full set


def tiles(terrain1):
    left, middle, right = platform_pieces()
    wood, steel = wooden_crate(brace=False), steel_crate(cross=False)
    bold_sign = lambda word: sign([(word, 12)], BOLD_FONT, frame=True)
    two_words = lambda a, b: sign([(a, 8), (b, 18)], SMALL_FONT, frame=True)
    return [
        terrain1,                                   # 0 terrain, replaced at run time
        left, middle, right,                        # 1-3 platform
        steel_crate(),                              # 4
        emblem_crate(steel.copy(), dynamite),       # 5
        emblem_crate(wood.copy(), crate_arrow(3)),  # 6 up
        emblem_crate(wood.copy(), crate_arrow(2)),  # 7 left
        emblem_crate(wood.copy(), crate_arrow(1)),  # 8 down
        emblem_crate(wood.copy(), crate_arrow(0)),  # 9 right
        wooden_crate(),                             # 10
        emblem_crate(wood.copy(), heart),           # 11
        emblem_crate(wood.copy(), gem),             # 12
        emblem_crate(wood.copy(), tap),             # 13
        emblem_crate(wood.copy(), drop),            # 14
        sprite(CHEST, {"W": ((206, 146, 80), (164, 104, 52), (116, 70, 36)),
                       "w": (116, 70, 36), "G": GOLD}),  # 15
        ladder(),                                   # 16
        boulder(),                                  # 17
        spikes(hanging=True),                       # 18 stalactite
        spikes(hanging=False),                      # 19 stalagmite
        secret(),                                   # 20
        sprite(PLAYER, {"Y": GOLD, "L": (255, 252, 210), "S": ((255, 214, 170), (238, 178, 132),
                                                              (196, 130, 96)),
                        "E": (36, 24, 24), "M": (150, 50, 50), "R": RED,
                        "B": ((110, 140, 230), (64, 94, 196), (40, 60, 140)),
                        "N": ((150, 100, 60), (108, 70, 42), (72, 46, 28))}),  # 21
        bold_sign("DOOR"),                          # 22
        bold_sign("EVIL"),                          # 23
        two_words("Water", "Flow"),                 # 24
        emblem_crate(wooden_crate(brace=False), dynamite),  # 25
        tutorial_arrow(2),                          # 26 left
        tutorial_arrow(1),                          # 27 down
        tutorial_arrow(0),                          # 28 right
        tutorial_arrow(3),                          # 29 up
        Image(32, 32, (166, 202, 240)),             # 30 air pocket
        Image(32, 32, (0, 173, 239)),               # 31 water level
        two_words("Water", "Tap"),                  # 32
        bat(),                                      # 33
        spider(),                                   # 34
        slime(),                                    # 35
        sprite(SKELETON, {"o": BONE, "e": (255, 60, 40)}),  # 36
        crab(),                                     # 37
    ]


ON_AQUA = {1, 2, 3, 15, 16, 17, 18, 19, 21, 26, 27, 28, 29, 33, 34, 35, 36, 37}
LETTERED = {20, 22, 23, 24, 32}
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def draw_all():
    """Every picture, keyed by its path under resources/."""
    terrains = [terrain_earth(), terrain_bricks(), terrain_sand(), terrain_crystal()]
    out = {}
    for i, img in enumerate(tiles(terrains[0].copy())):
        out["tiles/tile%02d.png" % i] = img
    for i, img in enumerate(terrains):
        out["terrain/terrain%d.png" % (i + 1)] = img
    out["backgrounds/background1.png"] = background()
    for size in ICON_SIZES:
        out["icons/lodeforge-%d.png" % size] = icon(size)
    for name, draw in TOOLS.items():
        out["tools/%s.png" % name] = draw()
    return out


# ----------------------------------------------------------------------------------------------
# Checks and the contact sheet

DIGITS = ["###", "#.#", "#.#", "#.#", "###"], [".#.", "##.", ".#.", ".#.", "###"], \
    ["###", "..#", "###", "#..", "###"], ["###", "..#", ".##", "..#", "###"], \
    ["#.#", "#.#", "###", "..#", "..#"], ["###", "#..", "###", "..#", "###"], \
    ["###", "#..", "###", "#.#", "###"], ["###", "..#", ".#.", ".#.", ".#."], \
    ["###", "#.#", "###", "#.#", "###"], ["###", "#.#", "###", "..#", "###"]


def label(img, x, y, number, colour=(230, 230, 230), scale=2):
    for ch in str(number):
        for dy, row in enumerate(DIGITS[int(ch)]):
            for dx, bit in enumerate(row):
                if bit == "#":
                    img.rect(x + dx * scale, y + dy * scale, x + dx * scale + scale - 1,
                             y + dy * scale + scale - 1, colour)
        x += 4 * scale


def checkerboard(img, x0, y0, w, h, cell=8):
    for y in range(h):
        for x in range(w):
            dark = ((x // cell) + (y // cell)) % 2
            img.set(x0 + x, y0 + y, (120, 120, 130) if dark else (170, 170, 180))


def as_grid_shows(tile):
    """The tile the way the level view paints it: aqua shows the black cell, masked pixels white."""
    out = Image(32, 32)
    for y in range(32):
        for x in range(32):
            c = tile.get(x, y)
            out.set(x, y, (255, 255, 255) if c[3] == 0 else BLACK if c[:3] == AQUA else c)
    return out


def contact_sheet(pictures, path):
    tile_list = [pictures["tiles/tile%02d.png" % i] for i in range(38)]
    sheet = Image(1120, 1180, (44, 44, 52))
    # Tiles at 4x on a checkerboard, so the masks show.
    for i, t in enumerate(tile_list):
        x, y = 8 + (i % 8) * 138, 8 + (i // 8) * 150
        label(sheet, x, y, i)
        checkerboard(sheet, x, y + 14, 128, 128)
        sheet.blit(t, x, y + 14, 4)
    # The same tiles as the level view shows them, at 2x, side by side like a level.
    top = 770
    for i, t in enumerate(tile_list):
        sheet.blit(as_grid_shows(t), 8 + (i % 16) * 66, top + (i // 16) * 66, 2)
    # Terrains tiled 3x3 and the background tiled 2x2, at 2x, to show the seams.
    top = 975
    for n in range(4):
        terrain = pictures["terrain/terrain%d.png" % (n + 1)]
        for j in range(3):
            for i in range(3):
                sheet.blit(terrain, 8 + n * 200 + i * 64, top + j * 64, 2)
    bg = pictures["backgrounds/background1.png"]
    for j in range(2):
        for i in range(2):
            sheet.blit(bg, 808 + i * 77 * 2 // 2, top + j * 77, 1)
    for i, name in enumerate(TOOLS):
        checkerboard(sheet, 8 + i * 74, top + 160, 64, 64)
        sheet.blit(pictures["tools/%s.png" % name], 8 + i * 74, top + 160, 2)
    x = 808
    for size in ICON_SIZES[:4]:
        checkerboard(sheet, x, top + 160, size, size)
        sheet.blit(pictures["icons/lodeforge-%d.png" % size], x, top + 160)
        x += size + 6
    write_png(path, sheet)


def check(pictures):
    """Reads the written files back and checks the pixel rules; returns a list of problems."""
    problems = []
    for rel in pictures:
        img = read_png(os.path.join(RES, rel))
        want = pictures[rel]
        if (img.w, img.h) != (want.w, want.h) or img.px != want.px:
            problems.append("%s: file differs from the drawing" % rel)
    for i in range(38):
        name = "tiles/tile%02d.png" % i
        img = read_png(os.path.join(RES, name))
        if (img.w, img.h) != (32, 32):
            problems.append("%s: size %dx%d" % (name, img.w, img.h))
        alphas = {c[3] for c in img.px}
        if not alphas <= {0, 255}:
            problems.append("%s: alpha values %s" % (name, sorted(alphas)))
        if (0 in alphas) != (i in LETTERED):
            problems.append("%s: mask %s" % (name, "missing" if i in LETTERED else "unexpected"))
        opaque = [c[:3] for c in img.px if c[3] == 255]
        aqua = sum(1 for c in opaque if c == AQUA)
        near = sum(1 for c in opaque if c != AQUA and math.dist(c, AQUA) < 120)
        if i in ON_AQUA:
            if near:
                problems.append("%s: %d near-aqua pixels" % (name, near))
            if aqua < 64:
                problems.append("%s: only %d aqua pixels" % (name, aqua))
        elif aqua:
            problems.append("%s: %d aqua pixels in a filling picture" % (name, aqua))
        if i in LETTERED and any(c != BLACK for c in opaque):
            problems.append("%s: not black where unmasked" % name)
        if i in LETTERED and i != 20:
            frame = [img.get(x, y)[3] for x in range(32) for y in (0, 31)] + \
                    [img.get(x, y)[3] for y in range(32) for x in (0, 31)]
            if any(frame):
                problems.append("%s: frame not fully masked" % name)
    for i, colour in ((30, (166, 202, 240)), (31, (0, 173, 239))):
        img = read_png(os.path.join(RES, "tiles/tile%02d.png" % i))
        if any(c != colour + (255,) for c in img.px):
            problems.append("tile%02d: not plain %s" % (i, colour))
    for rel, size in [("terrain/terrain%d.png" % n, 32) for n in range(1, 5)] + \
            [("backgrounds/background1.png", 77)]:
        img = read_png(os.path.join(RES, rel))
        if (img.w, img.h) != (size, size):
            problems.append("%s: size %dx%d" % (rel, img.w, img.h))
        if any(c[3] != 255 for c in img.px):
            problems.append("%s: not opaque" % rel)
        if any(c[:3] == AQUA for c in img.px):
            problems.append("%s: contains aqua" % rel)
    for size in ICON_SIZES:
        img = read_png(os.path.join(RES, "icons/lodeforge-%d.png" % size))
        if (img.w, img.h) != (size, size):
            problems.append("icon %d: size %dx%d" % (size, img.w, img.h))
    for name in TOOLS:
        img = read_png(os.path.join(RES, "tools/%s.png" % name))
        if (img.w, img.h) != (32, 32):
            problems.append("tool %s: size %dx%d" % (name, img.w, img.h))
        if not {c[3] for c in img.px} <= {0, 255}:
            problems.append("tool %s: alpha other than 0 and 255" % name)
    return problems


def main(argv):
    pictures = draw_all()
    for rel, img in pictures.items():
        write_png(os.path.join(RES, rel), img)
    with open(os.path.join(RES, "icons", "lodeforge.svg"), "w") as f:
        f.write(icon_svg())
    if "--sheet" in argv:
        contact_sheet(pictures, argv[argv.index("--sheet") + 1])
    if "--check" in argv:
        problems = check(pictures)
        for p in problems:
            print("problem:", p)
        print("checked %d pictures: %s" % (len(pictures), "ok" if not problems else "FAILED"))
        return 1 if problems else 0
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
