"""A sound server of the test's own, for the scenarios and benchmarks that play through one:
PulseAudio, or PipeWire with WirePlumber and its PulseAudio service, each with a null sink
("vyk_null", 44100 Hz stereo) as the default output, whose monitor can be recorded.

    from sound_server import SoundServer, Unavailable
    try:
        server = SoundServer("pulseaudio", folder)     # or "pipewire"
    except Unavailable as e:
        ...                                            # skip: str(e) says why (exit 77)
    env = server.client_env(os.environ)                # for a player that plays through it
    rec = server.record(path)                          # the sink's monitor into a raw file
    ...
    rec.stop()
    server.close()                                     # also a context manager

Everything lives under `folder` (made when missing): the server's runtime folder (its sockets,
XDG_RUNTIME_DIR of its clients), its home and state folders, its configuration and its log
(server.log). The user's own sound server, session bus and settings are never used: the server
starts from a configuration of its own without a display (no session bus is autolaunched for
it), PipeWire with a session bus of its own (dbus-daemon, which WirePlumber needs), and its
clients get a client configuration that never spawns a server by itself.

  SoundServer(kind, folder)   starts the server and waits until its null sink is the default
                              output; raises Unavailable with the reason when it cannot (a
                              program missing, the server not coming up within DEADLINE s).
  client_env(base)            `base` (a mapping) with what a client needs to reach the server:
                              XDG_RUNTIME_DIR, PULSE_SERVER, PULSE_CLIENTCONFIG (PipeWire's
                              clients also PIPEWIRE_RUNTIME_DIR).
  record(path)                a Recording of the null sink's monitor: s16le, 44100 Hz, stereo
                              (RATE, CHANNELS, FRAME_BYTES) appended to `path` as it plays;
                              .stop() ends it, .bytes() is the file's length so far. A recording
                              ends with the server; record anew after a restart.
  recording_ms(path)          the length of such a file in ms.
  suspend(on)                 suspends (True) or resumes (False) the null sink (pactl
                              suspend-sink): it takes no sound while suspended.
  stop() / cont()             holds (SIGSTOP) and lets go (SIGCONT) every process of the server.
  kill()                      kills every process of the server (SIGKILL), as a crash does.
  restart()                   starts the server again after kill() (a fresh null sink too).
  streams()                   the playback streams the server holds, as dicts of their
                              properties ("application.name", "media.name", ...).
  pactl(*args)                runs pactl against the server; its standard output.
  close()                     ends the server and everything it started.

Waits are for sockets and answers, never a fixed time; each ends after DEADLINE seconds.
"""
import os
import re
import shutil
import signal
import subprocess
import time

SINK = "vyk_null"
RATE = 44100
CHANNELS = 2
FRAME_BYTES = 4
# How long the server may take to come up or to answer (a loaded machine, the sanitizers).
DEADLINE = 30.0 * float(os.environ.get("VYK_TEST_TIME_SCALE", "1"))
SKIPPED = 77
KINDS = ("pulseaudio", "pipewire")
# The programs each kind needs (Debian: pulseaudio and pulseaudio-utils; pipewire, pipewire-pulse,
# wireplumber and dbus).
PROGRAMS = {
    "pulseaudio": ["pulseaudio", "pactl", "parec"],
    "pipewire": ["pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon", "pactl", "parec"],
}


class Unavailable(Exception):
    """The server cannot start here; the message says why."""


def recording_ms(path):
    """The length of a recording file in ms of sound (0 when it does not exist yet)."""
    try:
        return os.path.getsize(path) / FRAME_BYTES * 1000.0 / RATE
    except OSError:
        return 0.0


def _wait(pred, seconds=DEADLINE):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(0.02)
    return bool(pred())


