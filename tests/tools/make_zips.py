#!/usr/bin/env python3
"""ZIP archives for the unzipper tests, made with Python's zipfile, some patched afterwards.

make_zips.py FOLDER   writes the archives below into FOLDER.
"""
import io
import os
import struct
import sys
import zipfile

WHEN = (2021, 3, 4, 5, 6, 8)


def text(n):
    """n bytes of text that compresses well."""
    line = b"The quick brown fox jumps over the lazy dog. 0123456789\n"
    return (line * (n // len(line) + 1))[:n]


def entry(name, data, method=zipfile.ZIP_DEFLATED, system=3, attr=None, when=WHEN):
    info = zipfile.ZipInfo(name, when)
    info.compress_type = method
    info.create_system = system
    if attr is not None:
        info.external_attr = attr
    return info, data


def build(entries, comment=b"", prefix=b""):
    buf = io.BytesIO()
    buf.write(prefix)
    with zipfile.ZipFile(buf, "w") as z:
        for info, data in entries:
            z.writestr(info, data)
        z.comment = comment
    return bytearray(buf.getvalue())


def headers(data):
    """(name, local header offset, central header offset) of every entry."""
    end = data.rfind(b"PK\x05\x06")
    count, = struct.unpack_from("<H", data, end + 10)
    cd, = struct.unpack_from("<I", data, end + 16)
    result = []
    for _ in range(count):
        n, e, c = struct.unpack_from("<HHH", data, cd + 28)
        local, = struct.unpack_from("<I", data, cd + 42)
        result.append((bytes(data[cd + 46:cd + 46 + n]).decode(), local, cd))
        cd += 46 + n + e + c
    return result


def local_of(data, name):
    return next(local for n, local, _ in headers(data) if n == name)


def central_of(data, name):
    return next(central for n, _, central in headers(data) if n == name)


def data_start(data, name):
    local = local_of(data, name)
    n, e = struct.unpack_from("<HH", data, local + 26)
    return local + 30 + n + e


class Unseekable(io.RawIOBase):
    """A write-only stream without seeking: zipfile writes data descriptors to it."""

    def __init__(self):
        self.buf = io.BytesIO()

    def writable(self):
        return True

    def write(self, b):
        return self.buf.write(b)


def main():
    out = sys.argv[1]

    def save(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    save("stored.zip", build([
        entry("hello.txt", b"Hello, world\n", zipfile.ZIP_STORED),
        entry("sub/dir/data.bin", bytes(range(256)) * 4, zipfile.ZIP_STORED),
        entry("emptydir/", b"", zipfile.ZIP_STORED, attr=(0o40755 << 16) | 0x10),
        entry("empty.txt", b"", zipfile.ZIP_STORED),
    ]))
    deflated = [
        entry("text.txt", text(100000)),
        entry("a/b/c.txt", b"nested file\n"),
        entry("win\\style\\name.txt", b"backslashes\n", system=0, attr=0x20),
    ]
    save("deflated.zip", build(deflated))
    # A comment that holds a false end record: its length does not reach the archive's end.
    fake_end = b"PK\x05\x06" + b"\x00" * 16 + b"\x05\x00"
    save("commented.zip", build(deflated, comment=b"A comment " + fake_end + b" ends here"))
    save("leading.zip", build(deflated, prefix=b"SFX stub " * 10))
    save("unix.zip", build([
        entry("rw.txt", b"owner may write\n", attr=0o100644 << 16),
        entry("ro.txt", b"read only\n", attr=0o100444 << 16),
        entry("sub/.hidden", b"dot file\n", attr=0o100644 << 16),
        entry("link", b"rw.txt", attr=0o120777 << 16),
        entry("dosro.txt", b"dos read only\n", system=0, attr=0x21),
        entry("dir/", b"", attr=0o40755 << 16),
    ]))
    save("evil.zip", build([
        entry("../escape.txt", b"escaped\n"),
        entry("/absolute.txt", b"absolute\n"),
        entry("ok/../../up.txt", b"up\n"),
        entry("a\\..\\..\\win.txt", b"windows up\n", system=0),
        entry("C:/drive.txt", b"drive\n", system=0),
        entry("linked/through.txt", b"through a link\n"),
        entry("fine.txt", b"fine\n"),
        entry("dots..txt", b"two dots in a name\n"),
    ]))

    # Zip64: with zipfile's limits lowered it writes genuine Zip64 records and extra fields
    # for small data: local blocks of both sizes, central blocks of 8 to 24 bytes.
    saved = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = 1000, 2
    z64 = build([
        entry("big.bin", bytes(range(256)) * 20, zipfile.ZIP_STORED),
        entry("small.txt", b"small"),
        entry("third.txt", text(1500)),
    ])
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = saved
    save("zip64.zip", z64)
    far = bytearray(z64)
    locator = far.rfind(b"PK\x06\x07")
    struct.pack_into("<Q", far, locator + 8, 1 << 63)
    save("zip64_far.zip", far)
    record = z64.rfind(b"PK\x06\x06")
    for name, count in (("zip64_many.zip", 0x7FFFFFFF), ("zip64_toomany.zip", 0x80000000)):
        p = bytearray(z64)
        struct.pack_into("<QQ", p, record + 24, count, count)
        save(name, p)

    raw = Unseekable()
    with zipfile.ZipFile(raw, "w") as z:
        z.writestr(zipfile.ZipInfo("stored.txt", WHEN), b"stored with a descriptor\n")
        info = zipfile.ZipInfo("deflated.txt", WHEN)
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, text(5000))
    save("descriptor.zip", raw.buf.getvalue())

    # Patched archives.
    pair = [entry("first.txt", b"first\n"), entry("second.txt", text(3000)), entry("third.txt", b"third\n")]
    base = build(pair)
    bad = bytearray(base)
    for at in (local_of(bad, "second.txt") + 14, central_of(bad, "second.txt") + 16):
        bad[at] ^= 0x01
    save("bad_crc_deflated.zip", bad)
    bad = bytearray(base)
    bad[data_start(bad, "second.txt")] = 0xFF  # a final block of the reserved type
    save("bad_data.zip", bad)
    stored = build([entry("first.txt", b"first\n", zipfile.ZIP_STORED),
                    entry("second.txt", b"stored bytes\n", zipfile.ZIP_STORED)])
    stored[data_start(stored, "second.txt")] ^= 0x20
    save("bad_crc_stored.zip", stored)
    for name, bit in (("encrypted.zip", 0x01), ("patchset.zip", 0x20)):
        p = bytearray(base)
        for at in (local_of(p, "second.txt") + 6, central_of(p, "second.txt") + 8):
            flags, = struct.unpack_from("<H", p, at)
            struct.pack_into("<H", p, at, flags | bit)
        save(name, p)
    # Entry data that runs past the archive's end: a stored size too large, a deflate block
    # that claims more stored bytes than follow, a local header beyond the end.
    past = bytearray(stored)
    struct.pack_into("<II", past, local_of(past, "second.txt") + 18, 0x7FFFFFF0, 0x7FFFFFF0)
    save("stored_past_end.zip", past)
    past = bytearray(base)
    struct.pack_into("<BHH", past, data_start(past, "second.txt"), 0x00, 0xFFFF, 0x0000)
    save("deflated_past_end.zip", past)
    past = bytearray(base)
    struct.pack_into("<I", past, central_of(past, "second.txt") + 42, len(past) + 100)
    save("local_past_end.zip", past)
    # Declared uncompressed sizes the data does not keep: 1 MiB of zeros declared as 100
    # bytes (the CRC is that of the whole), and 3000 bytes of text declared as 4000.
    bomb = build([entry("first.txt", b"first\n"), entry("second.txt", bytes(1 << 20))])
    for at in (local_of(bomb, "second.txt") + 22, central_of(bomb, "second.txt") + 24):
        struct.pack_into("<I", bomb, at, 100)
    save("bomb.zip", bomb)
    short = bytearray(base)
    for at in (local_of(short, "second.txt") + 22, central_of(short, "second.txt") + 24):
        struct.pack_into("<I", short, at, 4000)
    save("short.zip", short)
    m12 = bytearray(base)
    struct.pack_into("<H", m12, local_of(m12, "second.txt") + 8, 12)
    save("method12.zip", m12)
    bad_time = bytearray(base)
    at = central_of(bad_time, "second.txt") + 12
    time, = struct.unpack_from("<H", bad_time, at)
    struct.pack_into("<H", bad_time, at, (time & ~0x1F) | 30)
    save("bad_time.zip", bad_time)
    bad_date = bytearray(base)
    at = central_of(bad_date, "second.txt") + 14
    date, = struct.unpack_from("<H", bad_date, at)
    struct.pack_into("<H", bad_date, at, (date & ~0x1E0) | (13 << 5))
    save("bad_date.zip", bad_date)

    end = base.rfind(b"PK\x05\x06")
    split = bytearray(base)
    struct.pack_into("<H", split, end + 8, 2)
    save("split.zip", split)
    many = bytearray(base)
    struct.pack_into("<HH", many, end + 8, 65535, 65535)
    save("many.zip", many)
    first_central = headers(base)[0][2]
    save("truncated.zip", base[:first_central + 10] + base[end:])
    save("only_end.zip", build([]))
    save("leading_empty.zip", build([], prefix=b"some leading bytes"))
    save("tiny.zip", b"PK\x05\x06 too short")


if __name__ == "__main__":
    main()
