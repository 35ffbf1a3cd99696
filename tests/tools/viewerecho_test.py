#!/usr/bin/env python3
"""Window test of the show viewer on SDL's X11 driver: viewerecho under Xvfb plays a two-slide
show written by make_testshow.py (a borderless 1280 x 720 window, mode 2), driven by xdotool.
The window is centred on the 1920 x 1080 screen at that size; the key Right moves the reported
position to the second slide; the media key XF86AudioPlay pauses (the positions stop moving).
Argument: the folder holding the built tools. Re-runs itself under xvfb-run when no display is
given; exits 77 (skipped) when xvfb-run or xdotool is missing."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from xvfb_session import ToolProcess, inside_xvfb, rerun_under_xvfb, wait_for, xdo

TOOLS = sys.argv[1]
VIEWERECHO = os.path.join(TOOLS, "viewerecho")
MAKE_TESTSHOW = os.path.join(os.path.dirname(os.path.abspath(__file__)), "make_testshow.py")
SKIPPED = 77
# How long one expected line may take to appear (a loaded machine under the sanitizers, a
# software GL renderer).
LINE_TIMEOUT = 30.0
# Each slide lasts a minute: the show never reaches the second one by itself during the test.
SLIDE_MS = 60000
FIRST_RGB, SECOND_RGB = (0x20, 0x40, 0xC0), (0xC0, 0x40, 0x20)
SHOW = {
    "main": {"opt_scr_full": 0, "opt_scr_width": 1280, "opt_scr_height": 720, "opt_withoutborder": 1,
             "opt_repeat": "stop", "opt_pausewheninactive": 0},
    "slides": [
        {"duration": SLIDE_MS, "objects": [{"type": "Box", "keys": {"Size": "1280,720", "Color1": "#2040C0"}}]},
        {"duration": SLIDE_MS, "effect": "dissolve", "transition": 200,
         "objects": [{"type": "Box", "keys": {"Size": "1280,720", "Color1": "#C04020"}}]},
    ],
}


class Echo(ToolProcess):
    def __init__(self, show, env, tmp):
        super().__init__("viewerecho", [VIEWERECHO, "--seconds", "120", show], env, tmp)

    def positions(self):
        """The positions reported so far, in order."""
        out = []
        for line in self.lines():
            m = re.fullmatch(r"position (-?\d+) (-?\d+) ([01])", line)
            if m:
                out.append(int(m.group(1)))
        return out

    def wait(self, what, pred):
        """Waits for `pred`; a tool that ends first fails at once, with its exit status."""
        wait_for(lambda: pred() or self.proc.poll() is not None, LINE_TIMEOUT)
        if pred():
            return
        if self.proc.poll() is not None:
            raise RuntimeError(f"viewerecho ended with exit {self.proc.returncode} before {what}")
        raise RuntimeError(f"no {what} within {LINE_TIMEOUT} s")


def usage_errors(failures):
    for args in ([], ["--seconds"], ["--bogus", "x"], ["--seconds", "0", "x"], ["a", "b"]):
        r = subprocess.run([VIEWERECHO, *args], capture_output=True, timeout=20)
        if r.returncode != 2:
            failures.append(f"viewerecho {args}: exit {r.returncode}, expected 2")


def geometry(win):
    """(x, y, width, height) of the window as xdotool reports it."""
    out = subprocess.run(["xdotool", "getwindowgeometry", win], capture_output=True, text=True, check=True,
                         timeout=20).stdout
    pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
    size = re.search(r"Geometry: (\d+)x(\d+)", out)
    if not pos or not size:
        raise RuntimeError(f"unexpected getwindowgeometry output: {out!r}")
    return int(pos.group(1)), int(pos.group(2)), int(size.group(1)), int(size.group(2))


def screen_pixel(x, y):
    """The (r, g, b) of the screen at (x, y) (ImageMagick's import of the root window)."""
    raw = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True, timeout=30).stdout
    return tuple(raw[:3])


def near(a, b, tolerance=8):
    return len(a) == 3 and all(abs(x - y) <= tolerance for x, y in zip(a, b))


