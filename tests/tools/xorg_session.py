"""An X server with several monitors for the scenarios about them: Xorg with the dummy video
driver (Debian's xserver-xorg-core and xserver-xorg-video-dummy, which scripts/setup installs),
one RandR output of the driver per monitor, each with its mode, place and the primary flag set
in a configuration file of the server's own. The server runs with its own configuration, log
and runtime folder, on a display number it finds free; XorgServer raises XorgUnavailable with
the reason where it cannot start (no Xorg or driver, not root: Debian lets only the console's
user start it otherwise, or a driver that gives fewer outputs), and rerun_under_xorg then
prints that reason and answers 77 (skipped). See docs/building-and-testing.md."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
from collections import namedtuple

from xvfb_session import end_session, wait_for, wait_session

SKIPPED = 77
# The dummy driver's module, where Debian's package puts it.
DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"


class Monitor(namedtuple("Monitor", "x y width height")):
    """One monitor of the desktop: its place and size in pixels."""

    @property
    def rect(self):
        """[left, top, right, bottom)."""
        return self.x, self.y, self.x + self.width, self.y + self.height


# The desk the monitor scenarios play on: the primary 1920 x 1080, a 1280 x 1024 beside it and
# a portrait 1080 x 1920 beside that, the three top-aligned (their bounding box, 4280 x 1920,
# is partly on no monitor). The first is the primary.
THREE_MONITORS = (Monitor(0, 0, 1920, 1080), Monitor(1920, 0, 1280, 1024), Monitor(3200, 0, 1080, 1920))


class XorgUnavailable(Exception):
    """The server cannot run here; the message says why."""


def modeline(width, height, refresh=60):
    """A mode line for width x height: blanking of 160 pixels and 40 lines, the pixel clock
    that gives `refresh` Hz. The dummy driver shows nothing, so any consistent timing serves."""
    htotal, vtotal = width + 160, height + 40
    clock = htotal * vtotal * refresh / 1e6
    return (f'"{width}x{height}" {clock:.2f} {width} {width + 48} {width + 80} {htotal} '
            f'{height} {height + 3} {height + 8} {vtotal} +hsync +vsync')


def config_text(monitors):
    """The server's configuration: the dummy device with one output per monitor (DUMMY0, ...,
    each named to a Monitor section giving its mode, position and, for the first, the primary
    flag; an output the driver reports disconnected is switched on), on a screen the size of
    the monitors' bounding box, no input devices looked for, no console switching."""
    right = max(m.x + m.width for m in monitors)
    bottom = max(m.y + m.height for m in monitors)
    # 32 bits a pixel, with room to spare, in kilobytes.
    video_ram = right * bottom * 4 // 1024 + 16384
    lines = ['Section "ServerFlags"',
             '  Option "AutoAddDevices" "false"',
             '  Option "AutoEnableDevices" "false"',
             '  Option "AutoAddGPU" "false"',
             '  Option "DontVTSwitch" "true"',
             'EndSection',
             'Section "Device"',
             '  Identifier "dummy"',
             '  Driver "dummy"',
             f'  VideoRam {video_ram}']
    lines += [f'  Option "Monitor-DUMMY{i}" "monitor{i}"' for i in range(len(monitors))]
    lines.append('EndSection')
    for i, m in enumerate(monitors):
        lines += [f'Section "Monitor"',
                  f'  Identifier "monitor{i}"',
                  '  HorizSync 5.0 - 1000.0',
                  '  VertRefresh 5.0 - 200.0',
                  f'  Modeline {modeline(m.width, m.height)}',
                  f'  Option "PreferredMode" "{m.width}x{m.height}"',
                  f'  Option "Position" "{m.x} {m.y}"',
                  '  Option "Enable" "true"']
        if i == 0:
            lines.append('  Option "Primary" "true"')
        lines.append('EndSection')
    lines += ['Section "Screen"',
              '  Identifier "screen"',
              '  Device "dummy"',
              '  Monitor "monitor0"',
              '  DefaultDepth 24',
              '  SubSection "Display"',
              '    Depth 24',
              f'    Virtual {right} {bottom}',
              '  EndSubSection',
              'EndSection']
    return "\n".join(lines) + "\n"


def listed_monitors(display):
    """The monitors the server lists (xrandr --listmonitors), primary first, as Monitor tuples;
    None when xrandr cannot reach it."""
    env = dict(os.environ, DISPLAY=display)
    try:
        r = subprocess.run(["xrandr", "--listmonitors"], capture_output=True, text=True, timeout=20, env=env)
    except subprocess.TimeoutExpired:
        return None
    if r.returncode != 0:
        return None
    found = []
    for line in r.stdout.splitlines():
        m = re.search(r"(\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)", line)
        if m:
            w, h, x, y = (int(v) for v in m.groups())
            found.append((line.split()[1].startswith("+*"), Monitor(x, y, w, h)))
    return [mon for primary, mon in found if primary] + [mon for primary, mon in found if not primary]


