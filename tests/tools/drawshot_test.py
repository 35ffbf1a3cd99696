#!/usr/bin/env python3
"""Screenshot test of a software-drawn form on SDL's X11 driver: drawshot under Xvfb paints a
fixed pattern through its window surface, and a screenshot of the root window
(ImageMagick's import) shows that pattern at the client area drawshot reports, within a
tolerance. Argument: the folder holding the built tools. Re-runs itself under xvfb-run when no
display is given."""
import os
import subprocess
import sys
import time

from xvfb_session import inside_xvfb, rerun_under_xvfb

TOOLS = sys.argv[1]
DRAWSHOT = os.path.join(TOOLS, "drawshot")
TOLERANCE = 3


def expected(x, y):
    """The pattern drawshot paints, as (r, g, b)."""
    if 20 <= x < 60 and 10 <= y < 30:
        c = (0xF0, 0xC0, 0x10)
    else:
        c = (0x20, 0x40, 0x80)
    if 40 <= y < 60:  # white at alpha 128: c + 128 * (255 - c) / 256, truncated
        c = tuple(v + 128 * (255 - v) // 256 for v in c)
    return c


def screenshot(x, y, w, h):
    r = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                       capture_output=True, timeout=30)
    if r.returncode != 0 or len(r.stdout) != w * h * 3:
        return None
    return r.stdout


def mismatches(data, w, h):
    bad = []
    for y in range(h):
        for x in range(w):
            i = (y * w + x) * 3
            got = tuple(data[i:i + 3])
            want = expected(x, y)
            if any(abs(a - b) > TOLERANCE for a, b in zip(got, want)):
                bad.append((x, y, got, want))
    return bad


def main():
    failures = []
    if subprocess.run([DRAWSHOT, "--bogus"], capture_output=True, timeout=20).returncode != 2:
        failures.append("drawshot --bogus: expected exit 2")
    tmp = os.environ.get("TMPDIR", "/tmp")
    # SDL's X11 driver leaves an allocation of the D-Bus library behind at exit.
    supp = os.path.join(tmp, f"drawshot-{os.getpid()}.supp")
    with open(supp, "w") as f:
        f.write("leak:libdbus-1.so\n")
    env = dict(os.environ, SDL_VIDEODRIVER="x11", LSAN_OPTIONS=f"suppressions={supp}")
    proc = subprocess.Popen([DRAWSHOT, "--seconds", "30", "--title", "drawshotwin"], stdout=subprocess.PIPE,
                            env=env, text=True)
    try:
        line = proc.stdout.readline().split()
        if len(line) != 5 or line[0] != "ready":
            raise RuntimeError(f"drawshot did not get ready: {line}")
        x, y, w, h = map(int, line[1:])
        if (w, h) != (200, 100):
            failures.append(f"client size {w}x{h}, expected 200x100")
        bad = None
        # A loaded machine may take a while to show the window's pixels.
        end = time.monotonic() + 30
        while time.monotonic() < end:
            data = screenshot(x, y, w, h)
            bad = mismatches(data, w, h) if data else [("no screenshot",)]
            if not bad:
                break
            time.sleep(0.2)
        if bad:
            failures.append(f"{len(bad)} pixels differ from the pattern, first {bad[:3]}")
    finally:
        proc.kill()
        proc.wait()
        os.unlink(supp)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    if not inside_xvfb("DRAWSHOT_INNER"):
        sys.exit(rerun_under_xvfb(__file__, "DRAWSHOT_INNER", [TOOLS], 110))
    sys.exit(main())
