#!/usr/bin/env python3
"""A slide that starts a program ("Pers_RunApp" with "RunAppFN") under Xvfb: the player asks
first, in a box of its own ("Quorvane Player", buttons "Start" and "Cancel"). "Start", clicked
with xdotool, runs the program (a recording stand-in on PATH) with the arguments the slide
gives; Esc answers Cancel and nothing runs. Either way the show plays on and Esc then ends it
with status 0. Arguments: the folder holding the built tools, and optionally one scenario (see
e2e_common.py)."""
import os
import subprocess
import sys

from e2e_common import Failure, check, run, scenario, wait_for, xdo

CAPTION = "Run a program"
BOX_CAPTION = "Quorvane Player"
PROGRAM = "e2e-probe"
ARGS = ["--first", "2nd"]
QUESTION = "This show wants to start a program:\r" + " ".join([PROGRAM, *ARGS])
# The program starts as the second slide begins, once the show's window is up.
SHOW = {
    "main": {"opt_scr_full": 0, "opt_withoutborder": 0, "opt_scr_width": 1280, "opt_scr_height": 720,
             "opt_scr_caption": CAPTION, "opt_repeat": "stop", "opt_pausewheninactive": 0},
    "slides": [
        {"duration": 1500, "objects": [{"type": "Box", "keys": {"Size": "1280,720", "Color1": "#2040C0"}}]},
        {"duration": 60000, "keys": {"Pers_RunApp": 1, "RunAppFN": QUESTION.split("\r")[1]},
         "objects": [{"type": "Box", "keys": {"Size": "1280,720", "Color1": "#C04020"}}]},
    ],
}


def start_button_offset(session):
    """Where the box's "Start" button lies: its centre relative to the box's client area, and
    the area's size, as dialogprobe lays out the same box (same text, icon and buttons) on this
    display."""
    probe = subprocess.Popen([os.path.join(session.tools, "dialogprobe"), "msgbox", "--caption", "layout probe",
                              "--icon", "3", "--default", "1", "--cancel", "1", QUESTION, "Start", "Cancel"],
                             stdout=subprocess.PIPE, text=True, env=session.env)
    try:
        client = button = None
        for line in probe.stdout:
            parts = line.split()
            if parts[:1] == ["client"]:
                client = list(map(int, parts[1:]))
            elif parts[:2] == ["button", "0"]:
                button = list(map(int, parts[2:]))
            if client and button:
                break
        check(client and button, "dialogprobe did not report the box's layout")
        xdo("search", "--sync", "--name", "^layout probe$", "windowfocus", "--sync")
        xdo("key", "Escape")
        probe.wait(timeout=30)
    finally:
        if probe.poll() is None:
            probe.kill()
            probe.wait()
    cx, cy, cw, ch = client
    bx, by, bw, bh = button
    return (bx - cx + bw // 2, by - cy + bh // 2), (cw, ch)


def ask(session):
    """Starts the show and waits for its question; (player, main window, box window)."""
    show = session.make_show(SHOW, "runapp.vykav")
    player = session.start(show)
    main = player.find_window(CAPTION)
    box = player.find_window(BOX_CAPTION)
    player.window = main
    return player, main, box


def box_shown(box):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{BOX_CAPTION}$"], capture_output=True,
                       text=True, timeout=20)
    return box in r.stdout.split()


def finish(player, main):
    """The show plays on after the question: Esc in its window ends it with status 0."""
    xdo("windowfocus", "--sync", main)
    xdo("key", "Escape")
    status = player.wait_exit()
    check(status == 0, f"exit status {status} after Esc, expected 0")


@scenario("start_clicked")
def start_clicked(session):
    session.add_program(PROGRAM)
    (ox, oy), size = start_button_offset(session)
    player, main, box = ask(session)
    player.window = box
    x, y, w, h = player.geometry()
    check((w, h) == size, f"the question box is {w} x {h}, laid out as {size[0]} x {size[1]}: not the box expected")
    check(session.calls(PROGRAM) == [], "the program ran before the user answered")
    xdo("mousemove", "--sync", x + ox, y + oy)
    xdo("click", "1")
    if not wait_for(lambda: session.calls(PROGRAM)):
        raise Failure("the program did not start after Start was clicked")
    check(session.calls(PROGRAM) == [ARGS], f"the program got {session.calls(PROGRAM)}, expected {[ARGS]}")
    finish(player, main)


@scenario("esc_runs_nothing")
def esc_runs_nothing(session):
    session.add_program(PROGRAM)
    player, main, box = ask(session)
    xdo("windowfocus", "--sync", box)
    xdo("key", "Escape")
    if not wait_for(lambda: not box_shown(box)):
        raise Failure("Esc did not close the question box")
    player.window = main
    finish(player, main)
    check("Launch: the program was not started: " + PROGRAM in session.log(),
          "the log does not say the program was refused")
    check(session.calls(PROGRAM) == [], f"the program ran after Esc: {session.calls(PROGRAM)}")


if __name__ == "__main__":
    sys.exit(run(__file__))
