#!/usr/bin/env python3
"""How long the player takes to its first picture over a slow link to the X server, against a bare
SDL window with a GL context over the same link.

  bench/viewer/slow_link_start.py PLAYER [--rtt MS] [--runs R] [--bare PATH] [--keep DIR]

Starts an Xvfb screen of 1920 x 1080 of its own and, in front of it, a link of its own (a proxy
on another display number) that holds every byte for half of MS (default 60) in each direction,
as a remote X session over a network does: each request the client waits for costs MS. The link
hides the MIT-SHM extension, which no remote client can use, so pictures cross it as PutImage
requests. Through the link it starts, in turn, R times each (default 3):
  - the player PLAYER (a built vykviewer) on a 1280 x 720 window show of one colour, given no
    session bus (none named, a runtime folder without one: an ssh -X session);
  - the reference, bench_bare_gl_window (built with the benchmarks beside PLAYER's bench/
    folder): SDL's video start, a 1280 x 720 window with the player's OpenGL 3.3 core context,
    one frame cleared to the same colour; told there is no session bus.
and times each from its start to the colour in the middle of the screen (read from the server
directly, not through the link). Each program then is ended. It does the same over a link
without delay.

Prints, per program and link, each run's time to the first picture, the median, the replies the
link carried from the server to the program before that picture (each a request the program
waited for, but for the ones it asked for together) over all its connections, and the
connections it opened; then the player's median over the reference's at MS, and the machine's
load average. --keep DIR writes each run's list of requests that got a reply before the first
picture there (NAME.replies: "milliseconds connection request" lines, in order: when the reply
left the link, from the program's start). Exit status 0; 77 when Xvfb
or a program is missing or the server cannot start.
"""
import argparse
import collections
import ctypes
import json
import os
import queue
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tests", "tools")
sys.path.insert(0, TOOLS)

from player_runs import linked_player  # noqa: E402
from xvfb_session import OwnXvfb, end_session  # noqa: E402

SCREEN = "1920x1080x24"
SIZE = (1280, 720)
COLOUR = (0x20, 0x40, 0xC0)
# How long one start may take (a loaded machine, many round trips).
START_TIMEOUT = 300
SKIPPED = 77
QUERY_EXTENSION = 98


# ---------------------------------------------------------------------------------------------
# The link

# The core requests a client waits for, by opcode, for the lists --keep writes.
CORE_NAMES = {3: "GetWindowAttributes", 14: "GetGeometry", 15: "QueryTree", 16: "InternAtom", 17: "GetAtomName",
              20: "GetProperty", 23: "GetSelectionOwner", 38: "QueryPointer", 40: "TranslateCoordinates",
              43: "GetInputFocus", 44: "QueryKeymap", 73: "GetImage", 84: "AllocColor", 97: "QueryBestSize",
              98: "QueryExtension", 101: "GetKeyboardMapping", 119: "GetModifierMapping"}


class Stream:
    """One direction of a connection: cuts the bytes that cross it into whole X messages (the
    first one the set-up). The server's messages are in the byte order the client's set-up
    named (`client`: that direction's Stream)."""

    def __init__(self, client=None):
        self.client = client
        self.buffer = bytearray()
        self.fmt = "<"
        self.setup_done = False

    def split(self, data):
        """The whole messages of what has come so far (what is left waits for more)."""
        self.buffer += data
        out = []
        while True:
            size = self._size()
            if size is None or len(self.buffer) < size:
                return out
            out.append(bytes(self.buffer[:size]))
            del self.buffer[:size]
            self.setup_done = True

    def _size(self):
        b = self.buffer
        if self.client is None:  # from the client
            if not self.setup_done:
                if len(b) < 12:
                    return None
                self.fmt = "<" if b[0] == ord("l") else ">"
                n, d = struct.unpack_from(self.fmt + "HH", b, 6)
                return 12 + (n + 3) // 4 * 4 + (d + 3) // 4 * 4
            if len(b) < 4:
                return None
            units = struct.unpack_from(self.fmt + "H", b, 2)[0]
            if units == 0:  # BIG-REQUESTS: the length follows
                if len(b) < 8:
                    return None
                units = struct.unpack_from(self.fmt + "I", b, 4)[0]
            return units * 4
        fmt = self.client.fmt
        if not self.setup_done:
            return None if len(b) < 8 else 8 + struct.unpack_from(fmt + "H", b, 6)[0] * 4
        if len(b) < 32:
            return None
        if b[0] in (1, 35):  # a reply, a generic event: 32 bytes and more
            return 32 + struct.unpack_from(fmt + "I", b, 4)[0] * 4
        return 32


