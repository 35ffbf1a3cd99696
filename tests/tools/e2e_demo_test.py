#!/usr/bin/env python3
"""The demo of scripts/make-demo end to end. At sizes other than its own 1280 x 720 (full screen
on the 1920 x 1080 screen and in a window of 1024 x 768), the help dialog F1 opens over the
paused show is the design's scaled: its box lies where the design's lies, scaled into the show's
rectangle, and holds all of its text. (The box is a dark box at its own size, 90 % opaque, over
the photo; what F1 changes in the paused picture is the box with its text, the text the bright
part of it.) Repeating as a kiosk plays it ("opt_repeat" "repeat"): from just before its custom
transition, through the wrap into its second loop and on past that loop's custom transition (the
slides walked with the Right key, each made in turn), the player's log holds no line that comes
back in each loop. The demo is made once per build tree (fixture_cache.py). Arguments: the folder
of the built tools and, optionally, one scenario."""
import os
import sys

import fixture_cache
from demo_checks import SLIDES, lines_repeated_each_loop, make_demo, slides_made, write_looping_demo
from e2e_common import DEADLINE, SCREEN, Failure, changed_share, check, run, scenario, wait_for, xdo

import numpy as np  # noqa: E402 - after e2e_common, which makes sure of it

DEMO = make_demo()
DESIGN = (DEMO.W, DEMO.H)
CAPTION = DEMO.description(False, "")["main"]["opt_scr_caption"]


def _help_box():
    """The help box's rectangle in design pixels: its size, centred on the show."""
    dialog = DEMO.description(False, "")["sections"]["dialog_1_"]["objects"]
    w, h = (int(v) for v in next(o for o in dialog if o.get("type") == "Box")["keys"]["Size"].split(","))
    return (DESIGN[0] - w) / 2, (DESIGN[1] - h) / 2, (DESIGN[0] + w) / 2, (DESIGN[1] + h) / 2


def _in_view(rect, size):
    """A rectangle of the design where it lies in a view of size: the design fitted into the
    view and centred."""
    (dw, dh), (w, h) = DESIGN, size
    k = min(w / dw, h / dh)
    left, top = (w - round(dw * k)) / 2, (h - round(dh * k)) / 2
    return tuple(round(v * k + (left if i % 2 == 0 else top)) for i, v in enumerate(rect))


def _bounds(mask):
    """(left, top, right, bottom) of the true pixels of a mask; None when there are none."""
    ys, xs = np.nonzero(mask)
    if xs.size == 0:
        return None
    return int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1


