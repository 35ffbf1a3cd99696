#!/usr/bin/env python3
"""The player on an X server without GLX (as a VNC or thin-client server may be): the show is
drawn off screen and shown through the window's software surface, and plays as with GL (its
colours, a push that moves, the bar, the help box, Esc). Where no GL of any kind can be had
(GLX missing and EGL finding no driver) one line on standard error names the cause and the
player ends with status 1. Arguments: the folder holding the built tools, and optionally one
scenario (see e2e_common.py)."""
import os
import sys

from e2e_common import MainRoad, check, run, scenario
from e2e_without_gl import plays_the_road, require_glx

NO_GL_LINE = "The show cannot be drawn: no OpenGL 3.3 context (the window system: GLX is not supported; EGL: "


@scenario("plays_without_glx")
def plays_without_glx(s):
    require_glx(False)
    plays_the_road(s)


@scenario("no_gl_at_all_ends_with_status_1")
def no_gl_at_all_ends_with_status_1(s):
    require_glx(False)
    out = s.shows("mainroad")
    road = MainRoad(s.expect())
    # EGL's dispatch library loads the drivers these files name: none.
    s.env["__EGL_VENDOR_LIBRARY_FILENAMES"] = os.path.join(s.tmp, "no-such-vendor.json")
    p = s.start(os.path.join(out, road.expect["files"]["mainroad"]))
    status = p.wait_exit()
    lines = [line for line in p.stderr().splitlines() if line.startswith(NO_GL_LINE)]
    check(status == 1, f"the player ended with status {status}, expected 1")
    check(len(lines) == 1, f"standard error does not name the cause once: {p.stderr()[-800:]!r}")
    check(lines[0] in p.log(), "the log does not name the cause")


if __name__ == "__main__":
    sys.exit(run(__file__, server_args=("-extension", "GLX")))