class Connection:
    """One client connection through the link: each direction delayed by `delay` s; the
    requests that got a reply are recorded with the time their reply left the link."""

    def __init__(self, link, client, delay, number):
        self.number = number
        self.server = socket.socket(socket.AF_UNIX)
        self.server.connect(link.target)
        self.delay = delay
        self.up = Stream()
        self.down = Stream(self.up)
        self.sequence = 0
        self.names = {}       # request sequence (16 bits) -> its name
        self.extensions = {}  # QueryExtension sequence -> extension name
        self.majors = {}      # an extension's major opcode -> its name
        self.replies = []     # (time the reply left the link, the request's name)
        self.first = {True: True, False: True}  # each direction's set-up still to come
        for src, dst, up in ((client, self.server, True), (self.server, client, False)):
            q = queue.Queue()
            threading.Thread(target=self._read, args=(src, up, q), daemon=True).start()
            threading.Thread(target=self._write, args=(dst, q), daemon=True).start()

    def _read(self, src, up, q):
        stream = self.up if up else self.down
        try:
            while True:
                data = src.recv(1 << 20)
                if not data:
                    break
                now = time.monotonic()
                for message in stream.split(data):
                    q.put((now + self.delay, self._look(up, message)))
        except OSError:
            pass
        q.put((time.monotonic() + self.delay, None))

    def _write(self, dst, q):
        try:
            while True:
                due, item = q.get()
                wait = due - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
                if item is None:
                    dst.shutdown(socket.SHUT_WR)
                    return
                message, reply_to = item
                if reply_to is not None:
                    self.replies.append((time.monotonic(), reply_to))
                dst.sendall(message)
        except OSError:
            pass

    def _look(self, up, message):
        """(message, the name of the request it answers or None); notes each request by its
        sequence and hides MIT-SHM from the client."""
        fmt = self.up.fmt
        first, self.first[up] = self.first[up], False
        if first:
            return message, None
        if up:
            self.sequence = (self.sequence + 1) & 0xFFFF
            opcode = message[0]
            name = CORE_NAMES.get(opcode, f"request {opcode}") if opcode < 128 else \
                f"{self.majors.get(opcode, opcode)} {message[1]}"
            if opcode == QUERY_EXTENSION:
                n = struct.unpack_from(fmt + "H", message, 4)[0]
                self.extensions[self.sequence] = message[8:8 + n].decode("latin-1")
                name = f"QueryExtension {self.extensions[self.sequence]}"
            self.names[self.sequence] = name
            return message, None
        if message[0] != 1:
            return message, None
        seq = struct.unpack_from(fmt + "H", message, 2)[0]
        extension = self.extensions.get(seq)
        if extension and message[8]:
            self.majors[message[9]] = extension
            if extension == "MIT-SHM":
                patched = bytearray(message)
                patched[8] = 0  # present: false
                message = bytes(patched)
        return message, self.names.get(seq, "?")


class Link:
    """A display of its own (an abstract socket, where X clients look first) that passes every
    connection on to `target` (the server's socket) with `delay` s each way."""

    def __init__(self, target, delay):
        self.target = target
        self.delay = delay
        self.connections = []
        self.listener = socket.socket(socket.AF_UNIX)
        for number in range(900 + os.getpid() % 90, 2000):
            try:
                self.listener.bind(f"\0/tmp/.X11-unix/X{number}")
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free display number for the link")
        self.display = f":{number}"
        self.listener.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(Connection(self, client, self.delay, len(self.connections)))

    def reset(self):
        self.connections = []

    def close(self):
        self.listener.close()


# ---------------------------------------------------------------------------------------------
# The first picture, read from the server itself

