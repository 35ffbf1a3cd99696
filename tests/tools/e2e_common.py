"""What the end-to-end tests of the player share: each scenario runs `vykviewer` in an Xvfb
display of its own (SDL's X11 driver) from a temporary folder of its own, drives it with xdotool
and looks at its window through ImageMagick's `import`.

A test script declares its scenarios with @scenario("name") (one per line, at the start of the
line: tests/tools/CMakeLists.txt reads them to register one test per scenario) and ends with
`sys.exit(run(__file__))`. It is started as `SCRIPT TOOLS [SCENARIO] [--wm NAME]` (TOOLS: the
folder of the built tools; no SCENARIO: every scenario in turn). Outside a display session the
script runs itself again under xvfb-run (tests/tools/xvfb_session.py: a 1920 x 1080 screen, no
key auto-repeat); it exits 77 (skipped) when xvfb-run or xdotool is missing. A script about
monitors runs on an Xorg server of several monitors instead (tests/tools/xorg_session.py,
run(..., monitors=...)), skipped with the reason where that server cannot start.

The scenarios about windows, focus and boxes are declared with
@scenario("name", window_managers=True): besides their run without a window manager (as
xvfb-run leaves the display) they run under each window manager of
xvfb_session.WINDOW_MANAGERS (openbox, IceWM), started on the display first and waited for until
it holds the screen. `--wm NAME` runs them (or the one SCENARIO) under that window manager,
started once for all of them on one display (tests/tools/CMakeLists.txt registers one such test
per script and window manager, "tools.e2e_<script>.under_<NAME>"); it exits 77 when that window
manager is not installed. Run without SCENARIO and --wm, a script runs the whole table: every
scenario without a window manager, then the marked ones under each window manager (exit 77 when
all that ran passed but a window manager is not installed). A script whose X server is costly to
start says `ONE_SESSION = True` (at the start of a line): ctest then runs its whole table as one
test, and run(..., window_managers=(...)) may keep that table to some of the window managers. A
scenario sees its window manager as `session.wm` (None without one).

In its temporary folder a scenario gets:
  - `vykviewer`, a hard link to the built player (a copy where linking fails), so that the log
    "-filelog" writes ("vykviewer.log", next to the program) is the scenario's own;
  - bin/ at the front of PATH, holding stand-ins that record each call's arguments (one JSON
    list per line in calls/NAME.jsonl): `xdg-open`, `lp` (which also keeps the file it was
    given, as printed/N.EXT) and any program added with add_program;
  - shows/: the main-road show and its variants from tests/tools/mainroad.py, with its
    expect.json (see shows()); their media are made once per build tree (fixture_cache.py)
    and copied in.
MainRoad reads expect.json (the caption, each slide's marker region, the dialogs, the bars);
open_mainroad starts the player on a variant and waits for the show in its window. A scenario
fails by raising Failure (check()); its players' standard error, the log's end and the shots it
kept (as PNG, in $TMPDIR/e2e-failed-NAME-PID) are printed then. A scenario that needs a server
which cannot start here (a sound server) raises Skipped with the reason: a run whose scenarios
were all skipped exits 77.
"""
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import traceback

from system_python import require

require("numpy")
import numpy as np  # noqa: E402

import fixture_cache  # noqa: E402
import testshow_media as media  # noqa: E402
from xorg_session import rerun_under_xorg  # noqa: E402
from xvfb_session import WINDOW_MANAGERS, WindowManager, end_session, inside_xvfb, rerun_under_xvfb  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MAINROAD = os.path.join(HERE, "mainroad.py")
MAKE_TESTSHOW = os.path.join(HERE, "make_testshow.py")
SKIPPED = 77
MARKER = "VYK_E2E_INNER"
# How many times their usual time the waits may take (tests/CMakeLists.txt: 3 under
# ThreadSanitizer, else 1).
TIME_SCALE = float(os.environ.get("VYK_TEST_TIME_SCALE", "1"))
# How long one expected change may take to show (a loaded machine, the sanitizers, a software GL
# renderer): the deadline of every wait, never a fixed pause.
DEADLINE = 30.0 * TIME_SCALE
# The screen xvfb-run makes, and what one scenario may take in all.
SCREEN = "1920x1080x24"
SCENARIO_TIMEOUT = 170 * TIME_SCALE
# What a run under a window manager takes besides its scenarios: the window manager's start (up to
# 30 s) and its stop (up to 60 s: its end, then the screen free again). tests/tools/CMakeLists.txt
# gives such a test 180 s a scenario and 120 s more, so that this run's own limit comes first.
WM_ALLOWANCE = 90
# The player's caption when the show names none.
DEFAULT_CAPTION = "Quorvane Player"

_SCENARIOS = {}
# The scenarios of this run that passed (a run where none did and none failed was skipped).
_PASSED = []
# The scenarios that also run under each window manager.
_UNDER_WINDOW_MANAGERS = set()
# The window managers of WINDOW_MANAGERS they run under (run(): all of them unless it names some).
_MANAGERS = list(WINDOW_MANAGERS)


class Failure(Exception):
    """A scenario's check failed: the message says what was expected and what was seen."""


