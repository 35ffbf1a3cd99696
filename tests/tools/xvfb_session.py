"""What the window tests share: re-running a test script inside its own Xvfb display, xdotool,
and waiting for a condition. Imported by the *_test.py scripts of this folder (a script's own
folder is on Python's module path). WindowManager starts a window manager on that display, for
the window scenarios that also run as users play, under one; OwnXvfb starts another server
beside it, for a scenario that needs a screen of its own."""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def rerun_under_xvfb(script, marker, args, timeout, screen="1920x1080x24", server_args=()):
    """Runs `script` again under xvfb-run with `marker`=1 in its environment and returns its exit
    status; `server_args` go to the Xvfb server after the screen ("-extension GLX": a server
    without GL). The free display is searched from a number of this process's own, so that
    window tests started at the same moment do not both take the first free one."""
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
    proc = subprocess.Popen(["xvfb-run", "-a", "-n", start, "-s", " ".join([f"-screen 0 {screen} -noreset -r",
                                                                              *server_args]),
                             sys.executable, os.path.abspath(script), *args],
                            env=env, start_new_session=True)
    return wait_session(proc, script, timeout)


def wait_session(proc, script, timeout):
    """Waits for the session `proc` (a process group of its own) that runs `script` again; its
    exit status. One that outlasts `timeout` is ended and counts as failed."""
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
    lock file), then, unless the whole group is gone within a second, a kill of whatever is
    left."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass

    def group_gone():
        try:
            os.killpg(proc.pid, 0)
            return False
        except ProcessLookupError:
            return True
    if wait_for(group_gone, 1):
        return
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


class OwnXvfb:
    """An Xvfb server of a scenario's own beside the one the script runs in, for a screen that
    one cannot have (another colour depth): `screen` "WIDTHxHEIGHTxDEPTH", no key auto-repeat,
    no reset. Made, it takes connections at `display` (the server picks a free number and says
    it once it listens, -displayfd); close() ends it. RuntimeError, with what the server wrote,
    when it does not start within `seconds`."""

    def __init__(self, screen, tmp, seconds=30.0):
        self.log_path = os.path.join(tmp, f"xvfb-{screen}.log")
        read_end, write_end = os.pipe()
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-noreset",
                                          "-r", "-nolisten", "tcp"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        os.close(write_end)
        number = b""
        try:
            # The number comes once the server listens; the pipe closes empty when it ends first.
            end = time.monotonic() + seconds
            while not number.endswith(b"\n") and time.monotonic() < end:
                ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if ready and not chunk:
                    break
                number += chunk
        finally:
            os.close(read_end)
        if not number.strip().isdigit():
            self.close()
            raise RuntimeError(f"Xvfb with the screen {screen} did not start: {self.output()}")
        self.display = ":" + number.decode().strip()

    def output(self):
        try:
            with open(self.log_path, "rb") as f:
                return " ".join(f.read().decode("utf-8", "replace").split())[-400:]
        except OSError:
            return ""

    def close(self):
        end_session(self.proc)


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


# The window managers the window scenarios also run under (Debian packages scripts/setup
# installs), each with the command that starts it and a word of the name it gives itself
# (_NET_WM_NAME). tests/tools/CMakeLists.txt reads the names from these lines (one per line,
# four spaces, the name quoted) to register a test per window manager.
WINDOW_MANAGERS = {
    "openbox": (["openbox"], "openbox"),
    "icewm": (["icewm"], "icewm"),
}


class WindowManager:
    """A window manager of WINDOW_MANAGERS on the current display, started with a configuration
    folder of its own (the user's settings left out) and waited for until it holds the screen
    (tests/tools/xwmcheck: it redirects the root's children and names itself), never for a
    fixed time. stop() ends it and waits until the screen is free again (a note says when it is
    not)."""

    def __init__(self, name, tools, seconds=30.0):
        if name not in WINDOW_MANAGERS:
            raise ValueError(f"unknown window manager {name!r}; known: {', '.join(WINDOW_MANAGERS)}")
        argv, self.word = WINDOW_MANAGERS[name]
        self.name = name
        self.check_tool = os.path.join(tools, "xwmcheck")
        held = self.holder()
        if held is not None:
            raise RuntimeError(f"a window manager ({held!r}) holds the screen already")
        self.config = tempfile.mkdtemp(prefix=f"wm-{name}-")
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, ICEWM_PRIVCFG=os.path.join(self.config, "icewm"))
        self.log_path = os.path.join(self.config, "wm.log")
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                         env=env)
        # Whatever ends the wait ends the window manager too, and takes its folder away.
        try:
            if not wait_for(lambda: self.proc.poll() is not None or self.word in (self.holder() or "").lower(),
                            seconds):
                raise RuntimeError(f"{name} did not take the screen within {seconds} s: {self.output()}")
            if self.proc.poll() is not None:
                raise RuntimeError(f"{name} ended at once (status {self.proc.returncode}): {self.output()}")
        except BaseException:
            self.stop()
            raise

    @staticmethod
    def installed(name):
        return shutil.which(WINDOW_MANAGERS[name][0][0]) is not None

    def holder(self):
        """The name of the window manager holding the screen ("" when it gives none), or None."""
        try:
            r = subprocess.run([self.check_tool], capture_output=True, text=True, timeout=20)
        except subprocess.TimeoutExpired:
            raise RuntimeError("xwmcheck did not answer within 20 s") from None
        if r.returncode not in (0, 3):
            raise RuntimeError(f"xwmcheck failed ({r.returncode}): {r.stderr.strip()}")
        return r.stdout.strip() if r.returncode == 0 else None

    def output(self):
        """What the window manager wrote (its last lines)."""
        try:
            with open(self.log_path, "rb") as f:
                return "\n".join(f.read().decode("utf-8", "replace").splitlines()[-20:])
        except OSError:
            return ""

    def stop(self, seconds=30.0):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=seconds)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        # The server lets the redirection go once it has taken in the closed connection.
        try:
            if not wait_for(lambda: self.holder() is None, seconds):
                print(f"note: a window manager still holds the screen {seconds} s after {self.name} ended",
                      flush=True)
        except RuntimeError as e:
            print(f"note: whether the screen is free after {self.name} ended is not known: {e}", flush=True)
        shutil.rmtree(self.config, ignore_errors=True)
