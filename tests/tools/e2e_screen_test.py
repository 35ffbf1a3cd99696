#!/usr/bin/env python3
"""What the player takes from the X server's screen that SDL does not tell it. On an 8-bit screen
(a palette, a colour depth SDL knows no pixel format for) it refuses to play: a warning box says
the screen has too few colours (SDL's own box, as tests/tools/sdlbox shows it for the same text),
waits for the user, and the player ends with status 1 without a window of its own and with
nothing on standard error. On a screen of 10 bits a channel (depth 30, no format for SDL either)
it plays as on 24 bits: the show's colours on screen, Esc ends it with status 0. The display's
colour profile (the root window's _ICC_PROFILE, as a colour manager sets it) reaches the
player before it has a window: it writes those bytes to its profile file in the temporary
folder. Arguments: the folder holding the built tools, and optionally one scenario (see
e2e_common.py)."""
import contextlib
import ctypes
import glob
import os
import subprocess
import sys

from e2e_common import DEADLINE, Failure, Skipped, changed_share, check, near, read_ppm, region_median, run, \
    scenario, wait_for
from xvfb_session import OwnXvfb, end_session

# The script's own screen: 10 bits a channel.
SCREEN = "1280x800x30"
ERROR_CAPTION = "vykviewer Error"
# What the player says on a screen of too few colours, its lines as the box breaks them.
TOO_FEW_COLOURS = "Currently you have 256 or 16 colors display mode.\nSet True color or High color display mode."
CAPTION = "Colour show"
SIZE = (640, 400)
FILL = (32, 96, 192)


def one_colour_show(session):
    """A window show of one slide, one colour, that stays until Esc."""
    w, h = SIZE
    desc = {"main": {"minorversion": 34, "opt_scr_full": 0, "opt_withoutborder": 0, "opt_scr_width": w,
                     "opt_scr_height": h, "opt_scr_caption": CAPTION, "opt_repeat": "stop", "opt_hidecursor": 0},
            "slides": [{"duration": 600000, "objects": [
                {"type": "Box", "keys": {"Size": f"{w},{h}", "Color1": "#%02X%02X%02X" % FILL}}]}]}
    return session.make_show(desc, "colour.vykav")


@contextlib.contextmanager
def on_display(session, display):
    """The scenario's tools (xdotool, import) and players use `display` meanwhile."""
    saved = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = session.env["DISPLAY"] = display
    try:
        yield
    finally:
        os.environ["DISPLAY"] = session.env["DISPLAY"] = saved


