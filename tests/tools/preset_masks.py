#!/usr/bin/env python3
"""A numpy model of the preset masks. Each argument after the output folder is one mask,
"kind,width,height,softness,amount,phase,angle,zerophase,direction"; mask i is written as
<i>.bin, its rows of bytes blue, green, red, top row first.

Common values: cx = (W - 1) / 2, cy = (H - 1) / 2, A = min(W div 2, H div 2),
E = trunc(A x amount / 100) kept within -2^30 .. 2^30. Soft edge f(d, R, S): 255 below R - S, 0
above R, 255 at d = R when S = 0, else 255 - round(255 s(t)) with t = (d - R + S) / S and
s(t) = 2t^2 below 0.5, 1 - 2(1 - t)^2 from there. Kind 0: corner squares of side E measured
from the corner circle centres, bands by |y - cy| against cy and |x - cx| against cx, soft
width E x softness / 100 + 1. Kind 1: d = sqrt((x - cx)^2 + ((y - cy) W / H)^2) against cx,
soft width A x softness / 100. Kinds 2 to 4 write the unit normal n as red
(round(127 nx) + 128) mod 256, green the same of ny, blue round(255 nz): the dome (k = 100 /
softness, 1 when softness rounds below 1; inside radius min(W/2, H/2) - 2 the normal
(dx, dy, k sqrt(D - dx^2 - dy^2)), D = (W/2 - 2)^2 + (H/2 - 2)^2, then a 1 2 1 smoothing of
the inner pixels), the waves and the ripples (flat outside radius A and at the centre).
Rounding is half to even, as numpy's."""
import math
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np

FLAT = (255, 128, 128)  # blue, green, red


def soft_edge(d, r, s):
    if d < r - s:
        return 255
    if d > r:
        return 0
    if not s > 0:
        return 255
    t = (d - r + s) / s
    c = 2 * t * t if t < 0.5 else 1 - 2 * (1 - t) * (1 - t)
    return 255 - int(min(max(np.round(255 * c), 0), 255))


def normal(x, y, z):
    length = math.sqrt(x * x + y * y + z * z)
    if not length > 0:
        return FLAT
    x, y, z = x / length, y / length, z / length
    return (int(min(max(np.round(255.0 * z), 0), 255)),
            (int(np.round(127.0 * y)) + 128) % 256,
            (int(np.round(127.0 * x)) + 128) % 256)


def mask(kind, w, h, softness, amount, phase, angle, zero_phase, direction):
    out = np.zeros((h, w, 3), dtype=np.uint8)
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    a = min(w // 2, h // 2)
    e = int(min(max(math.trunc(a * amount / 100), -(2 ** 30)), 2 ** 30))
    s0 = e * softness / 100 + 1
    s1 = a * softness / 100
    k = 1.0 if np.round(softness) < 1 else 100 / softness
    mx, my = w / 2.0, h / 2.0
    rd = min(mx, my) - 2
    dd = (mx - 2) ** 2 + (my - 2) ** 2
    wave_a, wave_s = 0.0, amount * 2 * math.pi / w
    if direction == 1:
        wave_a, wave_s = math.pi / 2, amount * 2 * math.pi / h
    elif direction == 2:
        wave_a = math.pi
    elif direction == 3:
        wave_a, wave_s = 3 * math.pi / 2, amount * 2 * math.pi / h
    o = (phase + 25) * 2 * math.pi / 100
    wave_r = math.cos(o) if zero_phase else 0.0
    bn = angle * 2 * math.pi / 360
    ripple_s = amount * 2 * math.pi / a if a > 0 else 0.0
    for y in range(h):
        for x in range(w):
            if kind == 0:
                left, right, top, bottom = x < e, x >= w - e, y < e, y >= h - e
                if (left or right) and (top or bottom):
                    dx = x - (e if left else w - e - 1)
                    dy = y - (e if top else h - e - 1)
                    v = soft_edge(math.sqrt(dx * dx + dy * dy), e, s0)
                elif top or bottom:
                    v = soft_edge(abs(y - cy), cy, s0)
                elif left or right:
                    v = soft_edge(abs(x - cx), cx, s0)
                else:
                    v = 255
                out[y, x] = (v, v, v)
            elif kind == 1:
                dx, dy = x - cx, (y - cy) * w / h
                v = soft_edge(math.sqrt(dx * dx + dy * dy), cx, s1)
                out[y, x] = (v, v, v)
            elif kind == 2:
                dx, dy = mx - x, my - y
                q = dx * dx + dy * dy
                out[y, x] = normal(dx, dy, k * math.sqrt(max(dd - q, 0.0))) if q < rd * rd else FLAT
            elif kind == 3:
                t = (math.cos((y * math.sin(wave_a) + x * math.cos(wave_a)) * wave_s + o) - wave_r) / 2
                out[y, x] = normal(t * math.cos(bn), t * math.sin(bn), 1)
            else:
                dx, dy = mx - x, my - y
                ed = math.sqrt(dx * dx + dy * dy)
                if ed > a or ed == 0:
                    out[y, x] = FLAT
                else:
                    er = ed / a
                    g = -math.cos(ed * ripple_s + o) * (1 - er * er * er * er)
                    out[y, x] = normal(g * dx / ed, g * dy / ed, 1)
    if kind == 2 and w >= 3 and h >= 3:
        src = out.astype(np.int32)
        acc = np.zeros((h - 2, w - 2, 3), dtype=np.int32)
        weights = ((1, 2, 1), (2, 4, 2), (1, 2, 1))
        for j in range(3):
            for i in range(3):
                acc += weights[j][i] * src[j:j + h - 2, i:i + w - 2]
        out[1:h - 1, 1:w - 1] = (acc // 16).astype(np.uint8)
    return out


def main():
    folder = sys.argv[1]
    for index, arg in enumerate(sys.argv[2:]):
        f = arg.split(",")
        image = mask(int(f[0]), int(f[1]), int(f[2]), float(f[3]), float(f[4]), float(f[5]), float(f[6]),
                     f[7] == "1", int(f[8]))
        with open(os.path.join(folder, "%d.bin" % index), "wb") as out:
            out.write(image.tobytes())


if __name__ == "__main__":
    main()
