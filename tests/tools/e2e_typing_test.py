#!/usr/bin/env python3
"""Typing as users of other keyboards and input methods type: keys pressed by their place on the
keyboard (tests/tools/xkeys, through XTEST), so that the layout decides what they mean, on Xorg
with the dummy driver (tests/tools/xorg_session.py: a keyboard layout needs a real X server,
Xvfb ignores setxkbmap), and IBus of the scenario's own (tests/tools/ibus_session.py):
  - under a German layout, the password "a@b" typed with AltGr+Q opens its show; under a French
    one, "€5" (AltGr+E, Shift and the key of 5);
  - with IBus's pinyin engine in Chinese mode, a letter typed into the password box opens the
    candidate window below the caret's line, and the password composed and committed with
    Return opens its show at the next Return; a letter typed on the show opens no candidate
    window, and Space pauses;
  - with IBus's hangul engine in Hangul mode, the player's keys work on the show (Space pauses,
    Right, End and Home go to their slides, F1 shows the help, Esc closes it and Esc ends the
    player); a syllable composed in the password box opens its show with Return, which the
    engine hands back after it commits the syllable; Return in the empty box answers it.
Skipped, with the reason, where the server or the input method cannot start. Arguments: the
folder of the built tools and, optionally, one scenario (see e2e_common.py); ctest runs the whole
table at once, tools.e2e_typing."""
import os
import signal
import subprocess
import sys

from e2e_boxes import wait_box
from e2e_common import (DEADLINE, Failure, Skipped, check, fraction_near, hex_rgb, np, open_mainroad, pause_on_slide_1,
                        run, scenario, wait_for, wait_pause_taken)
from ibus_session import IBusSession, IBusUnavailable, candidate_windows
from xorg_session import Monitor

# The whole table runs on one Xorg server, as one test (tests/tools/CMakeLists.txt).
ONE_SESSION = True
MONITORS = (Monitor(0, 0, 1920, 1080),)
PASSWORD_CAPTION = "Password required"
# The password shows: one slide of one colour in a window of their own caption.
CAPTION = "Typed"
W, H = 480, 270
GREEN = "#30C050"


def layout(name):
    """Sets the server's keyboard layout (evdev rules, as desktops use)."""
    r = subprocess.run(["setxkbmap", "-rules", "evdev", "-layout", name], capture_output=True, text=True, timeout=20)
    check(r.returncode == 0, f"setxkbmap {name}: {r.stderr.strip()}")


def press(s, *chords):
    """Presses each chord of keys named by their place ("RALT+AD01": AltGr with the key in the US
    Q place) through XTEST, to whichever window has the keyboard."""
    r = subprocess.run([os.path.join(s.tools, "xkeys"), *chords], capture_output=True, text=True, timeout=30)
    check(r.returncode == 0, f"xkeys {' '.join(chords)}: {r.stderr.strip()}")


def password_show(s, password):
    """Writes a show that asks for `password` before it plays; its path."""
    main = {"minorversion": 34, "opt_scr_full": 0, "opt_withoutborder": 0, "opt_scr_width": W, "opt_scr_height": H,
            "opt_scr_caption": CAPTION, "opt_repeat": "stop", "opt_usepass": 1, "opt_pass": password}
    slide = {"duration": 120000, "objects": [{"type": "Box", "keys": {"Size": f"{W},{H}", "FitMode": "None",
                                                                       "Color1": GREEN},
                                             "keyframes": [{"Time": 0, "Position": "0,0"}]}]}
    return s.make_show({"main": main, "slides": [slide]}, "typed.vykav")


