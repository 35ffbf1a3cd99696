"""An IBus input method of a scenario's own on the X display the scenario runs on: a session bus
of its own (dbus-daemon), and `ibus-daemon --xim` on it with its panel (the candidate window) and
one engine made the current one. Its settings, and the engines', are GSettings in a key file of
its own (GLib's keyfile backend: no dconf service is needed) under a configuration folder of its
own, where the daemon also writes its address and where SDL looks for it
(XDG_CONFIG_HOME/ibus/bus/). IBusSession raises IBusUnavailable with the reason where it cannot
start (IBus or the engine not installed, the daemon or its panel not answering); env() is what a
client needs in its environment to use it. scripts/setup installs IBus with its pinyin and
hangul engines."""
import os
import re
import select
import shutil
import subprocess
import tempfile

from xvfb_session import end_session, wait_for

# IBus's configuration service that keeps its values in memory: engines that ask the service
# (pinyin does, as it starts) get an answer without dconf.
MEMCONF = "/usr/libexec/ibus-memconf"
# The engines' packages, for the reason given where one is missing.
ENGINE_PACKAGES = {"libpinyin": "ibus-libpinyin", "hangul": "ibus-hangul"}


class IBusUnavailable(Exception):
    """IBus cannot run here; the message says why."""


def _keyfile(settings):
    """GSettings' key file of {schema path: {key: GVariant text}}."""
    lines = []
    for path, keys in settings.items():
        lines.append(f"[{path.strip('/')}]")
        lines += [f"{k}={v}" for k, v in keys.items()]
    return "\n".join(lines) + "\n"


