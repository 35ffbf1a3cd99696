#!/usr/bin/env python3
"""The player where GLX gives only indirect rendering (LIBGL_ALWAYS_INDIRECT=1, as ssh -X to
an older server gives; the server allows it, +iglx), which has no OpenGL 3.3 core context: the
show is drawn off screen and shown through the window's software surface, and plays as with GL
(its colours, a push that moves, the bar, the help box, Esc). Arguments: the folder holding the
built tools, and optionally one scenario (see e2e_common.py)."""
import os
import sys

from e2e_common import run, scenario
from e2e_without_gl import plays_the_road, require_glx


@scenario("plays_with_indirect_glx_only")
def plays_with_indirect_glx_only(s):
    require_glx(True)
    s.env["LIBGL_ALWAYS_INDIRECT"] = "1"
    # Mesa's indirect GLX reads a string of the server's past its end (strtol on bytes that hold
    # no terminating zero) while SDL asks for a context; AddressSanitizer would end the player
    # there.
    supp = os.path.join(s.tmp, "asan.supp")
    with open(supp, "w") as f:
        f.write("interceptor_via_lib:libGLX_mesa.so\n")
    s.env["ASAN_OPTIONS"] = ":".join(filter(None, (s.env.get("ASAN_OPTIONS"), f"suppressions={supp}")))
    plays_the_road(s)


if __name__ == "__main__":
    sys.exit(run(__file__, server_args=("+iglx",)))