class Skipped(Exception):
    """A scenario cannot run here (a server it needs does not start): the message says why. A run
    whose scenarios all were skipped exits 77."""


def scenario(name, window_managers=False):
    """Declares the decorated function fn(session) as the scenario `name`; with
    `window_managers`, it also runs under each window manager of WINDOW_MANAGERS."""
    def register(fn):
        _SCENARIOS[name] = fn
        if window_managers:
            _UNDER_WINDOW_MANAGERS.add(name)
        return fn
    return register


def wait_for(pred, seconds=DEADLINE, every=0.05):
    """Polls `pred` until it answers true or `seconds` pass; its last answer."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(every)
    return bool(pred())


def check(cond, message):
    if not cond:
        raise Failure(message)


# ---------------------------------------------------------------------------------------------
# Images and regions

def read_ppm(data):
    """The image of a binary PPM (P6, maxval 255) as an H x W x 3 uint8 array."""
    m = re.match(rb"P6\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not m or int(m.group(3)) != 255:
        raise Failure(f"not an 8-bit PPM image ({len(data)} bytes)")
    w, h = int(m.group(1)), int(m.group(2))
    body = data[m.end():m.end() + w * h * 3]
    if len(body) != w * h * 3:
        raise Failure(f"PPM image of {w} x {h} cut short")
    return np.frombuffer(body, dtype=np.uint8).reshape(h, w, 3)


def read_image(path):
    """Any image ImageMagick reads (a BMP, a PNG) as an H x W x 3 uint8 array."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True,
                          timeout=60).stdout
    return read_ppm(data)


def save_png(img, path):
    h, w = img.shape[:2]
    header = f"P6 {w} {h} 255\n".encode()
    subprocess.run(["convert", "ppm:-", path], input=header + np.ascontiguousarray(img).tobytes(),
                   check=True, timeout=60)


def region(img, rect):
    """The pixels of rect = [left, top, right, bottom) in img, as an N x 3 int32 array."""
    left, top, right, bottom = rect
    return img[top:bottom, left:right].reshape(-1, 3).astype(np.int32)


def centre(rect):
    """The middle point of rect = [left, top, right, bottom)."""
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def region_median(img, rect):
    """The median colour of rect, as an (r, g, b) tuple."""
    px = region(img, rect)
    if px.size == 0:
        raise Failure(f"region {rect} lies outside the {img.shape[1]} x {img.shape[0]} image")
    return tuple(int(v) for v in np.median(px, axis=0))


def fraction_near(img, rect, rgb, tolerance=24):
    """The share of rect's pixels within `tolerance` of rgb in every channel."""
    px = region(img, rect)
    if px.size == 0:
        return 0.0
    close = np.all(np.abs(px - np.array(rgb, dtype=np.int32)) <= tolerance, axis=1)
    return float(close.mean())


def fraction_blend(img, rect, base, rgb, least=0.5, tolerance=24):
    """The share of rect's pixels that lie on the blend from `base` to `rgb`, at least `least` of
    the way to rgb and within `tolerance` of the blend in every channel: an object drawn partly
    transparent over a ground of colour `base`."""
    px = region(img, rect).astype(np.float64)
    if px.size == 0:
        return 0.0
    b = np.array(base, dtype=np.float64)
    d = np.array(rgb, dtype=np.float64) - b
    if not d.any():
        return fraction_near(img, rect, rgb, tolerance)
    a = ((px - b) @ d) / (d @ d)
    off = np.abs(px - (b + np.outer(np.clip(a, 0.0, 1.0), d))).max(axis=1)
    return float(((a >= least) & (off <= tolerance)).mean())


def drawn_edges(img, rect, rgb, reach=40, tolerance=24):
    """(left, top, right, bottom) of the object of colour rgb drawn about rect = [left, top,
    right, bottom) of img: the ends of the run of that colour through rect's middle on its
    middle row and on its middle column, looked for up to `reach` pixels beyond rect (a run
    that goes on further ends there). None when rect's middle is not of that colour."""
    h, w = img.shape[:2]
    cx, cy = centre(rect)
    if not (0 <= cx < w and 0 <= cy < h):
        return None

    def run(line, first, at):
        close = np.all(np.abs(line.astype(np.int32) - np.array(rgb, dtype=np.int32)) <= tolerance, axis=1)
        i = at - first
        if not 0 <= i < len(close) or not close[i]:
            return None
        lo, hi = i, i
        while lo > 0 and close[lo - 1]:
            lo -= 1
        while hi + 1 < len(close) and close[hi + 1]:
            hi += 1
        return first + lo, first + hi + 1

    x0, x1 = max(0, rect[0] - reach), min(w, rect[2] + reach)
    y0, y1 = max(0, rect[1] - reach), min(h, rect[3] + reach)
    across = run(img[cy, x0:x1], x0, cx)
    down = run(img[y0:y1, cx], y0, cy)
    if across is None or down is None:
        return None
    return across[0], down[0], across[1], down[1]


def near(a, b, tolerance=24):
    return len(a) == len(b) and all(abs(int(x) - int(y)) <= tolerance for x, y in zip(a, b))


