#!/usr/bin/env python3
"""Checks the sweep, roll and card transitions that the transition factory makes, through the
meshdump tool, against independent references: a numpy rasterisation of the clock's and the
broom's triangles against the hard wedge and the angular mask round the pivot, numpy arc
tangents for the broom's extreme corners, Shapely's union of the page roll's flat sheet, and
numpy's placement of the overturn's card. Argument: the folder holding the built tools."""
import json
import math
import os
import subprocess
import sys

import system_python  # noqa: E402

system_python.require("numpy", "shapely")
import numpy as np
from shapely.geometry import Polygon, box
from shapely.ops import unary_union

import mesh_raster  # noqa: E402  (after numpy is known to be there)

TOOL = os.path.join(sys.argv[1], "meshdump")
FAILURES = []
TWO_PI = 2 * math.pi


def check(name, cond, detail=""):
    if not cond:
        FAILURES.append(f"{name}: {str(detail)[:600]}")


def effect(kind, options=(), ints=(), floats=(), rect=(0, 0, 800, 600), time=0.0, smooth=0.0, grid=None, clip=None,
           draws=1):
    """The tool's answer for one time, or the list of frames for a tuple of times."""
    many = isinstance(time, tuple)
    args = [TOOL, "effect", str(kind), "--rect", ",".join(map(str, rect)), "--duration", "1",
            "--smooth", repr(smooth), "--draws", str(draws)]
    args += ["--times", ",".join(map(repr, time))] if many else ["--time", repr(time)]
    if options:
        args += ["--options", ",".join(map(str, options))]
    if ints:
        args += ["--ints", ",".join(map(str, ints))]
    if floats:
        args += ["--floats", ",".join(map(repr, floats))]
    if grid:
        args += ["--grid", grid]
    if clip:
        args += ["--clip", ",".join(map(str, clip))]
    r = subprocess.run(args, capture_output=True, timeout=120)
    if r.returncode != 0:
        raise RuntimeError(f"meshdump {args[1:]} failed: {r.stderr.decode()}")
    d = json.loads(r.stdout)
    return d["frames"] if many else d


def options_with(*set_options, size=12):
    o = [0] * size
    for k in set_options:
        o[k] = 1
    return o


def composite(triangles, rect, step=2.0):
    """Coverage of the incoming image at the pixel centres of rect, 0..255: every triangle
    blends the same image over what is there (1 - (1 - a)(1 - b)), as the tiles draw it."""
    px, py = mesh_raster.pixel_grid(rect, step)
    keep = np.ones(px.shape)
    covered = np.zeros(px.shape, dtype=bool)
    for win, w0, w1, w2, alpha in mesh_raster.triangle_samples(triangles, px, py, rect, step):
        # Half-open edges, as a rasteriser fills shared edges once.
        inside = (w0 > 1e-9) & (w1 > 1e-9) & (w2 > 1e-9)
        val = np.clip(alpha / 255.0, 0, 1)
        keep[win] = np.where(inside, keep[win] * (1 - val), keep[win])
        covered[win] |= inside
    return px, py, 255.0 * (1 - keep), covered


def triangles_of(d):
    return [op["v"] for op in d["ops"] if op["op"] == "AddTriangle"]


def fade(i):
    i = np.clip(np.rint(i), 0, 255).astype(int)
    lo = (np.minimum(i, 255 - i) ** 2) >> 7
    return np.where(i < 128, lo, 255 - lo)


# ---- the clock ---------------------------------------------------------------------------

def check_clock():
    rect = (0, 0, 800, 600)
    s = 40.0
    frames = effect(2, options_with(6), rect=rect, time=tuple(k / 6 for k in (1, 2, 3, 4, 5)), smooth=0.05)
    for k, d in zip((1, 2, 3, 4, 5), frames):
        a = k * math.pi / 3
        where = f"clock at {k}pi/3"
        check(where + ": class", d["class"] == "TClockEffect" and d["softWidth"] == s, d.get("class"))
        cx, cy = d["centerX"], d["centerY"]
        px, py, img, covered = composite(triangles_of(d), rect)
        ang = np.mod(np.arctan2(px - cx, -(py - cy)), TWO_PI)
        want = np.where(ang < a, 255.0, 0.0)
        n = (math.cos(a), math.sin(a))
        far = (np.abs(px - cx) > s) & (np.abs((px - cx) * n[0] + (py - cy) * n[1]) > s)
        check(where + ": area covered", covered.all(), int((~covered).sum()))
        err = np.abs(img - want)[far]
        check(where + ": hard wedge away from the bands", err.max() <= 1.0, float(err.max()))
        # Across the start band above the centre, revealed to the right.
        # Sample points off the strip boundaries (every 4 pixels), where the half-open
        # triangles leave a line uncovered.
        t = np.linspace(-s, s, 81) + 0.25
        row = sample(triangles_of(d), cx + t, np.full_like(t, cy - 150))
        check(where + ": start band rises", np.all(np.diff(row) >= -0.5) and row[0] < 1 and row[-1] > 254, row[::4])
        # Across the hand band half way out, revealed on the side the hand comes from.
        hx, hy = cx + 150 * math.sin(a), cy - 150 * math.cos(a)
        band = sample(triangles_of(d), hx + t * n[0], hy + t * n[1])
        check(where + ": hand band falls", np.all(np.diff(band) <= 0.5) and band[0] > 254 and band[-1] < 1, band[::4])


