#!/usr/bin/env python3
"""The luminance a transition frame shows when a white incoming image is drawn through a
filter's recorded tile operations over a black outgoing one: a numpy rasterisation of the
triangles at the pixel centres. Arguments: the operations (JSON, as the recording controller
writes them), the width, the height and the file the W x H luminance bytes go to."""
import json
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mesh_raster  # noqa: E402  (after numpy is known to be there)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        ops = json.load(f)
    w, h = int(sys.argv[2]), int(sys.argv[3])
    rect = (0, 0, w, h)
    px, py = mesh_raster.pixel_grid(rect, 1.0)
    lum = np.zeros(px.shape)
    alt = False
    for op in ops:
        kind = op["op"]
        if kind == "BeginDraw":
            alt = op["alt"]
            continue
        if kind == "EndDraw":
            continue
        if kind == "AddTriangle":
            # The image at the vertices' own places with their alpha: white over what is there.
            tri, opaque = op["v"], False
        elif kind == "AddTexturedTriangle":
            # The image moved to the destination, opaque; the alternative shader multiplies it
            # by the grey the source alpha gives.
            tri = [[d[0], d[1], s[2] if alt else 255.0] for d, s in zip(op["dst"], op["v"])]
            opaque = True
        else:
            sys.exit(f"transition_luma: no reference for {kind}")
        for win, w0, w1, w2, alpha in mesh_raster.triangle_samples([tri], px, py, rect, 1.0):
            inside = (w0 > 1e-9) & (w1 > 1e-9) & (w2 > 1e-9)
            a = np.clip(alpha / 255.0, 0, 1)
            blended = a if opaque else lum[win] * (1 - a) + a
            lum[win] = np.where(inside, blended, lum[win])
    np.clip(np.rint(lum * 255), 0, 255).astype(np.uint8).tofile(sys.argv[4])


main()
