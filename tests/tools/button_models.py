#!/usr/bin/env python3
"""Reference images of the button generators, computed with numpy.

button_models.py OUT   writes into folder OUT:
  set.bgra          the state image of a test button set, 120 x 40, rows top down, pixels as
                    the bytes blue, green, red, alpha (B = 2x, G = 6y, R = x*y, A = 128 + (7x +
                    13y) mod 128, each mod 256)
  parts.txt         one line "<key>=<left>,<top>,<right>,<bottom>" per part of that set
  compose_<W>.bgra  the set's normal state composed at width W (1, 10, 120, 300, 1000) by the
                    nine-part copy rules, 40 rows
  cancel_<N>.bgra   the same at width 300 when the composition stops after N copied rows
  pill.cls          one byte per pixel of the 1202 x 402 theme image of a pill (corner radius
                    200 on the 1200 x 400 design, no border): 0 when the pixel's centre lies
                    more than one pixel outside the shape, 1 more than one pixel inside, 2 else

Copy rules (WL = Left.right, HT = Top.bottom, WR = Right.right - Right.left, HB = Bottom.bottom -
Bottom.top, XR = W - WR, YB = H - HB), in this order, source row y going to the row named and
every pixel that falls outside the result or the source dropped:
  Center   rows HT..YB-1 to the same rows; columns WL..XR-1 take (Center.left, y)
  Top      its rows to the same rows; columns WL..XR-1 take (Top.left, y)
  Bottom   its rows to the rows from YB; columns WL..XR-1 take (Bottom.left, y)
  Left     rows HT..YB-1; its columns to the same columns
  Right    rows HT..YB-1; its columns to the columns from XR
  LeftTop, RightTop, RightBottom, LeftBottom: their rows to the same rows (top) or from YB
  (bottom), their columns to the same columns (left) or from XR (right).
A row counts as copied when some pixel of it lands inside both images.

The pill's corners are quadratic curves whose control point is the rectangle's corner: in a
corner square of side R, with u and v the distances from the corner along the two sides over R,
the curve is sqrt(u) + sqrt(v) = 1 and the shape lies where sqrt(u) + sqrt(v) >= 1.
"""
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np  # noqa: E402

SET_W, SET_H = 120, 40
PARTS = {
    "LeftTop": (0, 0, 32, 14),
    "Top": (40, 0, 80, 12),
    "RightTop": (95, 0, 120, 12),
    "Right": (95, 12, 120, 30),
    "RightBottom": (95, 30, 120, 40),
    "Bottom": (50, 30, 70, 40),
    "LeftBottom": (0, 30, 30, 40),
    "Left": (0, 12, 30, 30),
    "Center": (60, 12, 90, 30),
}
WIDTHS = (1, 10, 120, 300, 1000)
CANCELS = (1, 7, 30)


def set_image():
    y, x = np.mgrid[0:SET_H, 0:SET_W].astype(np.int64)
    img = np.zeros((SET_H, SET_W, 4), dtype=np.uint8)
    img[..., 0] = (2 * x) % 256
    img[..., 1] = (6 * y) % 256
    img[..., 2] = (x * y) % 256
    img[..., 3] = 128 + (7 * x + 13 * y) % 128
    return img


class Composer:
    def __init__(self, src, width, limit=None):
        self.src = src
        self.dst = np.zeros((SET_H, width, 4), dtype=np.uint8)
        self.rows = 0
        self.limit = limit

    def done(self):
        return self.limit is not None and self.rows >= self.limit

    def rows_of(self, y0, y1, dy):
        h = self.dst.shape[0]
        return range(max(y0, 0, -dy), min(y1, SET_H, h - dy))

    def stretch(self, y0, y1, dy, sx, x0, x1):
        w = self.dst.shape[1]
        x0, x1 = max(x0, 0), min(x1, w)
        if self.done() or not 0 <= sx < SET_W or x0 >= x1:
            return
        for y in self.rows_of(y0, y1, dy):
            self.dst[y + dy, x0:x1] = self.src[y, sx]
            self.rows += 1
            if self.done():
                return

    def block(self, y0, y1, dy, sx0, sx1, dx):
        w = self.dst.shape[1]
        sx0, sx1 = max(sx0, 0, -dx), min(sx1, SET_W, w - dx)
        if self.done() or sx0 >= sx1:
            return
        for y in self.rows_of(y0, y1, dy):
            self.dst[y + dy, sx0 + dx:sx1 + dx] = self.src[y, sx0:sx1]
            self.rows += 1
            if self.done():
                return


