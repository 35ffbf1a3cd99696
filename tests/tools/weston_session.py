"""The player end to end under a Wayland compositor: each scenario gets a weston of its own,
nested in an Xvfb display of its own (weston's X11 backend gives the compositor a seat, so that
xdotool typing and clicking on that display reaches the focused Wayland window; its headless
backend has none, and SDL 2.26's Wayland driver cannot start without one), with its own runtime
folder (mode 0700) and socket, the pixman renderer and, where asked, XWayland and an output
scale. Shots are the compositor's own (weston-screenshooter: the output as it shows, panel and
all), taken through its debug protocol.

A test script declares its scenarios with @scenario("name", xwayland=..., scale=..., output=...) (one per
line, at the start of the line: tests/tools/CMakeLists.txt registers one test per scenario, as
for the other e2e scripts) and ends with `sys.exit(run(__file__))`; it is started as `SCRIPT
TOOLS [SCENARIO]`. It exits 77 (skipped) with the reason when weston, Xvfb, xdotool or
weston-screenshooter is missing or the compositor does not start here; it never passes without
running. A scenario is fn(session, compositor): the session of e2e_common (its folder, its
player and shows), the compositor below. Players started with compositor.env(native) run
through XWayland (both DISPLAY and WAYLAND_DISPLAY set, as on a Wayland desktop: SDL 2.26 then
picks X11) or natively (SDL_VIDEODRIVER=wayland)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

import e2e_common
from e2e_common import DEADLINE, Failure, read_image, wait_for
from xvfb_session import end_session

SKIPPED = 77
# The output's size in the compositor's logical pixels, unless a scenario asks for another: as
# large as the player's windows need (a show's 1280 x 720), no larger, since every shot is of
# the whole output.
OUTPUT = (1280, 720)
TOOLS = ("weston", "Xvfb", "xdotool", "weston-screenshooter")

_SCENARIOS = {}


def scenario(name, xwayland=False, scale=1, output=OUTPUT):
    """Declares fn(session, compositor) as the scenario `name`, run under a compositor with
    XWayland (`xwayland`) and an output of `output` logical pixels at scale `scale`."""
    def register(fn):
        _SCENARIOS[name] = (fn, {"xwayland": xwayland, "scale": scale, "output": output})
        return fn
    return register


class CannotStart(Exception):
    """The compositor (or its X server) does not start on this machine: the scenario is skipped."""


class Weston:
    """Xvfb, then weston on it, each a process group of its own, with a runtime folder of their
    own; stop() ends both and takes the folder away."""

    def __init__(self, xwayland=False, scale=1, output=OUTPUT, seconds=DEADLINE):
        self.scale = scale
        self.output = output
        self.runtime = tempfile.mkdtemp(prefix="weston-rt-")
        os.chmod(self.runtime, 0o700)
        self.socket = "wayland-e2e"
        self.log_path = os.path.join(self.runtime, "weston.log")
        self.xvfb = self.weston = None
        self.display = self.x_display = None
        try:
            self._start_xvfb(seconds)
            self._start_weston(xwayland, seconds)
        except BaseException:
            self.stop()
            raise

    def _start_xvfb(self, seconds):
        # The server names its free display on the pipe (-displayfd): nothing is guessed.
        read, write = os.pipe()
        w, h = self.output[0] * self.scale, self.output[1] * self.scale
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{w}x{h}x24", "-noreset",
                                      "-r", "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write)
        number = b""
        end = time.monotonic() + seconds
        os.set_blocking(read, False)
        while not number.endswith(b"\n") and time.monotonic() < end and self.xvfb.poll() is None:
            try:
                number += os.read(read, 16) or b""
            except BlockingIOError:
                time.sleep(0.05)
        os.close(read)
        if not number.strip().isdigit():
            raise CannotStart(f"Xvfb did not start (status {self.xvfb.poll()})")
        self.display = ":" + number.strip().decode()

    def _start_weston(self, xwayland, seconds):
        argv = ["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={self.output[0]}",
                f"--height={self.output[1]}", f"--scale={self.scale}", f"--socket={self.socket}", "--idle-time=0",
                "--no-config", "--debug"]
        if xwayland:
            argv.append("--xwayland")
        env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime)
        env.pop("WAYLAND_DISPLAY", None)
        with open(self.log_path, "wb") as log:
            self.weston = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                           env=env, start_new_session=True)
        # Up once a shot of its output shows the desktop shell's background and, above it, the
        # darker panel (the shell is a client of its own, drawn after the compositor starts), and
        # with XWayland once it names the X display it listens on.
        if not wait_for(lambda: self.weston.poll() is not None or self._desktop_drawn(), seconds):
            raise CannotStart(f"weston showed no desktop within {seconds} s: {self.log_tail()}")
        if self.weston.poll() is not None:
            raise CannotStart(f"weston ended at once (status {self.weston.returncode}): {self.log_tail()}")
        if xwayland:
            found = []

            def listening():
                m = re.search(r"xserver listening on display (:\d+)", self.log())
                found[:] = [m.group(1)] if m else []
                return bool(found)
            if not wait_for(listening, seconds):
                raise CannotStart(f"weston's XWayland did not listen within {seconds} s: {self.log_tail()}")
            self.x_display = found[0]

    def _desktop_drawn(self):
        path = self._shot_file()
        if not path:
            return False
        try:
            img = read_image(path)
        finally:
            shutil.rmtree(os.path.dirname(path), ignore_errors=True)
        s = self.scale
        panel = float(img[4 * s:24 * s].mean())
        background = float(img[60 * s:200 * s].mean())
        return background > 60 and background - panel > 30

    def log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def log_tail(self, lines=15):
        return "\n".join(self.log().splitlines()[-lines:])

    def env(self, base, native):
        """The environment of a program under this compositor: natively SDL's Wayland driver,
        else what a Wayland desktop gives (DISPLAY and WAYLAND_DISPLAY; SDL picks X11)."""
        env = dict(base, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)
        env.pop("DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("EGL_PLATFORM", None)  # the tests' headless EGL platform: SDL's GL goes through the compositor
        if self.x_display:
            env["DISPLAY"] = self.x_display
        if native:
            env["SDL_VIDEODRIVER"] = "wayland"
        return env

    def _shot_file(self):
        """A shot of the output as a PNG file's path (in a folder of its own), or None."""
        folder = tempfile.mkdtemp(prefix="shot-", dir=self.runtime)
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket)
        try:
            r = subprocess.run(["weston-screenshooter"], cwd=folder, env=env, capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            return None
        files = [f for f in os.listdir(folder) if f.endswith(".png")]
        if r.returncode != 0 or not files:
            shutil.rmtree(folder, ignore_errors=True)
            return None
        return os.path.join(folder, files[0])

    def shot(self):
        """The output as it shows now, in its pixels (logical size times the scale), an
        H x W x 3 array."""
        end = time.monotonic() + DEADLINE
        while True:
            path = self._shot_file()
            if path:
                try:
                    return read_image(path)
                finally:
                    shutil.rmtree(os.path.dirname(path), ignore_errors=True)
            if self.weston.poll() is not None:
                raise Failure(f"weston ended (status {self.weston.returncode}): {self.log_tail()}")
            if time.monotonic() >= end:
                raise Failure("weston-screenshooter gave no shot")
            time.sleep(0.2)

    def wait_shot(self, pred, what, player=None, seconds=DEADLINE, keep=None):
        """Takes shots until pred(shot) holds; that shot. Fails with `what` (the last shot kept
        in `keep`, a dict of named shots) when none does in time or `player` ends first."""
        last = [None]

        def take():
            if player is not None:
                player.require_running(what)
            last[0] = self.shot()
            return pred(last[0])
        if not wait_for(take, seconds, every=0.2):
            if keep is not None and last[0] is not None:
                keep[f"timeout-{len(keep)}"] = last[0]
            raise Failure(f"not seen within {seconds} s: {what}")
        return last[0]

    def xdo(self, *args):
        """xdotool on the compositor's X display: keys and the pointer go to its window and on
        to the Wayland window with the focus (a position is in output pixels)."""
        subprocess.run(["xdotool", *[str(a) for a in args]], check=True, timeout=30, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, DISPLAY=self.display))

    def point_at(self, x, y):
        """Puts the compositor's pointer at (x, y) of the output (in its pixels). Weston's X11
        backend follows the X pointer's moves, and a move to where the X pointer already is
        (the X server starts it in the middle of its screen) is none: it goes by the corner."""
        self.xdo("mousemove", 0, 0)
        self.xdo("mousemove", x, y)

    def type_keys(self, *keys):
        for k in keys:
            self.xdo("key", k)

    def stop(self):
        for proc in (self.weston, self.xvfb):
            if proc is not None:
                end_session(proc)
        shutil.rmtree(self.runtime, ignore_errors=True)


