"""The toolkit's message boxes as the end-to-end tests meet them in the player: the box the
toolkit draws for a text, headless (dialogprobe --dump), to compare a window's shot with, the
place of its buttons (dialogprobe on the display), and a box found on the display once it has
the keyboard."""
import os
import subprocess

from e2e_common import DEADLINE, Failure, check, np, wait_for, xdo

# What a shot of the box may differ by from the headless drawing, per channel.
BOX_TOLERANCE = 3


def box_args(caption, text, buttons, icon, default, cancel, palette):
    return ["msgbox", "--caption", caption, "--icon", str(icon), "--default", str(default), "--cancel", str(cancel),
            "--palette", palette, text, *buttons]


def drawn_box(session, caption, text, buttons, icon, default, cancel, palette, dpi=None):
    """The box as the toolkit draws it headless in `palette` ("light" or "dark"), at the density
    `dpi` ("X,Y"; else the headless display's): its client area, an H x W x 3 array."""
    dump = os.path.join(session.tmp, "box.pam")
    args = box_args(caption, text, buttons, icon, default, cancel, palette)
    at = ["--dpi", dpi] if dpi else []
    r = subprocess.run([os.path.join(session.tools, "dialogprobe"), *args[:1], "--dump", dump, *at, *args[1:]],
                       env=session.env, capture_output=True, timeout=60)
    check(r.returncode == 0, f"dialogprobe --dump: exit {r.returncode}: {r.stderr.decode(errors='replace')[-300:]}")
    with open(dump, "rb") as f:
        header, _, body = f.read().partition(b"ENDHDR\n")
    fields = dict(line.split(b" ", 1) for line in header.splitlines()[1:] if b" " in line)
    w, h = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"])
    return np.frombuffer(body[:w * h * 4], dtype=np.uint8).reshape(h, w, 4)[:, :, :3]


def differing(a, b):
    """How many pixels of two images of one size differ by more than BOX_TOLERANCE in a channel."""
    if a.shape != b.shape:
        return a.size
    return int(np.any(np.abs(a.astype(np.int32) - b.astype(np.int32)) > BOX_TOLERANCE, axis=2).sum())


def wait_box_drawn(player, want, what, seconds=DEADLINE):
    """Waits until the player's current window (a box) shows `want`; that shot."""
    return player.wait_shot(lambda img: differing(img, want) == 0, what, seconds=seconds)


def button_centre(session, caption, text, buttons, icon, default, cancel, palette, index):
    """The centre of button `index` relative to the box's client area, and the area's size, as
    dialogprobe lays out the same box on this display (then closed with Esc)."""
    args = box_args("layout probe", text, buttons, icon, default, cancel, palette)
    probe = subprocess.Popen([os.path.join(session.tools, "dialogprobe"), *args], stdout=subprocess.PIPE, text=True,
                             env=session.env)
    try:
        client = button = None
        for line in probe.stdout:
            parts = line.split()
            if parts[:1] == ["client"]:
                client = list(map(int, parts[1:]))
            elif parts[:2] == ["button", str(index)]:
                button = list(map(int, parts[2:]))
            if client and button:
                break
        check(client and button, "dialogprobe did not report the box's layout")
        xdo("search", "--sync", "--name", "^layout probe$", "windowfocus", "--sync")
        xdo("key", "Escape")
        probe.wait(timeout=30)
    finally:
        if probe.poll() is None:
            probe.kill()
            probe.wait()
    cx, cy, cw, ch = client
    bx, by, bw, bh = button
    return (bx - cx + bw // 2, by - cy + bh // 2), (cw, ch)


def visible(caption):
    """The ids of the visible windows named exactly `caption`."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{caption}$"], capture_output=True,
                       text=True, timeout=20)
    return r.stdout.split()


def focused():
    r = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True, timeout=20)
    return r.stdout.strip()


def wait_box(player, caption):
    """Waits for the box `caption` and until it has the keyboard (nobody clicked it); its id."""
    found = []

    def shown():
        player.require_running(f"the box {caption!r} showed")
        found[:] = visible(caption)
        return bool(found)
    if not wait_for(shown):
        raise Failure(f"no box {caption!r} within {DEADLINE} s")
    if not wait_for(lambda: focused() == found[0]):
        raise Failure(f"the box {caption!r} did not get the keyboard (the focus is on window {focused()})")
    return found[0]
