#!/usr/bin/env python3
"""Checks the scene's transition geometry through the meshdump tool against independent
references: Shapely's polygon intersection for the separator's cells, numpy barycentric
interpolation for the alphas, a numpy rasterisation of the shape filters' triangles against
the analytic mask of each shape, and Python's own recurrence for the generator.
Argument: the folder holding the built tools."""
import json
import math
import os
import random
import subprocess
import sys

import system_python  # noqa: E402

system_python.require("numpy", "shapely")
import numpy as np
from shapely.geometry import Polygon, box

import mesh_raster  # noqa: E402  (after numpy is known to be there)

TOOL = os.path.join(sys.argv[1], "meshdump")
FAILURES = []


def check(name, cond, detail=""):
    if not cond:
        FAILURES.append(f"{name}: {str(detail)[:600]}")


def run(*args, stdin=b""):
    r = subprocess.run([TOOL, *args], input=stdin, capture_output=True, timeout=120)
    return r


def run_json(*args, stdin=b""):
    r = run(*args, stdin=stdin)
    if r.returncode != 0:
        raise RuntimeError(f"meshdump {args} failed: {r.stderr.decode()}")
    return json.loads(r.stdout)


# ---- separators against Shapely ----------------------------------------------------------

XB = [0.0, 70.0, 180.0, 300.0]
YB = [0.0, 40.0, 110.0, 150.0, 240.0]


def f32(v):
    # Coordinates on a 1/64 grid are exact Singles, so the input is what the tool reads.
    return round(v * 64) / 64


def random_triangles(rng):
    tris = []
    for _ in range(40):
        tris.append([(f32(rng.uniform(-60, 360)), f32(rng.uniform(-60, 300))) for _ in range(3)])
    # Vertices on grid lines.
    for _ in range(15):
        t = [(f32(rng.uniform(-20, 320)), f32(rng.uniform(-20, 260))) for _ in range(3)]
        t[0] = (rng.choice(XB), t[0][1])
        t[1] = (t[1][0], rng.choice(YB))
        tris.append(t)
    # Edges through grid corners: the corner is the middle of the edge.
    for _ in range(15):
        cx, cy = rng.choice(XB[1:-1]), rng.choice(YB[1:-1])
        ax, ay = f32(rng.uniform(-20, 320)), f32(rng.uniform(-20, 260))
        t = [(ax, ay), (2 * cx - ax, 2 * cy - ay), (f32(rng.uniform(-20, 320)), f32(rng.uniform(-20, 260)))]
        tris.append(t)
    # A vertex exactly on a grid corner.
    for _ in range(5):
        t = [(rng.choice(XB), rng.choice(YB))] + [(f32(rng.uniform(-20, 320)), f32(rng.uniform(-20, 260))) for _ in range(2)]
        tris.append(t)
    return tris


def area2(pts):
    a = 0.0
    for i in range(len(pts)):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % len(pts)]
        a += x1 * y2 - x2 * y1
    return a / 2


def essential_vertices(pts, tol=1e-3):
    """The polygon's corners: repeated and collinear vertices removed."""
    pts = list(pts)
    changed = True
    while changed and len(pts) >= 3:
        changed = False
        for i in range(len(pts)):
            p, q, r = pts[i - 1], pts[i], pts[(i + 1) % len(pts)]
            near = math.dist(p, q) < tol
            cross = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
            span = max(math.dist(p, r), 1e-9)
            if near or abs(cross) / span < tol:
                del pts[i]
                changed = True
                break
    return pts


def barycentric_alpha(tri, alphas, x, y):
    (x0, y0), (x1, y1), (x2, y2) = tri
    m = np.array([[x0, x1, x2], [y0, y1, y2], [1.0, 1.0, 1.0]])
    w = np.linalg.solve(m, np.array([x, y, 1.0]))
    return float(np.dot(w, alphas))


def check_separator():
    rng = random.Random(20261214)
    cases = []
    for tri in random_triangles(rng):
        if abs(area2(tri)) >= 1.0:
            cases.append((tri, [rng.choice([0.0, 255.0, f32(rng.uniform(0, 255))]) for _ in range(3)]))
    text = "\n".join(" ".join(f"{x!r} {y!r} {a!r}" for (x, y), a in zip(tri, alphas)) for tri, alphas in cases)
    results = run_json("cells", ",".join(map(repr, XB)), ",".join(map(repr, YB)), "--each", stdin=text.encode())
    check("one result per triangle", len(results) == len(cases), len(results))
    for n, ((tri, alphas), result) in enumerate(zip(cases, results)):
        cells = result["cells"]
        check(f"triangle {n}: cell count", len(cells) == 12, len(cells))
        shape = Polygon(tri)
        for cell in cells:
            ix, iy = cell["ix"], cell["iy"]
            where = f"triangle {n} {tri}, cell ({ix}, {iy})"
            pieces, start = [], 0
            for end in cell["polyEnds"]:
                pieces.append(cell["points"][start:end])
                start = end
            check(where + ": one polygon at most", len(pieces) <= 1, pieces)
            real = [p for p in pieces if len(p) >= 3 and abs(area2([(q[0], q[1]) for q in p])) > 1e-6]
            ref = shape.intersection(box(XB[ix], YB[iy], XB[ix + 1], YB[iy + 1]))
            if ref.area <= 1e-6:
                check(where + ": nothing expected", not real, real)
                continue
            if not real:
                check(where + ": piece missing", False, ref.wkt)
                continue
            ours = real[0]
            ours_xy = [(p[0], p[1]) for p in ours]
            got_area = abs(area2(ours_xy))
            check(where + ": area", abs(got_area - ref.area) <= 1e-4 * max(ref.area, 10), (got_area, ref.area))
            ref_xy = essential_vertices(list(ref.exterior.coords)[:-1])
            our_corners = essential_vertices(ours_xy)
            same = len(ref_xy) == len(our_corners) and all(
                min(math.dist(p, q) for q in our_corners) < 2e-3 for p in ref_xy)
            check(where + ": vertices", same, (our_corners, ref_xy))
            for x, y, a in ours:
                want = barycentric_alpha(tri, alphas, x, y)
                check(where + f": alpha at ({x}, {y})", abs(a - want) <= 1e-2 + 1e-5 * abs(want), (a, want))


