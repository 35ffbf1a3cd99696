#!/usr/bin/env python3
"""The player under a Wayland compositor (weston, tests/tools/weston_session.py), through XWayland
and as a native Wayland client: a show that starts in full screen covers the whole output from
its first frames (the panel hidden, no bands at its sides) and takes its keys; natively, the
toolkit's box is drawn as on X11 (the same pixels as its headless drawing) and answers its keys,
the missing-show box appears and Return ends the player with status 1, a typed password opens
the password show, and where SDL is kept from giving a window any pixels the box is written out
once and answered at once, never waited for; on an output of scale 2 a native show is drawn at
the output's pixels and a click hits what is drawn. Arguments: the folder of the built tools
and, optionally, one scenario."""
import os
import subprocess
import sys

from e2e_boxes import box_args, differing, drawn_box
from e2e_common import DEADLINE, Failure, MainRoad, check, fraction_near, np, save_png, wait_for
from weston_session import run, scenario

# The rows of the desktop shell's panel (its clock changes on its own), left out where shots
# are compared.
PANEL = 32
# How long a player may take from its start to its first window drawn: a program start and a
# show opened, on a loaded machine, seen through shots of the whole output that take a while
# each.
FIRST_DRAWN = 3 * DEADLINE


def changed_rect(before, img):
    """[left, top, right, bottom) around the pixels of img that differ from before below the
    panel (a new window on the desktop), or None."""
    diff = np.abs(img.astype(np.int32) - before.astype(np.int32)).max(axis=2) > 24
    diff[:PANEL] = False
    ys, xs = np.nonzero(diff)
    if len(xs) == 0:
        return None
    return int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1


def box_drawn(before, img):
    """The rectangle of a box window new on the desktop, once it is drawn: its face and, on it,
    its text and buttons in a colour far from the face's (an empty or one-coloured window is
    not drawn)."""
    r = changed_rect(before, img)
    if r is None or r[2] - r[0] < 100 or r[3] - r[1] < 60:
        return None
    luma = img[r[1]:r[3], r[0]:r[2]].astype(np.int32).sum(axis=2) // 3
    face = int(np.median(luma))
    far = float((np.abs(luma - face) >= 100).mean())
    return r if 0.002 <= far <= 0.3 else None


def wait_box(c, s, player, before, what):
    found = []

    def drawn(img):
        found[:] = [box_drawn(before, img)]
        return found[0] is not None
    c.wait_shot(drawn, what, player=player, keep=s.shots, seconds=FIRST_DRAWN)
    return found[0]


def shows_marker(road, img, n, share=0.9):
    """Whether img shows slide n's marker at its own size somewhere (a window whose place the
    compositor chose): at least `share` of its area in its colour."""
    rect, rgb = road.marker(n)
    area = (rect[2] - rect[0]) * (rect[3] - rect[1])
    near = np.all(np.abs(img.astype(np.int32) - np.array(rgb, dtype=np.int32)) <= 24, axis=2)
    return int(near.sum()) >= share * area


def place(cx, cy, w, h):
    """The "Position" key frame value that centres an object at (cx, cy) of a w x h design."""
    return "%g,%g" % ((cx - w / 2) * 200 / w, (cy - h / 2) * 200 / h)