def session(show, env, tmp, failures, lines):
    echo = Echo(show, env, tmp)
    try:
        echo.wait("ready", lambda: "ready" in echo.lines())
        if not echo.search_window(LINE_TIMEOUT):
            raise RuntimeError("the window 'viewerecho' was not found by its name")
        win = echo.window
        # A mode-2 show of 1280 x 720 is a borderless window of that size centred on the screen.
        echo.wait("the show's window size", lambda: geometry(win)[2:] == (1280, 720))
        if geometry(win) != (320, 180, 1280, 720):
            failures.append(f"window geometry {geometry(win)}, expected (320, 180, 1280, 720)")
        # The show plays: positions are reported and move on.
        echo.wait("a position past 0", lambda: any(p > 0 for p in echo.positions()))
        if any(p >= SLIDE_MS for p in echo.positions()):
            failures.append("the second slide was reached before the key")
        # The viewer draws through GL into the window: its middle and its corner show the first
        # slide.
        for x, y in ((960, 540), (322, 182)):
            if not wait_for(lambda: near(screen_pixel(x, y), FIRST_RGB), LINE_TIMEOUT):
                failures.append(f"screen at {x},{y}: {screen_pixel(x, y)}, expected the first slide {FIRST_RGB}")
        xdo("windowfocus", "--sync", win)
        xdo("key", "--window", win, "Right")
        echo.wait("a position on the second slide", lambda: any(p >= SLIDE_MS for p in echo.positions()))
        if "key 39 3" not in echo.lines():
            failures.append("Right was not mapped to next slide (3)")
        if not wait_for(lambda: near(screen_pixel(960, 540), SECOND_RGB), LINE_TIMEOUT):
            failures.append(f"screen: {screen_pixel(960, 540)}, expected the second slide {SECOND_RGB}")
        xdo("key", "--window", win, "XF86AudioPlay")
        echo.wait("the pause", lambda: "paused 1" in echo.lines())
        if "key 179 5" not in echo.lines():
            failures.append("XF86AudioPlay was not mapped to pause (5)")
        # Paused, the position holds: at most one report after the pause, then none for a second.
        time.sleep(0.5)
        held = len(echo.positions())
        time.sleep(1.0)
        if len(echo.positions()) != held:
            failures.append(f"positions still moving after the pause: {echo.positions()[held - 1:]}")
    finally:
        lines[:] = echo.lines()
        echo.close()


def main():
    failures = []
    usage_errors(failures)
    tmp = os.environ.get("TMPDIR", "/tmp")
    # SDL's X11 driver leaves an allocation of the D-Bus library behind at exit.
    supp = os.path.join(tmp, f"viewerecho-{os.getpid()}.supp")
    with open(supp, "w") as f:
        f.write("leak:libdbus-1.so\n")
    env = dict(os.environ, SDL_VIDEODRIVER="x11", LSAN_OPTIONS=f"suppressions={supp}")
    lines = []
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.executable, MAKE_TESTSHOW, folder, "--json", json.dumps(SHOW)], check=True, timeout=120)
        show = os.path.join(folder, "show.vyk")
        # What the tool cannot open is exit 1: a show that is not there, or no display.
        no_display = {k: v for k, v in env.items() if k != "DISPLAY"}
        for what, argv, run_env in (("a missing show", [os.path.join(folder, "missing.vyk")], env),
                                    ("no display", [show], no_display)):
            r = subprocess.run([VIEWERECHO, *argv], capture_output=True, env=run_env, timeout=60)
            if r.returncode != 1:
                failures.append(f"viewerecho on {what}: exit {r.returncode}, expected 1")
        try:
            session(show, env, tmp, failures, lines)
        except (RuntimeError, subprocess.SubprocessError) as e:
            failures.append(str(e))
    os.unlink(supp)
    for f in failures:
        print("FAIL:", f)
    if failures:
        print("lines:\n" + "\n".join(lines[-60:]))
        return 1
    return 0


if __name__ == "__main__":
    if not inside_xvfb("VIEWERECHO_INNER"):
        missing = [p for p in ("xvfb-run", "xdotool") if not shutil.which(p)]
        if missing:
            print(f"SKIP: {' and '.join(missing)} not installed (scripts/setup installs them)")
            sys.exit(SKIPPED)
        sys.exit(rerun_under_xvfb(__file__, "VIEWERECHO_INNER", [TOOLS], 170))
    sys.exit(main())