def sample(triangles, xs, ys):
    """The composited coverage at the given points."""
    keep = np.ones(xs.shape)
    for tri in triangles:
        (x0, y0, a0), (x1, y1, a1), (x2, y2, a2) = tri
        det = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2)
        if abs(det) < 1e-9:
            continue
        w0 = ((y1 - y2) * (xs - x2) + (x2 - x1) * (ys - y2)) / det
        w1 = ((y2 - y0) * (xs - x2) + (x0 - x2) * (ys - y2)) / det
        w2 = 1 - w0 - w1
        inside = (w0 > 1e-9) & (w1 > 1e-9) & (w2 > 1e-9)
        val = np.clip((w0 * a0 + w1 * a1 + w2 * a2) / 255.0, 0, 1)
        keep = np.where(inside, keep * (1 - val), keep)
    return 255.0 * (1 - keep)


# ---- the brooms --------------------------------------------------------------------------

# The option that selects each pivot placement.
BROOM_OPTION = {1: 3, 2: 7, 3: 9, 4: 5, 5: 4, 6: 10, 7: 8, 8: 2}
BROOM_STEP = float(np.float32(0.0062831854))


def corner_angles(pivot, rect, wrap):
    l, t, r, b = rect
    out = []
    for x, y in ((l, t), (r, t), (l, b), (r, b)):
        a = math.atan2(x - pivot[0], -(y - pivot[1])) % TWO_PI
        if wrap and a < math.pi:
            a += TWO_PI
        out.append(a)
    return out


def check_brooms():
    for w, h in ((800, 600), (600, 800)):
        rect = (0, 0, w, h)
        for direction in range(1, 9):
            opts = options_with(BROOM_OPTION[direction])
            where = f"broom {direction} on {w}x{h}"
            d0, d1, d3, d7 = effect(2, opts, floats=(0.1,), rect=rect, time=(0.0, 1.0, 0.3, 0.7), smooth=0.1)
            check(where + ": class", d0["class"] == "TBroomEffect" and d0["direction"] == direction, d0["class"])
            check(where + ": offset", abs(d0["broomOffset"] - (w + h) * 0.05) < 1e-3, d0["broomOffset"])
            soft = d0["softAngle"]
            check(where + ": a soft band", soft > 0.01, soft)
            corners = corner_angles((d0["pivotX"], d0["pivotY"]), rect, direction == 3)
            start, end = d0["startAngle"] + soft, d0["startAngle"] + d0["angleRange"]
            check(where + ": start at an extreme corner", abs(start - min(corners)) < 2e-5, (start, corners))
            check(where + ": end at the other", abs(end - max(corners)) < 2e-5, (end, corners))
            _, _, img, covered = composite(triangles_of(d0), rect, step=10.0)
            check(where + ": transparent at the start", covered.all() and img.max() <= 0.5, img.max())
            _, _, img, covered = composite(triangles_of(d1), rect, step=10.0)
            check(where + ": opaque at the end", covered.all() and img.min() >= 254.5, img.min())
            # The mask for the side pivots on one area and the corner pivots on the other.
            for p, d in (((0.3, d3), (0.7, d7)) if (direction <= 4) == (w > h) else ()):
                a = float(np.float32(d0["angleRange"] * float(np.float32(p)) + d0["startAngle"]))
                px, py, img, covered = composite(triangles_of(d), rect, step=5.0)
                ang = np.mod(np.arctan2(px - d["pivotX"], -(py - d["pivotY"])), TWO_PI)
                if direction == 3:
                    ang = np.where(ang < math.pi, ang + TWO_PI, ang)
                def mask(x):
                    return 255 - np.where(x < a, 0.0, np.where(x < a + soft, fade((x - a) * 255 / soft), 255.0))
                want = mask(ang)
                away = (np.abs(ang - a) > 1.5 * BROOM_STEP) & (np.abs(ang - a - soft) > 1.5 * BROOM_STEP)
                # A wedge one step wide takes the mean of its two edge alphas at the pivot, so
                # points nearer the pivot lean towards that mean: up to half a step's change.
                slack = 3.0 + 0.5 * np.maximum(np.abs(mask(ang + BROOM_STEP) - want), np.abs(want - mask(ang - BROOM_STEP)))
                err = (np.abs(img - want) - slack)[away]
                check(f"{where} at {p}: alpha against the mask", err.max() <= 0, float(err.max()))
                check(f"{where} at {p}: both sides present", (want[away] == 255).any() and (want[away] == 0).any())


# ---- the page roll -----------------------------------------------------------------------

