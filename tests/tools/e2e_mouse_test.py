#!/usr/bin/env python3
"""The player's mouse end to end: vykviewer plays the main-road show in a window under Xvfb;
xdotool moves, clicks and turns the wheel; what the player shows is read back from the window
(each slide has a marker region of a colour of its own), what it prints from the BMP handed to
the stand-in `lp`. Arguments: the folder of the built tools and, optionally, one scenario."""
import sys
import time

from e2e_common import (DEADLINE, Failure, centre, check, fraction_near, hex_rgb, mean_difference, open_mainroad, read_image,
                        region, run, scenario, wait_for)
import numpy as np

# How long a paused window must hold still to count as paused: longer than a slide.
HOLD_SECONDS = 4.5


def pause_on_slide_1(p, road):
    """Pauses the show as soon as slide 1 is on screen, so that nothing moves on its own."""
    p.focus()
    p.key("space")
    img = p.wait_still()
    check(road.shows_slide(img, 1), f"paused on {road.describe(img)}, expected slide 1")
    return img


@scenario("themed_button_hover_and_click")
def themed_button_hover_and_click(s):
    p, road = open_mainroad(s)
    button = road.expect["nextslide"]
    sample = tuple(button["sample_rect"])
    normal, hover = hex_rgb(button["normal"]), hex_rgb(button["hover"])
    # Paused, so that slide 1 stays while the pointer moves onto its button.
    still = pause_on_slide_1(p, road)
    check(fraction_near(still, sample, normal) >= 0.8, "the button does not show its normal image")
    p.move(*centre(button["rect"]))
    p.wait_shot(lambda img: fraction_near(img, sample, hover) >= 0.8, "the button's hover image under the pointer")
    p.click(*centre(button["rect"]))
    p.wait_slide(road, 2, "slide 2 after a click on the button")


@scenario("right_click_opens_help")
def right_click_opens_help(s):
    p, road = open_mainroad(s)
    p.focus()
    p.click(*road.expect["empty_point"], button=3)
    p.wait_shot(road.shows_help, "the help dialog after a right click on empty space")


@scenario("wheel_steps_forward")
def wheel_steps_forward(s):
    p, road = open_mainroad(s)
    pause_on_slide_1(p, road)
    point = road.expect["empty_point"]
    # Eight steps away from the user go back 700 ms each, and stop short of the start: the
    # position is then below 700 ms.
    p.click(*point, button=4, repeat=8)
    # Eight steps toward the user: 5600 ms on, inside slide 2, still paused.
    p.click(*point, button=5, repeat=8)
    img = p.wait_slide(road, 2, "slide 2 after eight wheel steps")
    later = p.wait_still()
    check(road.shows_slide(later, 2) and mean_difference(later, img) <= 1.0,
          f"after the wheel steps the window went on to {road.describe(later)}, expected slide 2 held")


def bar_button(road, name):
    return centre(road.expect["navbar"]["buttons"][name])


@scenario("navbar_navigation")
def navbar_navigation(s):
    p, road = open_mainroad(s)
    pause_on_slide_1(p, road)
    # Paused, each jump lands on the slide fully shown and stays there.
    for name, n in (("forward", 2), ("forward", 3), ("backward", 2)):
        p.click(*bar_button(road, name))
        p.wait_slide(road, n, f"slide {n} after the bar's {name!r}")
    # "pause" resumes; "home" then plays the show from its start (paused, it would stay on the
    # blank slide slide 1 dissolves in from).
    p.click(*bar_button(road, "pause"))
    p.click(*bar_button(road, "home"))
    p.wait_slide(road, 1, "slide 1 after the bar's 'pause' and 'home'")
    # "pause" again holds slide 1.
    p.click(*bar_button(road, "pause"))
    held = p.wait_still()
    check(road.shows_slide(held, 1), f"the bar's 'pause' held {road.describe(held)}, expected slide 1")
    time.sleep(HOLD_SECONDS)
    later = p.shot("after-pause")
    check(mean_difference(later, held) <= 1.0, f"the show went on after the bar's 'pause' ({road.describe(later)})")


@scenario("navbar_help_and_exit")
def navbar_help_and_exit(s):
    p, road = open_mainroad(s)
    p.click(*bar_button(road, "help"))
    p.wait_shot(road.shows_help, "the help dialog after the bar's 'help'")
    # A second "help" closes the dialog.
    p.click(*bar_button(road, "help"))
    p.wait_shot(lambda img: not road.shows_help(img), "the help dialog closed after a second 'help'")
    p.click(*bar_button(road, "exit"))
    code = p.wait_exit(DEADLINE)
    check(code == 0, f"the bar's 'exit' ended the player with status {code}, expected 0")


@scenario("navbar_print")
def navbar_print(s):
    p, road = open_mainroad(s)
    frame = pause_on_slide_1(p, road)
    s.shots["window"] = frame
    p.click(*bar_button(road, "print"))
    if not wait_for(lambda: s.printed(), DEADLINE):
        raise Failure("lp was not handed a file after the bar's 'print'")
    printed = s.printed()
    check(len(printed) == 1 and printed[0].endswith(".bmp"), f"lp was handed {printed}, expected one BMP")
    bmp = read_image(printed[0])
    s.shots["printed"] = bmp
    check(bmp.shape == frame.shape, f"the printed BMP is {bmp.shape[1]} x {bmp.shape[0]}, "
          f"the window {frame.shape[1]} x {frame.shape[0]}")
    # Outside the bar the print is the frame on screen; where the bar is, it shows the slide.
    bar = tuple(road.expect["navbar"]["rect"])
    mask = np.ones(frame.shape[:2], dtype=bool)
    left, top, right, bottom = bar
    mask[top:bottom, left:right] = False
    diff = np.abs(bmp.astype(np.int32) - frame.astype(np.int32))[mask]
    check(float(diff.mean()) <= 3.0, f"the print differs from the frame outside the bar (mean {diff.mean():.1f})")
    inside = float(np.abs(region(bmp, bar) - region(frame, bar)).mean())
    check(inside >= 8.0, f"the print shows the navigation bar (mean difference in its place {inside:.1f})")
    check(p.running(), "the player ended after printing")


@scenario("video_knob_drag")
def video_knob_drag(s):
    p, road = open_mainroad(s, "videoskin")
    bar = road.expect["videobar"]
    x0, y, x1 = bar["track"]
    duration = road.slide(len(road.slides))["end"]
    # The target: the middle of slide 4, a cut with nothing moving.
    target_ms = (road.slide(4)["start"] + road.slide(4)["end"]) // 2
    target_x = x0 + (x1 - x0) * target_ms // duration
    knob_x, knob_y = centre(bar["knob"])

    def while_held():
        # Held on the track, the show is paused at the position the knob was dragged to.
        still = p.wait_still()
        check(road.shows_slide(still, 4), f"while dragging the window shows {road.describe(still)}, expected slide 4")
        time.sleep(1.0)
        check(mean_difference(p.shot("dragging"), still) <= 1.0, "the show played on while the knob was held")
    p.drag((knob_x, knob_y), (target_x, y), hold=while_held)
    # Released, play resumes from there.
    p.wait_slide(road, 5, "slide 5 after the knob was released")


if __name__ == "__main__":
    sys.exit(run(__file__))
