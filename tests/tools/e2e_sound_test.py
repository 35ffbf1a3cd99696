#!/usr/bin/env python3
"""What the player plays, under Xvfb on SDL's "disk" audio driver (SDL_DISKAUDIOFILE): the
main-road show's music (a 440 Hz tone with a beep each second) set against what the media code
decodes of music.mp3 (`mediadump audio`). While the show plays the beeps come 1000 ms apart and
the sound never drops out; a pause of about two seconds (Space, wait, Space) leaves one silent
stretch as long as the show's clock stood still (within 150 ms), and play goes on from where it
stopped: the beeps on both sides of it are the silence's length plus 1000 ms apart (within 150
ms). Every length is taken in the recording's own time (the driver writes a period, then sleeps
for its length, silence too while nothing plays: on a busy machine the recording falls behind the
wall clock), and every wait is for the recording to reach a length or for the player's log. The
log gives the moments the show's clock stopped and ran on (when the music was told), on the
monotonic clock; the recording's growth, noted all along by a thread of the scenario, places them
in the recording. So the pause is the player's own, not the keys' (a busy player takes a key later
than it was sent, and plays on only once its slides are ready again). Arguments: the folder
holding the built tools, and optionally one scenario (see e2e_common.py)."""
import os
import re
import subprocess
import sys
import threading
import time

from e2e_common import Failure, check, np, run, scenario, wait_for

RATE = 44100
# The sound's window for levels and beeps: 2 ms.
STEP = RATE // 500
PAUSE_MS = 2000
# A window sounds when its level is above this share of the tone's.
SOUNDING = 0.1
PAUSE_TOLERANCE_MS = 150
# How far two beeps of uninterrupted play may stray from 1000 ms (the output device's buffers
# are a few tens of ms; a beep lost or doubled is hundreds).
BEEP_TOLERANCE_MS = 40
# The length of a beep of the music (ffmpeg's sine source: a twenty-fifth of its second).
BEEP_MS = 40
# The player's log line at each stop and start of the show's clock: the show time, and the moment
# on the monotonic clock (Python's time.monotonic() reads the same one) in whole milliseconds.
CLOCK_LINE = re.compile(r"Show clock (stops at|runs from) (-?[0-9.]+) ms \(monotonic clock (\d+) ms\)")


def clock_changes(log):
    """[(runs, show time in ms, monotonic ms)] of the log's show clock lines, in order."""
    return [(m.group(1) == "runs from", float(m.group(2)), int(m.group(3))) for m in CLOCK_LINE.finditer(log)]


def recording_ms(size):
    """The ms of sound that `size` bytes of the recording hold."""
    return size / 4 * 1000.0 / RATE


class RecordingGrowth:
    """How far the recording had got at each moment of the monotonic clock. A thread notes its
    size every few milliseconds, with the clock read before and after; a moment lies after the
    notes taken wholly before it and before those begun after it, so the file then held at least
    the first ones' size and at most the others'. The file grows by whole writes of the output
    (46 ms of sound each here), so the sound made by then may be up to one write more than the
    file held."""

    def __init__(self, path):
        self.path = path
        self.notes = []  # (ms before, bytes, ms after)
        self._end = threading.Event()
        self._thread = threading.Thread(target=self._note, daemon=True)
        self._thread.start()

    def _note(self):
        while not self._end.wait(0.004):
            before = time.monotonic() * 1000.0
            try:
                size = os.path.getsize(self.path)
            except OSError:
                size = 0
            self.notes.append((before, size, time.monotonic() * 1000.0))

    def stop(self):
        self._end.set()
        self._thread.join()

    def at(self, ms):
        """(least, most) ms of recording made by the moment `ms` (a whole millisecond of the log:
        from ms to ms + 1); most is None until a note was begun after it."""
        notes = list(self.notes)
        least = max((size for _, size, after in notes if after <= ms), default=0)
        most = min((size for before, size, _ in notes if before >= ms + 1), default=None)
        if most is None:
            return recording_ms(least), None
        # The smallest growth from one note to the next is one write.
        write = min((b[1] - a[1] for a, b in zip(notes, notes[1:]) if b[1] > a[1]), default=0)
        return recording_ms(least), recording_ms(most + write)


