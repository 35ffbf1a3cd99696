#!/usr/bin/env python3
"""Reference pixels of the edit box's part images, computed with numpy.

edit_parts.py OUT COLOURS CASE...
COLOURS is "textframe,shadow3d,light3d,selfone,textback,defback,textfont", each a hex
0xRRGGBB value. Each CASE is "part,w,h,f,p,e" (f the fade step 0..256, p and e 0 or 1) and
writes OUT/part_<part>_<w>x<h>_<f>_<p><e>.rgb: w x h pixels of three bytes R, G, B, rows top
down.

A box line pair (light, dark) sits just inside the image: the left column and the top row in
light, each stopping one pixel short of the far end; the right column and the bottom row in
dark. A colour moved towards selfone by f takes per channel a + trunc((b - a) * f / 256) when
f > 0.
- Part 0 (the frame): both lines in textframe (shadow3d when disabled), moved by f; the inside
  (inset by 1) textback.
- Parts 1 and 2 (buttons): lines light3d/shadow3d moved by f; pressed shadow3d/light3d and
  disabled light3d/light3d, neither moved. Inside defback. An arrow of
  n = min(ih - 2, max(2, ih // 4)) rows (ih = h - 2) starting at row (h - n) // 2; row i is
  2n - 2i - 1 wide on part 1 and 2i + 3 on part 2, starting at column (w - width) // 2, one
  further right when pressed, clipped to the image. Its colour is textfont, per channel
  (c + defback) >> 1 when disabled.
"""
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np  # noqa: E402


def rgb(v):
    return np.array([(v >> 16) & 255, (v >> 8) & 255, v & 255], dtype=np.int64)


def towards(a, b, f):
    if f <= 0:
        return a
    return a + np.trunc((b - a) * f / 256).astype(np.int64)


def box(img, light, dark):
    h, w = img.shape[:2]
    img[0:h - 1, 0] = light
    img[0, 0:w - 1] = light
    img[:, w - 1] = dark
    img[h - 1, :] = dark


def part_image(c, part, w, h, f, pressed, enabled):
    img = np.zeros((h, w, 3), dtype=np.int64)
    if part == 0:
        line = towards(c["textframe"] if enabled else c["shadow3d"], c["selfone"], f)
        box(img, line, line)
        img[1:h - 1, 1:w - 1] = c["textback"]
        return img
    if not enabled:
        light, dark = c["light3d"], c["light3d"]
    elif pressed:
        light, dark = c["shadow3d"], c["light3d"]
    else:
        light, dark = towards(c["light3d"], c["selfone"], f), towards(c["shadow3d"], c["selfone"], f)
    box(img, light, dark)
    img[1:h - 1, 1:w - 1] = c["defback"]
    ink = c["textfont"] if enabled else (c["textfont"] + c["defback"]) >> 1
    ih = h - 2
    n = min(ih - 2, max(2, ih // 4))
    top = (h - n) // 2
    for i in range(max(n, 0)):
        lw = 2 * n - 2 * i - 1 if part == 1 else 2 * i + 3
        x = (w - lw) // 2 + (1 if pressed else 0)
        y = top + i
        if 0 <= y < h:
            img[y, max(x, 0):max(min(x + lw, w), 0)] = ink
    return img


def main():
    out = sys.argv[1]
    names = ["textframe", "shadow3d", "light3d", "selfone", "textback", "defback", "textfont"]
    colours = {k: rgb(int(v, 16)) for k, v in zip(names, sys.argv[2].split(","))}
    os.makedirs(out, exist_ok=True)
    for case in sys.argv[3:]:
        part, w, h, f, p, e = (int(x) for x in case.split(","))
        img = part_image(colours, part, w, h, f, p == 1, e == 1)
        path = os.path.join(out, "part_%d_%dx%d_%d_%d%d.rgb" % (part, w, h, f, p, e))
        with open(path, "wb") as fh:
            fh.write(img.astype(np.uint8).tobytes())


if __name__ == "__main__":
    main()
