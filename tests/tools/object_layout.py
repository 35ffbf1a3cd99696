#!/usr/bin/env python3
"""A numpy model of how slide objects are placed: a parent object on a slide and a child on
the parent, each with its size, fit, position and centre modes and its animated values
(position, depth, scales, the three angles, centre). For every case it gives the fit factor,
the world axes (rows X, Y, Z), the origin, the content origin and the four corners projected
from the slide's camera (W/2, H/2, -H) with the depth scale tan 30 degrees.

Argument: the output folder. Written there: layout.txt, three lines per case: its name, then
the parent and the child, each as the inputs w h fit posmode px py pz sx sy a ax ay cx cy
followed by the results fit, axes (9), origin (3), content origin (2) and the projected
corners (8). The first cases are named edge cases; the rest are random (fixed seed)."""
import math
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np

DEPTH_SCALE = math.tan(math.radians(30.0))


def fit_scale(area, size):
    if size[0] == 0 or size[1] == 0:
        return 0.0
    return min(area[0] / size[0], area[1] / size[1])


def fit_factor(mode, parent_size, size):
    if mode == 1:
        return fit_scale(parent_size, size)
    if mode == 2:
        inner = fit_scale(size, parent_size)
        return 1.0 / inner if inner > 0 else 0.0
    return 1.0


def local_rows(o, f):
    kx, ky = o["sx"] * f * 0.01, o["sy"] * f * 0.01
    ax, ay, az = (math.radians(o[k]) for k in ("ax", "ay", "a"))
    sx, cx, sy, cy, sz, cz = math.sin(ax), math.cos(ax), math.sin(ay), math.cos(ay), math.sin(az), math.cos(az)
    return np.array([
        [kx * cy * cz, kx * cy * sz, kx * sy],
        [ky * (sx * sy * cz - cx * sz), ky * (cx * cz + sx * sy * sz), -ky * sx * cy],
        [-ky * (sx * sz + cx * sy * cz), ky * (sx * cz - cx * sy * sz), ky * cx * cy],
    ])


def project(p, camera):
    d = p[2] * DEPTH_SCALE - camera[2]
    f = 1.0 / d if abs(d) >= 1e-6 else 1000000.0
    return [camera[0] + (camera[0] - p[0]) * camera[2] * f, camera[1] + (camera[1] - p[1]) * camera[2] * f]


def place(o, parent_size, parent_origin, parent_axes, camera):
    size = (o["w"], o["h"])
    f = fit_factor(o["fit"], parent_size, size)
    axes = local_rows(o, f) @ parent_axes
    if o["posmode"] == 1:
        lx, ly = parent_size[0] * o["px"] * 0.005, parent_size[1] * o["py"] * 0.005
    else:
        lx, ly = o["px"], o["py"]
    lz = o["pz"] * parent_size[1] / 200.0
    origin = parent_origin + lx * parent_axes[0] + ly * parent_axes[1] + lz * parent_axes[2]
    co = [-size[0] * o["cx"] * 0.005 - size[0] * 0.5, -size[1] * o["cy"] * 0.005 - size[1] * 0.5]
    local = [(co[0], co[1]), (co[0] + size[0], co[1]), (co[0] + size[0], co[1] + size[1]), (co[0], co[1] + size[1])]
    corners = [origin + u * axes[0] + v * axes[1] for u, v in local]
    o["expect"] = {
        "fit": f,
        "axes": axes.flatten().tolist(),
        "origin": origin.tolist(),
        "content": co,
        "screen": [c for p in corners for c in project(p, camera)],
    }
    return size, origin, axes


def neutral(**kw):
    o = {"w": 200, "h": 100, "fit": 0, "posmode": 1, "px": 0, "py": 0, "pz": 0, "sx": 100, "sy": 100,
         "a": 0, "ax": 0, "ay": 0, "cx": 0, "cy": 0}
    o.update(kw)
    return o


def main():
    out = sys.argv[1]
    # A full-slide parent (None fit, the slide's size) keeps the slide's frame for the child.
    full = dict(w=1920, h=1080)
    cases = [
        ("percent position on the right edge", neutral(**full), neutral(px=100)),
        ("depth 200 moves by the parent's height", neutral(**full), neutral(pz=200)),
        ("centre -100 puts the top-left corner on the origin", neutral(**full), neutral(cx=-100, cy=-100)),
        ("cover fits 1.92", neutral(**full), neutral(w=1000, h=1000, fit=2)),
        ("place-into fits 1.08", neutral(**full), neutral(w=1000, h=1000, fit=1)),
        ("absolute position", neutral(**full), neutral(posmode=0, px=300, py=-120)),
        ("rotated parent carries the child", neutral(w=800, h=600, a=30, ay=20, sx=150),
         neutral(px=50, py=-40, ax=15, cx=20)),
    ]
    rng = np.random.default_rng(1066)
    for i in range(24):
        def rand_object():
            return neutral(
                w=float(rng.uniform(50, 1500)), h=float(rng.uniform(50, 1500)), fit=int(rng.integers(0, 3)),
                posmode=int(rng.integers(0, 2)), px=float(rng.uniform(-100, 100)), py=float(rng.uniform(-100, 100)),
                pz=float(rng.uniform(-30, 100)), sx=float(rng.uniform(20, 200)), sy=float(rng.uniform(20, 200)),
                a=float(rng.uniform(-180, 180)), ax=float(rng.uniform(-60, 60)), ay=float(rng.uniform(-60, 60)),
                cx=float(rng.uniform(-100, 100)), cy=float(rng.uniform(-100, 100)))
        cases.append(("random %d" % i, rand_object(), rand_object()))

    keys = ("w", "h", "fit", "posmode", "px", "py", "pz", "sx", "sy", "a", "ax", "ay", "cx", "cy")
    lines = []
    for name, parent, child in cases:
        w, h = 1920.0, 1080.0
        camera = (w / 2, h / 2, -h)
        size, origin, axes = place(parent, (w, h), np.array([w / 2, h / 2, 0.0]), np.eye(3), camera)
        place(child, size, origin, axes, camera)
        lines.append(name)
        for o in (parent, child):
            e = o["expect"]
            values = [o[k] for k in keys] + [e["fit"]] + e["axes"] + e["origin"] + e["content"] + e["screen"]
            lines.append(" ".join(repr(float(v)) for v in values))
    with open(os.path.join(out, "layout.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
