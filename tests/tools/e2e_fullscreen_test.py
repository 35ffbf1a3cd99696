#!/usr/bin/env python3
"""A full-screen show end to end: under Xvfb, where no window manager acts on a request for full
screen, the player's window still covers the whole screen, and so it does under a window manager
(above IceWM's taskbar too). The screen (1440 x 900) is of another
shape than the 16:9 show: the slide is scaled to its width and centred, the bands above and
below it take the show's band colour, the objects are the design's scaled (a box at its own
size has its four edges at the design's, scaled), and the navigation bar lies at the screen's
bottom edge, centred, where a click on its buttons is taken. Arguments: the folder of the built
tools and, optionally, one scenario."""
import os
import sys

import testshow_media as media
from e2e_common import (DEADLINE, MainRoad, Failure, check, drawn_edges, fraction_near, pause_on_slide_1, run, scenario,
                        wait_for)

SCREEN = "1440x900x24"
# "opt_scr_hidercolor" is not set: the bands are black.
BAND = (0, 0, 0)


@scenario("covers_the_screen", window_managers=True)
def covers_the_screen(s):
    folder = s.shows("fullscreen")
    road = MainRoad(s.expect())
    p = s.start(os.path.join(folder, road.expect["files"]["fullscreen"]))
    p.find_window(road.caption)
    width, height = (int(v) for v in SCREEN.split("x")[:2])
    size = (width, height)
    whole = (0, 0, width, height)
    if not wait_for(lambda: p.geometry() == whole, DEADLINE):
        raise Failure(f"the full-screen window lies at {p.geometry()}, not over the screen {whole}")
    # Held on slide 1 once the show plays (keys and wheel steps taken while it is still being
    # opened are undone by the opening): the show may have passed slide 1 before the window was
    # seen, and plays on past it while the shots below are taken. The pointer rests where it
    # was, over the window.
    p.wait_shot(lambda img: road.shows_a_slide_in_view(img, size), "a slide across the screen")
    pause_on_slide_1(p, road, at_rest=True, view=size)
    # The 1280 x 720 design is laid out across the screen's width, centred: slide 1's
    # background reaches the show's left corners, and its marker sits at its place scaled.
    left, top, right, bottom = road.show_in_view(size)
    check(top > 10, f"the show fills the screen's height ({left}, {top}, {right}, {bottom})")
    _, fill = road.slide_region(1, "fill")
    corners = [(left, top + 4, left + 40, top + 44), (left, bottom - 44, left + 40, bottom - 4)]

    def laid_out(img):
        return (all(fraction_near(img, c, fill) >= 0.9 for c in corners) and
                road.shows_slide_in_view(img, 1, size))

    img = p.wait_shot(laid_out, "slide 1 across the screen (its background in the corners, its marker in place)")
    check(img.shape[1] == width and img.shape[0] == height, f"the window's picture is {img.shape[1]} x {img.shape[0]}")
    # The marker, a box at its own size, is the design's scaled: each of its four edges where
    # the design's edge lies on the screen.
    bounds = road.to_view(road.slide_entry(1, "marker")["bounds"], size)
    seen = [None]

    def marker_scaled(img):
        edges = drawn_edges(img, bounds, road.marker(1)[1])
        seen[0] = seen[0] or edges
        return edges is not None and all(abs(a - b) <= 2 for a, b in zip(edges, bounds))

    try:
        p.wait_shot(marker_scaled, f"slide 1's marker with its edges at {bounds}")
    except Failure as e:
        raise Failure(f"{e}; its edges were first seen at {seen[0]}") from None
    # Once the pointer moves, the bar at the bottom edge, centred, its buttons in their colours;
    # both bands in the band colour, under the bar where it reaches into the lower one.
    bar, points = road.navbar_in_view(size)
    forward = points["forward"]
    p.move(width // 2, height // 2)
    p.move(width // 2 + 20, height // 2)
    k = road.expect["navbar"]["actions"].index("forward")
    normal, hover = media.state_color(k, 0), media.state_color(k, 1)
    spot = (forward[0] - 6, forward[1] - 6, forward[0] + 6, forward[1] + 6)
    bands = [(0, 2, width, top - 2), (0, bottom + 2, bar[0] - 2, height), (bar[2] + 2, bottom + 2, width, height)]

    def bar_and_bands(img):
        return (max(fraction_near(img, spot, normal), fraction_near(img, spot, hover)) >= 0.9 and
                all(fraction_near(img, b, BAND) >= 0.99 for b in bands))

    p.wait_shot(bar_and_bands, f"the bar's 'forward' button at {forward} and both bands filled")
    # A click on "forward" as drawn goes to slide 2 (paused, where its dissolve in has ended).
    p.click(*forward)
    p.wait_shot(lambda img: road.shows_slide_in_view(img, 2, size), "slide 2 after a click on the bar's 'forward'")
    p.focus()
    p.key("Escape")
    code = p.wait_exit(DEADLINE)
    check(code == 0, f"Esc ended the full-screen player with status {code}, expected 0")


if __name__ == "__main__":
    sys.exit(run(__file__, SCREEN))
