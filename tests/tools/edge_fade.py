#!/usr/bin/env python3
"""Reference alpha of a pop-up shadow's edge-fade picture, computed with numpy.

edge_fade.py OUT W H N   writes OUT/fade_<W>x<H>_<N>.a: the W x H alpha bytes, rows top down.

S(t) = t^2 / 128 for t <= 128, else 255 - (255 - t)^2 / 128, each rounded half to even.
With n = min(W // 2, N), column j and column W - 1 - j (j < n) of the template row take
S(j * 255 / N), every other column 255. With m = min(H // 2, N), row l and row H - 1 - l
(l < m) are the template times S(l * 256 / N), divided by 256 and floored. The rows between
keep the n outer template pixels on each side; their centre is 0 (transparent). N <= 0 gives
255 everywhere.
"""
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np  # noqa: E402


def ramp(t):
    t = np.asarray(t, dtype=np.float64)
    v = np.where(t <= 128, t * t / 128, 255 - (255 - t) ** 2 / 128)
    return np.rint(v).astype(np.int64)  # rint rounds halves to even


def fade(w, h, n):
    if n <= 0:
        return np.full((h, w), 255, dtype=np.int64)
    out = np.zeros((h, w), dtype=np.int64)
    template = np.full(w, 255, dtype=np.int64)
    nx = min(w // 2, n)
    j = np.arange(nx)
    template[j] = ramp(j * 255 / n)
    template[w - 1 - j] = ramp(j * 255 / n)
    my = min(h // 2, n)
    for l in range(my):
        row = template * ramp(l * 256 / n) // 256
        out[l] = row
        out[h - 1 - l] = row
    for y in range(my, h - my):
        out[y, :nx] = template[:nx]
        out[y, w - nx:] = template[w - nx:]
    return out


def main():
    out, w, h, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    os.makedirs(out, exist_ok=True)
    a = fade(w, h, n).astype(np.uint8)
    with open(os.path.join(out, "fade_%dx%d_%d.a" % (w, h, n)), "wb") as f:
        f.write(a.tobytes())


if __name__ == "__main__":
    main()