def hex_rgb(text):
    """(r, g, b) of "#RRGGBB" (a leading alpha byte "#AARRGGBB" is dropped)."""
    t = text.lstrip("#")
    return tuple(int(t[i:i + 2], 16) for i in range(len(t) - 6, len(t), 2))


def changed_share(a, b, tolerance=24):
    """The share of pixels that differ by more than `tolerance` in some channel between two images
    of one size (1.0 when the sizes differ)."""
    if a.shape != b.shape:
        return 1.0
    diff = np.abs(a.astype(np.int32) - b.astype(np.int32)).max(axis=2)
    return float((diff > tolerance).mean())


def mean_difference(a, b):
    """The mean absolute difference of two images of one size, over all channels."""
    if a.shape != b.shape:
        return 255.0
    return float(np.abs(a.astype(np.int32) - b.astype(np.int32)).mean())


# ---------------------------------------------------------------------------------------------
# The player's process and window

def xdo(*args, timeout=30):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, timeout=timeout,
                   stdout=subprocess.DEVNULL)


class Player:
    """One run of the scenario's vykviewer; standard output and error go to files."""

    def __init__(self, session, args, cwd=None, env=None, name="player", program=None):
        self.session = session
        self.args = list(args)
        self.out_path = os.path.join(session.tmp, f"{name}.out")
        self.err_path = os.path.join(session.tmp, f"{name}.err")
        self.window = ""
        self.caption = ""
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.proc = subprocess.Popen([program or session.player, *self.args], stdout=out, stderr=err,
                                         stdin=subprocess.DEVNULL, cwd=cwd or session.tmp,
                                         env=env or session.env, start_new_session=True)

    # -- the process --
    def running(self):
        return self.proc.poll() is None

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def log(self):
        """The text of the "-filelog" log so far ("" when there is none)."""
        return self.session.log()

    def wait_exit(self, seconds=DEADLINE):
        """Waits for the player to end; its exit status (raises when it does not end)."""
        try:
            return self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"the player did not end within {seconds} s") from None

    def stop(self):
        if self.proc.poll() is None:
            end_session(self.proc)

    def require_running(self, what):
        if self.proc.poll() is not None:
            raise Failure(f"the player ended (status {self.proc.returncode}) before {what}")

    # -- the window --
    def find_window(self, caption=DEFAULT_CAPTION, seconds=DEADLINE):
        """Waits for a visible window named exactly `caption`; its id."""
        def search():
            self.require_running(f"its window {caption!r} appeared")
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(caption)}$"],
                               capture_output=True, text=True, timeout=20)
            ids = r.stdout.split()
            self.window = ids[0] if ids else ""
            return bool(self.window)
        if not wait_for(search, seconds, every=0.2):
            raise Failure(f"no window named {caption!r} within {seconds} s")
        self.caption = caption
        return self.window

    def geometry(self):
        """(x, y, width, height) of the window as xdotool reports it: the client area's size;
        under a reparenting window manager its position plus the client's offset in the window
        it was put into (openbox: the frame's left and top edges), so compare positions with
        positions taken the same way."""
        out = subprocess.run(["xdotool", "getwindowgeometry", self.window], capture_output=True, text=True,
                             check=True, timeout=20).stdout
        pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
        size = re.search(r"Geometry: (\d+)x(\d+)", out)
        if not pos or not size:
            raise Failure(f"unexpected getwindowgeometry output: {out!r}")
        return int(pos.group(1)), int(pos.group(2)), int(size.group(1)), int(size.group(2))

    def shot(self, name=None, parts=None):
        """The window's contents now (`import -window`), as an H x W x 3 array. With `parts` (a
        list of [left, top, right, bottom) rectangles of the window) only those are read
        (tests/tools/xshot: a large window's few places), the rest of the array black. With a
        name the shot is also kept (shown when the scenario fails). A capture that fails is tried
        again, with the window looked up anew by its caption, until the deadline: it then fails
        with what the capture said."""
        end = time.monotonic() + DEADLINE
        while True:
            if parts:
                argv = [os.path.join(self.session.tools, "xshot"), self.window]
                argv += [str(v) for left, top, right, bottom in parts for v in (left, top, right - left, bottom - top)]
            else:
                argv = ["import", "-window", self.window, "-depth", "8", "ppm:-"]
            r = subprocess.run(argv, capture_output=True, timeout=60)
            if r.returncode == 0:
                break
            self.require_running("its window was captured")
            if time.monotonic() >= end:
                raise Failure(f"{' '.join(argv[:2])} failed ({r.returncode}): "
                              f"{r.stderr.decode(errors='replace').strip()[-300:]}")
            print(f"note: {' '.join(argv[:2])} failed, tried again: "
                  f"{r.stderr.decode(errors='replace').strip()[-200:]}", flush=True)
            time.sleep(0.2)
            if self.caption:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                        f"^{re.escape(self.caption)}$"], capture_output=True, text=True,
                                       timeout=20).stdout.split()
                self.window = found[0] if found else self.window
        img = read_ppm(r.stdout)
        if name:
            self.session.shots[name] = img
        return img

    def wait_shot(self, pred, what, seconds=DEADLINE, parts=None):
        """Takes shots (of `parts` only, when given: see shot()) until pred(shot) holds; the shot
        that satisfied it. Fails with `what` (and keeps the last shot) when none does in time."""
        last = [None]

        def take():
            self.require_running(what)
            last[0] = self.shot(parts=parts)
            return pred(last[0])
        if not wait_for(take, seconds, every=0.1):
            if last[0] is not None:
                self.session.shots[f"timeout-{len(self.session.shots)}"] = last[0]
            raise Failure(f"not seen within {seconds} s: {what}")
        return last[0]

    def wait_slide(self, road, n, what=None, seconds=DEADLINE):
        """Waits until the window shows slide n's marker; that shot."""
        return self.wait_shot(lambda img: road.shows_slide(img, n), what or f"slide {n} on screen", seconds)

    def wait_show(self, road, what=None, seconds=DEADLINE):
        """Waits until the window shows any slide's marker: the show is drawn and plays; that
        shot. Which slide depends on the machine: a show plays on while its first frames are
        made, which on a busy machine can take longer than slide 1's 4000 ms of show time (slide
        2 then holds at its pause point). A scenario that needs slide 1 takes the show there
        (pause_on_slide_1)."""
        return self.wait_shot(lambda img: road.shown_slide(img) != 0, what or "a slide on screen", seconds)

    def wait_still(self, seconds=DEADLINE, apart=0.5 * TIME_SCALE):
        """Waits for two shots `apart` seconds apart that are the same (no pixel changed by more
        than a small tolerance: a moving object or an animated picture does); the second. In a
        slower build a frame takes longer to follow the last: the shots are further apart."""
        prev = [self.shot()]

        def same():
            time.sleep(apart)
            img = self.shot()
            ok = changed_share(img, prev[0]) == 0.0
            prev[0] = img
            return ok
        if not wait_for(same, seconds, every=0):
            raise Failure(f"the window did not hold still within {seconds} s")
        return prev[0]

    # -- input --
    def focus(self):
        """Gives the window the keyboard focus: under a window manager as a pager or a taskbar
        asks it to (the window manager activates and raises it), without one directly."""
        if self.session.wm:
            xdo("windowactivate", "--sync", self.window)
        else:
            xdo("windowfocus", "--sync", self.window)

    def key(self, *keys):
        """Sends each key (xdotool key names: "space", "Right", "F1", "Escape") to the window."""
        for k in keys:
            xdo("key", "--window", self.window, k)
            # To the window with the focus xdotool sends the press through XTEST, but it looks at
            # the focus again before the release: when the press closed the window, the release
            # goes as an event to a window that is gone, and the server keeps the key held. The
            # next program to get the focus would then see it held (SDL replays held keys: a
            # held Esc closes the next player at once). An XTEST release puts that right; the
            # server drops it when the key is up.
            xdo("keyup", k)

    def move(self, x, y):
        """Moves the pointer to (x, y) of the window. (xdotool's --sync would wait for a move that
        never comes when the pointer is there already.)"""
        xdo("mousemove", "--window", self.window, x, y)

    def click(self, x, y, button=1, repeat=1):
        """Moves to (x, y) of the window and clicks `button` (4 and 5: wheel steps)."""
        self.move(x, y)
        xdo("click", "--repeat", repeat, "--delay", 60, button)

    def drag(self, start, end, steps=8, hold=None):
        """Presses the left button at `start`, moves in steps to `end`; releases unless `hold`
        (then hold() runs before the release, with the button still down)."""
        self.move(*start)
        xdo("mousedown", 1)
        try:
            for i in range(1, steps + 1):
                self.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
            if hold:
                hold()
        finally:
            xdo("mouseup", 1)


