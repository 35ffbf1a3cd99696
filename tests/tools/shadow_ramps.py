#!/usr/bin/env python3
"""A numpy model of the alpha ramps of procedural shadows. Arguments: the output folder, W, H,
A and B; writes ramp<k>.bin for k = 0 .. 8, the alpha of each pixel, top row first:
x from the left, y from the top, S = W + H, integer arithmetic with the quotient truncated
toward zero:
0: A + (x + y)(B - A)/S;  1: A + (W - 1 - x + y)(B - A)/S;  2: A + (W + H - 2 - x - y)(B - A)/S;
3: A + (H - 1 - y + x)(B - A)/S;  4: A + (H - 1 - y)(B - A)/H;  5: A + y(B - A)/H;
6: A + x(B - A)/W;  7: A + (W - 1 - x)(B - A)/W;  8: A everywhere."""
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np


def div0(n, d):
    """Integer quotient truncated toward zero."""
    return np.sign(n) * (np.abs(n) // d)


def main():
    folder, w, h, a, b = sys.argv[1], *map(int, sys.argv[2:6])
    y, x = np.mgrid[0:h, 0:w].astype(np.int64)
    s, d = w + h, b - a
    ramps = [
        a + div0((x + y) * d, s),
        a + div0((w - 1 - x + y) * d, s),
        a + div0((w + h - 2 - x - y) * d, s),
        a + div0((h - 1 - y + x) * d, s),
        a + div0((h - 1 - y) * d, h),
        a + div0(y * d, h),
        a + div0(x * d, w),
        a + div0((w - 1 - x) * d, w),
        np.full((h, w), a, dtype=np.int64),
    ]
    for k, ramp in enumerate(ramps):
        with open(os.path.join(folder, "ramp%d.bin" % k), "wb") as out:
            out.write(ramp.astype(np.uint8).tobytes())


if __name__ == "__main__":
    main()
