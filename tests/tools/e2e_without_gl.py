"""What the scenarios on X displays that give the player no GL context share
(e2e_noglx_test.py: a server without GLX; e2e_indirectglx_test.py: GLX only as indirect
rendering): the show, drawn off screen, reaches the window through its software surface and
plays as it does with GL, and the log says so once."""
import re
import subprocess

from e2e_common import Failure, Skipped, check, fraction_near, hex_rgb, open_mainroad, pause_on_slide_1
from testshow_media import NAV_ACTIONS, PLAY_COLOR, state_color

# How far the colours on screen may be from the show's own: the frames are the GL renderer's
# pixels as they are, on a 24-bit screen.
EXACT = 2
# The log's line about the way frames reach the windows, and what it says without GL.
WAY = "3D drawing: "
SURFACES = re.compile(r"off screen through EGL; frames reach the windows as pixels through their software surfaces, "
                      r"as the window system gives no OpenGL 3\.3 context \(.+\)$")


def require_glx(present):
    """Returns when the scenario's X server lists GLX as `present` says; else a server that
    lacks GLX the scenario needs skips it, and one that lists GLX it was started without fails."""
    out = subprocess.run(["xdpyinfo", "-queryExtensions"], capture_output=True, text=True, timeout=30).stdout
    has = any(line.split()[:1] == ["GLX"] for line in out.splitlines())
    if has == present:
        return
    if present:
        raise Skipped("the X server gives no GLX")
    raise Failure("the X server lists GLX although it was started without it")


def plays_the_road(s):
    """The longpush variant of the main road (slide 2 pushed in from the right over 3 s), played
    by a player started with s.env: paused at once on slide 1 (the bar's colours), played on
    (slide 1's colours once it has dissolved in) through the push (seen moving) to slide 2, the
    help box opened and closed, Esc ending the player with status 0. The log says once that
    frames reach the window through its surface, and why."""
    p, road = open_mainroad(s, "longpush")
    img = pause_on_slide_1(p, road)
    for i, action in enumerate(NAV_ACTIONS):
        x, y = road.navbar_button(action)
        want = hex_rgb(PLAY_COLOR) if action == "pause" else state_color(i, 0)
        check(fraction_near(img, (x - 6, y - 6, x + 6, y + 6), want, EXACT) >= 0.9,
              f"the bar's {action} button is not drawn in {want}")
    # A strip above the marker, clear of the logo, goes over from slide 1's colour to slide 2's
    # from the right; every shot of it under way shows the two colours only.
    push = road.expect["longpush"]
    outgoing, incoming = hex_rgb(push["from_color"]), hex_rgb(push["to_color"])
    strip = (0, 40, 1100, 50)
    shares = []

    def moved_or_over(img):
        share = fraction_near(img, strip, incoming, EXACT)
        if 0.01 < share < 0.99:
            check(share + fraction_near(img, strip, outgoing, EXACT) >= 0.99,
                  f"a frame of the push shows other colours than {outgoing} and {incoming}")
            shares.append(share)
        return len(set(shares)) >= 2 or share >= 0.99
    p.key("space")
    # Slide 1 dissolves in from the blank slide over its first second, and the pause may have
    # caught it before it was in: its marker is judged in the seconds it then holds, before the
    # push.
    marker, color = road.marker(1)
    p.wait_shot(lambda img: fraction_near(img, marker, color, EXACT) >= 0.99,
                f"slide 1's marker drawn in {color} before the push", parts=[marker])
    p.wait_shot(moved_or_over, "the push to slide 2 under way", parts=[strip])
    check(len(set(shares)) >= 2, f"the push was not seen moving: slide 2's shares of the strip were {shares}")
    p.wait_slide(road, 2, "slide 2 after the push")
    p.key("F1")
    p.wait_shot(road.shows_help, "the help box after F1")
    p.key("Escape")
    p.wait_shot(lambda img: not road.shows_help(img) and road.shows_slide(img, 2), "the help box closed by Esc")
    p.key("Escape")
    status = p.wait_exit()
    check(status == 0, f"Esc ended the player with status {status}, expected 0")
    lines = [line for line in p.log().splitlines() if WAY in line]
    check(len(lines) == 1 and SURFACES.search(lines[0]),
          f"the log does not say once how frames reach the window and why: {lines}")
