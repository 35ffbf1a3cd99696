#!/usr/bin/env python3
"""The player's mouse end to end: vykviewer plays the main-road show in a window under Xvfb;
xdotool moves, clicks and turns the wheel; what the player shows is read back from the window
(each slide has a marker region of a colour of its own), what it prints from the BMP handed to
the stand-in `lp`. Arguments: the folder of the built tools and, optionally, one scenario."""
import ctypes
import ctypes.util
import sys
import time

from e2e_common import (DEADLINE, SCREEN, Failure, centre, changed_share, check, fraction_near, hex_rgb, open_mainroad,
                        read_image, pause_on_slide_1, region, run, scenario, wait_for, wait_pause_taken, xdo)
import numpy as np
import testshow_media as media


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class PointerWatch:
    """Whether the X server shows the pointer: the image XFixes reports for the cursor on screen
    is wholly transparent while a program hides it."""

    def __init__(self):
        names = [ctypes.util.find_library(n) for n in ("X11", "Xfixes")]
        if not all(names):
            raise Failure("libX11 or libXfixes not found: the pointer cannot be watched")
        self.x11, self.xfixes = (ctypes.CDLL(n) for n in names)
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
        self.xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise Failure("the X display cannot be opened to watch the pointer")

    def hidden(self):
        image = self.xfixes.XFixesGetCursorImage(self.display)
        if not image:
            raise Failure("XFixes gave no cursor image")
        try:
            c = image.contents
            return all((c.pixels[i] >> 24) & 0xFF == 0 for i in range(c.width * c.height))
        finally:
            self.x11.XFree(ctypes.cast(image, ctypes.c_void_p))

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None