# ---------------------------------------------------------------------------------------------
# The scenario's folder

STAND_IN = """#!/bin/sh
# Stand-in for {name}: records its arguments (one JSON list per line){keep}.
exec "{python}" - "$0" "{calls}" "{printed}" "$@" <<'EOF'
import json, os, shutil, sys
me, calls, printed, args = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
with open(calls, "a") as f:
    f.write(json.dumps(args) + "\\n")
if {keep_files}:
    files = [a for a in args if os.path.isfile(a)]
    os.makedirs(printed, exist_ok=True)
    for src in files:
        n = len(os.listdir(printed))
        shutil.copyfile(src, os.path.join(printed, "%d%s" % (n, os.path.splitext(src)[1].lower())))
EOF
"""


class Session:
    """A scenario's temporary folder, its player and stand-ins, and its shots; `wm`, the name of
    the window manager it runs under (None without one)."""

    def __init__(self, tools, name, wm=None):
        self.tools = tools
        self.name = name
        self.wm = wm
        base = os.environ.get("TMPDIR", "/tmp")
        self.tmp = tempfile.mkdtemp(prefix=f"e2e-{name}-", dir=base)
        self.player = os.path.join(self.tmp, "vykviewer")
        built = os.path.join(tools, "..", "..", "vykviewer")
        try:
            os.link(built, self.player)
        except OSError:
            shutil.copy2(built, self.player)
        self.bin = os.path.join(self.tmp, "bin")
        self.calls_dir = os.path.join(self.tmp, "calls")
        self.printed_dir = os.path.join(self.tmp, "printed")
        os.makedirs(self.bin)
        os.makedirs(self.calls_dir)
        self.add_program("xdg-open")
        self.add_program("lp", keep_files=True)
        # SDL's X11 driver leaves an allocation of the D-Bus library behind at exit.
        supp = os.path.join(self.tmp, "lsan.supp")
        with open(supp, "w") as f:
            f.write("leak:libdbus-1.so\n")
        self.env = dict(os.environ, SDL_VIDEODRIVER="x11", PATH=self.bin + os.pathsep + os.environ.get("PATH", ""),
                        LSAN_OPTIONS=f"suppressions={supp}")
        # Zenity would open dialogs nobody answers: the tests meet the player's own boxes only.
        self.env.pop("WAYLAND_DISPLAY", None)
        # No session bus: without one set, SDL's video start has the D-Bus library start a bus for
        # the display (X11's autolaunch), which outlives the scenario. No scenario needs one; the
        # one about that bus unsets this.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        self.players = []
        self.shots = {}
        self._closing = []
        self._shows = None
        self._expect = None

    def add_program(self, name, keep_files=False):
        """Puts a recording stand-in called `name` at the front of PATH; its path."""
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write(STAND_IN.format(name=name, python=sys.executable,
                                    calls=os.path.join(self.calls_dir, name + ".jsonl"),
                                    printed=self.printed_dir, keep_files="True" if keep_files else "False",
                                    keep=", keeps the files it is given" if keep_files else ""))
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        return path

    def calls(self, name):
        """The argument lists the stand-in `name` was called with, in order."""
        path = os.path.join(self.calls_dir, name + ".jsonl")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [json.loads(line) for line in f if line.strip()]

    def printed(self):
        """The files `lp` was handed, as kept, in order."""
        if not os.path.isdir(self.printed_dir):
            return []
        return [os.path.join(self.printed_dir, n)
                for n in sorted(os.listdir(self.printed_dir), key=lambda n: int(n.split(".")[0]))]

    def seed_media(self, out):
        """Copies the shared media into out/media, where mainroad.py OUT looks for them first."""
        try:
            fixture_cache.seed_media(self.tools, out)
        except fixture_cache.FixtureError as e:
            raise Failure(str(e)) from None

    def shows(self, *only):
        """Writes the main-road show (and, named in `only`, only those variants) into shows/ once;
        the folder."""
        out = os.path.join(self.tmp, "shows")
        if self._shows is None:
            self.seed_media(out)
            argv = [sys.executable, MAINROAD, out]
            if only:
                argv += ["--only", ",".join(only)]
            r = subprocess.run(argv, capture_output=True, text=True, timeout=120)
            if r.returncode != 0:
                raise Failure(f"mainroad.py failed ({r.returncode}): {r.stderr.strip()}")
            self._shows = out
        return self._shows

    def expect(self):
        """The description of what the shows show (shows/expect.json)."""
        if self._expect is None:
            with open(os.path.join(self.shows(), "expect.json")) as f:
                self._expect = json.load(f)
        return self._expect

    def make_show(self, desc, name, layout="packed"):
        """Writes a show of a make_testshow.py description into the scenario's folder; its path."""
        argv = [sys.executable, MAKE_TESTSHOW, self.tmp, "--json", json.dumps(desc), "--name", name]
        if layout == "folder":
            argv.append("--folder")
        subprocess.run(argv, check=True, timeout=120)
        return os.path.join(self.tmp, name)

    def start(self, *args, cwd=None, env=None, log=True, program=None):
        """Starts the player with `args` (with "-filelog" first unless log is false); `program`,
        when given, is run in its place (a self-running copy of the player)."""
        p = Player(self, (["-filelog"] if log else []) + list(args), cwd=cwd, env=env,
                   name=f"player{len(self.players)}", program=program)
        self.players.append(p)
        return p

    def log(self):
        path = os.path.join(self.tmp, "vykviewer.log")
        if not os.path.exists(path):
            return ""
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def report(self):
        """Prints what helps to see why a scenario failed: the players' standard error, the
        log's end, and where the kept shots are."""
        for i, p in enumerate(self.players):
            err = p.stderr().strip()
            if err:
                print(f"--- player {i} ({p.args}) standard error:\n" + "\n".join(err.splitlines()[-40:]))
        log = self.log().strip()
        if log:
            print("--- log (end):\n" + "\n".join(log.splitlines()[-60:]))
        for i, p in enumerate(self.players):
            if p.running():
                stacks = thread_stacks(p.proc.pid)
                if stacks:
                    print(f"--- player {i} still running, its threads:\n{stacks}")
        if self.shots:
            keep = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"e2e-failed-{self.name}-{os.getpid()}")
            os.makedirs(keep, exist_ok=True)
            for name, img in self.shots.items():
                save_png(img, os.path.join(keep, f"{name}.png"))
            print(f"--- shots kept in {keep}")

    def on_close(self, fn):
        """Runs fn() when the scenario ends, once its players have been stopped (a server it
        started for them)."""
        self._closing.append(fn)

    def close(self):
        for p in self.players:
            p.stop()
        for fn in reversed(self._closing):
            fn()
        shutil.rmtree(self.tmp, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# The main-road show as expect.json describes it

class MainRoad:
    """What the main-road show puts on screen, read from expect.json (rectangles [left, top,
    right, bottom) in design pixels, which are the window's: the show is a 1280 x 720 window):
    the caption, and per slide (numbered from 1) its regions, among them "marker", whose colour
    only that slide shows."""

    def __init__(self, expect):
        self.expect = expect
        self.caption = expect.get("caption", DEFAULT_CAPTION)
        self.slides = expect["slides"]

    def slide(self, n):
        return self.slides[n - 1]

    def slide_region(self, n, name):
        for r in self.slide(n)["regions"]:
            if r["name"] == name:
                return tuple(r["rect"]), hex_rgb(r["color"])
        raise Failure(f"expect.json gives slide {n} no region {name!r}")

    def slide_entry(self, n, name):
        """The whole entry of slide n's region `name` (buttons carry "center", "hover_color")."""
        for r in self.slide(n)["regions"]:
            if r["name"] == name:
                return r
        raise Failure(f"expect.json gives slide {n} no region {name!r}")

    def empty_point(self, n=1):
        """A window point of slide n over no object."""
        return tuple(self.slide(n)["empty_point"])

    def marker(self, n):
        return self.slide_region(n, "marker")

    def shows_slide(self, img, n, share=0.9):
        """True when img shows slide n's marker colour over `share` of its region."""
        rect, rgb = self.marker(n)
        return fraction_near(img, rect, rgb) >= share

    def shown_slide(self, img):
        """The number of the slide whose marker img shows, or 0."""
        for n in range(1, len(self.slides) + 1):
            if self.shows_slide(img, n):
                return n
        return 0

    def dialog(self, name):
        """(rect, (r, g, b)) of the dialog `name` ("help", "Prices") while it is shown."""
        r = self.expect["dialogs"][name]
        return tuple(r["rect"]), hex_rgb(r["color"])

    def shows_help(self, img, share=0.9):
        rect, rgb = self.dialog("help")
        return fraction_near(img, rect, rgb) >= share

    def navbar_rect(self):
        """Where the grid bar lies in the window."""
        return tuple(self.expect["navbar"]["rect"])

    def navbar_button(self, name):
        """The window point at the middle of the grid bar's button `name`."""
        return centre(self.expect["navbar"]["buttons"][name])

    def show_in_view(self, size):
        """[left, top, right, bottom) of the show in a view of size (width, height) of another
        size or shape than the design: the design fitted into it and centred."""
        (dw, dh), (w, h) = self.expect["design"], size
        scale = min(w / dw, h / dh)
        sw, sh = round(dw * scale), round(dh * scale)
        return (w - sw) // 2, (h - sh) // 2, (w - sw) // 2 + sw, (h - sh) // 2 + sh

    def to_view(self, rect, size):
        """A rectangle of the design, where it lies in a view of size (width, height)."""
        left, top, right, _ = self.show_in_view(size)
        scale = (right - left) / self.expect["design"][0]
        return tuple(round(v * scale + (left if i % 2 == 0 else top)) for i, v in enumerate(rect))

    def shows_slide_in_view(self, img, n, size, share=0.9):
        """Like shows_slide, in a view of size (width, height)."""
        rect, rgb = self.marker(n)
        return fraction_near(img, self.to_view(rect, size), rgb) >= share

    def shows_a_slide_in_view(self, img, size):
        """img, a view of size (width, height), shows one of the slides fitted into it."""
        return any(self.shows_slide_in_view(img, n, size) for n in range(1, len(self.slides) + 1))

    def navbar_in_view(self, size):
        """(rect, {action: point}) of the grid bar in a view of size (width, height): 10 percent
        of the view's height at its bottom edge, centred, the buttons' middles scaled with it."""
        w, h = size
        bar_w, bar_h = self.expect["navbar"]["size"]
        height = round(h * 0.1)
        scale = height / bar_h
        width = round(bar_w * scale)
        left = round(w / 2) - round(width / 2)
        points = {a: (round(left + x * scale), round(h - height + y * scale))
                  for a, (x, y) in zip(self.expect["navbar"]["actions"], self.expect["navbar"]["slots"])}
        return (left, h - height, left + width, h), points

    def shows_frames_at(self, img, n, t):
        """True when each frame sheet of slide n (its regions of kind "sheet") shows the frame of
        show time t; at a boundary of frames (the sheets' common one at the slide's end) either
        frame counts."""
        sheets = [r for r in self.slide(n)["regions"] if r["kind"] == "sheet"]

        def shows(sheet, k):
            rgb = hex_rgb(sheet["colors"][k % len(sheet["colors"])])
            return fraction_near(img, tuple(sheet["rect"]), rgb) >= 0.9
        return bool(sheets) and any(all(shows(sheet, (t - sheet["origin"]) // sheet["interval"] - before)
                                        for sheet in sheets) for before in (0, 1))

    def describe(self, img):
        n = self.shown_slide(img)
        return f"slide {n}" if n else "no slide's marker"


def placed(s, p):
    """((x, y, width, height) of the client area of p's window on the screen, (left, right, top,
    bottom) of the frame around it: none without a window manager), from tests/tools/xframe."""
    out = subprocess.run([os.path.join(s.tools, "xframe"), p.window], capture_output=True, text=True, check=True,
                         timeout=20).stdout.split()
    values = tuple(int(v) for v in out)
    return values[:4], values[4:]


def wait_placed(s, p, pred, what):
    """Waits until pred(client, frame) holds for p's window; (client, frame) then."""
    last = [None]

    def there():
        last[0] = placed(s, p)
        return pred(*last[0])
    if not wait_for(there):
        client, frame = last[0]
        raise Failure(f"{what}: the client area lies at {client} with a frame of {frame}")
    return last[0]


def client_rect(client):
    x, y, w, h = client
    return x, y, x + w, y + h


def outer_rect(client, frame):
    """[left, top, right, bottom) of a window with its frame, from placed()'s two parts."""
    (x, y, w, h), (left, right, top, bottom) = client, frame
    return x - left, y - top, x + w + right, y + h + bottom


def thread_stacks(pid, depth=12):
    """The call stacks of every thread of process `pid` (their innermost `depth` frames), as gdb
    reads them; "" where gdb is missing or may not attach. A player that stopped drawing or taking
    input shows there where it waits."""
    if not shutil.which("gdb"):
        return ""
    try:
        r = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off",
                            "-ex", f"thread apply all bt {depth}"],
                           capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return ""
    # The threads and their frames only (each cut short: the arguments make lines of pages),
    # without gdb's notes on the libraries it read.
    return "\n".join(line[:160] for line in r.stdout.splitlines() if line.startswith(("Thread ", "#")))


def open_mainroad(s, variant="mainroad", *args, env=None):
    """Writes the main-road show's `variant` (a name mainroad.py knows), starts the player on it
    with `args` (in `env`, when given) and waits for its window and the show in it (a slide, not
    always slide 1: see wait_show); (player, MainRoad)."""
    folder = s.shows(variant)
    road = MainRoad(s.expect())
    p = s.start(os.path.join(folder, road.expect["files"][variant]), *args, env=env)
    p.find_window(road.caption)
    p.wait_show(road)
    return p, road


def wait_pause_taken(p, road):
    """Waits until the bar's pause button shows its play picture: the player has taken the
    pause in."""
    x, y = road.navbar_button("pause")
    p.wait_shot(lambda img: fraction_near(img, (x - 8, y - 8, x + 8, y + 8), hex_rgb(media.PLAY_COLOR)) >= 0.9,
                "the bar's pause button showing play")


def pause_on_slide_1(p, road, at_rest=False, pause=None, view=None):
    """Pauses the show and takes it, paused, to slide 1 at 1400 ms of show time (its dissolve in
    ended at 1000 ms), where nothing moves on its own; the still frame. The show may be anywhere
    when this starts (on a busy machine past slide 1's 4000 ms of show time, or held at slide
    2's pause point, where Space would go on instead of pausing): Home takes it to slide 1's
    start and Space, taken right after it, pauses it there; Home again takes the paused show to
    slide 1's start (it stays paused), wherever the pause came, and two wheel steps toward the
    user (700 ms each) on to 1400 ms. The player takes keys and wheel steps in the order they
    came, and the picture tells how far it got: the bar's pause button shows its play picture
    once the pause was taken; slide 1's start shows no marker (the slide dissolves in from
    nothing), so the wheel turns once the window shows none (Home comes before the wheel); the
    marker shows again at 1400 ms only.
    `at_rest`: for a show that hides the pointer and the bar while the pointer rests: no bar
    tells the pause, and the wheel turns where the pointer is, which must lie over the window,
    so that the pointer stays at rest (otherwise it turns over slide 1's empty point).
    `pause`: sends the pause in place of Space as xdotool names it (a key by its keycode).
    `view`: the size (width, height) of the window the show is fitted into (full screen, whose
    bar shows only once the pointer moves: with `at_rest`), where slide 1's marker is looked for."""
    def on_slide_1(img):
        return road.shows_slide_in_view(img, 1, view) if view else road.shows_slide(img, 1)
    p.focus()
    p.key("Home")
    if pause:
        pause()
    else:
        p.key("space")
    if not at_rest:
        wait_pause_taken(p, road)
    p.key("Home")
    p.wait_shot(lambda img: not on_slide_1(img), "slide 1's start, without its marker, after Home while paused")
    if at_rest:
        xdo("click", "--repeat", 2, "--delay", 60, 5)
    else:
        p.click(*road.empty_point(), button=5, repeat=2)
    p.wait_shot(on_slide_1, "slide 1 after two wheel steps on from its start while paused")
    img = p.wait_still()
    check(on_slide_1(img), f"paused on {road.describe(img)}, expected slide 1")
    return img


# ---------------------------------------------------------------------------------------------
# Running

def _run_scenarios(tools, names, wm=None):
    """Runs the scenarios `names` in turn (under the window manager `wm`, started first, when
    given); the names of those that failed, with the window manager's name."""
    failed = []
    manager = None
    where = f" [{wm}]" if wm else ""
    if wm:
        try:
            manager = WindowManager(wm, tools)
        except RuntimeError as e:
            print(f"FAIL: {wm}: {e}", flush=True)
            return [f"{n}{where}" for n in names]
    try:
        for name in names:
            session = Session(tools, name, wm)
            start = time.monotonic()
            try:
                _SCENARIOS[name](session)
                print(f"ok: {name}{where} ({time.monotonic() - start:.1f} s)", flush=True)
                _PASSED.append(name)
            except Skipped as e:
                print(f"SKIP: {name}{where}: {e}", flush=True)
            except Exception as e:  # noqa: BLE001 - every fault of a scenario is its failure
                detail = "" if isinstance(e, (Failure, subprocess.SubprocessError, OSError)) else \
                    "\n" + traceback.format_exc()
                print(f"FAIL: {name}{where}: {e}{detail}", flush=True)
                session.report()
                if manager and manager.output():
                    print(f"--- {wm} wrote:\n{manager.output()}")
                failed.append(f"{name}{where}")
            finally:
                session.close()
    finally:
        if manager:
            manager.stop()
    return failed


def _plan(names, wm, say=True):
    """The runs asked for, as [(window manager or None, [scenario names])]: under `wm` the marked
    scenarios (or the one named); without a name and a window manager, every scenario without
    one and then the marked ones under each installed window manager."""
    if wm:
        return [(wm, names or sorted(_UNDER_WINDOW_MANAGERS, key=list(_SCENARIOS).index))]
    if names:
        return [(None, names)]
    plan = [(None, list(_SCENARIOS))]
    marked = [n for n in _SCENARIOS if n in _UNDER_WINDOW_MANAGERS]
    if marked:
        for name in _MANAGERS:
            if WindowManager.installed(name):
                plan.append((name, marked))
            elif say:
                print(f"note: {name} is not installed (scripts/setup installs it): "
                      f"{', '.join(marked)} not run under it", flush=True)
    return plan


def run(script, screen=SCREEN, monitors=None, window_managers=None, server_args=()):
    """The script's entry: `SCRIPT TOOLS [SCENARIO] [--wm NAME]`; the scenarios run on an X
    screen of `screen` ("WIDTHxHEIGHTxDEPTH") under Xvfb started with `server_args` besides,
    or with `monitors` (a tuple of xorg_session.Monitor) on an Xorg server of those monitors. The whole table runs the marked
    scenarios under the window managers `window_managers` names (all of WINDOW_MANAGERS by
    default); `--wm` still takes any of them."""
    if window_managers is not None:
        _MANAGERS[:] = [m for m in WINDOW_MANAGERS if m in window_managers]
    args = sys.argv[1:]
    wm = None
    if "--wm" in args:
        i = args.index("--wm")
        wm = args[i + 1] if i + 1 < len(args) else ""
        del args[i:i + 2]
    if len(args) not in (1, 2) or wm == "":
        print(f"usage: {os.path.basename(script)} TOOLS [SCENARIO] [--wm NAME]", file=sys.stderr)
        return 2
    tools = args[0]
    names = args[1:]
    unknown = [n for n in names if n not in _SCENARIOS]
    if unknown:
        print(f"unknown scenario {unknown[0]!r}; known: {', '.join(_SCENARIOS)}", file=sys.stderr)
        return 2
    if wm is not None and wm not in WINDOW_MANAGERS:
        print(f"unknown window manager {wm!r}; known: {', '.join(WINDOW_MANAGERS)}", file=sys.stderr)
        return 2
    if not inside_xvfb(MARKER):
        missing = [p for p in ("xdotool",) + (() if monitors else ("xvfb-run",)) if not shutil.which(p)]
        if wm and not WindowManager.installed(wm):
            missing.append(wm)
        if missing:
            print(f"SKIP: {' and '.join(missing)} not installed (scripts/setup installs them)")
            return SKIPPED
        plan = _plan(names, wm, say=False)
        runs = sum(len(n) for _, n in plan)
        if runs == 0:
            print(f"no scenario of {os.path.basename(script)} runs under a window manager", file=sys.stderr)
            return 2
        managers = sum(1 for manager, _ in plan if manager)
        timeout = SCENARIO_TIMEOUT * runs + WM_ALLOWANCE * managers
        if monitors:
            return rerun_under_xorg(script, MARKER, sys.argv[1:], timeout, monitors)
        return rerun_under_xvfb(script, MARKER, sys.argv[1:], timeout, screen, server_args)
    failed = []
    for manager, group in _plan(names, wm):
        failed += _run_scenarios(tools, group, manager)
    if failed:
        print(f"failed: {', '.join(failed)}", flush=True)
        return 1
    # Every scenario skipped (its server could not start): skipped.
    if not _PASSED:
        return SKIPPED
    # The whole table, short of a window manager: not all of it has run.
    missing = [m for m in _MANAGERS if not WindowManager.installed(m)]
    if not names and wm is None and _UNDER_WINDOW_MANAGERS and missing:
        print(f"SKIP: {' and '.join(missing)} not installed (scripts/setup installs them)", flush=True)
        return SKIPPED
    return 0
