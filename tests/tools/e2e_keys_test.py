#!/usr/bin/env python3
"""The player's keys end to end: vykviewer plays the main-road show in a window under Xvfb and
gets its keys from xdotool; what it shows is read back from the window (each slide has a marker
region of a colour of its own). Arguments: the folder of the built tools and, optionally, one
scenario."""
import sys
import time

from e2e_common import DEADLINE, changed_share, check, fraction_near, open_mainroad, pause_on_slide_1, run, scenario

# How long a paused window must hold still to count as paused: longer than what is left of
# slide 1, which lasts 4 s.
HOLD_SECONDS = 4.5


@scenario("space_pauses_and_resumes")
def space_pauses_and_resumes(s):
    p, road = open_mainroad(s)
    paused = pause_on_slide_1(p, road)
    # Paused, nothing moves, even past the time slide 1 would have ended.
    time.sleep(HOLD_SECONDS)
    later = p.shot("paused-later")
    check(changed_share(later, paused) == 0.0 and road.shows_slide(later, 1),
          f"the paused window changed ({road.describe(later)}, {changed_share(later, paused):.1%} of it)")
    # Space again resumes: the show goes on to slide 2.
    p.key("space")
    p.wait_slide(road, 2, "slide 2 after resuming")


@scenario("navigation_keys")
def navigation_keys(s):
    p, road = open_mainroad(s)
    # From slide 1 (the show may have passed it before its window was seen): paused there, then
    # Space resumes and Right comes right after it, both taken in turn.
    pause_on_slide_1(p, road)
    p.key("space")
    last = len(road.slides)
    # Each key goes to its slide and play goes on from there.
    for key, n in (("Right", 2), ("End", last), ("Home", 1), ("Right", 2)):
        p.key(key)
        p.wait_slide(road, n, f"slide {n} after {key}")
    # Slide 2 holds at its pause point (its animations stop); Right continues into slide 3, and
    # Left from there goes back to slide 2.
    p.wait_still()
    for key, n in (("Right", 3), ("Left", 2)):
        p.key(key)
        p.wait_slide(road, n, f"slide {n} after {key}")
    check(p.running(), "the player ended during the navigation")


@scenario("help_and_escape")
def help_and_escape(s):
    p, road = open_mainroad(s)
    # On slide 1, playing: paused there first (the show may have passed it before its window was
    # seen), Space resumes and F1 comes right after it; the dialog holds the show.
    pause_on_slide_1(p, road)
    p.key("space", "F1")
    p.wait_shot(road.shows_help, "the help dialog after F1")
    # Esc closes the dialog only; the player goes on. The dialog has faded out when the marker
    # it covered in part shows its own colour again.
    p.key("Escape")
    rect, rgb = road.marker(1)
    help_left, help_top = road.dialog("help")[0][:2]
    covered = (max(rect[0], help_left), max(rect[1], help_top), rect[2], rect[3])
    p.wait_shot(lambda img: fraction_near(img, covered, rgb, tolerance=8) >= 0.99,
                "slide 1's marker clear of the help dialog after Esc")
    check(p.running(), "the first Esc (closing help) ended the player")
    p.key("Escape")
    code = p.wait_exit(DEADLINE)
    check(code == 0, f"Esc ended the player with status {code}, expected 0")


if __name__ == "__main__":
    sys.exit(run(__file__))
