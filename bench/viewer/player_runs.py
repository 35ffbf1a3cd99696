"""What the benchmarks that run the built player beside busy processes share (sound_dropouts.py,
lip_sync.py): the processes that spin, the player linked into the run's folder, and the sound
server it plays through. The importing script puts tests/tools on the module path first."""
import multiprocessing
import os
import shutil

import sound_server


def _spin():
    n = 0
    while True:
        n += 1


class Busy:
    """`count` processes that spin from start() to stop()."""

    def __init__(self, count):
        self.procs = [multiprocessing.Process(target=_spin, daemon=True) for _ in range(count)]

    def start(self):
        for p in self.procs:
            p.start()

    def stop(self):
        for p in self.procs:
            if p.is_alive():
                p.terminate()


def linked_player(player, folder):
    """A link to `player` in `folder`, named "vykviewer" (a copy where linking fails), so that its
    log ("-filelog": vykviewer.log, beside the program) is the run's own; its path."""
    path = os.path.join(folder, "vykviewer")
    try:
        os.link(os.path.abspath(player), path)
    except OSError:
        shutil.copy2(os.path.abspath(player), path)
    return path


def start_server(kind, folder):
    """A sound server of `kind` (not yet entered) in folder/server; None, having said why, where
    it cannot start."""
    try:
        return sound_server.SoundServer(kind, os.path.join(folder, "server"))
    except sound_server.Unavailable as e:
        print(f"SKIP: {e}")
        return None


def player_env(server, *drop):
    """The environment a player runs in through `server`: none of the caller's own choices of
    SDL driver, server latency or Wayland display, nor the names in `drop`."""
    env = server.client_env(os.environ)
    for key in ("SDL_AUDIODRIVER", "SDL_VIDEODRIVER", "PULSE_LATENCY_MSEC", "WAYLAND_DISPLAY", *drop):
        env.pop(key, None)
    return env
