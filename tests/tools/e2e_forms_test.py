#!/usr/bin/env python3
"""The main-road show under Xvfb in its three forms and through its end actions:
  - as a folder (named by "-filename", the player started from another working folder), packed,
    and self-running (appended to a copy of the player, started without arguments), it opens a
    1280 x 720 window named by its "opt_scr_caption" that shows slide 1's colours;
  - slide 2 ends at a pause point (8000 ms): the frame holds well past it (shots 500 ms apart are
    equal) until Right continues to slide 3;
  - slide 5 repeats its own part: the show stays on it well past its end, never reaching slide 6;
  - "opt_repeat" "stop" holds the last frame after the end, the player still running;
  - "opt_repeat" "close" ends the player by itself with status 0.
Arguments: the folder holding the built tools, and optionally one scenario (see e2e_common.py)."""
import os
import subprocess
import sys
import time

from e2e_common import (DEADLINE, Failure, MainRoad, changed_share, check, fraction_blend, fraction_near, hex_rgb, np,
                        run, scenario, wait_for)

# The share of a region that must hold its colour.
SHARE = 0.9
# Past a slide's end, how long a held frame is watched (longer than a slide: a show that went on
# would have moved to the next one).
WATCH_S = 5.0


def slide_shown(road, n):
    """pred(shot): every solid region of slide n (from 1), boxes and pictures, holds its colour.
    A region that holds its colour only for part of the slide (its "window": slide 1's photo
    fades in over the slide until 3000 ms, which leaves a loaded checker a moment to catch it)
    counts while it is drawn at least half opaque over the slide's fill."""
    regions = [r for r in road.slide(n)["regions"] if r["kind"] in ("box", "image")]
    _, fill = road.slide_region(n, "fill")

    def holds(img, r):
        rect, rgb = tuple(r["rect"]), hex_rgb(r["color"])
        if "window" in r:
            return fraction_blend(img, rect, fill, rgb) >= SHARE
        return fraction_near(img, rect, rgb) >= SHARE

    def pred(img):
        return all(holds(img, r) for r in regions)
    return pred


def wait_slide(player, road, n):
    return player.wait_shot(slide_shown(road, n), f"slide {n}'s colours")


def progress(img, moving):
    """How far along its way (0 at its place at the start of the part, 1 at the end) the moving
    object is in img, from the columns of its travel band holding its colour; None when it is
    not seen."""
    (l0, t0, r0, b0), (l1, t1, r1, b1) = moving["rect_at_start"], moving["rect_at_end"]
    band = [min(l0, l1), min(t0, t1), max(r0, r1), max(b0, b1)]
    px = img[band[1]:band[3], band[0]:band[2]].astype(np.int32)
    hit = np.all(np.abs(px - np.array(hex_rgb(moving["color"]), dtype=np.int32)) <= 24, axis=2)
    cols = np.flatnonzero(hit.mean(axis=0) >= 0.5)
    if cols.size == 0 or l1 == l0:
        return None
    left = band[0] + float(cols[0])
    return (left - l0) / (l1 - l0)


def end_with_esc(player):
    player.focus()
    player.key("Escape")
    status = player.wait_exit()
    check(status == 0, f"exit status {status} after Esc, expected 0")


def watch(player, seconds, pred, what):
    """Takes shots for `seconds`; each must satisfy pred. The last shot."""
    end = time.monotonic() + seconds
    img = player.shot()
    while True:
        player.require_running(what)
        if not pred(img):
            player.session.shots["watched"] = img
            raise Failure(what)
        if time.monotonic() >= end:
            return img
        time.sleep(0.2)
        img = player.shot()


def held(player, what):
    """Two shots 500 ms apart are equal: no pixel changed beyond a small tolerance."""
    first = player.shot()
    time.sleep(0.5)
    second = player.shot()
    share = changed_share(first, second)
    check(share == 0.0, f"{what}: two shots 500 ms apart differ in {share:.2%} of the pixels")