def check_roll():
    cases = (
        ("straight from the left", options_with(6), (0, 0, 800, 600), None),
        ("straight upwards, reversed", options_with(1, 3), (0, 0, 800, 600), None),
        ("diagonal", options_with(2), (0, 0, 800, 600), None),
        ("diagonal, reversed, on a grid", options_with(1, 7), (0, 0, 800, 600), "0,300,800:0,200,400,600"),
        ("diagonal with a clip", options_with(9), (0, 0, 900, 600), "0,300,600,900:0,300,600"),
    )
    for name, opts, rect, grid in cases:
        clip = (100, 50, 750, 600) if name.endswith("clip") else rect
        d = effect(9, opts, floats=(0.05,), rect=rect, time=1.0, grid=grid, clip=clip)
        check(name + ": class", d["class"] == "TRollEffect2", d["class"])
        # Reversed rolls run from the flat sheet: their flat end is progress 0.
        if d["reverse"]:
            d = effect(9, opts, floats=(0.05,), rect=rect, time=0.0, grid=grid, clip=clip)
        tris = [op for op in d["ops"] if op["op"] == "AddTexturedTriangle3D"]
        check(name + ": drawn", tris, len(tris))
        polys = []
        for op in tris:
            for (x, y, z), (sx, sy, shade) in zip(op["p"], op["v"]):
                if (x, y) != (sx, sy) or z != 0 or shade != 255:
                    check(name + ": flat", False, (x, y, z, sx, sy, shade))
            poly = Polygon([(p[0], p[1]) for p in op["p"]])
            if poly.area > 1e-9:
                polys.append(poly)
        union = unary_union(polys)
        target = box(*clip)
        check(name + ": the flat sheet is the clip", union.symmetric_difference(target).area < 1e-3 * target.area,
              union.symmetric_difference(target).area)
        check(name + ": no overlap", abs(sum(p.area for p in polys) - target.area) < 1e-3 * target.area,
              sum(p.area for p in polys))


# ---- the overturn ------------------------------------------------------------------------

OVERTURN_OPTION = {2: 0, 4: 1, 1: 2, 3: 3}


def card_corners(direction, a, rect, depth):
    l, t, r, b = rect
    vertical = direction in (1, 2, 5, 6)
    ang = -a if direction % 2 else a
    c = (l + r) / 2 if vertical else (t + b) / 2
    w = (r - l) / 2 if vertical else (b - t) / 2
    e = -1.0 if abs(ang) >= math.pi / 2 else 1.0
    m = e * math.cos(ang) * w
    o = c + m
    rr = e * depth * math.sin(ang) * w
    zo, zm = (abs(rr) - rr, abs(rr) + rr) if direction <= 4 else (-rr, rr)
    if vertical:
        return np.array([[o, t, zo], [o, b, zo], [c - m, t, zm], [c - m, b, zm]])
    return np.array([[l, o, zo], [l, c - m, zm], [r, o, zo], [r, c - m, zm]])


def on_card(direction, p, rect, x, y):
    l, t, r, b = rect
    fx, fy = (x - l) / (r - l), (y - t) / (b - t)
    if direction in (1, 2, 5, 6):
        across = p[2] + (p[0] - p[2]) * fx
        return np.array([across[0], p[0][1] + (p[1][1] - p[0][1]) * fy, across[2]])
    down = p[1] + (p[0] - p[1]) * fy
    return np.array([p[0][0] + (p[2][0] - p[0][0]) * fx, down[1], down[2]])


def check_overturn():
    rect = (0, 0, 800, 600)
    for direction in range(1, 9):
        base = direction if direction <= 4 else direction - 4
        opts = options_with(OVERTURN_OPTION[base], *((4,) if direction > 4 else ()))
        times = (0.1, 0.3, 0.5, 0.7, 0.9)
        for time, d in zip(times, effect(10, opts, floats=(0.4,), rect=rect, time=times, grid="0,400,800:0,300,600")):
            where = f"overturn {direction} at {time}"
            check(where + ": class", d["class"] == "TOverturnEffect" and d["direction"] == direction, d["class"])
            a = float(np.float32(time * math.pi))
            p = card_corners(direction, a, rect, 0.4)
            shade = round(abs(math.cos(a)) * 155 + 100)
            cards = [op for op in d["ops"] if op["op"] == "AddTexturedTriangle3D"]
            check(where + ": two triangles per tile", len(cards) == 8, len(cards))
            for op in cards:
                for (sx, sy, s), (x, y, z) in zip(op["v"], op["p"]):
                    want = on_card(direction, p, rect, sx, sy)
                    check(where + f": corner ({sx}, {sy})", np.abs(np.array([x, y, z]) - want).max() < 2e-3, ((x, y, z), want))
                    check(where + ": shade", s == shade, (s, shade))
            # Each tile's corners come in the order the axis asks for.
            op = cards[0]
            order = [(q[0], q[1]) for q in op["v"]]
            l, t, r, b = 0, 0, 400, 300
            want_order = [(r, t), (r, b), (l, t)] if direction in (1, 2, 5, 6) else [(l, b), (l, t), (r, b)]
            check(where + ": triangle order", order == want_order, order)


def main():
    check_clock()
    check_brooms()
    check_roll()
    check_overturn()
    for f in FAILURES[:60]:
        print("FAILED", f)
    if len(FAILURES) > 60:
        print(f"... and {len(FAILURES) - 60} more")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
