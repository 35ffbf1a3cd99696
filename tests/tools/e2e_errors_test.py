#!/usr/bin/env python3
"""The player under Xvfb meets a show it cannot open: its error box appears as a window of its
own captioned "vykviewer Error" (the program file's name) saying what went wrong (pixel for
pixel the box the toolkit draws headless for that text), waits for the user, and Return closes
it; the player then ends with status 1 without showing its main window. With the desktop's
Xft.dpi at 192 the box is twice the size it has at the screen's 96 pixels per inch. Arguments:
the folder holding the built tools, and optionally one scenario (see e2e_common.py)."""
import os
import shutil
import stat
import subprocess
import sys
import time

from e2e_boxes import drawn_box, wait_box_drawn
from e2e_common import DEFAULT_CAPTION, Failure, check, placed, run, scenario, xdo

ERROR_CAPTION = "vykviewer Error"
# The error icon; the box's one button "Ok" is its default and its cancel button; error boxes
# are drawn in the light palette.
ERROR_ICON = 1
# The main road's variants used below.
VARIANTS = ("noslides", "notrailer")


def project_folder_without_project(session):
    """A folder named by "-filename" whose Project.vyk is missing: the project cannot load."""
    folder = os.path.join(session.tmp, "noproject")
    os.makedirs(folder)
    path = os.path.join(folder, "Project.vyk")
    return ["-filename", path], f'Can`t Load .vyk File\r"{path}"'


def variant(session, name):
    out = session.shows(*VARIANTS)
    return os.path.join(out, session.expect()["files"][name])


def show_without_slides(session):
    """A packed show that opens but has no slide ("opt_slidescount" 0)."""
    path = variant(session, "noslides")
    return [path], f'No Slides in Presentation\r"{path}"'


def damaged_show_no_dialog(session):
    """A packed show without its trailer, with a dialog program that dies at once: the
    open-file dialog cannot be offered, so the loader's error is shown instead."""
    path = variant(session, "notrailer")
    zenity = os.path.join(session.bin, "zenity")
    with open(zenity, "w") as f:
        f.write("#!/bin/sh\nkill -KILL $$\n")
    os.chmod(zenity, os.stat(zenity).st_mode | stat.S_IXUSR)
    # The loader's own words come first: only the caption and the answer are checked.
    return [path], None


CASES = [
    ("no Project.vyk", project_folder_without_project),
    ("no slides", show_without_slides),
    ("damaged packed show", damaged_show_no_dialog),
]


def visible_windows(caption):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{caption}$"], capture_output=True,
                       text=True, timeout=20)
    return r.stdout.split()


@scenario("error_box")
def error_box(session):
    for what, make in CASES:
        args, text = make(session)
        player = session.start(*args)
        try:
            box = player.find_window(ERROR_CAPTION)
        except Failure as e:
            raise Failure(f"{what}: {e}") from None
        # The box waits for its answer: the player is still there a moment later, its main
        # window never shown.
        time.sleep(1.0)
        player.require_running(f"the error box of {what!r} was answered")
        for caption in (DEFAULT_CAPTION, session.expect()["caption"]):
            check(not visible_windows(caption), f"{what}: the main window is shown behind the error box")
        xdo("windowfocus", "--sync", box)
        if text is not None:
            # The box says what went wrong: it is the box the toolkit draws for that text.
            want = drawn_box(session, ERROR_CAPTION, text, ["Ok"], ERROR_ICON, 0, 0, "light")
            wait_box_drawn(player, want, f"error box of {what!r} drawn for {text!r}")
        xdo("key", "Return")
        status = player.wait_exit()
        check(status == 1, f"{what}: exit status {status} after the error box, expected 1")
        log = session.log()
        check("Init Finish" in log and "Init Ok" not in log,
              f"{what}: the log does not tell a failed start: {log[-400:]!r}")
        # The next case writes a log of its own.
        os.unlink(os.path.join(session.tmp, "vykviewer.log"))


def set_xft_dpi(value):
    """Sets the display's Xft.dpi resource as a desktop's settings do (None: removes the
    resources)."""
    if not shutil.which("xrdb"):
        raise Failure("xrdb is not installed (scripts/setup installs x11-xserver-utils)")
    if value is None:
        subprocess.run(["xrdb", "-remove"], check=True, timeout=30)
    else:
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {value}\n", text=True, check=True, timeout=30)


@scenario("error_box_follows_the_desktops_dpi")
def error_box_follows_the_desktops_dpi(session):
    # The same box at the screen's own 96 pixels per inch and with the desktop set to 192: twice
    # as wide and as high, as its texts and pictures are.
    sizes = {}
    try:
        for dpi in (None, 192):
            set_xft_dpi(dpi)
            args, _ = show_without_slides(session)
            player = session.start(*args)
            player.find_window(ERROR_CAPTION)
            sizes[dpi] = placed(session, player)[0][2:]
            xdo("windowfocus", "--sync", player.window)
            xdo("key", "Return")
            check(player.wait_exit() == 1, "the player did not end with status 1 after its error box")
    finally:
        set_xft_dpi(None)
    (w, h), (w2, h2) = sizes[None], sizes[192]
    check(abs(w2 - 2 * w) <= 0.04 * w2 and abs(h2 - 2 * h) <= 0.04 * h2,
          f"the error box is {w2} x {h2} at 192 dpi and {w} x {h} at 96: not twice the size")


if __name__ == "__main__":
    sys.exit(run(__file__))
