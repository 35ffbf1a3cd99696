#!/usr/bin/env python3
"""Window test of forms on SDL: formecho under Xvfb on SDL's X11 driver, driven by xdotool,
xclose and xwmstate (the window manager's part, as xvfb-run starts none). Keys (which type no
characters on a form without a text field, but Return's), a click, a double click, a resize, a move, focus moving to another window and back, maximize, minimize
and restore, and the window manager's close request give the expected event lines. A failed X
request is logged and passed over. Then the same form once on SDL's offscreen driver.
Argument: the folder holding the built tools. Re-runs itself under xvfb-run when no display is
given; exits 77 (skipped) when xvfb-run or xdotool is missing."""
import os
import shutil
import subprocess
import sys
import time

from xvfb_session import ToolProcess, inside_xvfb, rerun_under_xvfb, wait_for, xdo

TOOLS = sys.argv[1]
FORMECHO = os.path.join(TOOLS, "formecho")
XCLOSE = os.path.join(TOOLS, "xclose")
XWMSTATE = os.path.join(TOOLS, "xwmstate")
XFRAME = os.path.join(TOOLS, "xframe")
XWMCHECK = os.path.join(TOOLS, "xwmcheck")
SKIPPED = 77
# How long one expected event line may take to appear (a loaded machine under the sanitizers).
LINE_TIMEOUT = 15.0


def tool(*args):
    return subprocess.run(list(args), timeout=20).returncode


class Echo(ToolProcess):
    """One formecho process whose output lines are read from a file."""

    def __init__(self, title, seconds, env, tmp, extra=()):
        super().__init__(title, [FORMECHO, "--seconds", str(seconds), "--title", title, *extra], env, tmp)
        self.title = title

    def count(self, line):
        return self.lines().count(line)

    def wait_line(self, line, count=1):
        """Waits until line has been printed count times; raises when it is not."""
        if not wait_for(lambda: self.count(line) >= count, LINE_TIMEOUT):
            raise RuntimeError(f"{self.title}: no {line!r} (#{count}) within {LINE_TIMEOUT} s")

    def find_window(self):
        self.wait_line("ready")
        if not self.search_window(LINE_TIMEOUT):
            raise RuntimeError(f"the window {self.title!r} was not found by its name")
        return self.window


def usage_errors(failures):
    for args in (["--seconds"], ["--bogus"], ["--seconds", "x"]):
        r = subprocess.run([FORMECHO, *args], capture_output=True, timeout=20)
        if r.returncode != 2:
            failures.append(f"formecho {args}: exit {r.returncode}, expected 2")
    for prog, args in ((XCLOSE, []), (XWMSTATE, ["1"]), (XWMSTATE, ["1", "tiny"]), (XFRAME, []),
                       (XWMCHECK, ["bogus"])):
        if subprocess.run([prog, *args], capture_output=True, timeout=20).returncode != 2:
            failures.append(f"{os.path.basename(prog)} {args}: expected exit 2")


def x11_session(env, tmp, failures, lines):
    echo = Echo("echowin", 60, env, tmp)
    other = None
    try:
        win = echo.find_window()
        xdo("windowfocus", "--sync", win)
        echo.wait_line("activated")
        # Keys and the mouse.
        xdo("key", "--window", win, "a")
        xdo("key", "shift+Left")
        xdo("key", "Return")
        echo.wait_line("key up 0D Enter 0")
        xdo("mousemove", "--window", win, "50", "60")
        xdo("click", "1")
        echo.wait_line("mouse 2 1 50 60 0")
        xdo("click", "--repeat", "2", "--delay", "50", "1")
        echo.wait_line("mouse 3 1 50 60 16")
        # Size and position as the window manager reports them.
        xdo("windowsize", win, "500", "400")
        echo.wait_line("resized 500 400")
        xdo("windowmove", win, "200", "150")
        echo.wait_line("moved 200 150")
        # Maximize, restore, minimize (the window is unmapped, yet the form stays visible) and
        # restore.
        for state, line, n in (("maximized", "state 2", 1), ("normal", "state 0", 1),
                               ("minimized", "state 1", 1), ("normal", "state 0", 2)):
            if tool(XWMSTATE, win, state) != 0:
                failures.append(f"xwmstate {state} failed")
            echo.wait_line(line, n)
        echo.wait_line("deactivated")  # the minimized window lost the focus
        # The focus goes to another window and comes back.
        xdo("windowfocus", "--sync", win)
        echo.wait_line("activated", 2)
        other = Echo("echoother", 60, env, tmp)
        other_win = other.find_window()
        xdo("windowfocus", "--sync", other_win)
        other.wait_line("activated")
        echo.wait_line("deactivated", 2)
        xdo("windowfocus", "--sync", win)
        echo.wait_line("activated", 3)
        other.wait_line("deactivated")
        # The window manager's close request hides the form and ends formecho.
        for e in (echo, other):
            if tool(XCLOSE, e.window) != 0:
                failures.append(f"xclose {e.title} failed")
            code = e.proc.wait(timeout=30)
            if code != 0:
                failures.append(f"{e.title}: exit {code}")
    finally:
        lines[:] = echo.lines()
        for e in (echo, other):
            if e:
                e.close()
    for want in ["ready", "visible 1", "key down 41 A 0", "key down 25 Left 2",
                 "key down 0D Enter 0", "char U+000D 0", "mouse 1 1 50 60 16", "mouse 2 1 50 60 0",
                 "mouse 3 1 50 60 16", "resized 500 400", "moved 200 150", "close", "visible 0"]:
        if want not in lines:
            failures.append(f"missing line {want!r}")
    # Without a text field a key types nothing (no input method sees it); Return still makes its
    # character.
    if "char U+0061 0" in lines:
        failures.append("the key A typed a character on a form without a text field")
    # Hidden only by the close request, never by minimizing.
    if lines.count("visible 0") != 1 or "close" not in lines or lines.index("visible 0") < lines.index("close"):
        failures.append("the form was hidden before the close request")


