#!/usr/bin/env python3
"""Window test of forms on SDL's X11 driver: formecho under Xvfb, driven by xdotool and
xclose. Keys, a click, a double click, a resize and the window manager's close request give
the expected event lines. Argument: the folder holding the built tools. Re-runs itself under
xvfb-run when no display is given."""
import os
import subprocess
import sys
import time

TOOLS = sys.argv[1]
FORMECHO = os.path.join(TOOLS, "formecho")
XCLOSE = os.path.join(TOOLS, "xclose")


def under_xvfb():
    env = dict(os.environ, FORMECHO_INNER="1")
    return subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", sys.executable,
                           os.path.abspath(__file__), TOOLS], env=env, timeout=110).returncode


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=20)


def wait_for(pred, seconds=10.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(0.05)
    return pred()


def main():
    failures = []
    # Usage errors.
    for args in (["--seconds"], ["--bogus"], ["--seconds", "x"]):
        r = subprocess.run([FORMECHO, *args], capture_output=True, timeout=20)
        if r.returncode != 2:
            failures.append(f"formecho {args}: exit {r.returncode}, expected 2")
    if subprocess.run([XCLOSE], capture_output=True, timeout=20).returncode != 2:
        failures.append("xclose without argument: expected exit 2")

    tmp = os.environ.get("TMPDIR", "/tmp")
    # SDL's X11 driver leaves an allocation of the D-Bus library behind at exit.
    supp = os.path.join(tmp, f"formecho-{os.getpid()}.supp")
    with open(supp, "w") as f:
        f.write("leak:libdbus-1.so\n")
    env = dict(os.environ, SDL_VIDEODRIVER="x11", LSAN_OPTIONS=f"suppressions={supp}")
    out_path = os.path.join(tmp, f"formecho-{os.getpid()}.out")
    with open(out_path, "w+") as out:
        proc = subprocess.Popen([FORMECHO, "--seconds", "20", "--title", "echowin"], stdout=out, env=env)
        read = lambda: open(out_path).read()
        try:
            if not wait_for(lambda: "ready" in read()):
                raise RuntimeError("formecho did not get ready")
            win = ""
            for _ in range(100):
                r = subprocess.run(["xdotool", "search", "--name", "echowin"], capture_output=True, text=True)
                win = r.stdout.split()[0] if r.stdout.split() else ""
                if win:
                    break
                time.sleep(0.05)
            if not win:
                raise RuntimeError("the window was not found by its name")
            xdo("windowfocus", "--sync", win)
            wait_for(lambda: "activated" in read())
            xdo("key", "--window", win, "a")
            xdo("key", "shift+Left")
            xdo("key", "Return")
            wait_for(lambda: "key up 0D" in read())
            xdo("mousemove", "--window", win, "50", "60")
            xdo("click", "1")
            time.sleep(0.3)
            xdo("click", "--repeat", "2", "--delay", "50", "1")
            wait_for(lambda: "mouse 3 " in read())
            xdo("windowsize", win, "500", "400")
            wait_for(lambda: "resized 500 400" in read())
            if subprocess.run([XCLOSE, win], timeout=20).returncode != 0:
                failures.append("xclose failed")
            code = proc.wait(timeout=20)
            if code != 0:
                failures.append(f"formecho exit {code}")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        lines = read().splitlines()
    os.unlink(out_path)
    os.unlink(supp)
    for want in ["ready", "key down 41 A 0", "char U+0061 0", "key down 25 Left 2", "key down 0D Enter 0",
                 "char U+000D 0", "mouse 1 1 50 60 16", "mouse 2 1 50 60 0", "mouse 3 1 50 60 16",
                 "resized 500 400", "close", "visible 0"]:
        if want not in lines:
            failures.append(f"missing line {want!r}")
    for f in failures:
        print("FAIL:", f)
    if failures:
        print("\n".join(lines))
        return 1
    return 0


if __name__ == "__main__":
    if not os.environ.get("FORMECHO_INNER"):
        sys.exit(under_xvfb())
    sys.exit(main())
