#!/usr/bin/env python3
"""A numpy model of the YUV colour-grade tables: 32 x 32 x 32 entries stored as 32 x 1024
pixels of bytes blue, green, red, alpha; column c of row 32a + b is entry (a, b, c), index n
standing for the level 8n + n div 4, a the luma, b and c the two colour differences. For
limited-range planes Y = (L(a) - 16) x 1.1643835616438356, for full-range ones Y = L(a);
U = L(b) - 128, V = L(c) - 128, red = Y + RV V, green = Y - GV V - GU U, blue = Y + BU U, each
truncated toward zero and clamped to 0 .. 255, alpha 255. The factors (BU, GU, GV, RV) of the
limited range: BT.601 (2.018, 0.391, 0.813, 1.596), BT.709 (2.112, 0.213, 0.533, 1.793),
BT.2020 (2.142, 0.187, 0.650, 1.679); the full range takes them x 224 / 255.

Argument: the output folder; writes yuv_<matrix>_<range>.bin for matrix 601, 709 and 2020 and
range limited and full (131072 bytes each)."""
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np

FACTORS = {"601": (2.018, 0.391, 0.813, 1.596), "709": (2.112, 0.213, 0.533, 1.793),
           "2020": (2.142, 0.187, 0.650, 1.679)}


def table(factors, full):
    n = np.arange(32)
    level = (8 * n + n // 4).astype(np.float64)
    a, b, c = np.meshgrid(level, level, level, indexing="ij")
    y = a if full else (a - 16) * 1.1643835616438356
    u = b - 128
    v = c - 128
    bu, gu, gv, rv = (f * (224 / 255) for f in factors) if full else factors
    channels = [y + bu * u, y - gv * v - gu * u, y + rv * v]
    t = np.empty((32, 32, 32, 4), dtype=np.uint8)
    for i, ch in enumerate(channels):
        t[..., i] = np.clip(np.trunc(ch), 0, 255).astype(np.uint8)
    t[..., 3] = 255
    return t.reshape(-1).tobytes()


def main():
    out = sys.argv[1]
    for name, factors in FACTORS.items():
        for rng in ("limited", "full"):
            with open(os.path.join(out, f"yuv_{name}_{rng}.bin"), "wb") as f:
                f.write(table(factors, rng == "full"))


if __name__ == "__main__":
    main()