def windows_named(caption):
    """The top-level windows named `caption` (SDL's own boxes name themselves in UTF-8 only,
    which xdotool's search does not match)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True,
                         timeout=20).stdout
    return [line.split()[0] for line in out.splitlines() if f' "{caption}": ' in line]


def find_box(what, running):
    """Waits for the box named ERROR_CAPTION while running() holds; its window."""
    found = []
    if not wait_for(lambda: running() and found.extend(windows_named(ERROR_CAPTION)) is None and bool(found),
                    DEADLINE):
        raise Failure(f"{what} showed no box named {ERROR_CAPTION!r} within {DEADLINE} s")
    return found[0]


def window_shot(window):
    r = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], capture_output=True, timeout=60)
    if r.returncode != 0:
        raise Failure(f"import -window {window} failed: {r.stderr.decode(errors='replace').strip()[-300:]}")
    return read_ppm(r.stdout)


def reference_box(session):
    """SDL's warning box with the caption and text the player is to show, as a shot."""
    # SDL shows the box from a process it forks: the whole group goes at the end.
    box = subprocess.Popen([os.path.join(session.tools, "sdlbox"), ERROR_CAPTION, TOO_FEW_COLOURS], env=session.env,
                           stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        window = find_box("sdlbox", lambda: box.poll() is None)
        # Drawn once it is mapped and exposed: the same shot twice in a row.
        shots = [window_shot(window)]

        def settled():
            shots.append(window_shot(window))
            return changed_share(shots[-2], shots[-1], 0) == 0 and shots[-1].any()
        if not wait_for(settled, DEADLINE):
            raise Failure("sdlbox's box did not settle")
        return shots[-1]
    finally:
        end_session(box)
        # Its window goes once the server has seen the connection close.
        if not wait_for(lambda: not windows_named(ERROR_CAPTION), DEADLINE):
            raise Failure("sdlbox's box stayed after sdlbox ended")


@scenario("depth_8_is_refused")
def depth_8_is_refused(session):
    try:
        server = OwnXvfb("1280x800x8", session.tmp)
    except RuntimeError as e:
        raise Skipped(str(e)) from None
    try:
        with on_display(session, server.display):
            want = reference_box(session)
            player = session.start(one_colour_show(session))
            player.window = box = find_box("the player", player.running)
            player.wait_shot(lambda img: changed_share(img, want, 0) == 0,
                             f"the player's box saying {TOO_FEW_COLOURS!r}, as sdlbox draws it")
            r = subprocess.run(["xdotool", "search", "--name", f"^{CAPTION}$"], capture_output=True, text=True,
                               timeout=20)
            check(not r.stdout.split(), "the player made the show's window on a screen it refuses")
            subprocess.run(["xdotool", "windowfocus", "--sync", box, "key", "Return"], check=True, timeout=30)
            status = player.wait_exit()
            check(status == 1, f"the player ended with status {status} after the box, expected 1")
            check(player.stderr() == "", f"standard error is not quiet: {player.stderr()[-400:]!r}")
    finally:
        server.close()


@scenario("depth_30_plays")
def depth_30_plays(session):
    player = session.start(one_colour_show(session))
    player.find_window(CAPTION)
    w, h = SIZE
    middle = (w // 4, h // 4, 3 * w // 4, 3 * h // 4)
    player.wait_shot(lambda img: near(region_median(img, middle), FILL, 1), f"the show's colour {FILL}")
    player.focus()
    player.key("Escape")
    status = player.wait_exit()
    check(status == 0, f"the player ended with status {status} after Esc, expected 0")
    check(player.stderr() == "", f"standard error is not quiet: {player.stderr()[-400:]!r}")


def set_root_property(name, data):
    """Sets the root window's property `name` to the bytes `data` (format 8, CARDINAL, as colour
    managers set _ICC_PROFILE), or removes it when data is None."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    x11.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        raise Failure("cannot open the display to set a root property")
    try:
        root, atom = x11.XDefaultRootWindow(dpy), x11.XInternAtom(dpy, name.encode(), 0)
        if data is None:
            x11.XDeleteProperty(dpy, root, atom)
        else:
            x11.XChangeProperty(dpy, root, atom, 6, 8, 0, data, len(data))  # XA_CARDINAL, PropModeReplace
    finally:
        x11.XCloseDisplay(dpy)


@scenario("the_displays_colour_profile")
def the_displays_colour_profile(session):
    # Bytes that stand for a profile: the player passes them on as they are.
    profile = bytes(range(256)) * 3
    temporary = os.path.join(session.tmp, "temporary")
    os.makedirs(temporary)
    set_root_property("_ICC_PROFILE", profile)
    try:
        player = session.start(one_colour_show(session), env=dict(session.env, TMPDIR=temporary))

        def written():
            for path in glob.glob(os.path.join(temporary, "vyk-display-*.icc")):
                with open(path, "rb") as f:
                    if f.read() == profile:
                        return True
            return False
        if not wait_for(lambda: written() or not player.running(), DEADLINE) or not written():
            raise Failure(f"no profile file holding the root window's _ICC_PROFILE in {temporary}: "
                          f"{os.listdir(temporary)}")
        player.find_window(CAPTION)
        player.focus()
        player.key("Escape")
        check(player.wait_exit() == 0, "the player did not end with status 0 on Esc")
    finally:
        set_root_property("_ICC_PROFILE", None)


if __name__ == "__main__":
    sys.exit(run(__file__, screen=SCREEN))