def box_object(rect, rgb, design, **keys):
    """A box of colour rgb over rect [left, top, right, bottom) of a design of size `design`."""
    w, h = design
    k = {"Size": "%d,%d" % (rect[2] - rect[0], rect[3] - rect[1]), "FitMode": "None",
         "Color1": "#%02X%02X%02X" % rgb, **keys}
    return {"type": "Box", "keys": k,
            "keyframes": [{"Time": 0, "Position": place((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2, w, h)}]}


def show_keys(design, caption, full_screen):
    w, h = design
    return {"minorversion": 34, "opt_scr_full": 1 if full_screen else 0, "opt_withoutborder": 0,
            "opt_scr_width": w, "opt_scr_height": h, "opt_scr_caption": caption, "opt_repeat": "stop",
            "opt_hidecursor": 0}


# The full-screen show: one slide that holds for the whole scenario (a loaded machine may take
# long to show it, and shots of the output take a while each), its fill reaching every corner
# and a marker at its place. Its design is the output's size: it is drawn at its own pixels.
FILL, MARKER = (30, 110, 60), (255, 215, 0)
MARKER_RECT = (100, 80, 500, 320)


def full_screen_show(s, design):
    desc = {"main": show_keys(design, "Full screen", True),
            "slides": [{"duration": 600000, "objects": [box_object((0, 0) + design, FILL, design),
                                                        box_object(MARKER_RECT, MARKER, design)]}]}
    return s.make_show(desc, "fullscreen.vykav")


def covers_the_output(s, c, show, native):
    """A show that starts in full screen covers the whole output from its first frames: its fill
    in all four corners (the top ones where the panel is), its marker in place; Esc ends it."""
    w, h = c.output
    c.point_at(w // 2, h // 2)  # off the corners and the marker
    p = s.start(show, env=c.env(s.env, native))
    corners = [(2, 2, 42, 42), (w - 42, 2, w - 2, 42), (2, h - 42, 42, h - 2), (w - 42, h - 42, w - 2, h - 2)]
    marker = (MARKER_RECT[0] + 10, MARKER_RECT[1] + 10, MARKER_RECT[2] - 10, MARKER_RECT[3] - 10)

    def covers(img):
        return all(fraction_near(img, r, FILL) >= 0.9 for r in corners) and fraction_near(img, marker, MARKER) >= 0.9
    way = "natively" if native else "through XWayland"
    c.wait_shot(covers, f"the full-screen show over the whole output {way} (its fill in the four corners, the "
                "panel's among them, its marker in place)", player=p, keep=s.shots, seconds=FIRST_DRAWN)
    c.type_keys("Escape")
    code = p.wait_exit()
    check(code == 0, f"Esc ended the full-screen player {way} with status {code}, expected 0")
    # Gone from the output too (a compositor may fade a closed window out): the next step must
    # not take its last frame for its own.
    check(wait_for(lambda: fraction_near(c.shot(), corners[0], FILL) < 0.5),
          f"the full-screen window {way} stayed on the output after its player ended")


def box_looks_and_answers_as_on_x11(s, c, desktop):
    """Natively, the toolkit's box is drawn as its headless drawing (the same pixels) and takes
    its keys."""
    box = ("Wayland box", "The show wants to know.", ["Yes", "No"], 1, 0, 1, "light")
    probe = subprocess.Popen([os.path.join(s.tools, "dialogprobe"), *box_args(*box)], stdout=subprocess.PIPE,
                             text=True, env=c.env(s.env, True))
    try:
        # The box is laid out for the density the display reports: drawn headless at the same.
        dpi = None
        for line in probe.stdout:
            if line.startswith("dpi "):
                dpi = ",".join(line.split()[1:3])
                break
        check(dpi, "dialogprobe did not report the display's density")
        want = drawn_box(s, *box, dpi=dpi)
        seen = [None]

        def same(img):
            r = changed_rect(desktop, img)
            seen[0] = r
            return r is not None and differing(img[r[1]:r[3], r[0]:r[2]], want) == 0
        try:
            c.wait_shot(same, "the box drawn as its headless drawing", keep=s.shots, seconds=FIRST_DRAWN)
        except Failure as e:
            raise Failure(f"{e} ({want.shape[1]} x {want.shape[0]}; the new window's pixels were at {seen[0]})") \
                from None
        c.type_keys("Right", "Return")  # from "Yes" to "No", then answered
        out, _ = probe.communicate(timeout=DEADLINE)
    finally:
        if probe.poll() is None:
            probe.kill()
            probe.wait()
    check("result 1" in out.split("\n"), f"the box answered {out.split()[-2:]}, expected 'result 1' (No)")


def start_up_boxes_take_the_keys(s, c, desktop):
    """Natively, the missing-show box appears and Return ends the player with status 1; the
    password box appears and a typed password opens the show, which then has the keys."""
    out = s.shows()
    expect = s.expect()
    road = MainRoad(expect)
    env = c.env(s.env, True)
    p = s.start(os.path.join(out, expect["files"]["noslides"]), env=env)
    wait_box(c, s, p, desktop, "the missing-show box drawn")
    c.type_keys("Return")
    status = p.wait_exit()
    check(status == 1, f"exit status {status} after Return in the error box, expected 1")
    wait_desktop(c, desktop, "the error box stayed on the desktop")
    p = s.start(os.path.join(out, expect["files"]["password"]), env=env)
    wait_box(c, s, p, desktop, "the password box drawn")
    c.type_keys(*[{" ": "space"}.get(ch, ch) for ch in expect["password"]], "Return")
    # The show plays on while its first frames are made: on a busy machine slide 1's time can pass
    # before the window is first seen, and slide 2 holds at its pause point.
    c.wait_shot(lambda img: any(shows_marker(road, img, n) for n in range(1, len(road.slides))),
                "a slide of the password show", player=p, keep=s.shots, seconds=FIRST_DRAWN)
    c.type_keys("End")
    c.wait_shot(lambda img: shows_marker(road, img, 6), "the last slide after End: the show window has the keys",
                player=p, keep=s.shots)
    c.type_keys("Escape")
    status = p.wait_exit()
    check(status == 0, f"Esc ended the password show with status {status}, expected 0")


def box_without_pixels_is_answered_at_once(s, c):
    """Natively, with SDL's renderer kept off the windows, a box's window can be given no pixels
    at all: the box is written out once and answered at once, never waited for."""
    out = s.shows()
    expect = s.expect()
    env = dict(c.env(s.env, True), SDL_FRAMEBUFFER_ACCELERATION="0")
    p = s.start(os.path.join(out, expect["files"]["noslides"]), env=env)
    status = p.wait_exit(FIRST_DRAWN)
    check(status == 1, f"exit status {status}, expected 1 (the box answered as without a display)")
    caption = "vykviewer Error"
    check(f"{caption}: No Slides in Presentation" in p.stderr(), f"standard error lacks the box: {p.stderr()[-400:]}")
    log = s.log()
    check(log.count("The window system gives the box no pixels") == 1, "the log does not tell the box once")
    check(log.count("The window surface cannot be had") <= 1, "the missing surface is logged more than once")
    check(log.count(f'Message box "{caption}": No Slides in Presentation') == 1, "the log lacks the box once")


def still_desktop(c):
    """The output once two shots in a row show the same below the panel (the full-screen
    window gone, no window fading out): the desktop the later steps compare with."""
    last = [c.shot()]

    def still():
        img = c.shot()
        same = changed_rect(last[0], img) is None
        last[0] = img
        return same
    check(wait_for(still), "the desktop did not hold still")
    return last[0]


def wait_desktop(c, desktop, what):
    """Waits until the output shows the desktop as `desktop` did (below the panel): the windows
    of the step before are gone."""
    check(wait_for(lambda: changed_rect(desktop, c.shot()) is None), what)


# One compositor for all that runs at its scale: its start and its first shots cost more than
# most of the steps. XWayland starts with the first X client.
@scenario("full_screen_start_and_native_boxes", xwayland=True)
def full_screen_start_and_native_boxes(s, c):
    show = full_screen_show(s, c.output)
    s.shows("password", "noslides")
    covers_the_output(s, c, show, native=False)
    covers_the_output(s, c, show, native=True)
    # The pointer onto the panel's empty middle, out of the boxes' way (a button under it would
    # be drawn hovered) and of the rows compared (over the launcher in its corner it would open
    # a tooltip below the panel).
    c.point_at(c.output[0] // 2, PANEL // 4)
    desktop = still_desktop(c)
    box_looks_and_answers_as_on_x11(s, c, desktop)
    wait_desktop(c, desktop, "the box stayed on the desktop")
    start_up_boxes_take_the_keys(s, c, desktop)
    box_without_pixels_is_answered_at_once(s, c)


def colour_rect(img, rgb, tolerance=24):
    """[left, top, right, bottom) around the pixels of colour rgb, and their count."""
    near = np.all(np.abs(img.astype(np.int32) - np.array(rgb, dtype=np.int32)) <= tolerance, axis=2)
    ys, xs = np.nonzero(near)
    if len(xs) == 0:
        return None, 0
    return (int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1), len(xs)


def striped_pixels(img):
    """How many pixels are black or white beside a neighbour of the other (1-pixel stripes drawn
    as they are: scaled up from a coarser drawing they would be grey or pairs of pixels)."""
    g = img.astype(np.int32).sum(axis=2) // 3
    left, right = g[:, :-1], g[:, 1:]
    return int((((left <= 40) & (right >= 215)) | ((left >= 215) & (right <= 40))).sum())


# The output as small as the show's window allows: a shot of it at scale 2 has four times its
# logical pixels.
@scenario("native_show_draws_at_the_output_pixels", scale=2, output=(960, 540))
def native_show_draws_at_the_output_pixels(s, c):
    # A 640 x 360 show on an output of scale 2: a picture of 400 x 400 one-pixel stripes shown at
    # half its size (200 x 200 design pixels, so 400 x 400 of the output's), and a box that
    # turns to the next slide when clicked.
    design = w, h = 640, 360
    stripes = np.zeros((400, 400, 3), dtype=np.uint8)
    stripes[:, ::2] = 255
    picture = os.path.join(s.tmp, "stripes.png")
    save_png(stripes, picture)
    white, blue, yellow = (255, 255, 255), (32, 64, 192), (255, 224, 0)
    target = (420, 100, 600, 260)
    first = [box_object((0, 0, w, h), white, design), box_object(target, blue, design, Action="nextslide"),
             {"type": "Image", "name": "Stripes", "keys": {"ImageName": "stripes.png", "FitMode": "None"},
              "keyframes": [{"Time": 0, "Position": place(200, 180, w, h), "ScaleX": 50, "ScaleY": 50}]}]
    desc = {"main": show_keys(design, "Density", False), "files": {"stripes.png": {"path": picture}},
            "slides": [{"duration": 120000, "objects": first},
                       {"duration": 120000, "objects": [box_object((0, 0, w, h), yellow, design)]}]}
    p = s.start(s.make_show(desc, "density.vykav"), env=c.env(s.env, True))
    img = c.wait_shot(lambda img: striped_pixels(img) >= 0.8 * 400 * 400,
                      "the picture's one-pixel stripes drawn at the output's pixels", player=p, keep=s.shots,
                      seconds=FIRST_DRAWN)
    # The window keeps the show's size in logical pixels, and the show is laid out over twice
    # that in the output's: the box at twice its design size.
    drawn, _ = colour_rect(img, blue)
    want = (2 * (target[2] - target[0]), 2 * (target[3] - target[1]))
    check(drawn is not None and abs(drawn[2] - drawn[0] - want[0]) <= 2 and abs(drawn[3] - drawn[1] - want[1]) <= 2,
          f"the box lies at {drawn} on the output, expected {want[0]} x {want[1]} pixels")
    # A click where the box is drawn is a click on the box.
    c.point_at((drawn[0] + drawn[2]) // 2, (drawn[1] + drawn[3]) // 2)
    c.xdo("click", 1)
    c.wait_shot(lambda img: colour_rect(img, yellow)[1] >= 0.9 * 4 * w * h,
                "slide 2 after a click on the box where it is drawn", player=p, keep=s.shots)


if __name__ == "__main__":
    sys.exit(run(__file__))
