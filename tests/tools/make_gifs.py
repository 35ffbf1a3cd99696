#!/usr/bin/env python3
"""GIF files for the GIF reader and loader tests, written byte by byte by a small GIF writer.

make_gifs.py FOLDER   writes every fixture below into FOLDER as <name>.gif.

Pictures are given as text: rows joined by "/", one character per pixel, "0"-"9" and "a"-"z"
being the palette indices 0-35 ("." is index 0 too). The standard palette has 256 entries,
entry i being red i, green 2i mod 256, blue 255 - i (the tests compute the same colours).
"""
import os
import struct
import sys

DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz"


def art(text):
    """(width, height, indices) of a picture given as text."""
    rows = text.split("/")
    width = len(rows[0])
    assert all(len(r) == width for r in rows), text
    return width, len(rows), [0 if c == "." else DIGITS.index(c) for r in rows for c in r]


def standard_palette(entries=256):
    return [(i & 255, (2 * i) & 255, 255 - (i & 255)) for i in range(entries)]


def pattern(width, height):
    """Indices that compress badly, so that codes reach 12 bits and the table fills."""
    return [(x * x * 31 + y * 17 + x * y * 7 + 3) & 255 for y in range(height) for x in range(width)]


def lzw_codes(indices, min_code_size, clear_when_full=True):
    """(code, width) pairs of GIF's LZW. Without clear_when_full a full table is kept and
    12-bit codes go on without new entries."""
    clear = 1 << min_code_size
    end = clear + 1
    codes = []

    def reset():
        return {bytes([i]): i for i in range(clear)}, min_code_size + 1, end + 1

    table, width, nxt = reset()
    codes.append((clear, width))
    w = b""
    for k in indices:
        wk = w + bytes([k])
        if wk in table:
            w = wk
            continue
        codes.append((table[w], width))
        if nxt < 4096:
            table[wk] = nxt
            nxt += 1
            if nxt > (1 << width) and width < 12:
                width += 1
        elif clear_when_full:
            codes.append((clear, width))
            table, width, nxt = reset()
        w = bytes([k])
    if w:
        codes.append((table[w], width))
        if nxt < 4096:
            nxt += 1
            if nxt > (1 << width) and width < 12:
                width += 1
    codes.append((end, width))
    return codes


def pack_codes(codes):
    out = bytearray()
    acc = bits = 0
    for code, width in codes:
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 255)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 255)
    return bytes(out)


def sub_blocks(data, size=255):
    out = bytearray()
    for i in range(0, len(data), size):
        chunk = data[i:i + size]
        out += bytes([len(chunk)]) + chunk
    return bytes(out) + b"\x00"


def color_table(palette):
    """Packed size bits and the table, padded to a power of two of at least 2 entries."""
    n = 1
    while (1 << (n + 1)) < len(palette):
        n += 1
    entries = list(palette) + [(0, 0, 0)] * ((1 << (n + 1)) - len(palette))
    return n, b"".join(bytes(c) for c in entries)


def interlaced_order(height):
    return [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(start, height, step)]


class Frame:
    def __init__(self, picture=None, left=0, top=0, delay=None, disposal=0, transparent=None,
                 control=True, palette=None, interlaced=False, min_code_size=None, block_size=255,
                 clear_when_full=True, data=None, size=None):
        if isinstance(picture, str):
            self.width, self.height, self.indices = art(picture)
        elif picture is not None:
            self.width, self.height, self.indices = picture
        else:
            self.width, self.height, self.indices = size[0], size[1], []
        self.left, self.top = left, top
        self.delay, self.disposal, self.transparent = delay or 0, disposal, transparent
        self.control = control
        self.palette, self.interlaced = palette, interlaced
        self.min_code_size, self.block_size = min_code_size, block_size
        self.clear_when_full = clear_when_full
        self.data = data  # the bytes after the descriptor and table, when given as they are

    def encode(self):
        out = bytearray()
        if self.control:
            packed = (self.disposal << 2) | (1 if self.transparent is not None else 0)
            out += b"\x21\xf9\x04" + struct.pack("<BHB", packed, self.delay, self.transparent or 0) + b"\x00"
        packed = 0x40 if self.interlaced else 0
        table = b""
        if self.palette is not None:
            n, table = color_table(self.palette)
            packed |= 0x80 | n
        out += b"\x2c" + struct.pack("<HHHHB", self.left, self.top, self.width, self.height, packed) + table
        if self.data is not None:
            return bytes(out) + self.data
        rows = [self.indices[y * self.width:(y + 1) * self.width] for y in range(self.height)]
        if self.interlaced:
            rows = [rows[y] for y in interlaced_order(self.height)]
        indices = [i for r in rows for i in r]
        m = self.min_code_size or max(2, max(indices, default=0).bit_length())
        body = pack_codes(lzw_codes(indices, m, self.clear_when_full))
        return bytes(out) + bytes([m]) + sub_blocks(body, self.block_size)