class Recording:
    """parec of the null sink's monitor, appending raw frames to a file."""

    def __init__(self, server, path):
        self.path = path
        self.server = server
        self.out = open(path, "ab")
        self.proc = subprocess.Popen(
            ["parec", "--raw", f"--device={SINK}.monitor", "--format=s16le", f"--rate={RATE}",
             f"--channels={CHANNELS}", "--latency-msec=20", "--client-name=vyk-recorder"],
            stdout=self.out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, env=server.client_env(os.environ))

    def bytes(self):
        try:
            return os.path.getsize(self.path)
        except OSError:
            return 0

    def ms(self):
        return recording_ms(self.path)

    def running(self):
        return self.proc.poll() is None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()


class SoundServer:
    def __init__(self, kind, folder):
        if kind not in KINDS:
            raise ValueError(f"unknown sound server {kind!r}; known: {', '.join(KINDS)}")
        missing = [p for p in PROGRAMS[kind] if not shutil.which(p)]
        if missing:
            raise Unavailable(f"{kind}: {' and '.join(missing)} not installed (scripts/setup installs them)")
        self.kind = kind
        self.folder = os.path.abspath(folder)
        self.run_dir = os.path.join(self.folder, "run")
        self.home = os.path.join(self.folder, "home")
        self.state = os.path.join(self.folder, "state")
        self.log_path = os.path.join(self.folder, "server.log")
        for d in (self.run_dir, self.home, self.state):
            os.makedirs(d, mode=0o700, exist_ok=True)
        self.socket = os.path.join(self.run_dir, "pulse", "native")
        self.bus = os.path.join(self.run_dir, "bus")
        self.client_conf = os.path.join(self.folder, "client.conf")
        with open(self.client_conf, "w") as f:
            f.write("autospawn = no\n")
        self.procs = []
        self.recordings = []
        self._log = open(self.log_path, "ab")
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    # -- environments --
    def _server_env(self):
        """The server's own: its folders, no display (nothing autolaunches a session bus)."""
        env = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL", "TMPDIR")}
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.run_dir, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_STATE_HOME=self.state, XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   PULSE_RUNTIME_PATH=os.path.join(self.run_dir, "pulse"), PULSE_STATE_PATH=self.state,
                   PULSE_CLIENTCONFIG=self.client_conf, PIPEWIRE_RUNTIME_DIR=self.run_dir,
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.bus}")
        return env

    def client_env(self, base):
        env = dict(base)
        env.update(XDG_RUNTIME_DIR=self.run_dir, PULSE_SERVER=f"unix:{self.socket}",
                   PULSE_CLIENTCONFIG=self.client_conf)
        if self.kind == "pipewire":
            env["PIPEWIRE_RUNTIME_DIR"] = self.run_dir
        return env

    # -- processes --
    def _spawn(self, argv):
        p = subprocess.Popen(argv, stdout=self._log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             env=self._server_env(), start_new_session=True)
        self.procs.append(p)
        return p

    def _alive(self, proc, what):
        if proc.poll() is not None:
            raise Unavailable(f"{what} ended at once (status {proc.returncode}): {self.output()}")
        return True

    def _wait_socket(self, path, proc, what):
        if not _wait(lambda: self._alive(proc, what) and os.path.exists(path)):
            raise Unavailable(f"{what} made no socket {path} within {DEADLINE:.0f} s: {self.output()}")

    def _answers(self):
        r = subprocess.run(["pactl", "info"], capture_output=True, text=True, timeout=DEADLINE,
                           env=self.client_env(os.environ))
        return r.returncode == 0 and f"Default Sink: {SINK}" in r.stdout

    def _start(self):
        for stale in (self.socket, self.bus, os.path.join(self.run_dir, "pipewire-0")):
            if os.path.exists(stale):
                os.unlink(stale)
        if self.kind == "pulseaudio":
            config = os.path.join(self.folder, "default.pa")
            with open(config, "w") as f:
                f.write(f"load-module module-native-protocol-unix auth-anonymous=1 socket={self.socket}\n"
                        f"load-module module-null-sink sink_name={SINK} rate={RATE} channels={CHANNELS}\n"
                        f"set-default-sink {SINK}\n")
            os.makedirs(os.path.dirname(self.socket), mode=0o700, exist_ok=True)
            self.daemon = self._spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                       "--use-pid-file=no", "--disallow-exit", "--log-target=stderr", "-F", config])
            self._wait_socket(self.socket, self.daemon, "pulseaudio")
        else:
            bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={self.bus}"])
            self._wait_socket(self.bus, bus, "dbus-daemon")
            self.daemon = self._spawn(["pipewire"])
            self._wait_socket(os.path.join(self.run_dir, "pipewire-0"), self.daemon, "pipewire")
            self._spawn(["wireplumber"])
            pulse = self._spawn(["pipewire-pulse"])
            self._wait_socket(self.socket, pulse, "pipewire-pulse")
            self.pactl("load-module", "module-null-sink", f"sink_name={SINK}", f"rate={RATE}",
                       f"channels={CHANNELS}")
            # WirePlumber takes the new sink in, then it can be the default (until its metadata is
            # up, the service answers "Not supported").
            if not _wait(lambda: SINK in self.pactl("list", "short", "sinks", check=False)):
                raise Unavailable(f"pipewire: the null sink did not appear: {self.output()}")
            if not _wait(lambda: self._pactl_ok("set-default-sink", SINK)):
                raise Unavailable(f"pipewire: the null sink cannot be made the default: {self.output()}")
        if not _wait(self._answers):
            raise Unavailable(f"{self.kind} did not answer with {SINK} as its default sink: {self.output()}")

    def output(self):
        """The server's last lines of output."""
        self._log.flush()
        try:
            with open(self.log_path, "rb") as f:
                return "\n".join(f.read().decode("utf-8", "replace").splitlines()[-15:])
        except OSError:
            return ""

    # -- what the scenarios do --
    def pactl(self, *args, check=True):
        r = subprocess.run(["pactl", *args], capture_output=True, text=True, timeout=DEADLINE,
                           env=self.client_env(os.environ))
        if check and r.returncode != 0:
            raise RuntimeError(f"pactl {' '.join(args)} failed ({r.returncode}): {r.stderr.strip()}")
        return r.stdout

    def _pactl_ok(self, *args):
        return subprocess.run(["pactl", *args], capture_output=True, timeout=DEADLINE,
                              env=self.client_env(os.environ)).returncode == 0

    def record(self, path):
        rec = Recording(self, path)
        self.recordings.append(rec)
        return rec

    def suspend(self, on):
        self.pactl("suspend-sink", SINK, "1" if on else "0")

    def _signal_all(self, sig):
        for p in self.procs:
            if p.poll() is None:
                try:
                    os.killpg(p.pid, sig)
                except ProcessLookupError:
                    pass

    def stop(self):
        self._signal_all(signal.SIGSTOP)

    def cont(self):
        self._signal_all(signal.SIGCONT)

    def kill(self):
        for rec in self.recordings:
            rec.stop()
        self.recordings = []
        self._signal_all(signal.SIGKILL)
        for p in self.procs:
            p.wait()
        self.procs = []

    def restart(self):
        self.kill()
        self._start()

    def streams(self):
        """The playback streams (sink inputs) as dicts of their properties."""
        out = self.pactl("list", "sink-inputs")
        streams = []
        for block in re.split(r"\n(?=Sink Input #)", out):
            if not block.startswith("Sink Input #"):
                continue
            props = dict(re.findall(r'^\s+([\w.]+) = "(.*)"$', block, re.M))
            streams.append(props)
        return streams

    def close(self):
        for rec in self.recordings:
            rec.stop()
        self.recordings = []
        self._signal_all(signal.SIGCONT)
        self._signal_all(signal.SIGTERM)
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        self.procs = []
        if not self._log.closed:
            self._log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