@scenario("hidden_pointer_wakes_on_a_move")
def hidden_pointer_wakes_on_a_move(s):
    # The variant hides the pointer once it rests (from the start, and 3 s after a move) and
    # the bar likewise (5 s); both start hidden. Paused on slide 1 (the wheel turned where the
    # pointer is), the pointer rests where it was when the window came (the middle of the
    # screen, which the centred window covers) until it hides; then it moves once, onto the
    # slide's button.
    width, height = (int(v) for v in SCREEN.split("x")[:2])
    xdo("mousemove", width // 2, height // 2)
    p, road = open_mainroad(s, "hidecursor")
    pointer = PointerWatch()
    try:
        pause_on_slide_1(p, road, at_rest=True)
        bar = road.navbar_rect()
        _, fill = road.slide_region(1, "fill")
        if not wait_for(pointer.hidden):
            raise Failure("the pointer did not hide while it rested")
        img = p.wait_shot(lambda img: fraction_near(img, bar, fill) >= 0.95,
                          "the navigation bar hidden while the pointer rests")
        button = road.slide_entry(1, "next")
        x, y = button["center"]
        p.move(x, y)
        if not wait_for(lambda: not pointer.hidden()):
            raise Failure("the pointer stayed hidden after a move onto the button")
        img = p.wait_shot(lambda img: fraction_near(img, bar, fill) <= 0.5,
                          "the navigation bar after the pointer moved onto the button")
        check(road.shows_slide(img, 1), f"the window shows {road.describe(img)} after the move, expected slide 1")
        # The click, the pointer nudged first as a hand does (it may have hidden again since):
        # the button acts.
        p.move(x + 6, y)
        xdo("click", 1)
        p.wait_slide(road, 2, "slide 2 after a click on the button")
    finally:
        pointer.close()
        # Scenarios run in turn share the display: the next one finds the pointer in the middle.
        xdo("mousemove", width // 2, height // 2)


@scenario("themed_button_hover_and_click")
def themed_button_hover_and_click(s):
    p, road = open_mainroad(s)
    button = road.slide_entry(1, "next")
    sample = tuple(button["rect"])
    normal, hover = hex_rgb(button["color"]), hex_rgb(button["hover_color"])
    # Held on slide 1 first: playing, the button is there for the slide's 4000 ms of show time
    # only, which on a busy machine pass while the shots are taken (the pointer then found the
    # button sliding out, or slide 2 already). Paused, the player takes the pointer and the click
    # as it does playing, and draws the looks they give the button.
    img = pause_on_slide_1(p, road)
    s.shots["before"] = img
    check(fraction_near(img, sample, normal) >= 0.8, "the button does not show its normal image")
    p.move(*button["center"])
    p.wait_shot(lambda img: fraction_near(img, sample, hover) >= 0.8, "the button's hover image under the pointer")
    p.click(*button["center"])
    p.wait_slide(road, 2, "slide 2 after a click on the button")


def _middle(rect):
    """A 40 x 40 square about the middle of rect (where the dialog's box lies at any scale)."""
    x, y = centre(rect)
    return x - 20, y - 20, x + 20, y + 20


@scenario("right_click_opens_help", window_managers=True)
def right_click_opens_help(s):
    p, road = open_mainroad(s)
    # On slide 1, playing (its "forward" then goes to slide 2): paused there first (the show may
    # have passed it before its window was seen), Space resumes and the right click comes right
    # after it; the dialog holds the show.
    pause_on_slide_1(p, road)
    p.key("space")
    p.click(*road.empty_point(), button=3)
    p.wait_shot(road.shows_help, "the help dialog after a right click on empty space")
    # The window resized to another shape, the dialog still open: the show (and the dialog over
    # it) fitted across the window's width and centred, both bands in the band colour (black:
    # the show sets none), the bar at the window's bottom edge, centred, and a click on its
    # "forward" as drawn goes on to slide 2.
    size = (1000, 800)
    xdo("windowsize", p.window, *size)
    if not wait_for(lambda: p.geometry()[2:] == size):
        raise Failure(f"the window is {p.geometry()[2:]} after the resize, expected {size}")
    left, top, right, bottom = road.show_in_view(size)
    bar, points = road.navbar_in_view(size)
    help_rect, help_rgb = road.dialog("help")
    k = road.expect["navbar"]["actions"].index("forward")
    forward = points["forward"]
    spot = (forward[0] - 5, forward[1] - 5, forward[0] + 5, forward[1] + 5)
    bands = [(0, 2, size[0], top - 2), (0, bottom + 2, bar[0] - 2, size[1]), (bar[2] + 2, bottom + 2, size[0], size[1])]

    def resized(img):
        return ((img.shape[1], img.shape[0]) == size and
                fraction_near(img, _middle(road.to_view(help_rect, size)), help_rgb) >= 0.9 and
                fraction_near(img, spot, media.state_color(k, 0)) >= 0.9 and
                all(fraction_near(img, b, (0, 0, 0)) >= 0.99 for b in bands))

    p.wait_shot(resized, f"the help dialog over the centred show, both bands filled and 'forward' at {forward}")
    p.click(*forward)
    p.wait_shot(lambda img: road.shows_slide_in_view(img, 2, size), "slide 2 after a click on the bar's 'forward'")
    # Alt+Enter: full screen, the show's shape at another size; the bar at the screen's bottom
    # edge, centred, and a click on its "help" opens the help dialog (Esc closes it: an open
    # dialog lets no Alt+Enter through). Alt+Enter again: the bar at the window's bottom edge.
    screen = tuple(int(v) for v in SCREEN.split("x")[:2])
    for view in (screen, size):
        p.focus()
        p.key("alt+Return")
        if not wait_for(lambda: p.geometry()[2:] == view):
            raise Failure(f"the window is {p.geometry()[2:]} after Alt+Enter, expected {view}")
        _, points = road.navbar_in_view(view)
        x, y = points["forward"]
        p.wait_shot(lambda img: fraction_near(img, (x - 5, y - 5, x + 5, y + 5), media.state_color(k, 0)) >= 0.9,
                    f"the bar's 'forward' at {(x, y)} in the view of {view} after Alt+Enter")
        if view == screen:
            p.click(*points["help"])
            shown = _middle(road.to_view(help_rect, view))
            p.wait_shot(lambda img: fraction_near(img, shown, help_rgb) >= 0.9, "the help dialog in full screen")
            p.focus()
            p.key("Escape")
            p.wait_shot(lambda img: fraction_near(img, shown, help_rgb) < 0.5, "the help dialog closed by Esc")


@scenario("wheel_steps_forward")
def wheel_steps_forward(s):
    p, road = open_mainroad(s)
    pause_on_slide_1(p, road)
    point = road.empty_point()
    # Eight steps away from the user go back 700 ms each, and stop short of the start: the
    # position is then below 700 ms.
    p.click(*point, button=4, repeat=8)
    # Eight steps toward the user: 5600 ms on, inside slide 2, still paused.
    p.click(*point, button=5, repeat=8)
    p.wait_slide(road, 2, "slide 2 after eight wheel steps")
    # Once the window has taken every step it holds still (the first shot of slide 2 may come
    # before the last steps on a busy machine). Paused, it holds slide 2 between 5600 and
    # 6300 ms; played on, it would hold only at slide 2's pause point, and the frames its sheet
    # and its GIF show there (either frame at their common boundary) come together at no time
    # the steps reach.
    held = p.wait_still()
    check(road.shows_slide(held, 2), f"after the wheel steps the window shows {road.describe(held)}, expected slide 2")
    check(not road.shows_frames_at(held, 2, road.slide(2)["end"]),
          "after the wheel steps the show played on to slide 2's pause point, expected it held where the steps took it")


@scenario("navbar_navigation")
def navbar_navigation(s):
    p, road = open_mainroad(s)
    # From slide 1 (the show may have passed it before its window was seen): paused there, then
    # Space resumes and "forward" comes right after it, both taken in turn.
    pause_on_slide_1(p, road)
    p.key("space")
    # "forward" goes to slide 2, which holds at its pause point (its animations stop); there
    # "forward" continues into slide 3; "backward" goes back to slide 2, "home" to slide 1.
    p.click(*road.navbar_button("forward"))
    p.wait_slide(road, 2, "slide 2 after the bar's 'forward'")
    p.wait_still()
    for name, n in (("forward", 3), ("backward", 2), ("home", 1)):
        p.click(*road.navbar_button(name))
        p.wait_slide(road, n, f"slide {n} after the bar's {name!r}")
    # "pause" holds slide 1: its key-framed photo, moving while it plays, stands still (once
    # the button shows that the pause was taken in: a busy machine can hold a frame before).
    p.click(*road.navbar_button("pause"))
    wait_pause_taken(p, road)
    held = p.wait_still()
    check(road.shows_slide(held, 1), f"the bar's 'pause' held {road.describe(held)}, expected slide 1")
    time.sleep(1.5)
    later = p.shot("after-pause")
    check(changed_share(later, held) == 0.0, f"the show went on after the bar's 'pause' ({road.describe(later)})")
    # "pause" again resumes: slide 2 comes.
    p.click(*road.navbar_button("pause"))
    p.wait_slide(road, 2, "slide 2 after the bar's 'pause' resumed play")


@scenario("navbar_help_and_exit")
def navbar_help_and_exit(s):
    p, road = open_mainroad(s)
    p.click(*road.navbar_button("help"))
    p.wait_shot(road.shows_help, "the help dialog after the bar's 'help'")
    # A second "help" closes the dialog.
    p.click(*road.navbar_button("help"))
    p.wait_shot(lambda img: not road.shows_help(img), "the help dialog closed after a second 'help'")
    p.click(*road.navbar_button("exit"))
    code = p.wait_exit(DEADLINE)
    check(code == 0, f"the bar's 'exit' ended the player with status {code}, expected 0")


@scenario("navbar_print")
def navbar_print(s):
    p, road = open_mainroad(s)
    frame = pause_on_slide_1(p, road)
    s.shots["window"] = frame
    p.click(*road.navbar_button("print"))
    if not wait_for(lambda: s.printed(), DEADLINE):
        raise Failure("lp was not handed a file after the bar's 'print'")
    printed = s.printed()
    check(len(printed) == 1 and printed[0].endswith(".bmp"), f"lp was handed {printed}, expected one BMP")
    bmp = read_image(printed[0])
    s.shots["printed"] = bmp
    check(bmp.shape == frame.shape, f"the printed BMP is {bmp.shape[1]} x {bmp.shape[0]}, "
          f"the window {frame.shape[1]} x {frame.shape[0]}")
    # Outside the bar the print is the frame on screen; where the bar is, it shows the slide.
    bar = road.navbar_rect()
    mask = np.ones(frame.shape[:2], dtype=bool)
    left, top, right, bottom = bar
    mask[top:bottom, left:right] = False
    diff = np.abs(bmp.astype(np.int32) - frame.astype(np.int32))[mask]
    check(float(diff.mean()) <= 3.0, f"the print differs from the frame outside the bar (mean {diff.mean():.1f})")
    inside = float(np.abs(region(bmp, bar) - region(frame, bar)).mean())
    check(inside >= 8.0, f"the print shows the navigation bar (mean difference in its place {inside:.1f})")
    check(p.running(), "the player ended after printing")


def knob_x(img, track, rgb):
    """The middle of the knob (the run of its colour) on the track's row (track = (left, y,
    right)), or None."""
    left, y, right = track
    row = img[y, left:right].astype(np.int32)
    hits = np.nonzero(np.all(np.abs(row - np.array(rgb)) <= 24, axis=1))[0]
    return None if hits.size == 0 else left + int((hits[0] + hits[-1]) // 2)


@scenario("video_knob_drag")
def video_knob_drag(s):
    p, road = open_mainroad(s, "videoskin")
    bar = road.expect["videobar"]
    track = tuple(bar["track"])
    y = track[1]
    knob_rgb = hex_rgb(bar["colors"]["knob"])
    # The knob's middle runs from first to last over the show's length; the target is the
    # middle of slide 4, a cut with nothing moving.
    first, last = bar["knob_centres"]
    duration = road.slide(len(road.slides))["end"]
    target_ms = (road.slide(4)["start"] + road.slide(4)["end"]) // 2
    target_x = first + (last - first) * target_ms // duration
    img = p.wait_shot(lambda img: knob_x(img, track, knob_rgb) is not None, "the video bar's knob")
    start_x = knob_x(img, track, knob_rgb)

    def at_target(img):
        x = knob_x(img, track, knob_rgb)
        return road.shows_slide(img, 4) and x is not None and abs(x - target_x) <= 12

    def while_held():
        # Held, the show is paused at the position the knob was dragged to. While paused the
        # player draws a frame for each move of the pointer, in order; on a loaded machine a
        # frame can take a second or more (the video of slide 3 on the way), so a frame on
        # the way can stand for a while: the check waits for the knob's last place first.
        p.wait_shot(at_target, "slide 4 with the knob where it was dragged to, while held")
        still = p.wait_still()
        check(at_target(still), f"while dragging the window shows {road.describe(still)} with the knob at "
              f"{knob_x(still, track, knob_rgb)}, expected slide 4 with the knob at {target_x}")
        time.sleep(1.0)
        check(changed_share(p.shot("dragging"), still) == 0.0, "the show played on while the knob was held")
    p.drag((start_x, y), (target_x, y), hold=while_held)
    # Released, play resumes from there.
    p.wait_slide(road, 5, "slide 5 after the knob was released")


if __name__ == "__main__":
    sys.exit(run(__file__))