def gif(width, height, frames, palette=None, version=b"89a", background=0, loop=None, extras=b""):
    palette = standard_palette() if palette is None else palette
    packed = 0
    table = b""
    if palette:
        n, table = color_table(palette)
        packed = 0x80 | 0x70 | n
    out = bytearray(b"GIF" + version + struct.pack("<HHBBB", width, height, packed, background, 0) + table)
    if loop is not None:
        out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", loop) + b"\x00"
    out += extras
    for f in frames:
        out += f.encode()
    return bytes(out) + b"\x3b"


def fixtures():
    f = {}
    # Per-frame transparency and delay; entry 7, transparent in frame 1, opaque again in 2.
    f["anim"] = gif(4, 2, [
        Frame("0123/4567", delay=10),
        Frame("7777/1234", delay=20, transparent=7, disposal=1),
        Frame("7777/0000", control=False),
        Frame("33", left=1, top=1, delay=0, transparent=3, disposal=2),
    ], loop=65535, extras=b"\x21\xfe\x05hello\x00")
    for name, loop in (("loop_none", None), ("loop_0", 0), ("loop_3", 3), ("loop_65535", 65535)):
        f[name] = gif(1, 1, [Frame("1", delay=10), Frame("2", delay=10)], loop=loop)
    # A background colour index that is not 0, with and without graphic control blocks.
    f["still87"] = gif(3, 1, [Frame("505", control=False)], version=b"87a", background=5)
    f["background89"] = gif(3, 1, [Frame("505", control=False),
                                   Frame("505", delay=10, transparent=None)], background=5)
    # A local table of 4 entries holding index 9.
    f["local4"] = gif(5, 1, [Frame((5, 1, [0, 1, 2, 3, 9]), palette=[(10, 20, 30), (40, 50, 60),
                                                                     (70, 80, 90), (100, 110, 120)],
                                   min_code_size=4)], palette=[])
    # Broken pixel data.
    whole = gif(8, 8, [Frame((8, 8, pattern(8, 8)), control=False)])
    f["truncated"] = whole[:len(whole) - 30]
    half = Frame((8, 8, pattern(8, 8)), control=False)
    codes = lzw_codes(half.indices, 8)[:20]
    f["toofewbits"] = gif(8, 8, [Frame(size=(8, 8), control=False,
                                       data=bytes([8]) + sub_blocks(pack_codes(codes)))])
    f["codesize12"] = gif(2, 2, [Frame(size=(2, 2), control=False,
                                       data=bytes([12]) + sub_blocks(b"\x00\x10\x00\x20"))])
    # Row y of index y, stored in the order of the four interlace passes.
    f["interlaced"] = gif(2, 10, [Frame((2, 10, [y for y in range(10) for _ in range(2)]),
                                        interlaced=True, control=False)])
    # One picture in sub-blocks of different sizes, and with a full table kept.
    big = (64, 64, pattern(64, 64))
    for size in (1, 7, 255):
        f["blocks%d" % size] = gif(64, 64, [Frame(big, block_size=size, control=False)])
    f["fulltable"] = gif(64, 64, [Frame(big, clear_when_full=False, control=False)])
    # Frames composed in an atlas by their disposal methods.
    f["dispose1"] = gif(4, 4, [Frame("1234/2345/3456/4567", disposal=1, delay=10),
                               Frame("99/99", left=1, top=1, delay=10)], loop=0)
    f["dispose2"] = gif(6, 6, [Frame("123456/234567/345678/456789/56789a/6789ab", disposal=1),
                               Frame("5555/5..5/5..5/5555", left=1, top=1, transparent=0, disposal=2),
                               Frame("77/77", disposal=1)], loop=0)
    f["dispose3"] = gif(4, 4, [Frame("1234/2345/3456/4567", disposal=1),
                               Frame("8888/8888/8888/8888", disposal=3),
                               Frame("9", disposal=0)], loop=0)
    f["spill"] = gif(4, 2, [Frame("1234/5678", left=2, disposal=2), Frame("9", left=3, top=1)], loop=0)
    f["delays"] = gif(2, 2, [Frame("11/11", delay=0), Frame("22/22", delay=5), Frame("33/33", delay=10)],
                      loop=0)
    # Many frames of one pixel each on large screens.
    f["cap1000"] = gif(1000, 1000, [Frame("1", left=i, delay=2) for i in range(53)], loop=0)
    f["cap640"] = gif(640, 480, [Frame("1", left=i, delay=2) for i in range(171)], loop=0)
    # A single frame, no looping block: a still under every name.
    f["single"] = gif(5, 5, [Frame("123/456", left=1, top=1, delay=10)])
    # Sizes that must be refused or handled before anything is allocated.
    f["hugescreen"] = gif(65535, 65535, [Frame("1"), Frame("2")], loop=0)
    f["hugeframe"] = gif(10, 10, [Frame(size=(65535, 65535), control=False,
                                        data=bytes([8]) + sub_blocks(b"\x00\x01"))])
    # Frames their data could never fill: a 32768 x 4096 still with two bytes of codes (29
    # bytes in all), and an animation whose second frame lies wholly outside its 4 x 2 screen.
    f["lzwbomb"] = gif(4, 2, [Frame(size=(32768, 4096), control=False,
                                    data=bytes([2]) + sub_blocks(b"\x04\x00"))], palette=[])
    f["offscreen"] = gif(4, 2, [Frame("0123/4567", delay=10, disposal=1),
                                Frame(size=(2000, 2000), left=100, top=100, delay=10,
                                      data=bytes([8]) + sub_blocks(bytes(2000)))], loop=0)
    f["zeroframe"] = gif(2, 2, [Frame(size=(0, 0), delay=10, data=bytes([2]) + sub_blocks(b"\x00")),
                                Frame("12/34", delay=10)], loop=0)
    f["noimage"] = gif(4, 4, [])
    # Frame sources: timing, looping, and frames composed over each other.
    f["zerodelay10"] = gif(2, 2, [Frame("%d%d/%d%d" % ((i,) * 4), delay=0) for i in range(10)], loop=0)
    f["delays123"] = gif(2, 2, [Frame("11/11", delay=10), Frame("22/22", delay=20), Frame("33/33", delay=30)],
                         loop=2)
    f["playonce"] = gif(2, 2, [Frame("11/11", delay=10), Frame("22/22", delay=10), Frame("33/33", delay=10)])
    f["frames30"] = gif(8, 8, dot_frames(30), loop=0)
    # A large screen and 200 one-pixel frames in its corner: kept key frames hold the corner only.
    f["bigscreen200"] = gif(5792, 5792, [Frame((1, 1, [i % 255 + 1]), left=i % 16, top=i // 16, delay=10,
                                               disposal=1) for i in range(200)], loop=0)
    f["broken12"] = gif(8, 8, dot_frames(30, broken=12), loop=0)
    f["disposals"] = gif(8, 6, [
        Frame("12345678/23456789/3456789a/456789ab/56789abc/6789abcd", delay=10, disposal=1),
        Frame("0ee0/e00e/0ee0", left=1, top=1, delay=10, transparent=0, disposal=2),
        Frame("f0f/0f0/f0f", left=4, top=2, delay=10, transparent=0, disposal=0),
        Frame("gg/gg", delay=10, disposal=2),
        Frame("hhhhhhhh/h000000h/h0hhhh0h/h0hhhh0h/h000000h/hhhhhhhh", delay=10, transparent=0, disposal=1),
        Frame("i", left=7, top=5, delay=10, disposal=2),
        Frame("0j/j0", left=3, top=3, delay=10, transparent=0, disposal=1),
    ], loop=0)
    return f


def dot_frames(count, broken=None):
    """Frame i puts one dot of index i + 1 at (i mod 8, i div 8) and keeps what was there, so
    the canvas of frame n shows dots 0 to n. Frame broken has a minimum code size of 12."""
    frames = []
    for i in range(count):
        if i == broken:
            frames.append(Frame(size=(1, 1), left=i % 8, top=i // 8, delay=10, disposal=1,
                                data=bytes([12]) + sub_blocks(b"\x00\x10")))
        else:
            frames.append(Frame((1, 1, [i + 1]), left=i % 8, top=i // 8, delay=10, disposal=1))
    return frames


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in fixtures().items():
        with open(os.path.join(folder, name + ".gif"), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
