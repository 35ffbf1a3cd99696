#!/usr/bin/env python3
"""Playing end to end beyond the forms of the show: a start position from the command line, and a
show opened from a show's object and left again through the run stack. vykviewer runs under
Xvfb; what it shows is read back from its window. Arguments: the folder of the built tools and,
optionally, one scenario."""
import os
import sys

from e2e_common import DEADLINE, MainRoad, centre, check, fraction_near, open_mainroad, run, scenario


@scenario("start_at_slide")
def start_at_slide(s):
    folder = s.shows("mainroad")
    road = MainRoad(s.expect())
    # "-slide 4" starts at slide 4 (a cut), "-time 13000" inside it: the first slide on screen is
    # slide 4, never slide 1.
    for args in (["-slide", "4"], ["-time", "13000"]):
        p = s.start(os.path.join(folder, road.expect["files"]["mainroad"]), *args)
        p.find_window(road.caption)
        img = p.wait_shot(lambda img: road.shown_slide(img) != 0, f"a slide on screen with {args}")
        check(road.shows_slide(img, 4), f"with {args} the first slide shown is {road.describe(img)}, expected slide 4")
        p.focus()
        p.key("Escape")
        check(p.wait_exit(DEADLINE) == 0, f"Esc did not end the player started with {args} with status 0")


@scenario("show_from_show_and_back")
def show_from_show_and_back(s):
    p, road = open_mainroad(s, "runshow")
    p.focus()
    p.key("space")
    # The marker box of slide 1 opens the other show, which comes back when it is closed.
    p.click(*centre(road.marker(1)[0]))
    other = "Other Road"
    p.find_window(other)
    grey = (0x40, 0x40, 0x40)
    full = (0, 0, *road.expect["design"])
    p.wait_shot(lambda img: fraction_near(img, full, grey) >= 0.9 or
                fraction_near(img, full, (0x80, 0x80, 0x80)) >= 0.9, "the other show's slides")
    p.key("Escape")
    # Closed by an action, the other show gives way to the main road at the slide it left.
    p.find_window(road.caption)
    p.wait_slide(road, 1, "slide 1 of the main road after closing the other show")
    check(p.running(), "closing the other show ended the player")
    p.focus()
    p.key("Escape")
    code = p.wait_exit(DEADLINE)
    check(code == 0, f"Esc on the main road ended the player with status {code}, expected 0")


if __name__ == "__main__":
    sys.exit(run(__file__))
