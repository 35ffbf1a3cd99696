#!/usr/bin/env python3
"""The player through a sound server of the scenario's own (sound_server.py: PulseAudio, or
PipeWire with WirePlumber and its PulseAudio service, each with a null sink whose monitor is
recorded), as a user's desktop plays it. The show: ten slides of one colour each, 2000 ms apart
(cuts), music (the main road's tone with a beep each second) following the show's time.

Each scenario starts the player, waits for the first slide, checks that the server lists the
player's stream under the player's name and that the log names the driver and device opened,
then takes the sound away while the show plays and brings it back:
  pulseaudio_suspended_sink  the sink suspended (it takes no sound) until slide 4 shows, then
                             resumed;
  pulseaudio_restarted       the server killed until slide 4 shows, then started again;
  pipewire_restarted         the same through SDL's PipeWire driver, which does not report the
                             server gone: its device stops asking for sound.
The slides must come while the sound is away (the show's clock is not the stalled device's), on
the show's own time: slide n at (n - 1) x 2000 ms after slide 1, within a wide margin (shots of a
window on a loaded machine come late). After the sound is back the server plays the music again
(the recording of its sink sounds) and the log says the device was opened again (or takes sound
again); the slides keep their time to the last. A server that cannot start here skips the
scenario (exit 77). Arguments: the folder holding the built tools, and optionally one scenario
(see e2e_common.py)."""
import os
import sys
import time

from e2e_common import Failure, Skipped, check, np, region_median, run, scenario, wait_for
import sound_server

W, H = 640, 360
CAPTION = "Sound Road"
SLIDE_MS = 2000
COLORS = ["#C00000", "#00A000", "#0000C0", "#C0C000", "#00C0C0", "#C000C0", "#808080", "#FF8000", "#FFFFFF",
          "#402000"]
# The slide up to which the sound stays away, and the last one waited for.
AWAY_UNTIL = 4
LAST = len(COLORS)
APP_NAME = "Quorvane Player"
# How far a slide may come from its time on the show's timeline (ms): late, a shot of the window
# on a loaded machine; early, the first slide seen late.
LATE_MS = 3000
EARLY_MS = 1500
# A window of the recording sounds when its RMS is above this (the music plays at about 3000).
SOUNDING_RMS = 300


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def show(session):
    """The scenario's show, with the main road's music; its path."""
    music = os.path.join(session.shows("mainroad"), session.expect()["music"])
    desc = {"main": {"minorversion": 33, "opt_scr_width": W, "opt_scr_height": H, "opt_scr_full": 0,
                     "opt_withoutborder": 0, "opt_scr_caption": CAPTION, "opt_pausewheninactive": 0,
                     "opt_repeat": "stop", "ColorManagement": "", "opt_syncmode": 1},
            "effect_time": 0,
            "main_objects": [{"type": "Music", "name": "Tunes", "objects": [
                {"type": "TMusicTrack", "name": "Track", "objects": [
                    {"type": "TMusicItem", "name": "Song", "keys": {"FileName": "music.mp3", "Duration": 24000}}]}]}],
            "slides": [{"duration": SLIDE_MS, "effect": "quick", "transition": 0,
                        "objects": [{"type": "Box", "name": f"Fill{i}", "keys": {"Size": f"{W},{H}", "Color1": c}}]}
                       for i, c in enumerate(COLORS, 1)],
            "files": {"music.mp3": {"path": music}}}
    return session.make_show(desc, "soundroad.vykav")