# ---- shape filters against their analytic masks -------------------------------------------

def ease(x):
    return np.where(x < 127.5, x * x / 128.0, 255.0 - (255.0 - x) ** 2 / 128.0)


def rasterise(triangles, out, step=1.0):
    """Barycentric alpha at the pixel centres of out; uncovered points are 0. Also a mask of
    the covered points."""
    px, py = mesh_raster.pixel_grid(out, step)
    img = np.zeros(px.shape)
    covered = np.zeros(px.shape, dtype=bool)
    for win, w0, w1, w2, alpha in mesh_raster.triangle_samples(triangles, px, py, out, step):
        inside = (w0 >= -1e-7) & (w1 >= -1e-7) & (w2 >= -1e-7)
        img[win] = np.where(inside, alpha, img[win])
        covered[win] |= inside
    return px, py, img, covered


def shape_distance(kind, args, rect, center, x, y):
    l, t, r, b = rect
    w, h = r - l, b - t
    cx, cy = center
    if kind == "circle":
        gx = max(l - cx, 0, cx - r)
        gy = max(t - cy, 0, cy - b)
        return np.hypot(x - cx, y - cy) - math.hypot(gx, gy)
    if kind == "hlines":
        return np.abs(x - cx)
    if kind == "vlines":
        return np.abs(y - cy)
    if kind == "rhomb":
        inx, iny = l <= cx <= r, t <= cy <= b
        gx = l - cx if cx < l else cx - r
        gy = t - cy if cy < t else cy - b
        offset = 0 if (inx and iny) else gx if iny else gy if inx else gx + gy
        return np.abs(x - cx) + np.abs(y - cy) - offset
    if kind == "square":
        assert l <= cx <= r and t <= cy <= b, "the reference knows centred rectangles only"
        return np.maximum(np.abs(x - cx), np.abs(y - cy) * w / h)
    if kind == "diag":
        family, variant = args
        mode = 1 if family == 8 else (0 if variant in (1, 3) else 2)
        s = w + h
        top = 0 if mode == 0 else (s // 2 if mode == 1 else s)
        bottom = top - h
        if variant > 2:
            top, bottom = bottom, top
        edge = l + top + (bottom - top) * (y - t) / h
        return x - edge if mode == 0 else (edge - x if mode == 2 else np.abs(x - edge))
    raise ValueError(kind)


def expected_alpha(d, X, edge):
    a, b = X - edge, X
    if b <= 0:
        return np.zeros(d.shape)
    ramp = 255.0 - ease(np.clip(255.0 * (d - a) / max(b - a, 1e-9), 0, 255))
    return np.where(d >= b, 0.0, np.where(d <= a, 255.0, ramp))


def check_shape(name, kind, args, center, time, reverse=False, out=None, edge=40.0):
    rect = (0, 0, 200, 100)
    out = out or rect
    ol, ot, orr, ob = out
    grid = f"{ol},{(ol + orr) / 2},{orr}:{ot},{(ot + ob) / 2},{ob}"
    argv = ["filter", kind + (":" + ",".join(map(str, args)) if args else ""), "--rect", ",".join(map(str, rect)),
            "--out", ",".join(map(str, out)), "--grid", grid, "--time", str(time), "--duration", "1",
            "--edge", str(edge), "--center", f"{center[0]},{center[1]}"]
    if reverse:
        argv.append("--reverse")
    d = run_json(*argv)
    tris = [op["v"] for op in d["ops"] if op["op"] == "AddTriangle"]
    px, py, img, covered = rasterise(tris, out)
    # Back from OutRect to Rect.
    w, h = rect[2] - rect[0], rect[3] - rect[1]
    ow, oh = orr - ol, ob - ot
    cx, cy = d["center"]
    ocx, ocy = ol + ow * center[0], ot + oh * center[1]
    x = (px - ocx) * w / ow + cx
    y = (py - ocy) * h / oh + cy
    dist = shape_distance(kind, args, rect, (cx, cy), x, y)
    X = d["maxDist"] * d["progress"]
    if reverse or (kind == "diag" and args[0] == 8 and args[1] in (1, 3)):
        X = d["maxDist"] - X
    want = expected_alpha(dist, X, edge)
    # Away from the polygonal edges: a pixel's size (in Rect space) from the two ring ends.
    px_size = max(w / ow, h / oh) * 1.5
    away = (np.abs(dist - X) > px_size) & (np.abs(dist - (X - edge)) > px_size)
    err = np.abs(img - want)[away]
    where = f"{name} (t {time}{', reversed' if reverse else ''}{', out ' + str(out) if out != rect else ''})"
    check(where + ": some area drawn or expected", (want > 0).any() or (img > 0).any())
    if err.size:
        worst = int(np.argmax(err))
        check(where + ": alpha against the mask", err.max() <= 6.0,
              (float(err.max()), float(img[away][worst]), float(want[away][worst]), float(dist[away][worst])))
    # Where the ramp has not reached, nothing is drawn at all.
    beyond = away & (dist > X)
    check(where + ": nothing beyond the edge", not (covered & beyond & (img > 0.5)).any())


def check_shapes():
    for t in (0.25, 0.6, 1.0):
        check_shape("circle", "circle", None, (0.5, 0.5), t)
    check_shape("circle", "circle", None, (0.5, 0.5), 0.4, reverse=True)
    check_shape("circle", "circle", None, (0.3, 0.6), 0.5, out=(0, 0, 400, 200))
    check_shape("circle outside", "circle", None, (1.3, 0.5), 0.5)
    check_shape("horizontal lines", "hlines", None, (0.3, 0.0), 0.5)
    check_shape("horizontal lines", "hlines", None, (0.3, 0.0), 0.5, reverse=True)
    check_shape("vertical lines", "vlines", None, (0.5, 0.7), 0.45)
    for args in ((8, 1), (8, 2), (10, 1), (10, 2), (10, 3), (10, 4)):
        check_shape(f"diagonal {args}", "diag", args, (0, 0), 0.5)
    check_shape("diagonal (10, 1)", "diag", (10, 1), (0, 0), 0.5, out=(0, 0, 400, 200))
    check_shape("diamond", "rhomb", None, (0.4, 0.6), 0.5)
    check_shape("diamond outside", "rhomb", None, (-0.2, 0.5), 0.5)
    check_shape("rectangle", "square", None, (0.5, 0.5), 0.5)
    check_shape("rectangle", "square", None, (0.3, 0.6), 0.4, reverse=True)
    check_shape("rectangle", "square", None, (0.5, 0.5), 0.7, out=(0, 0, 400, 200))
    # At progress 0 without reversing nothing is drawn.
    d = run_json("filter", "circle", "--rect", "0,0,200,100", "--time", "0", "--edge", "40")
    check("circle at 0", not [op for op in d["ops"] if op["op"] == "AddTriangle"], d["ops"][:4])


# ---- the generator and the mosaic ---------------------------------------------------------

def lcg(seed, n):
    s = seed & 0xFFFFFFFF
    out = []
    for _ in range(n):
        s = (s * 1664525 + 1013904223) & 0xFFFFFFFF
        out.append(s)
    return out


def bits_float(v):
    return np.frombuffer(np.uint32((v & 0x7FFFFF) | 0x3F800000).tobytes(), dtype=np.float32)[0] - np.float32(1)


def check_generator():
    for seed in (0, 1, 12345, -7):
        got = run_json("lcg", str(seed), "10000")["values"]
        check(f"lcg seed {seed}", got == lcg(seed, 10000), got[:3])
    for cols, rows, seed, spread in ((3, 2, 42, 10), (7, 5, 1, 99), (4, 4, -3, 0.5)):
        d = run_json("filter", f"random:{cols},{rows},{seed},{spread}", "--rect", "0,0,300,200", "--time", "0.5")
        limit = np.float32(math.trunc(float(np.float32(spread) * np.float32(100))))
        want = [int(np.trunc(bits_float(v) * limit)) for v in lcg(seed, cols * rows)]
        check(f"mosaic values {cols}x{rows} seed {seed}", d["values"] == want, (d["values"][:6], want[:6]))


def check_failures():
    for args, message in ((("cells", "0", "0,1"), b"assertion"), (("filter", "blob"), b"unknown filter"),
                          (("filter", "slide"), b"wrong number"), (("lcg", "x", "1"), b"not a number"),
                          ((), b"usage")):
        r = run(*args)
        check(f"failure {args}", r.returncode == 1 and message in r.stderr and r.stdout == b"", r.stderr)
    r = run("cells", "0,100", "0,100", stdin=b"1 2 3 4")
    check("partial triangle", r.returncode == 1 and b"not a list of triangles" in r.stderr, r.stderr)


def main():
    check_separator()
    check_shapes()
    check_generator()
    check_failures()
    for f in FAILURES[:60]:
        print("FAILED", f)
    if len(FAILURES) > 60:
        print(f"... and {len(FAILURES) - 60} more")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