class XorgServer:
    """Xorg with the dummy driver on a free display number with `monitors` (THREE_MONITORS by
    default), once it lists them; `display` is its name (":N"). stop() ends it and removes its
    folder."""

    def __init__(self, monitors=THREE_MONITORS, seconds=30.0):
        for program, package in (("Xorg", "xserver-xorg-core"), ("xrandr", "x11-xserver-utils")):
            if not shutil.which(program):
                raise XorgUnavailable(f"{program} is not installed (scripts/setup installs {package})")
        if not os.path.exists(DUMMY_DRIVER):
            raise XorgUnavailable("the dummy video driver is not installed (scripts/setup installs "
                                  "xserver-xorg-video-dummy)")
        self.monitors = tuple(monitors)
        self.proc = None
        self.dir = tempfile.mkdtemp(prefix="xorg-")
        try:
            self._start(seconds)
        except BaseException:
            self.stop()
            raise

    def _start(self, seconds):
        config = os.path.join(self.dir, "xorg.conf")
        with open(config, "w") as f:
            f.write(config_text(self.monitors))
        # A configuration folder of its own, so that none of the machine's is read (the server
        # wants a file in it).
        confd = os.path.join(self.dir, "xorg.conf.d")
        os.makedirs(confd)
        with open(os.path.join(confd, "00-nothing.conf"), "w") as f:
            f.write("# The server's whole configuration is in ../xorg.conf.\n")
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.log_path = os.path.join(self.dir, "Xorg.log")
        # Display numbers from one of this process's own: servers started at the same moment
        # (ctest runs tests side by side) look in different places first.
        first = 700 + os.getpid() % 200
        for number in range(first, first + 40):
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            out = open(os.path.join(self.dir, "Xorg.out"), "wb")
            # "-noreset": the server stays as it is when its last client goes (see
            # xvfb_session.py); "-r": no key auto-repeat; no console: "-novtswitch -sharevts".
            self.proc = subprocess.Popen(
                ["Xorg", f":{number}", "-config", config, "-configdir", confd, "-logfile", self.log_path,
                 "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts", "-r"],
                stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True,
                env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
            out.close()
            self.display = f":{number}"
            listed = [None]

            def up():
                listed[0] = listed_monitors(self.display)
                return self.proc.poll() is not None or listed[0] is not None
            if not wait_for(up, seconds):
                raise XorgUnavailable(f"Xorg did not answer within {seconds} s: {self.output()}")
            if self.proc.poll() is None:
                if listed[0] != list(self.monitors):
                    raise XorgUnavailable(f"the dummy driver gives the monitors {listed[0]}, not {list(self.monitors)} "
                                          f"(its RandR outputs came with version 0.4)")
                return
            text = self.output()
            if "already active" not in text and "Could not create server lock file" not in text:
                raise XorgUnavailable(f"Xorg ended at once (status {self.proc.returncode}): {text}")
            self.proc = None
        raise XorgUnavailable(f"no free display number from :{first} to :{first + 39}")

    def output(self):
        """What the server said (the last lines of its output, else of its log)."""
        lines = []
        for path in (os.path.join(self.dir, "Xorg.out"), getattr(self, "log_path", "")):
            try:
                with open(path, "rb") as f:
                    lines = [ln for ln in f.read().decode("utf-8", "replace").splitlines() if ln.strip()]
            except OSError:
                continue
            errors = [ln for ln in lines if "(EE)" in ln or "Fatal" in ln or "already active" in ln]
            if errors:
                return " | ".join(errors[-6:])
        return " | ".join(lines[-6:])

    def stop(self):
        if self.proc and self.proc.poll() is None:
            end_session(self.proc)
        shutil.rmtree(self.dir, ignore_errors=True)


def rerun_under_xorg(script, marker, args, timeout, monitors=THREE_MONITORS):
    """Runs `script` again with `marker`=1 in its environment, on a new XorgServer of
    `monitors`, and answers its exit status; 77 with the reason printed where the server
    cannot start."""
    try:
        server = XorgServer(monitors)
    except XorgUnavailable as e:
        print(f"SKIP: no X server with {len(monitors)} monitors: {e}", flush=True)
        return SKIPPED
    try:
        env = dict(os.environ, DISPLAY=server.display, **{marker: "1"})
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("XAUTHORITY", None)
        proc = subprocess.Popen([sys.executable, os.path.abspath(script), *args], env=env, start_new_session=True)
        return wait_session(proc, script, timeout)
    finally:
        server.stop()


if __name__ == "__main__":
    # By hand: starts the server, says where, and keeps it until interrupted.
    try:
        s = XorgServer()
    except XorgUnavailable as e:
        print(f"cannot start: {e}")
        sys.exit(SKIPPED)
    print(f"DISPLAY={s.display} ({', '.join(str(m.rect) for m in s.monitors)}); Ctrl+C ends it", flush=True)
    try:
        signal.pause()
    except KeyboardInterrupt:
        pass
    finally:
        s.stop()