def failed_x_request(env, tmp, failures):
    """An X request that fails in the program (a window gone while a request about it was on
    its way: SDL meets it when a window manager or the program destroys a window) is logged
    and passed over; Xlib's default would end the program."""
    echo = Echo("xrequest", 60, env, tmp, ["--failed-x-request"])
    try:
        win = echo.find_window()
        echo.wait_line("x request done")
        if tool(XCLOSE, win) != 0:
            failures.append("xclose xrequest failed")
        code = echo.proc.wait(timeout=30)
        lines = echo.lines()
    finally:
        echo.close()
    if code != 0:
        failures.append(f"formecho after a failed X request: exit {code}")
    # BadWindow (3) in X_TranslateCoords (40).
    if not any(line.startswith("log X error 3 in request 40.0 ") for line in lines):
        failures.append("the failed X request was not logged: " + repr([l for l in lines if l.startswith("log ")]))


def offscreen_session(env, tmp, failures):
    """The same form on SDL's offscreen driver: shown with its size, ends after its time."""
    echo = Echo("offscreen", 1, dict(env, SDL_VIDEODRIVER="offscreen"), tmp)
    try:
        code = echo.proc.wait(timeout=60)
        lines = echo.lines()
    finally:
        echo.close()
    if code != 0:
        failures.append(f"formecho on the offscreen driver: exit {code}")
    for want in ["resized 640 480", "visible 1", "ready"]:
        if want not in lines:
            failures.append(f"offscreen: missing line {want!r}")
    return lines


def main():
    failures = []
    usage_errors(failures)
    tmp = os.environ.get("TMPDIR", "/tmp")
    # SDL's X11 driver leaves an allocation of the D-Bus library behind at exit.
    supp = os.path.join(tmp, f"formecho-{os.getpid()}.supp")
    with open(supp, "w") as f:
        f.write("leak:libdbus-1.so\n")
    env = dict(os.environ, SDL_VIDEODRIVER="x11", LSAN_OPTIONS=f"suppressions={supp}")
    lines = []
    # Each on its own: one that fails does not keep the other from running.
    for session in (lambda: x11_session(env, tmp, failures, lines), lambda: failed_x_request(env, tmp, failures)):
        try:
            session()
        except (RuntimeError, subprocess.SubprocessError) as e:
            failures.append(str(e))
    try:
        offscreen_lines = offscreen_session(env, tmp, failures)
    except (RuntimeError, subprocess.SubprocessError) as e:
        failures.append(str(e))
        offscreen_lines = []
    os.unlink(supp)
    for f in failures:
        print("FAIL:", f)
    if failures:
        print("x11 lines:\n" + "\n".join(lines))
        print("offscreen lines:\n" + "\n".join(offscreen_lines))
        return 1
    return 0


if __name__ == "__main__":
    if not inside_xvfb("FORMECHO_INNER"):
        missing = [p for p in ("xvfb-run", "xdotool") if not shutil.which(p)]
        if missing:
            print(f"SKIP: {' and '.join(missing)} not installed (scripts/setup installs them)")
            sys.exit(SKIPPED)
        sys.exit(rerun_under_xvfb(__file__, "FORMECHO_INNER", [TOOLS], 170))
    sys.exit(main())
