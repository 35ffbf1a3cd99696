#!/usr/bin/env python3
"""The player on a desk of three monitors (tests/tools/xorg_session.py: Xorg with the dummy
driver; the primary 1920 x 1080 at 0,0, a 1280 x 1024 at 1920,0 and a portrait 1080 x 1920 at
3200,0), without a window manager and under each one of xvfb_session.WINDOW_MANAGERS:
  - "-desktopalign" full screen covers all three monitors, the show fitted into their
    4280 x 1920 bounding box and the navigation bar at its bottom centre;
  - "-desktopalign" in a window: the window lies wholly on monitors, not centred on the
    bounding box where its lower part would be on none;
  - a full-screen start on the portrait monitor ("-display 3") left with Alt+Enter becomes a
    window of the show's shape as wide as that monitor, frame and all, and goes back to full
    screen there;
  - the password prompt of a show started with "-display 2" opens on monitor 2, and so does the
    show's window once the password is typed;
  - "-display 9" says on standard error that no monitor has that number and which one the show
    plays on: the primary, in full screen also after a window manager has ended.
Skipped, with the reason, where the server cannot start. Arguments: the folder of the built
tools and, optionally, one scenario and "--wm NAME" (see e2e_common.py); ctest runs the whole
table at once, tools.e2e_monitors."""
import os
import sys

import testshow_media as media
from e2e_common import (DEADLINE, Failure, MainRoad, check, client_rect, fraction_near, outer_rect, placed, run,
                        scenario, wait_for, wait_placed, xdo)
from xorg_session import THREE_MONITORS
from xvfb_session import WindowManager

# The whole table runs on one Xorg server, as one test (tests/tools/CMakeLists.txt).
ONE_SESSION = True
MONITORS = THREE_MONITORS
DESK = (0, 0, 4280, 1920)
PASSWORD_CAPTION = "Password required"


def inside(rect, area):
    left, top, right, bottom = rect
    return left >= area[0] and top >= area[1] and right <= area[2] and bottom <= area[3]


def on_monitors(rect):
    """True when every pixel of rect lies on one of the monitors: the monitors are top-aligned,
    so each column of rect must be on a monitor at least as tall as rect's bottom."""
    left, top, right, bottom = rect
    if left < DESK[0] or right > DESK[2] or top < 0:
        return False
    return all(bottom <= m.y + m.height for m in MONITORS if m.x < right and left < m.x + m.width)