def opens_its_show(p, what):
    """Waits for the password show's window and its colour: the password was taken."""
    p.find_window(CAPTION)
    green = np.array(hex_rgb(GREEN), dtype=np.int32)
    p.wait_shot(lambda img: np.all(np.abs(img[H // 2, W // 2].astype(np.int32) - green) <= 24), what)


def password_opens_show(s, password, chords, env=None):
    p = s.start(password_show(s, password), env=env)
    wait_box(p, PASSWORD_CAPTION)
    press(s, *chords, "RTRN")
    opens_its_show(p, f"the show after its password {password!r} was typed")
    return p


def ibus(s, engine, settings=None):
    """IBus with `engine` on the scenario's display, ended with the scenario; Skipped where it
    cannot start. The keyboard is a US one first (the scenarios before may have left another):
    the keys are named by their US places."""
    layout("us")
    try:
        session = IBusSession(os.environ["DISPLAY"], engine, settings, seconds=DEADLINE)
    except IBusUnavailable as e:
        raise Skipped(f"no IBus with {engine}: {e}") from None
    s.on_close(session.stop)
    return session


# The border of a focused text field.
FOCUS_BORDER = (0, 120, 215)


def border_rows(img):
    """The rows of img in the focused field's border colour over at least half its width."""
    return np.nonzero(np.all(np.abs(img.astype(np.int32) - FOCUS_BORDER) <= 24, axis=2).mean(axis=1) >= 0.5)[0]


def field_inside(img):
    """The inside of the focused field (its border left out) in a shot of the box, as an int32
    array, and the row of img where it starts; None while the field does not show."""
    rows = border_rows(img)
    if rows.size < 2:
        return None
    cols = np.nonzero(np.all(np.abs(img[rows[0]].astype(np.int32) - FOCUS_BORDER) <= 24, axis=1))[0]
    return img[rows[0] + 1:rows[-1], cols[0] + 2:cols[-1] - 1].astype(np.int32), int(rows[0] + 1)


def ink(inside):
    """Where the field's inside stands out from its fill (its text and caret)."""
    fill = np.median(inside.reshape(-1, 3), axis=0)
    return np.abs(inside - fill).max(axis=2) > 100


def caret_line(img):
    """(top, bottom) of the caret in a shot of the box whose focused field shows it (the rows of
    the field's inside, its border left out, where a pixel stands out from the field's fill);
    None while the field or its caret does not show."""
    found = field_inside(img)
    if found is None:
        return None
    inside, top = found
    caret = np.nonzero(ink(inside).any(axis=1))[0]
    if caret.size == 0:
        return None
    return top + int(caret[0]), top + int(caret[-1]) + 1


@scenario("german_altgr_password")
def german_altgr_password(s):
    layout("de")
    # a, AltGr+Q (@), b: the key in the US B place gives b on a German keyboard too.
    p = password_opens_show(s, "a@b", ["AC01", "RALT+AD01", "AB05"])
    p.focus()
    press(s, "ESC")
    check(p.wait_exit() == 0, "Esc did not end the show")


@scenario("french_altgr_password")
def french_altgr_password(s):
    layout("fr")
    # AltGr+E (€), then Shift with the key in the US 5 place: 5 on AZERTY.
    password_opens_show(s, "\u20ac5", ["RALT+AD03", "LFSH+AE05"])


@scenario("pinyin_password_candidates_below_the_field_none_over_the_show")
def pinyin_password_candidates_below_the_field_none_over_the_show(s):
    im = ibus(s, "libpinyin")
    env = im.env(s.env)
    p = s.start(password_show(s, "ab"), env=env)
    p.window = wait_box(p, PASSWORD_CAPTION)
    top, bottom = caret_line(p.wait_shot(caret_line, "the password box's caret"))
    _, by, _, _ = p.geometry()
    press(s, "AC01")
    if not wait_for(lambda: candidate_windows()):
        raise Failure("a letter typed into the password box opened no candidate window")
    # Beside the field: below the caret's line, whose dots it would hide otherwise.
    check(all(c[1] >= by + bottom for c in candidate_windows()),
          f"the candidate window {candidate_windows()} covers the caret's line (screen rows {by + top} to "
          f"{by + bottom})")
    # The engine composes a and b; the first Return commits them as they are typed, the second
    # (nothing composed: the engine does not use it) answers the box.
    press(s, "AB05", "RTRN", "RTRN")
    opens_its_show(p, "the show after its password typed through pinyin")
    p.stop()
    if not wait_for(lambda: not candidate_windows()):
        raise Failure("the candidate window stayed open after the player ended")
    # Over the show the letter is a key, no input method's: Space after it pauses.
    p, road = open_mainroad(s, env=env)
    p.focus()
    press(s, "AC01", "SPCE")
    wait_pause_taken(p, road)
    check(not candidate_windows(), f"a letter on the show opened the candidate window {candidate_windows()}")


@scenario("hangul_player_keys_and_password")
def hangul_player_keys_and_password(s):
    im = ibus(s, "hangul", {"org/freedesktop/ibus/engine/hangul": {"initial-input-mode": "'hangul'"}})
    env = im.env(s.env)
    p, road = open_mainroad(s, env=env)
    # Space pauses wherever the show is (it may have passed slide 1 before its window was seen);
    # Home and the wheel then take it to slide 1.
    def space():
        press(s, "SPCE")
    pause_on_slide_1(p, road, pause=space)
    # Space resumes, and each key goes to its slide, play going on from there (Right taken right
    # after Space).
    press(s, "SPCE")
    last = len(road.slides)
    for key, n in (("RGHT", 2), ("END", last), ("HOME", 1)):
        press(s, key)
        p.wait_slide(road, n, f"slide {n} after {key}")
    # Paused by Space again, and held on slide 1 (which passes while shots are taken on a busy
    # machine), the help over it.
    pause_on_slide_1(p, road, pause=space)
    press(s, "FK01")
    p.wait_shot(road.shows_help, "the help dialog after F1")
    press(s, "ESC")
    rect, rgb = road.marker(1)
    help_left, help_top = road.dialog("help")[0][:2]
    covered = (max(rect[0], help_left), max(rect[1], help_top), rect[2], rect[3])
    p.wait_shot(lambda img: fraction_near(img, covered, rgb, tolerance=8) >= 0.99,
                "slide 1's marker clear of the help dialog after Esc")
    press(s, "ESC")
    check(p.wait_exit(DEADLINE) == 0, "the second Esc did not end the player with status 0")
    # The engine was in Hangul mode all along: in the password box it composes g, k, s (the
    # keys of the two-set layout) into one syllable, which Return commits before it acts as
    # Return and answers the box.
    p = s.start(password_show(s, "\ud55c"), env=env)
    p.window = wait_box(p, PASSWORD_CAPTION)
    press(s, "AC05", "AC08", "AC02", "RTRN")
    opens_its_show(p, "the show after its password composed in Hangul and Return")
    p.stop()
    # Return in the empty box, nothing composed, answers it too: the password is wrong.
    p = s.start(password_show(s, "\ud55c"), env=env)
    p.window = wait_box(p, PASSWORD_CAPTION)
    press(s, "RTRN")
    check(p.wait_exit(DEADLINE) == 1, "Return in the empty box in Hangul mode did not answer it (status 1)")


@scenario("hangul_stalled_or_gone_the_keys_go_on_as_keys")
def hangul_stalled_or_gone_the_keys_go_on_as_keys(s):
    im = ibus(s, "hangul", {"org/freedesktop/ibus/engine/hangul": {"initial-input-mode": "'hangul'"}})
    env = im.env(s.env)
    # IBus stopped in its tracks: each key waits its time for an answer, then goes on as the
    # layout types it (a and b, not the engine's jamo).
    p = s.start(password_show(s, "ab"), env=env)
    p.window = wait_box(p, PASSWORD_CAPTION)
    os.kill(im.daemon.pid, signal.SIGSTOP)
    try:
        press(s, "AC01", "AB05", "RTRN")
        opens_its_show(p, "the show after its password typed while IBus did not answer")
    finally:
        os.kill(im.daemon.pid, signal.SIGCONT)
    check("did not answer a key" in p.log(), "the input method's silence was not logged")
    p.stop()
    # IBus gone while the box has it: the keys typed after are the layout's.
    p = s.start(password_show(s, "ab"), env=env)
    p.window = wait_box(p, PASSWORD_CAPTION)
    press(s, "AC05")
    if not wait_for(lambda: candidate_windows()):
        raise Failure("the engine showed no composition for a key typed into the box")
    im.stop()
    press(s, "AC01", "AB05", "RTRN")
    opens_its_show(p, "the show after its password typed once IBus had gone")
    check("the connection to IBus ended" in p.log(), "the lost connection was not logged")


if __name__ == "__main__":
    sys.exit(run(__file__, monitors=MONITORS))
