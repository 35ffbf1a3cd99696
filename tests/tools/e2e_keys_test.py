#!/usr/bin/env python3
"""The player's keys end to end: vykviewer plays the main-road show in a window under Xvfb and
gets its keys from xdotool; what it shows is read back from the window (each slide has a marker
region of a colour of its own). Arguments: the folder of the built tools and, optionally, one
scenario."""
import sys
import time

from e2e_common import DEADLINE, check, mean_difference, open_mainroad, run, scenario

# How long a paused window must hold still to count as paused: longer than what is left of
# slide 1, which lasts 4 s.
HOLD_SECONDS = 4.5


@scenario("space_pauses_and_resumes")
def space_pauses_and_resumes(s):
    p, road = open_mainroad(s)
    p.focus()
    p.key("space")
    paused = p.wait_still()
    check(road.shows_slide(paused, 1), f"paused on {road.describe(paused)}, expected slide 1")
    # Paused, nothing moves, even past the time slide 1 would have ended.
    time.sleep(HOLD_SECONDS)
    later = p.shot("paused-later")
    check(mean_difference(later, paused) <= 1.0 and road.shows_slide(later, 1),
          f"the paused window changed ({road.describe(later)}, mean difference "
          f"{mean_difference(later, paused):.1f})")
    # Space again resumes: the show goes on to slide 2.
    p.key("space")
    p.wait_slide(road, 2, "slide 2 after resuming")


@scenario("navigation_keys")
def navigation_keys(s):
    p, road = open_mainroad(s)
    p.focus()
    last = len(road.slides)
    # Playing: each key goes to its slide and play goes on from there.
    for key, n in (("Right", 2), ("End", last), ("Home", 1)):
        p.key(key)
        p.wait_slide(road, n, f"slide {n} after {key}")
    # Paused on slide 1: Right twice to slide 3 (each fully shown), then Left to slide 2.
    p.key("space")
    for key, n in (("Right", 2), ("Right", 3), ("Left", 2)):
        p.key(key)
        p.wait_slide(road, n, f"slide {n} after {key} (paused)")
    check(p.running(), "the player ended during the navigation")


@scenario("help_and_escape")
def help_and_escape(s):
    p, road = open_mainroad(s)
    p.focus()
    p.key("F1")
    p.wait_shot(lambda img: road.shows_help(img), "the help dialog after F1")
    # Esc closes the dialog only; the player goes on.
    p.key("Escape")
    p.wait_shot(lambda img: not road.shows_help(img), "the help dialog closed after Esc")
    check(p.running(), "the first Esc (closing help) ended the player")
    p.key("Escape")
    code = p.wait_exit(DEADLINE)
    check(code == 0, f"Esc ended the player with status {code}, expected 0")


if __name__ == "__main__":
    sys.exit(run(__file__))