def compose(src, width, limit=None):
    p = PARTS
    wl, ht = p["Left"][2], p["Top"][3]
    wr, hb = p["Right"][2] - p["Right"][0], p["Bottom"][3] - p["Bottom"][1]
    xr, yb = width - wr, SET_H - hb
    c = Composer(src, width, limit)
    l, t, r, b = p["Center"]
    c.stretch(ht, yb, 0, l, wl, xr)
    l, t, r, b = p["Top"]
    c.stretch(t, b, 0, l, wl, xr)
    l, t, r, b = p["Bottom"]
    c.stretch(t, b, yb - t, l, wl, xr)
    l, t, r, b = p["Left"]
    c.block(ht, yb, 0, l, r, 0)
    l, t, r, b = p["Right"]
    c.block(ht, yb, 0, l, r, xr - l)
    l, t, r, b = p["LeftTop"]
    c.block(t, b, 0, l, r, 0)
    l, t, r, b = p["RightTop"]
    c.block(t, b, 0, l, r, xr - l)
    l, t, r, b = p["RightBottom"]
    c.block(t, b, yb - t, l, r, xr - l)
    l, t, r, b = p["LeftBottom"]
    c.block(t, b, yb - t, l, r, 0)
    return c.dst


def in_pill(px, py, w=1200.0, h=400.0, r=200.0):
    """Whether the points lie in the rounded rectangle (0, 0, w, h) with quadratic corners."""
    inside = (px >= 0) & (px <= w) & (py >= 0) & (py <= h)
    for cx, cy, sx, sy in ((0, 0, 1, 1), (w, 0, -1, 1), (0, h, 1, -1), (w, h, -1, -1)):
        u = (px - cx) * sx / r
        v = (py - cy) * sy / r
        corner = (u >= 0) & (u < 1) & (v >= 0) & (v < 1)
        curve = np.sqrt(np.clip(u, 0, None)) + np.sqrt(np.clip(v, 0, None)) >= 1
        inside &= ~corner | curve
    return inside


def pill_classes():
    y, x = np.mgrid[0:402, 0:1202].astype(np.float64)
    cx, cy = x + 0.5, y + 0.5
    all_in = in_pill(cx, cy)
    any_in = all_in.copy()
    for a in np.linspace(0, 2 * np.pi, 64, endpoint=False):
        s = in_pill(cx + 1.05 * np.cos(a), cy + 1.05 * np.sin(a))
        all_in &= s
        any_in |= s
    cls = np.full(x.shape, 2, dtype=np.uint8)
    cls[all_in] = 1
    cls[~any_in] = 0
    return cls


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    src = set_image()
    src.tofile(os.path.join(out, "set.bgra"))
    with open(os.path.join(out, "parts.txt"), "w") as f:
        for key, (l, t, r, b) in PARTS.items():
            f.write(f"{key}={l},{t},{r},{b}\n")
    for w in WIDTHS:
        compose(src, w).tofile(os.path.join(out, f"compose_{w}.bgra"))
    for n in CANCELS:
        compose(src, 300, n).tofile(os.path.join(out, f"cancel_{n}.bgra"))
    pill_classes().tofile(os.path.join(out, "pill.cls"))


if __name__ == "__main__":
    main()