class ScreenWatch:
    """The pixel in the middle of the server's screen, through libX11 (a connection of its own)."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open {display}")
        self.root = self.x11.XDefaultRootWindow(self.dpy)
        w, h = (int(v) for v in SCREEN.split("x")[:2])
        self.middle = (w // 2, h // 2)

    def pixel(self):
        """(r, g, b) of the middle pixel (a 24-bit TrueColor screen: bytes blue, green, red)."""
        image = self.x11.XGetImage(self.dpy, self.root, self.middle[0], self.middle[1], 1, 1, 0xFFFFFFFF, 2)
        if not image:
            return (0, 0, 0)
        # XImage: int width, height, xoffset, format; char* data.
        data = ctypes.cast(image, ctypes.POINTER(ctypes.c_void_p))[2]
        b, g, r = ctypes.string_at(data, 3)
        self.x11.XFree(ctypes.c_void_p(data))
        self.x11.XFree(ctypes.c_void_p(image))
        return (r, g, b)

    def shows_colour(self):
        return all(abs(a - b) <= 2 for a, b in zip(self.pixel(), COLOUR))

    def wait_gone(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.shows_colour():
            time.sleep(0.01)

    def wait_colour(self, proc, seconds):
        """Polls until the middle shows COLOUR (time.monotonic() then), the program ends or the
        time is up (None)."""
        end = time.monotonic() + seconds
        while time.monotonic() < end and proc.poll() is None:
            if self.shows_colour():
                return time.monotonic()
            time.sleep(0.002)
        return None


# ---------------------------------------------------------------------------------------------
# The runs

def make_show(folder):
    w, h = SIZE
    desc = {"main": {"minorversion": 34, "opt_scr_full": 0, "opt_withoutborder": 0, "opt_scr_width": w,
                     "opt_scr_height": h, "opt_repeat": "stop", "opt_hidecursor": 0},
            "slides": [{"duration": 600000, "objects": [
                {"type": "Box", "keys": {"Size": f"{w},{h}", "Color1": "#%02X%02X%02X" % COLOUR}}]}]}
    subprocess.run([sys.executable, os.path.join(TOOLS, "make_testshow.py"), folder, "--json", json.dumps(desc),
                    "--name", "colour.vykav"], check=True, timeout=120)
    return os.path.join(folder, "colour.vykav")


def run_once(argv, env, link, watch, keep, name):
    """One start through `link`: (seconds to the first picture or None, replies before it, connections)."""
    link.reset()
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        seen = watch.wait_colour(proc, START_TIMEOUT)
    finally:
        end_session(proc)
        # The next run starts once this one's window is gone from the screen.
        watch.wait_gone(START_TIMEOUT)
    if seen is None:
        return None, 0, len(link.connections)
    replies = sorted((t, c.number, n) for c in list(link.connections) for t, n in list(c.replies) if t <= seen)
    if keep:
        with open(os.path.join(keep, name + ".replies"), "w") as f:
            f.writelines(f"{(t - start) * 1000:8.0f} {c} {n}\n" for t, c, n in replies)
    return seen - start, len(replies), len(link.connections)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("player")
    parser.add_argument("--rtt", type=float, default=60.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--bare")
    parser.add_argument("--keep")
    args = parser.parse_args()
    bare = args.bare or os.path.join(os.path.dirname(os.path.abspath(args.player)), "bench", "bench_bare_gl_window")
    for path in (args.player, bare):
        if not os.access(path, os.X_OK):
            print(f"SKIP: {path} is not built")
            return SKIPPED
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="slowlink-") as work:
        try:
            server = OwnXvfb(SCREEN, work)
        except (RuntimeError, FileNotFoundError) as e:
            print(f"SKIP: {e}")
            return SKIPPED
        try:
            return measure(args, bare, work, server)
        finally:
            server.close()


def measure(args, bare, work, server):
    watch = ScreenWatch(server.display)
    show = make_show(work)
    player = linked_player(args.player, work)
    runtime = os.path.join(work, "run")
    os.makedirs(runtime, mode=0o700)
    base = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY",
                                                             "SDL_VIDEODRIVER", "XAUTHORITY")}
    base.update(XDG_RUNTIME_DIR=runtime, SDL_AUDIODRIVER="dummy")
    target = f"/tmp/.X11-unix/X{server.display[1:]}"
    programs = [("player", [player, show]), ("bare", [bare, str(SIZE[0]), str(SIZE[1]), "%02X%02X%02X" % COLOUR])]
    results = collections.defaultdict(list)
    for rtt in (args.rtt, 0.0):
        link = Link(target, rtt / 2000.0)
        try:
            for i in range(args.runs):
                for name, argv in programs:
                    env = dict(base, DISPLAY=link.display)
                    if name == "bare":
                        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
                    seconds, replies, connections = run_once(argv, env, link, watch, args.keep,
                                                             f"{name}-{rtt:g}ms-{i + 1}")
                    results[(name, rtt)].append((seconds, replies, connections))
                    shown = "no picture" if seconds is None else f"{seconds:.2f} s"
                    print(f"{name:6s} {rtt:5.0f} ms  run {i + 1}: {shown}, {replies} replies, "
                          f"{connections} connections", flush=True)
        finally:
            link.close()
    print()
    medians = {}
    for (name, rtt), rows in results.items():
        times = [s for s, _, _ in rows if s is not None]
        medians[(name, rtt)] = statistics.median(times) if times else None
        replies = statistics.median(r for _, r, _ in rows)
        text = f"{medians[(name, rtt)]:.2f} s" if times else "no picture"
        print(f"{name:6s} {rtt:5.0f} ms: first picture {text} (median of {len(times)}), {replies:.0f} replies")
    p, b = medians.get(("player", args.rtt)), medians.get(("bare", args.rtt))
    if p and b:
        print(f"player over bare at {args.rtt:g} ms: {p / b:.2f}")
    print(f"load average: {' '.join(f'{v:.1f}' for v in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