class IBusSession:
    """IBus on `display` with `engine` current and `settings` ({schema path: {key: GVariant
    text}}, e.g. {"org/freedesktop/ibus/engine/hangul": {"initial-input-mode": "'hangul'"}});
    stop() ends it and removes its folder."""

    def __init__(self, display, engine, settings=None, seconds=30.0):
        """`seconds`: how long each step of the start may take (the daemon, the engine, the
        panel)."""
        if not shutil.which("ibus-daemon") or not shutil.which("ibus"):
            raise IBusUnavailable("IBus is not installed (scripts/setup installs ibus)")
        if not os.path.exists(MEMCONF):
            raise IBusUnavailable(f"{MEMCONF} is not installed (scripts/setup installs ibus)")
        for program, package in (("dbus-daemon", "dbus-daemon"), ("dbus-send", "dbus-bin")):
            if not shutil.which(program):
                raise IBusUnavailable(f"{program} is not installed (scripts/setup installs {package})")
        self.display = display
        self.engine = engine
        self.bus = self.daemon = None
        self.dir = tempfile.mkdtemp(prefix="ibus-")
        try:
            self._start(settings or {}, seconds)
        except BaseException:
            self.stop()
            raise

    def _start(self, settings, seconds):
        self.config = os.path.join(self.dir, "config")
        keyfile = os.path.join(self.config, "glib-2.0", "settings", "keyfile")
        os.makedirs(os.path.dirname(keyfile))
        with open(keyfile, "w") as f:
            f.write(_keyfile(settings))
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                    start_new_session=True)
        ready, _, _ = select.select([self.bus.stdout], [], [], seconds)
        address = self.bus.stdout.readline().decode().strip() if ready else ""
        if not address:
            raise IBusUnavailable(f"dbus-daemon gave no address within {seconds} s")
        self._env = dict(os.environ, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=address,
                         XDG_CONFIG_HOME=self.config, XDG_CACHE_HOME=os.path.join(self.dir, "cache"),
                         XDG_DATA_HOME=os.path.join(self.dir, "data"), XDG_RUNTIME_DIR=runtime,
                         GSETTINGS_BACKEND="keyfile", XMODIFIERS="@im=ibus")
        self._env.pop("IBUS_ADDRESS", None)
        self.log_path = os.path.join(self.dir, "ibus.log")
        with open(self.log_path, "wb") as log:
            # This process stays its parent while it runs (the daemon ends when its parent does).
            # SDL 2.26 waits only 300 ms for the engine's answer to a key and takes a key not
            # answered by then as not used (it types it while the engine composes it too): the
            # daemon and its engines run ahead of the machine's other work where that is allowed
            # (as root; `nice` runs them as they are elsewhere).
            argv = ["nice", "-n", "-10", "ibus-daemon", "--xim", f"--config={MEMCONF}", "--verbose",
                    f"--timeout={int(seconds * 1000)}"]
            self.daemon = subprocess.Popen(argv, stdout=log,
                                           stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=self._env,
                                           start_new_session=True)
        if not wait_for(lambda: self.daemon.poll() is not None or self._ibus("engine").returncode == 0, seconds):
            raise IBusUnavailable(f"ibus-daemon did not answer within {seconds} s: {self.output()}")
        if self.daemon.poll() is not None:
            raise IBusUnavailable(f"ibus-daemon ended (status {self.daemon.returncode}): {self.output()}")
        engines = self._ibus("list-engine").stdout
        if not re.search(rf"^\s*{re.escape(self.engine)} - ", engines, re.M):
            raise IBusUnavailable(f"IBus has no engine {self.engine} (scripts/setup installs "
                                  f"{ENGINE_PACKAGES.get(self.engine, 'its package')})")
        # An engine starts slowly on a busy machine (pinyin reads its dictionaries): the request
        # may time out before it answers, and is made again.
        said = [""]

        def taken():
            r = self._ibus("engine", self.engine)
            said[0] = r.stderr.strip()
            return self._ibus("engine").stdout.strip() == self.engine
        if not wait_for(taken, seconds):
            raise IBusUnavailable(f"IBus did not take the engine {self.engine} within {seconds} s: {said[0]}")
        # The panel draws the candidate window; it has started once it holds its bus name.
        if not wait_for(self._panel_up, seconds):
            raise IBusUnavailable(f"the IBus panel did not start within {seconds} s: {self.output()}")

    def _ibus(self, *args):
        try:
            return subprocess.run(["ibus", *args], capture_output=True, text=True, timeout=20, env=self._env)
        except subprocess.TimeoutExpired as e:
            return subprocess.CompletedProcess(e.cmd, 1, "", "timed out")

    def address(self):
        """The daemon's own bus address, from the file it wrote for its clients ("" before)."""
        folder = os.path.join(self.config, "ibus", "bus")
        for name in os.listdir(folder) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name)) as f:
                m = re.search(r"^IBUS_ADDRESS=(.*)$", f.read(), re.M)
            if m:
                return m.group(1)
        return ""

    def _panel_up(self):
        address = self.address()
        if not address:
            return False
        r = subprocess.run(["dbus-send", f"--address={address}", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                            "string:org.freedesktop.IBus.Panel"], capture_output=True, text=True, timeout=20)
        return r.returncode == 0 and "boolean true" in r.stdout

    def env(self, base):
        """`base` (a client's environment) with what it needs to use this input method."""
        env = dict(base)
        env.pop("IBUS_ADDRESS", None)
        # The client keeps the cache folder it has, as a user's programs do: the daemon's own is
        # empty, and Mesa's shader cache in it made each player compile every shader afresh on
        # its GUI thread (half as much work again to its first slide, and on a busy machine the
        # first slide came after the scenarios' wait).
        for key in ("DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME", "XMODIFIERS"):
            env[key] = self._env[key]
        return env

    def output(self):
        try:
            with open(self.log_path, "rb") as f:
                lines = [ln for ln in f.read().decode("utf-8", "replace").splitlines() if ln.strip()]
        except (OSError, AttributeError):
            return ""
        return " | ".join(lines[-6:])

    def stop(self):
        for proc in (self.daemon, self.bus):
            if proc and proc.poll() is None:
                end_session(proc)
        if self.bus and self.bus.stdout:
            self.bus.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def candidate_windows():
    """(x, y, width, height) of each candidate window the IBus panel shows now."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "ibus-ui-gtk3"], capture_output=True,
                       text=True, timeout=20)
    found = []
    for w in r.stdout.split():
        out = subprocess.run(["xdotool", "getwindowgeometry", w], capture_output=True, text=True, timeout=20).stdout
        pos = re.search(r"Position: (-?\d+),(-?\d+)", out)
        size = re.search(r"Geometry: (\d+)x(\d+)", out)
        if pos and size and int(size.group(1)) > 1 and int(size.group(2)) > 1:
            found.append(tuple(int(v) for v in pos.groups() + size.groups()))
    return found

