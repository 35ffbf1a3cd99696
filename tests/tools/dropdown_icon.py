#!/usr/bin/env python3
"""Reference mask of a combo control's drop-down icon, computed with numpy.

dropdown_icon.py OUT SCALE   writes OUT/icon.a: W x H bytes (1 inside the triangle, 0 outside),
rows top down, with W = trunc(7 * SCALE) and H = trunc(4 * SCALE).

The triangle points down: its top row is W pixels wide and each row y leaves
floor((y + 0.5) * W / (2 * H)) pixels out at both ends (at most (W - 1) // 2), so 7 x 4 gives
rows of 7, 5, 3 and 1 pixels and an even width ends in a tip of two pixels.
"""
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np  # noqa: E402


def mask(scale):
    w, h = max(1, int(7 * scale)), max(1, int(4 * scale))
    y = np.arange(h)[:, None]
    x = np.arange(w)[None, :]
    inset = np.minimum(np.floor((y + 0.5) * w / (2.0 * h)).astype(np.int64), (w - 1) // 2)
    return ((x >= inset) & (x < w - inset)).astype(np.uint8)


def main():
    out, scale = sys.argv[1], float(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "icon.a"), "wb") as f:
        f.write(mask(scale).tobytes())


if __name__ == "__main__":
    main()
