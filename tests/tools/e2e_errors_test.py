#!/usr/bin/env python3
"""The player under Xvfb meets a show it cannot open: its error box appears as a window of its
own captioned "vykviewer Error" (the program file's name), waits for the user, and Return
closes it; the player then ends with status 1 without showing its main window. Arguments:
the folder holding the built tools, and optionally one scenario (see e2e_common.py)."""
import os
import stat
import subprocess
import sys
import time

from e2e_common import DEFAULT_CAPTION, Failure, check, run, scenario, xdo

ERROR_CAPTION = "vykviewer Error"
# A slide's worth of a show that would open: only what each case below breaks differs.
SLIDE = {"duration": 4000, "objects": [{"type": "Box", "keys": {"Size": "1280,720", "Color1": "#2040C0"}}]}
MAIN = {"opt_scr_full": 0, "opt_withoutborder": 0, "opt_scr_width": 1280, "opt_scr_height": 720,
        "opt_repeat": "stop", "opt_pausewheninactive": 0}


def project_folder_without_project(session):
    """A folder named by "-filename" whose Project.vyk is missing: the project cannot load."""
    folder = os.path.join(session.tmp, "noproject")
    os.makedirs(folder)
    return ["-filename", os.path.join(folder, "Project.vyk")]


def show_without_slides(session):
    """A packed show that opens but has no slide."""
    return [session.make_show({"main": MAIN, "slides": []}, "noslides.vykav")]


def damaged_show_no_dialog(session):
    """A packed show cut short (no trailer), with a dialog program that fails to start: the
    open-file dialog cannot be offered, so the loader's error is shown instead."""
    path = session.make_show({"main": MAIN, "slides": [SLIDE]}, "cut.vykav")
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:len(data) // 2])
    zenity = os.path.join(session.bin, "zenity")
    with open(zenity, "w") as f:
        f.write("#!/bin/sh\nkill -KILL $$\n")
    os.chmod(zenity, os.stat(zenity).st_mode | stat.S_IXUSR)
    return [path]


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
        args = make(session)
        player = session.start(*args)
        try:
            box = player.find_window(ERROR_CAPTION)
        except Failure as e:
            raise Failure(f"{what}: {e}") from None
        # The box waits for its answer: the player is still there a moment later, its main
        # window never shown.
        time.sleep(1.0)
        player.require_running(f"the error box of {what!r} was answered")
        check(not visible_windows(DEFAULT_CAPTION), f"{what}: the main window is shown behind the error box")
        xdo("windowfocus", "--sync", box)
        xdo("key", "Return")
        status = player.wait_exit()
        check(status == 1, f"{what}: exit status {status} after the error box, expected 1")
        log = session.log()
        check("Init Finish" in log and "Init Ok" not in log,
              f"{what}: the log does not tell a failed start: {log[-400:]!r}")
        # The next case writes a log of its own.
        os.unlink(os.path.join(session.tmp, "vykviewer.log"))


if __name__ == "__main__":
    sys.exit(run(__file__))
