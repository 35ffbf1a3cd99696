#!/usr/bin/env python3
"""The player's boxes as users meet them, without a window manager and under each one of
xvfb_session.WINDOW_MANAGERS: every box takes the keyboard as it opens, so keys typed without a
click answer it (a password typed opens the show, Return answers an error box, Esc cancels a
question), and once it closes the keys are the show window's again (End, typed at once, goes to
the last slide). A show that pauses while its window is inactive holds still behind a box of
its own (which has the focus) and moves again once it closed, with another program's window on
screen. The prohibited-command message is the player's own error box, titled as the others;
the show plays on behind it, and moving the box leaves nothing of it on the show. Arguments:
the folder holding the built tools, optionally one scenario and "--wm NAME" (see
e2e_common.py)."""
import os
import subprocess
import sys

from e2e_boxes import drawn_box, visible, wait_box, wait_box_drawn
from e2e_common import (SCENARIO_TIMEOUT, TIME_SCALE, Failure, MainRoad, changed_share, check,
                        fraction_near, hex_rgb, run, scenario, wait_for, xdo)

ERROR_CAPTION = "vykviewer Error"
QUESTION_CAPTION = "Quorvane Player"
PROHIBITED = "Command line contains prohibited command and will not be performed."
# The show of the box scenarios: a 640 x 360 window whose first slide (two minutes) has a black
# square crossing its top band and three boxes that open a box each when clicked: a question
# (a program to start), an error box (a show that is not there, to come back from) and the
# prohibited-command message; its second slide is yellow.
W, H = 640, 360
CAPTION = "Boxes"
WHITE, BLACK, YELLOW = "#FFFFFF", "#000000", "#FFE000"
STANDIN = "boxes-standin"
TARGETS = {
    "question": ("#C02020", [40, 240, 200, 320], f'runapp("{STANDIN}")'),
    "error": ("#20A020", [240, 240, 400, 320], 'runpresentationandreturn("missing.vykav")'),
    "prohibited": ("#2040C0", [440, 240, 600, 320], 'runapp("del junk.txt")'),
}
# The band the square crosses (window pixels), clear of every box the player opens.
TOP_BAND = (0, 0, W, 60)


def place(cx, cy):
    """The "Position" key frame value that centres an object at (cx, cy) of the design."""
    return "%g,%g" % ((cx - W / 2) * 200 / W, (cy - H / 2) * 200 / H)


def box(rect, color, keyframes=None, **keys):
    left, top, right, bottom = rect
    k = {"Size": "%d,%d" % (right - left, bottom - top), "FitMode": "None", "Color1": color, **keys}
    return {"type": "Box", "keys": k,
            "keyframes": keyframes or [{"Time": 0, "Position": place((left + right) / 2, (top + bottom) / 2)}]}


def boxes_show(session, pause_when_inactive):
    """Writes the show (with "opt_pausewheninactive" 0, or without the key: on) and puts the
    question's program on PATH; the show's path."""
    session.add_program(STANDIN)
    main = {"minorversion": 34, "opt_scr_full": 0, "opt_withoutborder": 0, "opt_scr_width": W,
            "opt_scr_height": H, "opt_scr_caption": CAPTION, "opt_repeat": "stop", "opt_hidecursor": 0}
    if not pause_when_inactive:
        main["opt_pausewheninactive"] = 0
    mover = [{"Time": 0, "Position": place(30, 30)}, {"Time": 120000, "Position": place(W - 30, 30)}]
    objects = [box([0, 0, W, H], WHITE), box([0, 0, 40, 40], BLACK, mover)]
    objects += [box(rect, color, Action=action) for color, rect, action in TARGETS.values()]
    desc = {"main": main, "slides": [{"duration": 120000, "objects": objects},
                                     {"duration": 120000, "objects": [box([0, 0, W, H], YELLOW)]}]}
    return session.make_show(desc, "boxes.vykav")


def pointer():
    """(x, y) of the pointer on the screen."""
    r = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True, timeout=20)
    where = dict(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)
    return int(where.get("X", -1)), int(where.get("Y", -1))


def typed(*keys):
    """Keys typed as on the keyboard: to whichever window has the focus."""
    for k in keys:
        xdo("key", k)


def wait_gone(box_id, caption, what):
    if not wait_for(lambda: box_id not in visible(caption)):
        raise Failure(f"{what} did not close the box {caption!r}")


def band(img):
    left, top, right, bottom = TOP_BAND
    return img[top:bottom, left:right]


def moves(player, what):
    """Waits until the square in the top band moves (a window that changed its size meanwhile
    starts the comparison anew)."""
    first = [band(player.shot())]

    def moved(img):
        now = band(img)
        if now.shape != first[0].shape:
            first[0] = now
            return False
        return changed_share(now, first[0]) > 0
    player.wait_shot(moved, what)


def slide_2_after_end(player):
    """End, typed at once: the show window has the keyboard and shows its last slide."""
    typed("End")
    player.wait_shot(lambda img: fraction_near(img, (40, 40, W - 40, H - 40), hex_rgb(YELLOW)) >= 0.9,
                     "the last slide after End, typed right after the box closed")


