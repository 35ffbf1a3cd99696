#!/usr/bin/env python3
"""WAVE files for the audio source tests, written byte by byte.

make_wavs.py FOLDER   writes every fixture below into FOLDER as <name>.wav.

Every file starts with the 12-byte RIFF header; the "fmt " chunk follows at offset 12. The
sample data are a fixed pattern (sample i of the data is (i * 7919) mod 65536 as a signed
16-bit value, cut to the sample width), except tone440, a 440 Hz sine on both channels.
"""
import math
import os
import struct
import sys


def chunk(cid, payload, size=None, pad=True):
    """One RIFF chunk; size overrides the stored size (for broken files)."""
    data = cid + struct.pack("<I", len(payload) if size is None else size & 0xFFFFFFFF) + payload
    if pad and len(payload) % 2:
        data += b"\0"
    return data


def fmt(tag, channels, rate, bits, extra=b""):
    align = (channels * bits + 7) // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits) + extra)


def pattern(nbytes):
    out = bytearray()
    i = 0
    while len(out) < nbytes:
        out += struct.pack("<H", (i * 7919) & 0xFFFF)
        i += 1
    return bytes(out[:nbytes])


def riff(*chunks, magic=b"RIFF"):
    body = b"WAVE" + b"".join(chunks)
    return magic + struct.pack("<I", len(body)) + body


def tone(rate, seconds):
    frames = []
    for i in range(int(rate * seconds)):
        v = int(round(10000 * math.sin(2 * math.pi * 440 * i / rate)))
        frames.append(struct.pack("<hh", v, -v // 2))
    return b"".join(frames)


def fixtures():
    return {
        "s16_stereo": riff(fmt(1, 2, 44100, 16), chunk(b"data", pattern(4000))),
        "mono": riff(fmt(1, 1, 22050, 16), chunk(b"data", pattern(1000))),
        "u8": riff(fmt(1, 1, 8000, 8), chunk(b"data", pattern(800))),
        "s24": riff(fmt(1, 2, 48000, 24), chunk(b"data", pattern(600))),
        # A "LIST" chunk before the data: 10 bytes, and 11 bytes followed by their pad byte.
        "list_even": riff(fmt(1, 2, 44100, 16), chunk(b"LIST", b"INFOIART\0\0"), chunk(b"data", pattern(400))),
        "list_odd": riff(fmt(1, 2, 44100, 16), chunk(b"LIST", b"INFOIART\0\0\0"), chunk(b"data", pattern(400))),
        "fmt18": riff(fmt(1, 2, 32000, 16, extra=b"\0\0"), chunk(b"data", pattern(400))),
        "float": riff(fmt(3, 2, 44100, 32), chunk(b"data", pattern(800))),
        "three_channels": riff(fmt(1, 3, 44100, 16), chunk(b"data", pattern(600))),
        # A "LIST" chunk after the data (as many editors write): 400 bytes of sound, then 30 of tags.
        "list_after": riff(fmt(1, 2, 44100, 16), chunk(b"data", pattern(400)),
                           chunk(b"LIST", b"INFOIART\x14\0\0\0" + b"\x7f" * 18)),
        "no_data": riff(fmt(1, 2, 44100, 16), chunk(b"LIST", b"INFOIART\0\0")),
        "data_past_end": riff(fmt(1, 2, 44100, 16), chunk(b"data", pattern(100), size=4000)),
        # A chunk claiming almost 4 GB: skipping it leaves the file.
        "huge_chunk": riff(fmt(1, 2, 44100, 16), chunk(b"junk", b"\0" * 8, size=0xFFFFFFF0), chunk(b"data", pattern(40))),
        "short36": riff(fmt(1, 2, 44100, 16)),
        "not_riff": riff(fmt(1, 2, 44100, 16), chunk(b"data", pattern(400)), magic=b"RIFX"),
        "tone440": riff(fmt(1, 2, 44100, 16), chunk(b"data", tone(44100, 1.5))),
    }


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in fixtures().items():
        with open(os.path.join(folder, name + ".wav"), "wb") as f:
            f.write(data)
    assert len(fixtures()["short36"]) == 36
    return 0


if __name__ == "__main__":
    sys.exit(main())
