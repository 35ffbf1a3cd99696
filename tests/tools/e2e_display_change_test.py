#!/usr/bin/env python3
"""The player while the desk changes under it, as on a presenter's laptop: Xorg with the dummy
driver and two outputs (tests/tools/xorg_session.py), the laptop's panel DUMMY0 (the primary,
1920 x 1080 at 0,0) and a projector DUMMY1 (1920 x 1080 right of it), changed with xrandr while a
show plays, without a window manager and under openbox:
  - a full-screen show follows the panel through 1920 x 1080 -> 1024 x 768 -> 1366 x 768 -> back,
    each time covering the screen and laid out for it: a slide fitted, the bands black, the
    navigation bar at the screen's bottom edge; the log says each new desk in one line;
  - a 1280 x 720 window when the screen drops to 1024 x 768 is fitted onto it (not left with its
    foot and its right side off the screen); Alt+Enter then covers the 1024 x 768 screen, and
    Alt+Enter again gives the window back, wholly on the screen;
  - a full-screen show on the projector ("-display 2") goes full screen on the panel when the
    projector is switched off, and Alt+Enter then gives a window of the show's size on the panel.
Each scenario sets the desk it starts on, and waits for window states and shots, never for a
time. Skipped, with the reason, where the server cannot start. Arguments: the folder of the built
tools and, optionally, one scenario and "--wm NAME" (see e2e_common.py); ctest runs the whole
table at once, tools.e2e_display_change."""
import os
import subprocess
import sys

import testshow_media as media
from e2e_common import (DEADLINE, Failure, MainRoad, check, client_rect, fraction_near, outer_rect, placed, run,
                        scenario, wait_for, wait_placed)
from xorg_session import Monitor, listed_monitors, modeline

# The whole table runs on one Xorg server, as one test (tests/tools/CMakeLists.txt).
ONE_SESSION = True
PANEL = Monitor(0, 0, 1920, 1080)
PROJECTOR = Monitor(1920, 0, 1920, 1080)
# The modes the panel goes through; the dummy driver lists 1024 x 768 of its own, not 1366 x 768.
MODES = ((1024, 768), (1366, 768), (1920, 1080))
# "opt_scr_hidercolor" is not set: the bands are black.
BAND = (0, 0, 0)
# The modes made on the server so far (set_desk).
_MODE_MADE = []


