#!/usr/bin/env python3
"""The media of the test shows, made with ImageMagick, exiftool, ffmpeg and Python.

  testshow_media.py OUT     writes every file below into the folder OUT (made when missing);
                            a file already there is kept, so a second run costs nothing

  photo.jpg        480 x 320 vertical gradient PHOTO_TOP to PHOTO_BOTTOM, with EXIF (Make, Model,
                   DateTimeOriginal) and IPTC (Caption-Abstract, Keywords) written by exiftool
  logo.png         200 x 100, LOGO_COLOR at full alpha inside a 10-pixel transparent border
  bg.png           1280 x 720 opaque BG_COLOR
  frames.png       a 4 x 2 sheet of 121 x 91 cells: frame k (row-major) is 120 x 90 of
                   FRAME_COLORS[k], then a one-pixel transparent gap right and below
  anim.gif         160 x 120, four frames of 200 ms in GIF_COLORS, looping
  clip.mp4         ffmpeg -f lavfi -i testsrc2=size=640x360:rate=30 -t 5 -pix_fmt yuv420p -c:v libx264
  music.mp3        MUSIC_SECONDS s of sine=frequency=440:beep_factor=4 (a beep each second)
  comment.wav      1.5 s, 22050 Hz mono 16-bit, a 660 Hz tone (Python wave)
  skins/grid/      grid.ini: a 3 x 1 grid (sides side.png, middle mid.png) whose middle cell holds
                   the buttons home, backward, forward, pause, print, help and exit, each in a
                   40 x 40 slot (slot.png) with a 32 x 32 picture from buttons.png (column =
                   action, row = state normal, hover, pressed, disabled; play.png while paused)
  skins/video/     video.ini: the video bar (back.png VIDEO_BACK, line.png TRACK_LINE, knob.png
                   16 x 16 KNOB_COLOR, normal.png, hover.png, click.png: seven 32 x 32 cells each)
  buttons/Aqua/    btn.ini: the button set, nine parts of 90 x 30 state images normal.png,
                   hover.png, click.png (AQUA_COLORS inside a one-pixel frame of half their
                   value), 10-pixel corners, caption colour white; the part names are relative
                   to the show's buttons folder ("Aqua\normal.png"), as the player loads them
Shows name the skin "skins\\grid\\grid.ini" and the set folder "buttons\\" with "Aqua" as it is.
Exit 0; a tool that fails stops the script with its status.
"""
import math
import os
import struct
import subprocess
import sys
import wave
import zlib

PHOTO_TOP, PHOTO_BOTTOM = "#2050E0", "#F0C030"
LOGO_COLOR = "#FF8000"
BG_COLOR = "#9F1239"
# The grid bar's pause button while the show is paused (play.png).
PLAY_COLOR = "#F0F0F0"
FRAME_COLORS = ["#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#00FFFF", "#FFFFFF", "#808080"]
FRAME_CELL = (121, 91)
GIF_COLORS = ["#E04040", "#40E040", "#4040E0", "#E0E040"]
AQUA_COLORS = {"normal": "#2080C0", "hover": "#40A0E0", "click": "#105080"}
# The video bar's background, track line and knob.
VIDEO_BACK, TRACK_LINE, KNOB_COLOR = "#202020", "#C0C0C0", "#F0F0F0"
MUSIC_SECONDS = 26
NAV_ACTIONS = ["home", "backward", "forward", "pause", "print", "help", "exit"]


def run(*argv):
    subprocess.run(list(argv), check=True, stdout=subprocess.DEVNULL, timeout=120)


def ffmpeg(*args):
    run("ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", *args)


def rgb(color):
    v = int(color.lstrip("#"), 16)
    return (v >> 16) & 255, (v >> 8) & 255, v & 255


