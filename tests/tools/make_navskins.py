#!/usr/bin/env python3
"""Pictures of the navigation-bar skins of the viewer tests, drawn with ImageMagick.

make_navskins.py OUT   writes into folder OUT:
  side.png      10 x 36 opaque #204060 (the grid's side cells)
  mid.png       20 x 36: 10 columns #A00000 then 10 columns #00A000 (the buttons' cell, tiled)
  slotbg.png    40 x 30 #808000 at alpha 128 (a slot background)
  btn.png       four 24 x 20 states side by side: #FF0000, #00FF00, #0000FF, #FFFF00
  play.png      four 24 x 20 play states: #FF00FF, #00FFFF, #FFFFFF, #808080
  back.png      20 x 40 opaque #303030 (video background)
  line.png      10 x 8 opaque #C0C0C0 (track line)
  knob.png      12 x 12 opaque #F0F0F0
  normal.png, hover.png, click.png
                seven 32 x 32 cells each (play, pause, sound, mute, backward, forward, exit),
                cell k of strip s the colour #(10 + 30k)(40 + 60s)(200 - 20k)
  notapicture.png  a text file
  grid_bg.raw, grid_nobg.raw
                the expected 112 x 36 picture (rows of blue, green, red, alpha bytes) of the
                tests' grid skin with two buttons in their normal state, with and without the
                background cells, computed with numpy
"""
import os
import subprocess
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np  # noqa: E402


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def over(dst, x, y, w, h, rgba):
    """Straight-alpha "over" of one colour on the block (x, y, w, h) of a float RGBA picture."""
    d = dst[y:y + h, x:x + w]
    sa = rgba[3] / 255.0
    da = d[..., 3] / 255.0
    oa = sa + da * (1 - sa)
    for c in range(3):
        d[..., c] = np.where(oa > 0, (rgba[c] * sa + d[..., c] * da * (1 - sa)) / np.maximum(oa, 1e-9), 0)
    d[..., 3] = oa * 255


def write_grid_expected(out):
    for name, background in (("grid_bg.raw", True), ("grid_nobg.raw", False)):
        img = np.zeros((36, 112, 4))
        if background:
            img[:, 0:10] = (0x20, 0x40, 0x60, 255)
            img[:, 102:112] = (0x20, 0x40, 0x60, 255)
            tile = np.zeros((36, 20, 4))
            tile[:, 0:10] = (0xA0, 0, 0, 255)
            tile[:, 10:20] = (0, 0xA0, 0, 255)
            img[:, 10:102] = np.tile(tile, (1, 5, 1))[:, 0:92]
        for x in (14, 56):
            over(img, x, 3, 40, 30, (0x80, 0x80, 0, 128))
            over(img, x + 8, 8, 24, 20, (255, 0, 0, 255))
        bgra = np.rint(img[..., [2, 1, 0, 3]]).clip(0, 255).astype(np.uint8)
        bgra.tofile(os.path.join(out, name))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    convert("-size", "10x36", "xc:#204060", "PNG32:" + p("side.png"))
    convert("-size", "10x36", "xc:#A00000", "-size", "10x36", "xc:#00A000", "+append", "PNG32:" + p("mid.png"))
    convert("-size", "40x30", "xc:#80800080", "PNG32:" + p("slotbg.png"))
    convert(*sum([["-size", "24x20", "xc:" + c] for c in ("#FF0000", "#00FF00", "#0000FF", "#FFFF00")], []),
            "+append", "PNG32:" + p("btn.png"))
    convert(*sum([["-size", "24x20", "xc:" + c] for c in ("#FF00FF", "#00FFFF", "#FFFFFF", "#808080")], []),
            "+append", "PNG32:" + p("play.png"))
    convert("-size", "20x40", "xc:#303030", "PNG32:" + p("back.png"))
    convert("-size", "10x8", "xc:#C0C0C0", "PNG32:" + p("line.png"))
    convert("-size", "12x12", "xc:#F0F0F0", "PNG32:" + p("knob.png"))
    for s, name in enumerate(("normal", "hover", "click")):
        cells = []
        for k in range(7):
            cells += ["-size", "32x32", "xc:#%02X%02X%02X" % (10 + 30 * k, 40 + 60 * s, 200 - 20 * k)]
        convert(*cells, "+append", "PNG32:" + p(name + ".png"))
    write_grid_expected(out)
    with open(p("notapicture.png"), "w") as f:
        f.write("this is not a picture\n")


if __name__ == "__main__":
    main()
