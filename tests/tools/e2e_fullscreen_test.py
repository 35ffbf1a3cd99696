#!/usr/bin/env python3
"""A full-screen show end to end: under Xvfb, where no window manager acts on a request for full
screen, the player's window still covers the whole screen, and the slide is scaled to it.
Arguments: the folder of the built tools and, optionally, one scenario."""
import os
import sys

from e2e_common import DEADLINE, SCREEN, MainRoad, Failure, check, fraction_near, run, scenario, wait_for


@scenario("covers_the_screen")
def covers_the_screen(s):
    folder = s.shows("fullscreen")
    road = MainRoad(s.expect())
    p = s.start(os.path.join(folder, road.expect["files"]["fullscreen"]))
    p.find_window(road.caption)
    width, height = (int(v) for v in SCREEN.split("x")[:2])
    whole = (0, 0, width, height)
    if not wait_for(lambda: p.geometry() == whole, DEADLINE):
        raise Failure(f"the full-screen window lies at {p.geometry()}, not over the screen {whole}")
    # The 1280 x 720 design is laid out over the 16:9 screen: slide 1's background reaches the
    # screen's left corners, and its marker sits at its place scaled to the screen.
    design_w, design_h = road.expect["design"]
    scale = min(width / design_w, height / design_h)
    _, fill = road.slide_region(1, "fill")
    rect, rgb = road.marker(1)
    mx, my = round((rect[0] + rect[2]) / 2 * scale), round((rect[1] + rect[3]) / 2 * scale)
    corners = [(0, 0, 40, 40), (0, height - 40, 40, height)]

    def laid_out(img):
        return (all(fraction_near(img, c, fill) >= 0.9 for c in corners) and
                fraction_near(img, (mx - 20, my - 20, mx + 20, my + 20), rgb) >= 0.9)

    img = p.wait_shot(laid_out, "slide 1 over the whole screen (its background in the corners, its marker in place)")
    check(img.shape[1] == width and img.shape[0] == height, f"the window's picture is {img.shape[1]} x {img.shape[0]}")
    p.focus()
    p.key("Escape")
    code = p.wait_exit(DEADLINE)
    check(code == 0, f"Esc ended the full-screen player with status {code}, expected 0")


if __name__ == "__main__":
    sys.exit(run(__file__))
