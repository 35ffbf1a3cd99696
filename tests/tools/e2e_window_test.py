#!/usr/bin/env python3
"""The player's window as users meet it, without a window manager and under each one of
xvfb_session.WINDOW_MANAGERS (openbox, IceWM), which frame the window after the player asked
for its size:
  - a windowed start: the main-road show (1280 x 720, bordered) opens with a client area of
    1280 x 720, and the first picture of slide 1 shows the design unscaled (the marker's edges
    where the design has them); a show wider than the screen opens at the largest size of its
    shape that fits the screen with the frame, the frame centred on the screen;
  - two Alt+Enter round trips: full screen over the whole screen, and back to the client area
    it had, in size and place, the picture unscaled again;
  - the window manager's close (asked of the window manager, as a taskbar asks; without one,
    its close request sent directly): the player ends with status 0, and the log says that
    the window manager closed the window;
  - a click on the slide's button while another program's window is active runs the button's
    action at once (the click that activates the window also acts).
Arguments: the folder of the built tools and, optionally, one scenario and "--wm NAME" (see
e2e_common.py)."""
import os
import subprocess
import sys

from e2e_common import (SCENARIO_TIMEOUT, SCREEN, Failure, MainRoad, check, fraction_near, hex_rgb, open_mainroad,
                        pause_on_slide_1, placed, run, scenario, wait_for, xdo)

# The log's line when the window manager asks the main window to close.
WM_CLOSE_LINE = 'The window manager asked to close the window "{caption}"'
# How far from an edge of the marker the bands lie that show it sharp at its place: a picture
# scaled by the 27 rows a window manager's title bar takes from 720 moves the marker's lower
# edge by 12 rows, one scaled to fit the smaller client by 6 columns.
EDGE_GAP = 2
EDGE_BAND = 4


def marker_bands(road):
    """(inside, outside) rectangles along the marker's right and bottom edges, in design
    pixels."""
    left, top, right, bottom = road.slide_entry(1, "marker")["bounds"]
    inside = [(right - EDGE_GAP - EDGE_BAND, top + 20, right - EDGE_GAP, bottom - 20),
              (left + 20, bottom - EDGE_GAP - EDGE_BAND, right - 20, bottom - EDGE_GAP)]
    outside = [(right + EDGE_GAP, top + 20, right + EDGE_GAP + EDGE_BAND, bottom - 20),
               (left + 20, bottom + EDGE_GAP, right - 20, bottom + EDGE_GAP + EDGE_BAND)]
    return inside, outside


def unscaled(road, img, n=1):
    """True when img is the design's size and shows slide n's marker with its edges where the
    design puts them (every slide's marker lies in the same place): a squashed, shrunk or
    letterboxed picture moves them."""
    if (img.shape[1], img.shape[0]) != tuple(road.expect["design"]):
        return False
    rgb = hex_rgb(road.slide_entry(n, "marker")["color"])
    inside, outside = marker_bands(road)
    return (all(fraction_near(img, r, rgb) >= 0.95 for r in inside) and
            all(fraction_near(img, r, rgb) <= 0.05 for r in outside))


