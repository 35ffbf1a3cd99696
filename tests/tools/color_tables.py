#!/usr/bin/env python3
"""A numpy model of the YUV colour-grade table: 32 x 32 x 32 entries stored as 32 x 1024
pixels of bytes blue, green, red, alpha; column c of row 32a + b is entry (a, b, c), index n
standing for the level 8n + n div 4, a the luma, b and c the two colour differences:
Y = (L(a) - 16) x 1.1643835616438356, U = L(b) - 128, V = L(c) - 128, red = Y + 1.596 V,
green = Y - 0.813 V - 0.391 U, blue = Y + 2.018 U, each truncated toward zero and clamped to
0 .. 255, alpha 255.

Argument: the output folder; writes yuv.bin (131072 bytes)."""
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np


def main():
    n = np.arange(32)
    level = (8 * n + n // 4).astype(np.float64)
    a, b, c = np.meshgrid(level, level, level, indexing="ij")
    y = (a - 16) * 1.1643835616438356
    u = b - 128
    v = c - 128
    channels = [y + 2.018 * u, y - 0.813 * v - 0.391 * u, y + 1.596 * v]
    table = np.empty((32, 32, 32, 4), dtype=np.uint8)
    for i, ch in enumerate(channels):
        table[..., i] = np.clip(np.trunc(ch), 0, 255).astype(np.uint8)
    table[..., 3] = 255
    with open(os.path.join(sys.argv[1], "yuv.bin"), "wb") as f:
        f.write(table.reshape(-1).tobytes())


if __name__ == "__main__":
    main()
