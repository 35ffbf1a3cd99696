#!/usr/bin/env python3
"""Presentation test of GL windows on SDL's X11 driver: glpresent under Xvfb presents four
coloured quadrants through a window-mode GL renderer, and a screenshot of the screen
(ImageMagick's import) shows them the right way up, within a tolerance. Argument: the folder
holding the built tools. Re-runs itself under xvfb-run when no display is given."""
import os
import subprocess
import sys
import time

from xvfb_session import inside_xvfb, rerun_under_xvfb

TOOLS = sys.argv[1]
GLPRESENT = os.path.join(TOOLS, "glpresent")
SCREEN_W, SCREEN_H = 1920, 1080
TOLERANCE = 8
# How long the server may take to show the presented frame on a loaded machine.
SHOW_DEADLINE = 30


def screenshot():
    """The screen as rows of RGB bytes, row 0 at the top."""
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], capture_output=True, check=True,
                         timeout=30).stdout
    if len(raw) != SCREEN_W * SCREEN_H * 3:
        raise RuntimeError(f"screenshot of {len(raw)} bytes")
    return raw


def pixel(raw, x, y):
    i = (y * SCREEN_W + x) * 3
    return tuple(raw[i:i + 3])


def main():
    failures = []
    for args in (["--seconds"], ["--at", "1"], ["--bogus"], ["--seconds", "0"]):
        r = subprocess.run([GLPRESENT, *args], capture_output=True, timeout=20)
        if r.returncode != 2:
            failures.append(f"glpresent {args}: exit {r.returncode}, expected 2")

    tmp = os.environ.get("TMPDIR", "/tmp")
    # SDL's X11 driver leaves an allocation of the D-Bus library behind at exit.
    supp = os.path.join(tmp, f"glpresent-{os.getpid()}.supp")
    with open(supp, "w") as f:
        f.write("leak:libdbus-1.so\n")
    env = dict(os.environ, SDL_VIDEODRIVER="x11", LSAN_OPTIONS=f"suppressions={supp}")
    proc = subprocess.Popen([GLPRESENT, "--seconds", "60", "--at", "300", "200"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, env=env, text=True)
    try:
        line = proc.stdout.readline().split()
        if len(line) != 5 or line[0] != "ready":
            raise RuntimeError(f"glpresent did not get ready: {line}")
        left, top, right, bottom = map(int, line[1:])
        if (right - left, bottom - top) != (200, 150):
            failures.append(f"client area {line[1:]}, expected 200 x 150")
        w, h = right - left, bottom - top
        quadrants = [("top left", 0, 0, (255, 0, 0)), ("top right", w // 2, 0, (0, 255, 0)),
                     ("bottom left", 0, h // 2, (0, 0, 255)), ("bottom right", w // 2, h // 2, (255, 255, 255))]

        def differences(raw):
            found = []
            for name, qx, qy, want in quadrants:
                # Every 5th pixel of the quadrant, its outermost rows and columns included.
                xs = sorted(set(range(qx, qx + w // 2, 5)) | {qx + w // 2 - 1})
                ys = sorted(set(range(qy, qy + h // 2, 5)) | {qy + h // 2 - 1})
                bad = [(x, y, pixel(raw, left + x, top + y)) for y in ys for x in xs
                       if max(abs(a - b) for a, b in zip(pixel(raw, left + x, top + y), want)) > TOLERANCE]
                if bad:
                    found.append(f"{name}: {len(bad)} pixels differ from {want}, first {bad[0]}")
            outside = pixel(raw, left - 2, top - 2)
            if outside != (0, 0, 0):
                found.append(f"the screen beside the window is {outside}, expected black")
            return found

        # The frame is presented again every 20 ms: screenshots until the server shows it.
        end = time.monotonic() + SHOW_DEADLINE
        while True:
            found = differences(screenshot())
            if not found or time.monotonic() >= end:
                break
            time.sleep(0.2)
        failures += found
        proc.stdin.write("quit\n")
        proc.stdin.flush()
        code = proc.wait(timeout=20)
        if code != 0:
            failures.append(f"glpresent exit {code}")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.unlink(supp)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    if not inside_xvfb("GLPRESENT_INNER"):
        sys.exit(rerun_under_xvfb(__file__, "GLPRESENT_INNER", [TOOLS], 110, f"{SCREEN_W}x{SCREEN_H}x24"))
    sys.exit(main())