def open_boxes_show(session, pause_when_inactive):
    path = boxes_show(session, pause_when_inactive)
    player = session.start(path)
    main = player.find_window(CAPTION)
    player.focus()
    moves(player, "the square moving on the first slide")
    return player, main


def click_target(player, name):
    """Clicks the show's box `name` (its middle, design pixels being the window's)."""
    _, (left, top, right, bottom), _ = TARGETS[name]
    player.click((left + right) // 2, (top + bottom) // 2)


@scenario("start_up_boxes_take_the_keys", window_managers=True)
def start_up_boxes_take_the_keys(session):
    out = session.shows("password", "noslides")
    expect = session.expect()
    road = MainRoad(expect)
    # The pointer away from where the windows open: without a window manager the keys would
    # otherwise go to the window under it. (xdotool's --sync would wait for a move that never
    # comes when the pointer is there already.)
    xdo("mousemove", 0, 0)
    if not wait_for(lambda: pointer() == (0, 0)):
        raise Failure(f"the pointer is at {pointer()} after a move to 0,0")
    # The password prompt: typed, it opens the show, whose window has the keys then.
    player = session.start(os.path.join(out, expect["files"]["password"]))
    wait_box(player, "Password required")
    typed(*[{" ": "space"}.get(c, c) for c in expect["password"]], "Return")
    player.find_window(road.caption)
    player.wait_show(road)
    typed("End")
    player.wait_slide(road, 6, "the last slide after End: the show window did not get the keys")
    player.stop()
    # The error box of a show that cannot be opened: Return answers it.
    player = session.start(os.path.join(out, expect["files"]["noslides"]))
    wait_box(player, ERROR_CAPTION)
    typed("Return")
    status = player.wait_exit()
    check(status == 1, f"exit status {status} after Return in the error box, expected 1")


@scenario("a_show_that_pauses_when_inactive_moves_after_a_box", window_managers=True)
def a_show_that_pauses_when_inactive_moves_after_a_box(session):
    # Another program's window on screen, beside where the show's opens, up as long as the
    # scenario may run (the session ends it).
    other = session.start("--seconds", str(int(SCENARIO_TIMEOUT)), "--title", "Other program", log=False,
                          program=os.path.join(session.tools, "formecho"))
    window = other.find_window("Other program")
    xdo("windowmove", "--sync", window, 20, 20)
    xdo("windowsize", "--sync", window, 320, 240)
    player, main = open_boxes_show(session, pause_when_inactive=True)
    for name, caption, answer in (("question", QUESTION_CAPTION, "Escape"), ("error", ERROR_CAPTION, "Return")):
        click_target(player, name)
        box_id = wait_box(player, caption)
        # Held still: two shots a while apart, the square that crosses the band in two minutes
        # would have moved between them.
        player.wait_still(apart=2 * TIME_SCALE)
        typed(answer)
        wait_gone(box_id, caption, answer)
        moves(player, f"the square moving again after {answer} closed the {name} box")
    check(session.calls(STANDIN) == [], f"the program ran: {session.calls(STANDIN)}")
    slide_2_after_end(player)


@scenario("the_prohibited_command_box", window_managers=True)
def the_prohibited_command_box(session):
    want = drawn_box(session, ERROR_CAPTION, PROHIBITED, ["Ok"], 1, 0, 0, "light")
    player, main = open_boxes_show(session, pause_when_inactive=False)
    click_target(player, "prohibited")
    box_id = wait_box(player, ERROR_CAPTION)
    # The box's shots and place through the player's window, pointed at the box for a while.
    player.window = box_id
    try:
        wait_box_drawn(player, want, "the prohibited-command box drawn as the player's error box")
        bx, by, bw, bh = player.geometry()
    finally:
        player.window = main
    moves(player, "the show playing on behind the box")
    # The box lies over the show's white middle; moved away, it leaves nothing of itself there.
    x, y, w, h = player.geometry()
    under = (max(bx - x, 60), max(by - y, 60), min(bx + bw - x, W - 60), min(by + bh - y, 200))
    check(under[0] < under[2] and under[1] < under[3], f"the box at {(bx, by, bw, bh)} is not over the show's "
          f"middle at {(x, y, w, h)}")
    player.wait_shot(lambda img: fraction_near(img, under, hex_rgb(WHITE)) < 0.5, "the box over the show")
    xdo("windowmove", "--sync", box_id, x + w + 40, y)
    player.wait_shot(lambda img: fraction_near(img, under, hex_rgb(WHITE)) >= 0.99,
                     "the show where the box was, once it moved away")
    typed("Return")
    wait_gone(box_id, ERROR_CAPTION, "Return")
    slide_2_after_end(player)
    check("Launch: refused, the request holds a denied command: del junk.txt" in session.log(),
          "the log does not tell the refused command")


if __name__ == "__main__":
    sys.exit(run(__file__))
