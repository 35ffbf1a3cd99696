"""What the window tests share: re-running a test script inside its own Xvfb display, xdotool,
and waiting for a condition. Imported by the *_test.py scripts of this folder (a script's own
folder is on Python's module path)."""
import os
import signal
import subprocess
import sys
import time


def rerun_under_xvfb(script, marker, args, timeout, screen="1920x1080x24"):
    """Runs `script` again under xvfb-run with `marker`=1 in its environment and returns its exit
    status. The free display is searched from a number of this process's own, so that window
    tests started at the same moment do not both take the first free one."""
    env = dict(os.environ, **{marker: "1"})
    start = str(200 + os.getpid() % 500)
    # "-noreset": by default the server resets each time its last client goes, and while it does
    # it hangs up on a client that connects (SDL then reports "x11 not available"). A test polls
    # with short-lived xdotool runs and starts one program after another, so a program started
    # at such a moment would find no display now and then.
    # "-r": no key auto-repeat. xdotool presses and releases a key as two requests; on a busy
    # machine the release can come more than the server's repeat delay later, and the server
    # would then repeat the key (F1 twice opens help and closes it again, Right twice skips a
    # slide).
    # The session is a process group of its own: when it outlasts `timeout`, the Xvfb server,
    # the inner run and the tools it started end with it (killing xvfb-run alone would leave
    # them running, no longer children of anything the test runner tracks).
    proc = subprocess.Popen(["xvfb-run", "-a", "-n", start, "-s", f"-screen 0 {screen} -noreset -r",
                             sys.executable, os.path.abspath(script), *args],
                            env=env, start_new_session=True)
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        print(f"FAIL: {os.path.basename(script)} did not finish within {timeout} s", flush=True)
        end_session(proc)
        return 1
    except BaseException:
        end_session(proc)
        raise


def end_session(proc):
    """Ends the process group `proc` leads: a polite request first (the Xvfb server removes its
    lock file), then, a moment later, a kill of whatever is left."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    time.sleep(1)
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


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


class ToolProcess:
    """One tool process whose standard output goes to a file, read back line by line as it
    grows; its window is found by its name (an anchored xdotool search)."""

    def __init__(self, name, argv, env, tmp):
        self.name = name
        self.path = os.path.join(tmp, f"{os.path.basename(argv[0])}-{os.getpid()}-{name}.out")
        self.out = open(self.path, "w+")
        self.proc = subprocess.Popen(argv, stdout=self.out, env=env)
        self.window = ""

    def lines(self):
        with open(self.path) as f:
            return f.read().splitlines()

    def search_window(self, seconds):
        """Waits up to `seconds` for a window named exactly `name`; its id, or ""."""
        def search():
            r = subprocess.run(["xdotool", "search", "--name", f"^{self.name}$"], capture_output=True,
                               text=True, timeout=20)
            self.window = r.stdout.split()[0] if r.stdout.split() else ""
            return bool(self.window)
        wait_for(search, seconds)
        return self.window

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.out.close()
        os.unlink(self.path)
