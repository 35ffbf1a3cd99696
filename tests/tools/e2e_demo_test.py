#!/usr/bin/env python3
"""The demo of scripts/make-demo end to end, repeating as a kiosk plays it ("opt_repeat"
"repeat"): from just before its custom transition, through the wrap into its second loop and
on past that loop's custom transition (the slides walked with the Right key, each made in
turn), the player's log holds no line that comes back in each loop. vykviewer runs under Xvfb.
Arguments: the folder of the built tools and, optionally, one scenario."""
import sys

from demo_checks import SLIDES, lines_repeated_each_loop, slides_made, write_looping_demo
from e2e_common import DEADLINE, check, run, scenario, wait_for

CAPTION = "Quorvane Player demo"


@scenario("loops_quietly")
def loops_quietly(s):
    show, custom_start = write_looping_demo(s.tools, s.tmp)
    # The index of the slide the custom transition brings in, in the first loop and the second.
    first, second = SLIDES - 2, 2 * SLIDES - 2
    p = s.start(show, "-time", str(custom_start - 1500))
    p.find_window(CAPTION)
    check(wait_for(lambda: slides_made(p.log())), "no slide made")
    p.focus()
    # Paused, each Right shows the next slide whole and has the player make the one after it;
    # the next Right comes once it did, so every slide up to the second loop's custom
    # transition, and the one after it, is made in turn. (A Right that comes before the player
    # took its start time walks from the show's start: a longer way to the same end.)
    p.key("space")
    for _ in range(3 * SLIDES):
        made = slides_made(p.log())
        if max(made) > second:
            break
        p.key("Right")
        check(wait_for(lambda: len(slides_made(p.log())) > len(made)), f"no slide made after Right at {made[-1]}")
    p.key("Escape")
    check(p.wait_exit(DEADLINE) == 0, "Esc did not end the player with status 0")
    log = p.log()
    made = slides_made(log)
    check(first in made and second in made, f"the custom transition's slide not made in both loops: {made}")
    repeated = lines_repeated_each_loop(log)
    check(not repeated, "lines the log repeats each loop:\n" + "\n".join(repeated))


if __name__ == "__main__":
    sys.exit(run(__file__))
