#!/usr/bin/env python3
"""Reference colours and boxes of the control toolkit's styles, computed with numpy.

control_styles.py OUT   writes into folder OUT:
  fields.txt      one line "<palette>.<field>=AARRGGBB" per colour field of the control styles
                  of the built-in style text ("light" and "dark")
  box_85x26.bgra  the light button's plain box at 85 x 26 (fill #E1E1E1, a frame of one pixel
                  in #ADADAD), rows top down, pixels as the bytes blue, green, red, alpha

A palette position x gives per channel (blue, green, red, alpha) lo + rint(float32(hi - lo) *
float32(x)), rounded half to even and clamped to 0..255. A linear blend of a and b by w (of 256)
is a + (w * (b - a)) / 256 per channel, the division truncating toward zero.
"""
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np  # noqa: E402

PALETTES = {
    "light": {"min": "#F0F0F0", "max": "#101010", "selfone": "#1080C0", "selcolor": "#F0F0F0",
              "3DLight": "0.8", "3DHiLight": "0.7", "3DShadow": "0.4", "3DDkShadow": "0.3"},
    "dark": {"min": "#383838", "max": "#F0F0F0", "selfone": "#0078d7", "selcolor": "#F0F0F0",
             "3DLight": "0.8", "3DHiLight": "0.7", "3DShadow": "0.4", "3DDkShadow": "0.3"},
}


def channels(c):
    return np.array([(c >> s) & 0xFF for s in (0, 8, 16, 24)], dtype=np.int64)


def pack(ch):
    return int(sum(int(v) << s for v, s in zip(ch, (0, 8, 16, 24))))


def hex_colour(text):
    return 0xFF000000 | int(text[1:7], 16)


def palette_colour(pal, x):
    lo = channels(hex_colour(pal["min"]))
    hi = channels(hex_colour(pal["max"]))
    prod = (hi - lo).astype(np.float32) * np.float32(x)
    v = lo.astype(np.float32) + np.rint(prod)
    return pack(np.clip(v, 0, 255).astype(np.int64))


def colour(pal, text):
    if text.startswith("#"):
        return hex_colour(text)
    try:
        return palette_colour(pal, float(text))
    except ValueError:
        return colour(pal, pal[text])


def lerp(a, b, w, with_alpha=True):
    ca, cb = channels(a), channels(b)
    r = [int(x + int((w * (y - x)) / 256)) for x, y in zip(ca, cb)]
    if not with_alpha:
        r[3] = 0
    return pack(r)


def fields(name, pal):
    f = {}
    f["DefBack"] = colour(pal, "0")
    f["TextBack"] = colour(pal, "-0.1")
    f["SelBack"] = colour(pal, "selfone")
    f["DefFrame"] = colour(pal, "1")
    f["TextFrame"] = colour(pal, "0.8")
    f["SelFrame"] = colour(pal, "selcolor")
    for key, field in (("3DLight", "Light3D"), ("3DHiLight", "HiLight3D"), ("3DShadow", "Shadow3D"),
                       ("3DDkShadow", "DkShadow3D")):
        f[field] = colour(pal, pal[key])
    f["InfoBack"] = hex_colour("#FFFFE0")
    f["DlgBack"] = colour(pal, "-0.05")
    dark = sum(channels(hex_colour(pal["min"]))[:3]) // 3 < 128
    f["ShadeColour"] = palette_colour(pal, -0.2 if dark else 0.2)
    f["AccentColour"] = palette_colour(pal, 0.5) if dark else lerp(f["SelBack"], f["DefBack"], 96)
    f["DimFontColor"] = lerp(f["SelBack"], f["DefFrame"], 96, with_alpha=False)
    return f


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "fields.txt"), "w") as fh:
        for name, pal in PALETTES.items():
            for field, value in fields(name, pal).items():
                fh.write("%s.%s=%08X\n" % (name, field, value))
    w, h, t = 85, 26, 1
    box = np.empty((h, w, 4), dtype=np.uint8)
    box[:, :] = (0xE1, 0xE1, 0xE1, 0xFF)
    frame = (0xAD, 0xAD, 0xAD, 0xFF)
    box[:t, :] = frame
    box[h - t:, :] = frame
    box[:, :t] = frame
    box[:, w - t:] = frame
    with open(os.path.join(out, "box_85x26.bgra"), "wb") as fh:
        fh.write(box.tobytes())


if __name__ == "__main__":
    main()