def png(path, width, height, pixel_at):
    """An 8-bit RGBA PNG whose pixel (x, y) is pixel_at(x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel_at(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


def solid_png(path, width, height, color, alpha=255):
    """A solid picture, written by ImageMagick (fast for large sizes)."""
    run("convert", "-size", "%dx%d" % (width, height), "xc:%s%02X" % (color, alpha), "PNG32:" + path)


def make_photo(path):
    run("convert", "-size", "480x320", "gradient:%s-%s" % (PHOTO_TOP, PHOTO_BOTTOM), "-quality", "92", path)
    run("exiftool", "-q", "-overwrite_original", "-EXIF:Make=Quorvane Test", "-EXIF:Model=Gradient 1",
        "-EXIF:DateTimeOriginal=2024:05:17 10:30:00", "-IPTC:Caption-Abstract=Main road photo",
        "-IPTC:Keywords=road", "-IPTC:Keywords=test", path)


def make_logo(path):
    r, g, b = rgb(LOGO_COLOR)
    png(path, 200, 100, lambda x, y: (r, g, b, 255) if 10 <= x < 190 and 10 <= y < 90 else (r, g, b, 0))


def make_frames(path):
    cw, ch = FRAME_CELL
    colors = [rgb(c) for c in FRAME_COLORS]

    def at(x, y):
        cx, cy = x // cw, y // ch
        if x % cw == cw - 1 or y % ch == ch - 1:
            return (0, 0, 0, 0)
        return colors[cy * 4 + cx] + (255,)
    png(path, 4 * cw, 2 * ch, at)


def make_gif(path):
    frames = []
    for c in GIF_COLORS:
        frames += ["-size", "160x120", "xc:" + c]
    run("convert", "-delay", "20", "-loop", "0", *frames, path)


def make_clip(path):
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t", "5", "-pix_fmt", "yuv420p",
           "-c:v", "libx264", path)


def make_music(path, seconds=MUSIC_SECONDS):
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=440:beep_factor=4:sample_rate=44100", "-t", str(seconds),
           "-c:a", "libmp3lame", "-b:a", "128k", path)


def make_comment(path):
    rate = 22050
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 660 * i / rate)))
                               for i in range(int(rate * 1.5))))


def state_color(action_index, state):
    """The colour of a navigation button picture: column = action, row = state."""
    return (20 + 33 * action_index, 60 + 60 * state, 220 - 25 * action_index)


GRID_SKIN = """[Common]
ColsCount=3
RowsCount=1
[CellWithObjects]
Cell=2,1
LeftOffset=8
TopOffset=4
RightOffset=8
BottomOffset=4
[Cell(1:1)]
Bounds=0,0,16,48
flnm_Texture=side.png
[Cell(2:1)]
Bounds=0,0,16,48
flnm_Texture=mid.png
[Cell(3:1)]
Bounds=0,0,16,48
flnm_Texture=side.png
[Objects]
Count=7
"""


def grid_skin_text():
    text = GRID_SKIN
    for n in range(1, 8):
        text += "[Object%d]\nSpace=4\nShiftPressed=1\n" % n
    for k, action in enumerate(NAV_ACTIONS):
        x = 32 * k
        text += ("[Action-%s]\nBtnTextureNormalBounds=%d,0,32,32\nBtnTextureHoverBounds=%d,32,32,32\n"
                 "BtnTexturePressedBounds=%d,64,32,32\nBtnTextureDisabledBounds=%d,96,32,32\n"
                 "flnm_BtnTextureNormal=buttons.png\nBgTextureNormalBounds=0,0,40,40\nflnm_BgTextureNormal=slot.png\n"
                 % (action, x, x, x, x))
        if action == "pause":
            text += "flnm_BtnTextureNormalPlay=play.png\n"
    return text


VIDEO_SKIN = """[Common]
VideoStyle=1
flnm_back=back.png
BgLeft=4
BgRight=4
TrackLineLeft=2
TrackLineRight=2
[Pixel positions]
BarSize=800,48
TrackHeight=10
BtnSize=32,32
DigitSize=10,16
VolumeControlLength=80
LeftSpace=8
ButtonsTrackSpace=8
TrackDigitsSpace=6
DigitsSoundBtnSpace=6
SoundBtnTrackSpace=6
RightSpace=8
[Trackbar]
flnm_Line=line.png
flnm_Polzun=knob.png
[Buttons]
flnm_Normal=normal.png
flnm_Hover=hover.png
flnm_Click=click.png
"""

AQUA_INI = """[NormalState]
LeftTop=Aqua\\normal.png,0,0,10,10
Top=Aqua\\normal.png,10,0,80,10
RightTop=Aqua\\normal.png,80,0,90,10
Right=Aqua\\normal.png,80,10,90,20
RightBottom=Aqua\\normal.png,80,20,90,30
Bottom=Aqua\\normal.png,10,20,80,30
LeftBottom=Aqua\\normal.png,0,20,10,30
Left=Aqua\\normal.png,0,10,10,20
Center=Aqua\\normal.png,10,10,80,20
[HoverState]
{hover}
[ClickState]
{click}
[TextParams]
Color=#FFFFFF
BtnOffset=40
BtnMinWidth=200
Filtering=Bilinear
"""


def make_skins(out):
    grid = os.path.join(out, "skins", "grid")
    os.makedirs(grid, exist_ok=True)
    solid_png(os.path.join(grid, "side.png"), 16, 48, "#203040")
    solid_png(os.path.join(grid, "mid.png"), 16, 48, "#304050")
    solid_png(os.path.join(grid, "slot.png"), 40, 40, "#101010", 160)
    png(os.path.join(grid, "buttons.png"), 32 * 7, 32 * 4, lambda x, y: state_color(x // 32, y // 32) + (255,))
    solid_png(os.path.join(grid, "play.png"), 32 * 7, 32 * 4, PLAY_COLOR)
    with open(os.path.join(grid, "grid.ini"), "w", newline="\r\n") as f:
        f.write(grid_skin_text())
    video = os.path.join(out, "skins", "video")
    os.makedirs(video, exist_ok=True)
    solid_png(os.path.join(video, "back.png"), 24, 48, VIDEO_BACK)
    solid_png(os.path.join(video, "line.png"), 12, 10, TRACK_LINE)
    solid_png(os.path.join(video, "knob.png"), 16, 16, KNOB_COLOR)
    for s, name in enumerate(("normal", "hover", "click")):
        png(os.path.join(video, name + ".png"), 32 * 7, 32, lambda x, y, s=s: state_color(x // 32, s) + (255,))
    with open(os.path.join(video, "video.ini"), "w", newline="\r\n") as f:
        f.write(VIDEO_SKIN)


def make_button_set(out):
    aqua = os.path.join(out, "buttons", "Aqua")
    os.makedirs(aqua, exist_ok=True)
    for name, color in AQUA_COLORS.items():
        r, g, b = rgb(color)
        # A one-pixel darker frame so the nine parts are visible.
        png(os.path.join(aqua, name + ".png"), 90, 30,
            lambda x, y, r=r, g=g, b=b: (r // 2, g // 2, b // 2, 255) if x in (0, 89) or y in (0, 29) else (r, g, b, 255))
    normal = AQUA_INI.split("[HoverState]")[0].split("\n", 1)[1].strip()
    text = AQUA_INI.format(hover=normal.replace("normal.png", "hover.png"), click=normal.replace("normal.png", "click.png"))
    with open(os.path.join(aqua, "btn.ini"), "w", newline="\r\n") as f:
        f.write(text)


MAKERS = [
    ("photo.jpg", make_photo), ("logo.png", make_logo),
    ("bg.png", lambda p: solid_png(p, 1280, 720, BG_COLOR)), ("frames.png", make_frames), ("anim.gif", make_gif),
    ("clip.mp4", make_clip), ("music.mp3", make_music), ("comment.wav", make_comment),
]


def make_all(out):
    os.makedirs(out, exist_ok=True)
    for name, maker in MAKERS:
        path = os.path.join(out, name)
        if not os.path.exists(path):
            # Written under a temporary name with the same extension (the tools choose the
            # format by it), so an interrupted run leaves no half file under the real name.
            part = os.path.join(out, "part-" + name)
            maker(part)
            os.replace(part, path)
    if not os.path.exists(os.path.join(out, "skins", "video", "video.ini")):
        make_skins(out)
    if not os.path.exists(os.path.join(out, "buttons", "Aqua", "btn.ini")):
        make_button_set(out)
    return out


def files(out):
    """Every media file under out, as (name inside a show with "\\" separators, path)."""
    result = []
    for folder, _dirs, names in os.walk(out):
        for name in sorted(names):
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, out)
            result.append((rel.replace(os.sep, "\\"), path))
    return sorted(result)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: testshow_media.py OUT", file=sys.stderr)
        sys.exit(2)
    make_all(sys.argv[1])
