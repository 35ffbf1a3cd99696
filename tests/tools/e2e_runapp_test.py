#!/usr/bin/env python3
"""A slide that starts a program ("Pers_RunApp" with "RunAppFN") under Xvfb: the player asks
first, in a box of its own ("Quorvane Player", buttons "Start" and "Cancel"). "Start", clicked
with xdotool, runs the program (a recording stand-in on PATH) with the arguments the slide
gives; Esc answers Cancel and nothing runs. Either way the show plays on and Esc then ends it
with status 0. The show plays on behind the question too (it gets to slide 2's pause point), and
once Esc closed it the main window has the keys again without a window manager (xvfb-run starts
none): Right goes on to slide 3. Arguments: the folder holding the built tools, and optionally
one scenario (see e2e_common.py)."""
import os
import subprocess
import sys

from e2e_boxes import button_centre, drawn_box, wait_box_drawn
from e2e_common import Failure, MainRoad, check, run, scenario, wait_for, xdo

BOX_CAPTION = "Quorvane Player"
# The runapp variant of the main road: slide 1 starts bin/runapp-standin (which appends its
# arguments, tab-separated, to bin/runapp-standin.log) as it begins.
PROGRAM = "runapp-standin"
ARGS = ["--from", "mainroad"]
QUESTION = "This show wants to start a program:\r" + " ".join([PROGRAM, *ARGS])
# The question box: its buttons, the question icon, no default button, Cancel for Esc, in the
# player's dark palette.
BOX = (BOX_CAPTION, QUESTION, ["Start", "Cancel"], 3, -1, 1, "dark")
# The log's line once the question was answered Cancel.
REFUSED = "Launch: the program was not started: " + PROGRAM


def ask(session):
    """Starts the runapp show with its stand-in on PATH and waits for its question; (player,
    main window, box window)."""
    out = session.shows("runapp")
    env = dict(session.env, PATH=os.path.join(out, "bin") + os.pathsep + session.env["PATH"])
    player = session.start(os.path.join(out, session.expect()["files"]["runapp"]), env=env)
    box = player.find_window(BOX_CAPTION)
    main = player.find_window(session.expect()["caption"])
    player.window = main
    return player, main, box


def runs(session):
    """The argument lists the stand-in was run with."""
    path = os.path.join(session.shows(), "bin", PROGRAM + ".log")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [line.rstrip("\n").split("\t") for line in f]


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
    (ox, oy), _ = button_centre(session, *BOX, 0)
    want = drawn_box(session, *BOX)
    player, main, box = ask(session)
    player.window = box
    # The question names the program and its arguments.
    wait_box_drawn(player, want, f"question box drawn for {QUESTION!r}")
    x, y, w, h = player.geometry()
    check(runs(session) == [], "the program ran before the user answered")
    xdo("mousemove", "--sync", x + ox, y + oy)
    xdo("click", "1")
    if not wait_for(lambda: runs(session)):
        raise Failure("the program did not start after Start was clicked")
    check(runs(session) == [ARGS], f"the program got {runs(session)}, expected {[ARGS]}")
    finish(player, main)


@scenario("esc_runs_nothing")
def esc_runs_nothing(session):
    player, main, box = ask(session)
    road = MainRoad(session.expect())
    # Behind the question the show plays on to slide 2, which holds at its pause point.
    player.wait_slide(road, 2, "slide 2 behind the open question")
    xdo("windowfocus", "--sync", box)
    xdo("key", "Escape")
    if not wait_for(lambda: not box_shown(box)):
        raise Failure("Esc did not close the question box")
    # The answer is logged once the box's loop has returned (keys typed while it still runs
    # are the box's): then nobody focuses the main window by hand, and the keys go wherever
    # the focus went.
    if not wait_for(lambda: REFUSED in session.log()):
        raise Failure("the log does not say the program was refused")
    xdo("key", "Right")
    player.wait_slide(road, 3, "slide 3 after Right: the main window did not get the keys back")
    xdo("key", "Escape")
    status = player.wait_exit()
    check(status == 0, f"exit status {status} after Esc, expected 0")
    check(runs(session) == [], f"the program ran after Esc: {runs(session)}")


if __name__ == "__main__":
    sys.exit(run(__file__))