def read_pcm(data):
    """16-bit stereo little-endian PCM as a mono float array."""
    a = np.frombuffer(data[:len(data) // 4 * 4], dtype="<i2").reshape(-1, 2).astype(np.float64)
    return a.mean(axis=1)


def windows(signal):
    """Per 2 ms window: (level, edge) = the RMS of the signal and of its first difference (the
    beep, four times the tone's pitch and louder, stands out in the second)."""
    n = len(signal) // STEP
    s = signal[:n * STEP].reshape(n, STEP)
    level = np.sqrt((s ** 2).mean(axis=1))
    d = np.diff(signal, prepend=signal[:1])[:n * STEP].reshape(n, STEP)
    edge = np.sqrt((d ** 2).mean(axis=1))
    return level, edge


def stretches(mask):
    """The runs of True in mask as (first, end) window indexes."""
    m = np.concatenate([[False], mask, [False]]).astype(np.int8)
    starts = np.flatnonzero(np.diff(m) == 1)
    ends = np.flatnonzero(np.diff(m) == -1)
    return list(zip(starts.tolist(), ends.tolist()))


def beep_onsets_ms(edge, threshold):
    """The times (ms) where the difference level first rises above threshold."""
    return [first * 1000.0 * STEP / RATE for first, _ in stretches(edge > threshold)]


def analyse(played, reference):
    """(beeps in ms, silent stretches inside the played sound as (start ms, length ms)) of the
    recording, with the levels taken from the reference."""
    ref_level, ref_edge = windows(reference)
    tone = float(np.median(ref_level))
    tone_edge = float(np.median(ref_edge))
    beep_edge = float(np.percentile(ref_edge, 99.5))
    check(beep_edge > 3 * tone_edge, f"the reference has no beeps (edge {beep_edge:.0f} vs tone {tone_edge:.0f})")
    level, edge = windows(played)
    sounding = level > SOUNDING * tone
    check(sounding.any(), "the recording is silent")
    # The show may play its music softer than the file holds it.
    gain = float(np.median(level[sounding])) / tone
    idx = np.flatnonzero(sounding)
    first, last = int(idx[0]), int(idx[-1]) + 1
    ms = 1000.0 * STEP / RATE
    silent = [(a * ms, (b - a) * ms) for a, b in stretches(~sounding[first:last])]
    silent = [(first * ms + a, n) for a, n in silent]
    beeps = beep_onsets_ms(edge, gain * (tone_edge + beep_edge) / 2)
    return beeps, silent, (first * ms, last * ms)


def reference_pcm(session, music):
    r = subprocess.run([os.path.join(session.tools, "mediadump"), "audio", music], capture_output=True, timeout=120)
    if r.returncode != 0:
        raise Failure(f"mediadump audio {music}: exit {r.returncode}: {r.stderr.decode(errors='replace')[-300:]}")
    return read_pcm(r.stdout)


@scenario("beeps_and_pause")
def beeps_and_pause(session):
    out = session.shows("mainroad")
    expect = session.expect()
    music = os.path.join(out, expect["music"])
    reference = reference_pcm(session, music)
    recording = os.path.join(session.tmp, "played.raw")
    env = dict(session.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=recording)
    growth = RecordingGrowth(recording)
    try:
        keys_ms, stood = play_and_pause(session, env, recording, reference, growth)
    finally:
        growth.stop()

    with open(recording, "rb") as f:
        beeps, silent, (start, end) = analyse(read_pcm(f.read()), reference)
    print(f"show clock stood still for {stood[0]:.0f} .. {stood[1]:.0f} ms of the recording (the keys were sent "
          f"{keys_ms:.0f} ms apart), silent stretches {[(round(a), round(n)) for a, n in silent]}, "
          f"beeps {[round(b) for b in beeps]}", flush=True)
    # The tail after Esc may hold the output's silence: only stretches before the last beep count.
    silent = [(a, n) for a, n in silent if a < beeps[-1]] if beeps else silent
    check(len(silent) == 1, f"silent stretches inside the played sound (start ms, length ms): {silent}, "
                            f"expected the pause's one (sound {start:.0f} .. {end:.0f} ms, beeps at "
                            f"{[round(b) for b in beeps]})")
    gap_at, gap = silent[0]
    check(stood[0] - PAUSE_TOLERANCE_MS <= gap <= stood[1] + PAUSE_TOLERANCE_MS,
          f"the show's clock stood still for {stood[0]:.0f} .. {stood[1]:.0f} ms of the recording and left a "
          f"silent stretch of {gap:.0f} ms")
    before = [b for b in beeps if b < gap_at]
    after = [b for b in beeps if b > gap_at + gap]
    # A pause inside a beep: play goes on with the rest of that beep (less what the output held
    # and dropped), which is no beep's start.
    if before and after and gap_at - before[-1] < BEEP_MS and after[0] - (gap_at + gap) < BEEP_MS:
        after = after[1:]
    check(len(before) >= 2 and len(after) >= 2, f"too few beeps around the pause: {before} | {after}")
    for side in (before, after):
        steps = np.diff(side)
        check(np.all(np.abs(steps - 1000.0) <= BEEP_TOLERANCE_MS),
              f"beeps while playing are not 1000 ms apart: {[round(s) for s in steps]}")
    across = after[0] - before[-1]
    # What the output still held when the pause came may be dropped or played: as loose as the
    # pause's own length.
    check(abs(across - 1000.0 - gap) <= PAUSE_TOLERANCE_MS,
          f"the beeps around the pause are {across:.0f} ms apart: play did not go on from where it paused "
          f"(silence {gap:.0f} ms)")


def play_and_pause(session, env, recording, reference, growth):
    """Plays the main road with `env` for 2.5 s of sound, pauses it for PAUSE_MS of recording, plays
    2.5 s more and ends the player with Esc; (how far apart the two Space keys were sent, in ms of
    recording; (least, most) ms of recording for which the show's clock stood still)."""
    expect = session.expect()
    player = session.start(os.path.join(session.shows("mainroad"), expect["files"]["mainroad"]), env=env)
    player.find_window(expect["caption"])
    # Play runs once the sound does: about 2.5 s of it (a slide's still part and the beeps at
    # both ends), the pause, then as much again before the show's pause point at 8000 ms.
    tone_level = float(np.median(windows(reference)[0]))

    def sounding_ms():
        with open(recording, "rb") as f:
            level, _ = windows(read_pcm(f.read()))
        idx = np.flatnonzero(level > SOUNDING * tone_level)
        return 0.0 if idx.size == 0 else (len(level) - idx[0]) * 1000.0 * STEP / RATE

    def recorded_ms():
        """The length of the recording so far, in ms of sound."""
        return recording_ms(os.path.getsize(recording))

    def sound_after(ms):
        """ms of sounding windows in the recording after `ms`."""
        with open(recording, "rb") as f:
            f.seek(int(ms * RATE / 1000.0) * 4)
            level, _ = windows(read_pcm(f.read()))
        return float((level > SOUNDING * tone_level).sum()) * 1000.0 * STEP / RATE

    def clock_change(runs, seen, what):
        """(least, most) ms of recording made by the first change of the show's clock to running
        (`runs`) or stopped that the log gives after its first `seen` changes."""
        found = []

        def placed():
            found[:] = [c for c in clock_changes(player.log())[seen:] if c[0] == runs][:1]
            return bool(found) and growth.at(found[0][2])[1] is not None
        if not wait_for(placed):
            raise Failure(f"the log does not say that the show's clock {'ran on' if runs else 'stopped'} after "
                          f"{what}")
        return growth.at(found[0][2])

    if not wait_for(lambda: os.path.exists(recording) and sounding_ms() >= 2500):
        raise Failure("the music did not play for 2.5 s")
    player.focus()
    seen = len(clock_changes(player.log()))
    paused_at = recorded_ms()
    player.key("space")
    stopped = clock_change(False, seen, "the pause key")
    # The pause as long as asked for, from when the player took it: only then the key that resumes.
    if not wait_for(lambda: recorded_ms() >= stopped[1] + PAUSE_MS):
        raise Failure(f"the recording did not go on for {PAUSE_MS} ms after the show's clock stopped")
    seen = len(clock_changes(player.log()))
    resumed_at = recorded_ms()
    player.key("space")
    running = clock_change(True, seen, "the key that resumes")
    # Sound again, not only recording: the output writes silence while nothing plays.
    if not wait_for(lambda: sound_after(running[0]) >= 2500):
        raise Failure("the music did not play on for 2.5 s after the show's clock ran on")
    player.key("Escape")
    status = player.wait_exit()
    check(status == 0, f"exit status {status} after Esc, expected 0")
    return resumed_at - paused_at, (running[0] - stopped[1], running[1] - stopped[0])


if __name__ == "__main__":
    sys.exit(run(__file__))