@scenario("desktopalign_full_screen_covers_every_monitor", window_managers=True)
def desktopalign_full_screen_covers_every_monitor(s):
    folder = s.shows("fullscreen")
    road = MainRoad(s.expect())
    p = s.start(os.path.join(folder, road.expect["files"]["fullscreen"]), "-desktopalign")
    p.find_window(road.caption)
    wait_placed(s, p, lambda client, frame: client_rect(client) == DESK, f"full screen over the desk {DESK}")
    size = (DESK[2], DESK[3])
    # Whichever slide a slow start gets to first: its marker where the design's lies, scaled.
    # Slides made for a view of 3413 x 1920 on the software renderer take a busy machine long.
    # Only the places looked at are read: the whole window is some 25 MB a shot.
    slides = range(1, len(road.slides) + 1)
    markers = [road.to_view(road.marker(n)[0], size) for n in slides]
    p.wait_shot(lambda img: img.shape[1] == size[0] and road.shows_a_slide_in_view(img, size),
                "a slide fitted into the desk's 4280 x 1920", seconds=2 * DEADLINE, parts=markers)
    # Once the pointer moves, the bar at the desk's bottom edge, centred: on this desk below
    # monitor 2, where no monitor shows it (the bar's place is the whole full-screen area's).
    bar, points = road.navbar_in_view(size)
    forward = points["forward"]
    p.move(size[0] // 2, size[1] // 2)
    p.move(size[0] // 2 + 20, size[1] // 2)
    k = road.expect["navbar"]["actions"].index("forward")
    normal, hover = media.state_color(k, 0), media.state_color(k, 1)
    spot = (forward[0] - 6, forward[1] - 6, forward[0] + 6, forward[1] + 6)
    p.wait_shot(lambda img: max(fraction_near(img, spot, normal), fraction_near(img, spot, hover)) >= 0.9,
                f"the bar's 'forward' button at {forward}, the bar at {bar}", parts=[spot])
    p.focus()
    p.key("Escape")
    check(p.wait_exit() == 0, "Esc did not end the player with status 0")


@scenario("desktopalign_window_lies_on_monitors", window_managers=True)
def desktopalign_window_lies_on_monitors(s):
    folder = s.shows("mainroad")
    road = MainRoad(s.expect())
    design = tuple(road.expect["design"])
    p = s.start(os.path.join(folder, road.expect["files"]["mainroad"]), "-desktopalign")
    p.find_window(road.caption)
    p.wait_show(road)
    # Centred on the desk it would reach from y 600 to 1320, below monitors 1 and 2: moved the
    # least that puts it wholly on monitors, straight up until its frame's foot is monitor 2's,
    # still centred across the desk.
    foot = MONITORS[1].y + MONITORS[1].height

    def moved_up(client, frame):
        outer = outer_rect(client, frame)
        return (tuple(client[2:]) == design and on_monitors(outer) and outer[3] == foot and
                abs(outer[0] + outer[2] - (DESK[0] + DESK[2])) <= 1)
    wait_placed(s, p, moved_up, f"a {design[0]} x {design[1]} window moved up onto monitors 1 and 2, "
                f"its foot at y {foot}, centred across the desk")


@scenario("alt_enter_from_full_screen_on_the_portrait_monitor", window_managers=True)
def alt_enter_from_full_screen_on_the_portrait_monitor(s):
    folder = s.shows("fullscreen")
    road = MainRoad(s.expect())
    dw, dh = road.expect["design"]
    portrait = MONITORS[2]
    p = s.start(os.path.join(folder, road.expect["files"]["fullscreen"]), "-display", "3")
    p.find_window(road.caption)
    wait_placed(s, p, lambda c, f: client_rect(c) == portrait.rect, f"full screen on monitor 3 {portrait.rect}")
    # Whichever slide a slow start gets to first.
    p.wait_shot(lambda img: road.shows_a_slide_in_view(img, (portrait.width, portrait.height)),
                "a slide on the portrait monitor")
    p.focus()
    p.key("alt+Return")

    def windowed(client, frame):
        outer = outer_rect(client, frame)
        w, h = client[2:]
        # The show's shape, as wide as the monitor with the frame the window manager gives it
        # (asked of it before the window first showed), wholly on the monitor.
        return (outer[0] == portrait.x and outer[2] == portrait.x + portrait.width and
                inside(outer, portrait.rect) and abs(w * dh - h * dw) <= max(dw, dh))
    wait_placed(s, p, windowed, "a window of the show's shape across monitor 3, wholly on it")
    p.focus()
    p.key("alt+Return")
    wait_placed(s, p, lambda c, f: client_rect(c) == portrait.rect, "full screen on monitor 3 again")
    check(p.running(), "the player ended during the round trip")


@scenario("password_prompt_on_display_2", window_managers=True)
def password_prompt_on_display_2(s):
    out = s.shows("password")
    expect = s.expect()
    road = MainRoad(expect)
    second = MONITORS[1]
    p = s.start(os.path.join(out, expect["files"]["password"]), "-display", "2")
    p.find_window(PASSWORD_CAPTION)
    client, frame = wait_placed(s, p, lambda c, f: inside(outer_rect(c, f), second.rect),
                                f"the password prompt on monitor 2 {second.rect}")
    outer = outer_rect(client, frame)
    check(abs((outer[0] + outer[2]) - (second.rect[0] + second.rect[2])) <= 2,
          f"the password prompt at {outer} is not centred across monitor 2 {second.rect}")
    p.focus()
    for k in [{" ": "space"}.get(c, c) for c in expect["password"]] + ["Return"]:
        xdo("key", k)
    p.find_window(road.caption)
    wait_placed(s, p, lambda c, f: inside(outer_rect(c, f), second.rect), "the show's window on monitor 2")
    p.wait_show(road)


@scenario("a_display_that_names_no_monitor")
def a_display_that_names_no_monitor(s):
    # A window manager ran on the display and ended: what it leaves on the root window (openbox
    # its _NET_SUPPORTING_WM_CHECK) must not count as one that puts the window in full screen.
    if not WindowManager.installed("openbox"):
        raise Failure("openbox is not installed (scripts/setup installs it)")
    WindowManager("openbox", s.tools).stop()
    folder = s.shows("fullscreen")
    road = MainRoad(s.expect())
    primary = MONITORS[0]
    p = s.start(os.path.join(folder, road.expect["files"]["fullscreen"]), "-display", "9")
    p.find_window(road.caption)
    wait_placed(s, p, lambda c, f: client_rect(c) == primary.rect, f"full screen on the primary {primary.rect}")
    said = "-display 9: no such monitor (3 monitors, numbered from 1): the show plays on monitor 1, the primary"
    check(said in p.stderr().splitlines(), f"standard error does not say {said!r}: {p.stderr()[-400:]!r}")
    p.wait_shot(lambda img: road.shows_a_slide_in_view(img, (primary.width, primary.height)), "a slide on the primary")
    p.focus()
    p.key("Escape")
    check(p.wait_exit(DEADLINE) == 0, "the player did not end with status 0")


if __name__ == "__main__":
    sys.exit(run(__file__, monitors=MONITORS))