@scenario("three_forms")
def three_forms(session):
    out = session.shows("mainroad", "folder")
    road = MainRoad(session.expect())
    expect = road.expect
    # The self-running copy: the show appended to a copy of this scenario's player.
    session.seed_media(os.path.join(session.tmp, "selfrunning"))
    r = subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "mainroad.py"),
                        os.path.join(session.tmp, "selfrunning"), "--only", "exe", "--exe", session.player],
                       capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, f"mainroad.py --only exe: {r.stderr.strip()}")
    exe = os.path.join(session.tmp, "selfrunning", "mainroad.exe")
    elsewhere = os.path.join(session.tmp, "elsewhere")
    os.makedirs(elsewhere)
    # (form, program, arguments); each started from a folder that holds none of the show.
    forms = [
        ("folder", None, ["-filelog", "-filename", os.path.join(out, expect["files"]["folder"])]),
        ("packed", None, ["-filelog", os.path.join(out, expect["files"]["mainroad"])]),
        ("self-running", exe, []),
    ]
    for what, program, args in forms:
        player = session.start(*args, cwd=elsewhere, log=False, program=program)
        try:
            player.find_window(road.caption)
            if not wait_for(lambda: player.geometry()[2:] == tuple(expect["design"]), 10.0):
                x, y, w, h = player.geometry()
                raise Failure(f"the window is {w} x {h}, expected {expect['design']}")
            img = wait_slide(player, road, 1)
            # The logo, a file of the show too, over the slide.
            logo = expect["logo"]
            check(fraction_near(img, logo["core"], hex_rgb(logo["color"])) >= SHARE, "the show's logo is not shown")
            end_with_esc(player)
        except Failure as e:
            raise Failure(f"{what}: {e}") from None


@scenario("pause_point")
def pause_point(session):
    out = session.shows("mainroad")
    road = MainRoad(session.expect())
    expect = road.expect
    slide2 = expect["slides"][1]
    check(slide2["end_action"] == "pause", "the main road's slide 2 does not end at a pause point")
    player = session.start(os.path.join(out, expect["files"]["mainroad"]), "-slide", "2")
    player.find_window(road.caption)
    wait_slide(player, road, 2)
    # The show plays slide 2 to its end: its frame sheets come to show the frames of that
    # moment, and no shot on the way shows another slide. (On a busy machine a frame can take
    # a second or more: the moment is waited for, not the slide's length.)
    end, on_slide_2 = slide2["end"], slide_shown(road, 2)
    at_end = player.wait_shot(lambda img: not on_slide_2(img) or road.shows_frames_at(img, 2, end),
                              "slide 2's frame sheets at the slide's end")
    if not on_slide_2(at_end):
        player.session.shots["watched"] = at_end
        raise Failure("the show went past the pause point at the end of slide 2")
    # It stays there: a second on, two shots half a second apart are the same, and the window
    # still shows slide 2.
    time.sleep(1.0)
    held(player, "at the pause point")
    check(on_slide_2(player.shot()), "the show went past the pause point at the end of slide 2")
    player.focus()
    player.key("Right")
    wait_slide(player, road, 3)
    end_with_esc(player)


@scenario("loop_slide5")
def loop_slide5(session):
    out = session.shows("mainroad")
    road = MainRoad(session.expect())
    expect = road.expect
    slide5 = expect["slides"][4]
    check(slide5["end_action"] == "loop", "the main road's slide 5 does not loop")
    player = session.start(os.path.join(out, expect["files"]["mainroad"]), "-slide", "5")
    player.find_window(road.caption)
    wait_slide(player, road, 5)
    length = (slide5["end"] - slide5["start"]) / 1000.0
    moving = slide5.get("moving")
    if moving:
        # The moving object goes through its part again and again: it is seen jumping back
        # toward its start, more than once, the show staying on slide 5. Two passes take
        # 2 x length; a loaded machine may take longer to show them.
        returns = 0
        last = None
        end = time.monotonic() + max(2 * length + 3.0, DEADLINE)
        while time.monotonic() < end and returns < 2:
            img = player.shot()
            check(slide_shown(road, 5)(img), "the show left slide 5")
            p = progress(img, moving)
            if p is not None and last is not None and p < last - 0.4:
                returns += 1
            last = p if p is not None else last
        check(returns >= 2, f"slide 5's moving object went back to its start {returns} times, expected 2")
    else:
        watch(player, length + WATCH_S, slide_shown(road, 5), "the show went past slide 5")
    end_with_esc(player)


@scenario("stop_holds")
def stop_holds(session):
    out = session.shows("mainroad")
    road = MainRoad(session.expect())
    expect = road.expect
    last = expect["slides"][-1]
    player = session.start(os.path.join(out, expect["files"]["mainroad"]), "-slide", str(last["index"]))
    player.find_window(road.caption)
    wait_slide(player, road, last["index"])
    watch(player, (last["end"] - last["start"]) / 1000.0 + 1.0, slide_shown(road, last["index"]),
          "the last slide's frame did not hold past the end")
    held(player, "after the end")
    end_with_esc(player)


@scenario("close_exits")
def close_exits(session):
    out = session.shows("close")
    road = MainRoad(session.expect())
    expect = road.expect
    last = expect["slides"][-1]
    player = session.start(os.path.join(out, expect["files"]["close"]), "-slide", str(last["index"]))
    player.find_window(road.caption)
    wait_slide(player, road, last["index"])
    status = player.wait_exit((last["end"] - last["start"]) / 1000.0 + 30.0)
    check(status == 0, f"exit status {status} at the end of a closing show, expected 0")


if __name__ == "__main__":
    sys.exit(run(__file__))
