"""What the benchmarks that run the built player beside busy processes share (sound_dropouts.py,
lip_sync.py): the processes that spin, and the player linked into the run's folder."""
import multiprocessing
import os
import shutil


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
