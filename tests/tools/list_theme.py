#!/usr/bin/env python3
"""Reference pictures of a frame list's item backgrounds, computed with numpy.

list_theme.py OUT   writes into folder OUT, for each palette ("light", "dark") and look
(0 unfocused, 1 focused), list_<palette>_<look>.bgra: a list of 120 x 180 pixels, rows top
down, pixels as the bytes blue, green, red, alpha. The list is filled with the text background
and holds, from the top, items of 20 pixels in the states
  none, selected, selected, active and selected, none, disabled, none,
then a divider of automatic height (margins 3 + 3, two lines between) and one more item (none).

An item's colours: a disabled item takes the text font with the "3DLight" colour as text and
its own background as frame; an item neither active nor selected is not painted; otherwise the
selection font (focused) or the text font whose background is averaged with "3DShadow"
(unfocused), the background averaged once more with the text background when the item is not
the active one, and the frame a quarter of the way (64 of 256) from the background to the text
colour. The item is filled; when the frame differs from the fill, its outline is drawn: the top
row only under an item neither active nor selected, the side columns and the bottom row always.
The divider's two lines run from x 6 to 114 at rows 3 and 4 of the divider, in the palette
positions -0.2 and 0.5 (dark) or 0.4 and -0.1 (light).
"""
import os
import sys

import system_python  # noqa: E402

system_python.require("numpy")
import numpy as np  # noqa: E402

from control_styles import PALETTES, channels, colour, palette_colour  # noqa: E402

W, H, ROW = 120, 180, 20
STATES = [0, 2, 2, 3, 0, "disabled", 0]


def average(a, b):
    return (channels(a) + channels(b)) // 2


def lerp64(a, b):
    return np.array([int(x + int((64 * (y - x)) / 256)) for x, y in zip(a, b)], dtype=np.int64)


def item_colours(pal, focused, state):
    """(background, frame) as channel arrays, or None when the item is not painted."""
    text_back = colour(pal, "-0.1")
    text_colour = colour(pal, "1")
    if state == "disabled":
        back = channels(text_back)
        return back, back
    if state & 3 == 0:
        return None
    if focused:
        back, fore = channels(colour(pal, "selfone")), channels(colour(pal, "selcolor"))
    else:
        back, fore = average(text_back, colour(pal, pal["3DShadow"])), channels(text_colour)
    if state & 1 == 0:
        back = (back + channels(text_back)) // 2
    return back, lerp64(back, fore)


def picture(name, pal, focused):
    img = np.zeros((H, W, 4), dtype=np.uint8)
    img[:, :] = channels(colour(pal, "-0.1"))[:4]
    img[:, :, 3] = 255
    prev = 0
    y = 0
    for state in STATES:
        c = item_colours(pal, focused, state)
        if c is not None:
            back, frame = c
            img[y:y + ROW, :, :3] = back[:3]
            if not np.array_equal(back[:3], frame[:3]):
                top = y
                if prev == "disabled" or prev & 3 == 0:
                    img[y, :, :3] = frame[:3]
                    top = y + 1
                img[top:y + ROW - 1, 0, :3] = frame[:3]
                img[top:y + ROW - 1, W - 1, :3] = frame[:3]
                img[y + ROW - 1, :, :3] = frame[:3]
        prev = state
        y += ROW
    dark = name == "dark"
    first = channels(palette_colour(pal, -0.2 if dark else 0.4))
    second = channels(palette_colour(pal, 0.5 if dark else -0.1))
    img[y + 3, 6:W - 6, :3] = first[:3]
    img[y + 4, 6:W - 6, :3] = second[:3]
    return img


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, pal in PALETTES.items():
        for focused in (0, 1):
            with open(os.path.join(out, "list_%s_%d.bgra" % (name, focused)), "wb") as fh:
                fh.write(picture(name, pal, focused).tobytes())


if __name__ == "__main__":
    main()