def _run_one(tools, name):
    fn, opts = _SCENARIOS[name]
    session = e2e_common.Session(tools, name)
    compositor = None
    start = time.monotonic()
    try:
        compositor = Weston(**opts)
        fn(session, compositor)
        print(f"ok: {name} ({time.monotonic() - start:.1f} s)", flush=True)
        return 0
    except CannotStart as e:
        print(f"SKIP: {name}: {e}", flush=True)
        return SKIPPED
    except Exception as e:  # noqa: BLE001 - every fault of a scenario is its failure
        detail = "" if isinstance(e, (Failure, subprocess.SubprocessError, OSError)) else "\n" + traceback.format_exc()
        print(f"FAIL: {name}: {e}{detail}", flush=True)
        session.report()
        if compositor:
            print(f"--- weston wrote:\n{compositor.log_tail(30)}")
        return 1
    finally:
        session.close()
        if compositor:
            compositor.stop()


def run(script):
    """The script's entry: `SCRIPT TOOLS [SCENARIO]`; without SCENARIO every scenario in turn."""
    args = sys.argv[1:]
    if len(args) not in (1, 2) or (len(args) == 2 and args[1] not in _SCENARIOS):
        print(f"usage: {os.path.basename(script)} TOOLS [SCENARIO]; scenarios: {', '.join(_SCENARIOS)}",
              file=sys.stderr)
        return 2
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print(f"SKIP: {' and '.join(missing)} not installed (scripts/setup installs them)")
        return SKIPPED
    results = [_run_one(args[0], name) for name in (args[1:] or list(_SCENARIOS))]
    if any(r == 1 for r in results):
        return 1
    return SKIPPED if all(r == SKIPPED for r in results) else 0