def fitted(design, frame):
    """The client area the player asks for a bordered show of `design` with `frame` around it
    on the screen: the design's size, or the largest of its shape that fits with the frame;
    the whole centred on the screen."""
    area_w, area_h = (int(v) for v in SCREEN.split("x")[:2])
    left, right, top, bottom = frame
    width, height = design
    if width + left + right > area_w or height + top + bottom > area_h:
        scale = min((area_w - left - right) / width, (area_h - top - bottom) / height)
        width, height = round(width * scale), round(height * scale)
    return ((area_w - width - left - right) // 2 + left, (area_h - height - top - bottom) // 2 + top, width, height)


def near(a, b, slack=1):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


def wait_fitted(s, p, design, what):
    """Waits until the client area lies where the player puts a bordered show of `design` once
    the frame around it is known (fitted()); the client area then."""
    last = [None]

    def there():
        last[0] = placed(s, p)
        return near(last[0][0], fitted(design, last[0][1]))
    if not wait_for(there):
        client, frame = last[0]
        raise Failure(f"{what}: the client area lies at {client} with a frame of {frame}, expected "
                      f"{fitted(design, frame)}")
    return last[0][0]


@scenario("windowed_start", window_managers=True)
def windowed_start(s):
    folder = s.shows("mainroad")
    road = MainRoad(s.expect())
    design = tuple(road.expect["design"])
    p = s.start(os.path.join(folder, road.expect["files"]["mainroad"]))
    p.find_window(road.caption)
    # Every shot until a slide's marker shows (slide 1's, unless the show passed it before its
    # window was seen); the first that shows one must show it unscaled (the drawing surface
    # follows the client area from the first frame on).
    first = p.wait_show(road, "a slide's marker")
    s.shots["first"] = first
    check((first.shape[1], first.shape[0]) == design,
          f"the window's client area is {first.shape[1]} x {first.shape[0]}, expected {design[0]} x {design[1]}")
    check(unscaled(road, first, road.shown_slide(first)),
          f"the first picture of {road.describe(first)} is scaled: the marker's edges are not at their place")
    # The size stays: a window manager's frame goes around the client, it takes nothing of it.
    pause_on_slide_1(p, road)
    check(p.geometry()[2:] == design, f"the client area is {p.geometry()[2:]} once paused")
    check(unscaled(road, p.shot("paused")), "the paused picture is scaled")
    p.stop()
    # A show wider than the screen: first placed before the window manager framed the window,
    # then shrunk and moved once the frame is known, the frame ends on the screen, centred (a
    # window manager that keeps windows on the screen must not have moved it on the way).
    wide = (2400, 900)
    desc = {"main": {"minorversion": 34, "opt_scr_full": 0, "opt_withoutborder": 0, "opt_scr_width": wide[0],
                     "opt_scr_height": wide[1], "opt_scr_caption": "Wide", "opt_repeat": "stop"},
            "slides": [{"duration": 60000, "objects": [{"type": "Box", "keys": {
                "Size": "%d,%d" % wide, "FitMode": "None", "Color1": "#FFFFFF"}}]}]}
    p = s.start(s.make_show(desc, "wide.vykav"))
    p.find_window("Wide")
    wait_fitted(s, p, wide, "the wide show")


@scenario("alt_enter_round_trips", window_managers=True)
def alt_enter_round_trips(s):
    p, road = open_mainroad(s)
    design = tuple(road.expect["design"])
    pause_on_slide_1(p, road)
    # Under a window manager the player moves its window once the frame is known: the window
    # to come back to is the one placed so (the design's size, centred with its frame).
    before = wait_fitted(s, p, design, "before full screen")
    check(before[2:] == design, f"the client area is {before[2:]} before full screen, expected {design}")
    screen = (0, 0) + tuple(int(v) for v in SCREEN.split("x")[:2])
    for trip in (1, 2):
        for want, what in ((screen, "full screen"), (before, "back in the window")):
            p.focus()
            p.key("alt+Return")
            if not wait_for(lambda: placed(s, p)[0] == want):
                raise Failure(f"round trip {trip}, {what}: the client area lies at {placed(s, p)[0]}, "
                              f"expected {want}")
        p.wait_shot(lambda img: unscaled(road, img), f"slide 1 unscaled after round trip {trip}")
    check(p.running(), "the player ended during the round trips")


@scenario("window_manager_close", window_managers=True)
def window_manager_close(s):
    p, road = open_mainroad(s)
    # Under a window manager, it is asked to close the window (it then sends the window its
    # close request); without one, the request goes to the window directly.
    xclose = os.path.join(s.tools, "xclose")
    args = [xclose, "--ask-wm", p.window] if s.wm else [xclose, p.window]
    subprocess.run(args, check=True, timeout=30)
    status = p.wait_exit()
    check(status == 0, f"the player ended with status {status} after the window manager's close, expected 0")
    line = WM_CLOSE_LINE.format(caption=road.caption)
    check(line in p.log(), f"the log does not say {line!r}")


@scenario("click_on_an_inactive_window_acts", window_managers=True)
def click_on_an_inactive_window_acts(s):
    p, road = open_mainroad(s)
    pause_on_slide_1(p, road)
    # Another program's window, small and in the screen's corner (away from the player's
    # centred window), takes the focus. It stays up as long as the scenario may run (the
    # session ends it).
    other = s.start("--title", "other program", "--seconds", str(int(SCENARIO_TIMEOUT)), log=False,
                    program=os.path.join(s.tools, "formecho"))
    window = other.find_window("other program")
    xdo("windowsize", window, 200, 120)
    xdo("windowmove", window, 0, 0)
    xdo("windowactivate" if s.wm else "windowfocus", "--sync", window)
    check(p.running(), "the player ended when another window took the focus")
    # One click on the slide's button: it activates the player's window and goes on to slide 2
    # (the show is paused: nothing else gets it there).
    button = road.slide_entry(1, "next")
    p.click(*button["center"])
    p.wait_slide(road, 2, "slide 2 after one click on the inactive window's button")


if __name__ == "__main__":
    sys.exit(run(__file__))