def check_help(s, show, size, resize):
    """Plays `show`, with `resize` its window first set to `size`, pauses it, opens the help and
    checks the box's place and that it holds its text."""
    p = s.start(os.path.join(fixture_cache.demo(s.tools), show))
    p.find_window(CAPTION)

    # The show fitted into the window: bands where the show's shape leaves them. A shot of the
    # window's new size can still hold the picture laid out for the old one (a busy player takes
    # the resize a moment later), cut off where the band belongs: pausing that would compare the
    # help against a picture the player is about to replace.
    show = _in_view((0, 0, *DESIGN), size)

    def laid_out(img):
        # The top and left bands only: the navigation bar, should the pointer show it, may sit
        # in the bottom one.
        bands = [img[:max(0, show[1] - 2)], img[:, :max(0, show[0] - 2)]]
        inside = img[show[1] + 2:show[3] - 2, show[0] + 2:show[2] - 2]
        return all(b.size == 0 or int(b.max()) < 16 for b in bands) and float(inside.mean()) > 40

    def photo_shown(img):
        return img.shape[:2] == (size[1], size[0]) and laid_out(img)

    # Once the player has laid its window out and the first slide's photo shows, the window
    # is given its size; paused there, the photo holds still under the dialog.
    if resize:
        p.wait_shot(lambda img: float(img.mean()) > 40, "the first slide's photo")
        xdo("windowsize", p.window, *size)
    if not wait_for(lambda: p.geometry()[2:] == size):
        raise Failure(f"the window is {p.geometry()[2:]}, expected {size}")
    p.wait_shot(photo_shown, f"the first slide's photo in the {size} window")
    p.focus()
    p.key("space")
    still = p.wait_still()
    p.key("F1")
    p.wait_shot(lambda img: changed_share(img, still) > 0.05, "the help dialog after F1")
    shown = p.wait_still()
    # The picture the help lies over is the one left when it closes: the show was paused before
    # F1 came (the keys are taken in turn). The still picture before F1 need not be it: a player
    # slowed down by a busy machine can hold a frame a while before it takes Space in, and the
    # captions moving on then would count as part of the box.
    p.key("Escape")
    p.wait_shot(lambda img: changed_share(img, shown) > 0.05, "the help dialog closed by Esc")
    paused = p.wait_still()
    s.shots["paused"], s.shots["help"] = paused, shown
    check(shown.shape[:2] == paused.shape[:2] == (size[1], size[0]), f"the window's picture is not {size}")
    # Only about where the box belongs: the logo and the bar (should the pointer show it) stay out.
    want = _in_view(_help_box(), size)
    reach_x, reach_y = (want[2] - want[0]) // 4, (want[3] - want[1]) // 4
    x0, y0 = max(0, want[0] - reach_x), max(0, want[1] - reach_y)
    x1, y1 = min(size[0], want[2] + reach_x), min(size[1], want[3] + reach_y)
    before, after = paused[y0:y1, x0:x1].astype(np.int32), shown[y0:y1, x0:x1].astype(np.int32)
    changed = np.abs(after - before).max(axis=2) > 24
    box, text = _bounds(changed), _bounds(changed & (after.min(axis=2) >= 200))
    check(box is not None and text is not None, "F1 changed nothing about where the help box belongs")
    box = (box[0] + x0, box[1] + y0, box[2] + x0, box[3] + y0)
    text = (text[0] + x0, text[1] + y0, text[2] + x0, text[3] + y0)
    check(all(abs(a - b) <= 3 for a, b in zip(box, want)),
          f"the help box lies at {box}, not where the design's lies in the {size} view: {want}")
    check(box[0] < text[0] and box[1] < text[1] and text[2] < box[2] and text[3] < box[3],
          f"the help text at {text} runs out of its box at {box}")


@scenario("help_full_screen")
def help_full_screen(s):
    # The full-screen demo, as scripts/play-demo --fullscreen plays it on this screen.
    check_help(s, "demo-fullscreen.vykav", tuple(int(v) for v in SCREEN.split("x")[:2]), False)


@scenario("help_in_a_smaller_window")
def help_in_a_smaller_window(s):
    # The show across the window's width, bands above and below: 0.8 times its own size.
    check_help(s, "demo.vykav", (1024, 768), True)


@scenario("loops_quietly")
def loops_quietly(s):
    show, custom_start = write_looping_demo(s.tools, s.tmp)
    # The index of the slide the custom transition brings in, in the first loop and the second.
    first, second = SLIDES - 2, 2 * SLIDES - 2
    p = s.start(show, "-time", str(custom_start - 1500))
    p.find_window(CAPTION)
    check(wait_for(lambda: slides_made(p.log())), "no slide made")
    p.focus()
    # Paused, each Right shows the next slide whole, which the player makes first, and has it
    # make the one after; the next Right comes once the picture changed and stands still again,
    # so every slide up to the second loop's custom transition, and the one after it, is made in
    # turn. A Right's new slides are not counted: where the pause fell (the Space late on a busy
    # machine, within the custom transition) it may find the next made already, or make two.
    # (A Right that comes before the player took its start time walks from the show's start: a
    # longer way to the same end.)
    p.key("space")
    shown = p.wait_still()
    for _ in range(3 * SLIDES):
        made = slides_made(p.log())
        if max(made) > second:
            break
        p.key("Right")
        before = shown
        p.wait_shot(lambda img: changed_share(img, before) > 0.05, f"the next slide after Right at {made[-1]}")
        shown = p.wait_still()
    p.key("Escape")
    check(p.wait_exit(DEADLINE) == 0, "Esc did not end the player with status 0")
    log = p.log()
    made = slides_made(log)
    check(first in made and second in made, f"the custom transition's slide not made in both loops: {made}")
    # The loops walked whole enough to compare: one the Right keys only just entered holds the
    # player's shutdown and little else.
    repeated = lines_repeated_each_loop(log, loops=(first // SLIDES, second // SLIDES))
    check(not repeated, "lines the log repeats each loop:\n" + "\n".join(repeated))


if __name__ == "__main__":
    sys.exit(run(__file__))