def shown_slide(img):
    """The slide whose colour fills the middle of the window, or 0."""
    h, w = img.shape[:2]
    c = region_median(img, (w // 2 - 20, h // 2 - 20, w // 2 + 20, h // 2 + 20))
    for n, color in enumerate(COLORS, 1):
        if all(abs(a - b) <= 24 for a, b in zip(c, rgb(color))):
            return n
    return 0


def start_server(session, kind):
    try:
        return sound_server.SoundServer(kind, os.path.join(session.tmp, kind))
    except sound_server.Unavailable as e:
        raise Skipped(str(e)) from None


def sounding_ms(path, since_ms=0.0):
    """How much of the recording after since_ms sounds (ms)."""
    try:
        with open(path, "rb") as f:
            f.seek(int(since_ms * sound_server.RATE / 1000) * sound_server.FRAME_BYTES)
            data = f.read()
    except OSError:
        return 0.0
    a = np.frombuffer(data[:len(data) // 4 * 4], dtype="<i2").reshape(-1, 2).astype(np.float64).mean(axis=1)
    step = sound_server.RATE // 100
    n = len(a) // step
    if n == 0:
        return 0.0
    rms = np.sqrt((a[:n * step].reshape(n, step) ** 2).mean(axis=1))
    return float((rms > SOUNDING_RMS).sum()) * 10.0


class Timeline:
    """The times (monotonic s) at which the test saw each slide first."""

    def __init__(self, player):
        self.player = player
        self.seen = {}

    def wait(self, n, what, seconds):
        def look():
            self.player.require_running(f"slide {n} showed")
            m = shown_slide(self.player.shot())
            if m and m not in self.seen:
                self.seen[m] = time.monotonic()
            return m >= n
        if not wait_for(look, seconds, every=0.05):
            raise Failure(f"slide {n} did not show {what} (seen: {sorted(self.seen)})")

    def check(self, n):
        """Slide n came at its time after slide 1, within the margins."""
        due = (n - 1) * SLIDE_MS
        came = (self.seen[n] - self.seen[1]) * 1000.0
        check(due - EARLY_MS <= came <= due + LATE_MS,
              f"slide {n} came {came:.0f} ms after slide 1, due at {due} ms (seen: "
              f"{ {k: round((v - self.seen[1]) * 1000) for k, v in sorted(self.seen.items())} })")


def away_and_back(session, kind, take_away, bring_back, back_line, driver=None):
    server = start_server(session, kind)
    try:
        recording = os.path.join(session.tmp, "played.raw")
        server.record(recording)
        env = server.client_env(session.env)
        env.pop("SDL_AUDIODRIVER", None)
        if driver:
            env["SDL_AUDIODRIVER"] = driver
        player = session.start(show(session), env=env)
        player.find_window(CAPTION)
        slides = Timeline(player)
        slides.wait(1, "at the start", 60)
        # The stream is the player's, named after it, and the log says what was opened.
        check(wait_for(lambda: any(s.get("application.name") == APP_NAME for s in server.streams())),
              f"no stream named {APP_NAME!r}: {server.streams()}")
        check("Sound: " in player.log(), "the log does not name the sound driver and device opened")
        check(wait_for(lambda: sounding_ms(recording) >= 500), "the music does not sound through the server")
        take_away(server)
        # The show goes on by its own time while the server takes no sound.
        slides.wait(AWAY_UNTIL, "while the sound was away", AWAY_UNTIL * SLIDE_MS / 1000 + 30)
        slides.check(AWAY_UNTIL)
        recording = bring_back(server, recording)
        from_ms = sound_server.recording_ms(recording)
        if not wait_for(lambda: sounding_ms(recording, from_ms) >= 1000, 30):
            raise Failure(f"the music did not come back ({sounding_ms(recording, from_ms):.0f} ms sounded)")
        check(back_line in player.log(), f"the log does not say {back_line!r}")
        slides.wait(LAST, "after the sound came back", 30)
        slides.check(LAST)
        print(f"{kind}: slides at { {k: round((v - slides.seen[1]) * 1000) for k, v in sorted(slides.seen.items())} }",
              flush=True)
        player.key("Escape")
        check(player.wait_exit() == 0, "the player did not end cleanly on Esc")
    finally:
        server.close()


def restart(server, recording):
    server.restart()
    again = recording + ".2"
    server.record(again)
    return again


@scenario("pulseaudio_suspended_sink")
def pulseaudio_suspended_sink(session):
    away_and_back(session, "pulseaudio", lambda s: s.suspend(True),
                  lambda s, rec: (s.suspend(False), rec)[1], "The sound device")


@scenario("pulseaudio_restarted")
def pulseaudio_restarted(session):
    away_and_back(session, "pulseaudio", lambda s: s.kill(), restart, "The sound device was opened again")


@scenario("pipewire_restarted")
def pipewire_restarted(session):
    away_and_back(session, "pipewire", lambda s: s.kill(), restart, "The sound device was opened again",
                  driver="pipewire")


if __name__ == "__main__":
    sys.exit(run(__file__))