def xrandr(*args):
    r = subprocess.run(["xrandr", *[str(a) for a in args]], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise Failure(f"xrandr {' '.join(str(a) for a in args)} failed ({r.returncode}): {r.stderr.strip()}")


def set_desk(panel=(1920, 1080), projector=False):
    """The panel in the mode `panel` and the projector on right of it, or off (the screen then the
    panel's size); waits until the server lists that desk."""
    w, h = panel
    if not _MODE_MADE:
        # The mode the dummy driver lacks, made once on this run's server.
        xrandr("--newmode", *modeline(1366, 768).replace('"', "").split())
        xrandr("--addmode", "DUMMY0", "1366x768")
        _MODE_MADE.append("1366x768")
    if projector:
        xrandr("--output", "DUMMY0", "--mode", f"{w}x{h}", "--pos", "0x0", "--primary",
               "--output", "DUMMY1", "--mode", "1920x1080", "--pos", f"{w}x0")
        want = [Monitor(0, 0, w, h), Monitor(w, 0, 1920, 1080)]
    else:
        xrandr("--output", "DUMMY1", "--off", "--output", "DUMMY0", "--mode", f"{w}x{h}", "--pos", "0x0",
               "--primary", "--fb", f"{w}x{h}")
        want = [Monitor(0, 0, w, h)]
    if not wait_for(lambda: listed_monitors(os.environ["DISPLAY"]) == want):
        raise Failure(f"the server lists {listed_monitors(os.environ['DISPLAY'])}, not the desk {want}")



def inside(rect, area):
    return rect[0] >= area[0] and rect[1] >= area[1] and rect[2] <= area[2] and rect[3] <= area[3]


def of_shape(client, design):
    """The client area has the design's shape (to a pixel of rounding)."""
    (dw, dh), (w, h) = design, client[2:]
    return abs(w * dh - h * dw) <= max(dw, dh)


def wait_laid_out(p, road, size):
    """Waits until the full-screen window of size (width, height) shows a slide fitted into it,
    the bands the show's shape leaves black and, once the pointer moves, the bar's 'forward'
    button at the bottom edge, centred. Only the places looked at are read."""
    w, h = size
    left, top, right, bottom = road.show_in_view(size)
    bar, points = road.navbar_in_view(size)
    forward = points["forward"]
    k = road.expect["navbar"]["actions"].index("forward")
    normal, hover = media.state_color(k, 0), media.state_color(k, 1)
    spot = (forward[0] - 6, forward[1] - 6, forward[0] + 6, forward[1] + 6)
    # Above and below the show (beside the bar), and left and right of it (above the bar).
    bands = [b for b in [(0, 2, w, top - 2), (0, bottom + 2, bar[0] - 2, h), (bar[2] + 2, bottom + 2, w, h),
                         (2, 0, left - 2, bar[1] - 2), (right + 2, 0, w - 2, bar[1] - 2)]
             if b[2] > b[0] and b[3] > b[1]]
    markers = [road.to_view(road.marker(n)[0], size) for n in range(1, len(road.slides) + 1)]
    nudge = [0]

    def laid_out(img):
        # The bar shows while the pointer moves (it hides a few seconds after).
        nudge[0] = 1 - nudge[0]
        p.move(w // 2 + nudge[0], h // 2)
        return (img.shape[1] == w and img.shape[0] == h and road.shows_a_slide_in_view(img, size) and
                max(fraction_near(img, spot, normal), fraction_near(img, spot, hover)) >= 0.9 and
                all(fraction_near(img, b, BAND) >= 0.99 for b in bands))
    p.wait_shot(laid_out, f"a slide fitted into {w} x {h}, the bands black and the bar's 'forward' at {forward}",
                seconds=2 * DEADLINE, parts=markers + [spot] + bands)


@scenario("full_screen_follows_each_mode", window_managers=True)
def full_screen_follows_each_mode(s):
    set_desk()
    folder = s.shows("fullscreen")
    road = MainRoad(s.expect())
    p = s.start(os.path.join(folder, road.expect["files"]["fullscreen"]))
    p.find_window(road.caption)
    for n, size in enumerate(((1920, 1080),) + MODES):
        if n > 0:
            set_desk(size)
        whole = (0, 0) + size
        wait_placed(s, p, lambda c, f: client_rect(c) == whole, f"full screen over the {size[0]} x {size[1]} screen")
        wait_laid_out(p, road, size)
        if n > 0:
            # One line for each desk followed. The player reads the desk as it is when it takes
            # the server's reports in, and a window manager may have fitted the window to the
            # screen before it did: the next mode waits for this one's line, or a busy player
            # would take two changes in at once and say only the second.
            w, h = size
            said = f"The display changed: 1 monitor, 1: {w} x {h} at 0, 0 (primary); the desktop {w} x {h}"
            if not wait_for(lambda: said in p.log()):
                raise Failure(f"the log does not say {said!r}")
    check(p.running(), "the player ended while the screen changed")


@scenario("a_window_when_the_screen_drops", window_managers=True)
def a_window_when_the_screen_drops(s):
    set_desk()
    folder = s.shows("mainroad")
    road = MainRoad(s.expect())
    design = tuple(road.expect["design"])
    p = s.start(os.path.join(folder, road.expect["files"]["mainroad"]))
    p.find_window(road.caption)
    p.wait_show(road)
    wait_placed(s, p, lambda c, f: tuple(c[2:]) == design, f"a {design[0]} x {design[1]} window")
    set_desk((1024, 768))
    screen = (0, 0, 1024, 768)
    # Too large for the screen now, frame and all: fitted into it, the show's shape kept.
    client, _ = wait_placed(s, p, lambda c, f: inside(outer_rect(c, f), screen) and of_shape(c, design),
                            "the window fitted wholly onto the 1024 x 768 screen")
    p.wait_shot(lambda img: road.shows_a_slide_in_view(img, tuple(client[2:])), "a slide fitted into the smaller window")
    p.focus()
    p.key("alt+Return")
    wait_placed(s, p, lambda c, f: client_rect(c) == screen, "Alt+Enter: full screen over the 1024 x 768 screen")
    wait_laid_out(p, road, (1024, 768))
    p.focus()
    p.key("alt+Return")
    wait_placed(s, p, lambda c, f: client_rect(c) != screen and inside(outer_rect(c, f), screen) and of_shape(c, design),
                "Alt+Enter again: the window wholly on the 1024 x 768 screen")
    check(p.running(), "the player ended while the screen changed")


@scenario("full_screen_on_a_projector_switched_off", window_managers=True)
def full_screen_on_a_projector_switched_off(s):
    set_desk(projector=True)
    folder = s.shows("fullscreen")
    road = MainRoad(s.expect())
    design = tuple(road.expect["design"])
    p = s.start(os.path.join(folder, road.expect["files"]["fullscreen"]), "-display", "2")
    p.find_window(road.caption)
    wait_placed(s, p, lambda c, f: client_rect(c) == PROJECTOR.rect, f"full screen on the projector {PROJECTOR.rect}")
    set_desk(projector=False)
    wait_placed(s, p, lambda c, f: client_rect(c) == PANEL.rect, f"full screen on the panel {PANEL.rect}")
    wait_laid_out(p, road, (PANEL.width, PANEL.height))
    p.focus()
    p.key("alt+Return")
    wait_placed(s, p, lambda c, f: tuple(c[2:]) == design and inside(outer_rect(c, f), PANEL.rect),
                f"Alt+Enter: a {design[0]} x {design[1]} window wholly on the panel {PANEL.rect}")
    check(p.running(), "the player ended while the projector went")


if __name__ == "__main__":
    sys.exit(run(__file__, monitors=(PANEL, PROJECTOR), window_managers=("openbox",)))
