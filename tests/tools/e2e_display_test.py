#!/usr/bin/env python3
"""The display goes away under a playing player (the X server closes its connection, as at a
logout or the end of a remote session): the player ends by itself with the status of a lost
display (3), after a log line that says so and one on standard error, without a crash or a
sanitizer's report (the show has text, whose font caches the slide loader's thread keeps using
to the end), and leaves no lock file behind. Arguments: the folder holding the built tools, and
optionally one scenario (see e2e_common.py)."""
import os
import subprocess
import sys

from e2e_common import MainRoad, check, run, scenario

DISPLAY_LOST_STATUS = 3
LOG_LINE = "The display was lost (the connection to the X server was lost): the player ends"
STDERR_LINE = "The display was lost: the player ends."
# What a sanitizer, glibc's heap checks or an abort write when the end goes wrong.
CRASH_MARKS = ("Sanitizer", "runtime error:", "double free", "corrupted", "Aborted", "XIO:")


@scenario("a_lost_display_ends_the_player")
def a_lost_display_ends_the_player(session):
    out = session.shows("mainroad")
    road = MainRoad(session.expect())
    runtime = os.path.join(session.tmp, "run")
    os.makedirs(runtime, mode=0o700)
    player = session.start(os.path.join(out, road.expect["files"]["mainroad"]),
                           env=dict(session.env, XDG_RUNTIME_DIR=runtime))
    player.find_window(road.caption)
    # A slide on screen: the engine plays.
    player.wait_show(road)
    subprocess.run([os.path.join(session.tools, "xclose"), "--kill", player.window], check=True, timeout=30)
    status = player.wait_exit()
    err = player.stderr()
    check(status == DISPLAY_LOST_STATUS, f"the player ended with status {status}, expected {DISPLAY_LOST_STATUS}")
    check(LOG_LINE in player.log(), "the log does not say that the display was lost")
    check(err.count(STDERR_LINE) == 1, f"standard error does not say it once: {err[-600:]!r}")
    marks = [m for m in CRASH_MARKS if m in err]
    check(not marks, f"the end was not clean ({marks}): {err[-2000:]!r}")
    locks = [n for n in os.listdir(runtime) if n.endswith(".lock")]
    check(locks == [], f"the player left its lock file behind: {locks}")


if __name__ == "__main__":
    sys.exit(run(__file__))
