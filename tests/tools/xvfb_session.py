"""What the window tests share: re-running a test script inside its own Xvfb display, xdotool,
and waiting for a condition. Imported by the *_test.py scripts of this folder (a script's own
folder is on Python's module path)."""
import os
import subprocess
import sys
import time


def rerun_under_xvfb(script, marker, args, timeout, screen="1920x1080x24"):
    """Runs `script` again under xvfb-run with `marker`=1 in its environment and returns its exit
    status. The free display is searched from a number of this process's own, so that window
    tests started at the same moment do not both take the first free one."""
    env = dict(os.environ, **{marker: "1"})
    start = str(200 + os.getpid() % 500)
    return subprocess.run(["xvfb-run", "-a", "-n", start, "-s", f"-screen 0 {screen}",
                           sys.executable, os.path.abspath(script), *args],
                          env=env, timeout=timeout).returncode


def inside_xvfb(marker):
    """True in the run that rerun_under_xvfb started."""
    return os.environ.get(marker) == "1"


def xdo(*args, timeout=30):
    subprocess.run(["xdotool", *args], check=True, timeout=timeout)


def wait_for(pred, seconds):
    """Polls `pred` every 50 ms for up to `seconds`; its last answer."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(0.05)
    return pred()
