#!/usr/bin/env python3
"""JPEG files with metadata for the segment, IPTC and EXIF tests: most written byte by byte
here (a JPEG skeleton of marker segments without a real image), two by exiftool over a small
image that cjpeg compresses.

make_jpeg_meta.py FOLDER   writes every file below into FOLDER:
  walk.jpg            APP0, APP1, APP2, COM, two fill bytes, APP13, SOS, scan data with a
                      stuffed 0xFF, EOI; walk.txt lists "marker offset totalsize" of each segment
  blocks.jpg          APP13 "Photoshop 3.0" with four resource blocks (empty, 1- and 2-byte
                      names; odd and even data sizes; a 0x0404 block not starting with 0x1C;
                      one whose data size claims far more than there is)
  notadobe.jpg        an APP13 with another start
  iptc-*.iptc         raw IPTC datasets, one file per case (see IPTC_CASES)
  iptc-twoapp13.jpg   two APP13 segments with IPTC blocks: only the first counts
  exif-*.jpg          EXIF cases (see EXIF_CASES)
  exiftool-ii.jpg, exiftool-mm.jpg   EXIF and IPTC written by exiftool in either byte order
"""
import os
import struct
import subprocess
import sys


def seg(marker, payload):
    return b"\xFF" + bytes([marker]) + struct.pack(">H", len(payload) + 2) + payload


APP0 = seg(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")  # the standard 16-byte APP0
SOS = seg(0xDA, b"\x01\x01\x00\x00\x3F\x00")
SCAN = b"\x12\x34\xFF\x00\x56\x78\xFF\xD0\x9A"  # a stuffed 0xFF and a restart marker


def jpeg(*segments):
    return b"\xFF\xD8" + b"".join(segments) + SOS + SCAN + b"\xFF\xD9"


# ---- Adobe blocks and IPTC datasets

def block(type_id, name, data, size=None):
    name_field = bytes([len(name)]) + name
    if len(name_field) % 2:
        name_field += b"\x00"
    size = len(data) if size is None else size
    return b"8BIM" + struct.pack(">H", type_id) + name_field + struct.pack(">I", size) + data + (
        b"\x00" if len(data) % 2 else b"")


def app13(*blocks):
    return seg(0xED, b"Photoshop 3.0\x00" + b"".join(blocks))


def dataset(record, number, data):
    return b"\x1C" + bytes([record, number]) + struct.pack(">H", len(data)) + data


UTF8_MARK = dataset(1, 90, b"\x1B%G")

IPTC_CASES = {
    "ansi": dataset(2, 90, "Zürich".encode("cp1252")),
    "ansi-utf8bytes": dataset(2, 90, "Zürich".encode("utf-8")),
    "utf8": UTF8_MARK + dataset(2, 90, "Zürich".encode("utf-8")),
    "keywords": dataset(2, 25, b"sea") + dataset(2, 5, b"Title") + dataset(2, 25, b"sand") +
                dataset(2, 25, b"sun"),
    "bylines": dataset(2, 80, b"N1") + dataset(2, 85, b"T") + dataset(2, 80, b"N2"),
    "locations": dataset(2, 26, b"C1") + dataset(2, 27, b"L1") + dataset(2, 27, b"L2"),
    "urgency5": dataset(2, 10, b"5"),
    "urgency1": dataset(2, 10, b"1"),
    "urgency9": dataset(2, 10, b"9"),
    "urgencyX": dataset(2, 10, b"X"),
    "urgency55": dataset(2, 10, b"55"),
    "envelope8": dataset(1, 60, b"8"),
    "date-month13": dataset(2, 55, b"20241301"),
    "date-leap2024": dataset(2, 55, b"20240229"),
    "date-leap2023": dataset(2, 55, b"20230229"),
    "date-short": dataset(2, 55, b"202402"),
    "action": dataset(2, 42, b"03"),
    "action100": dataset(2, 42, b"100"),
    "orientation": dataset(2, 131, b"p"),
    "orientation2": dataset(2, 131, b"PL"),
    "numeric": dataset(1, 0, b"\x00\x04") + dataset(1, 20, b"\xFF\xFF\xFF\xFE") + dataset(2, 0, b"\x07"),
    "extended": b"\x1C\x02\x78\x80\x04" + struct.pack(">I", 5) + b"hello",
    "extended3": b"\x1C\x02\x78\x80\x03\x00\x00\x05hello",
    "extended-huge": b"\x1C\x02\x78\x80\x04\xFF\xFF\xFF\xF0" + b"only a few bytes",
    "record10": dataset(2, 5, b"Kept") + dataset(10, 1, b"x") + dataset(2, 25, b"lost"),
    "cutshort": dataset(2, 5, b"Kept") + b"\x1C\x02\x19\x00\x20abc",
    "unsorted": dataset(2, 90, b"City") + dataset(2, 5, b"Name"),
    "trailing": dataset(2, 5, b"Name") + b"\x00\x1C\x02\x19\x00\x01x",
}


# ---- EXIF

def tiff(order, ifd0, exif=None):
    """A TIFF structure: IFD0 at 8, the Exif IFD after it, then the values that do not fit.
    Entries are (tag, type, value): type 2 (ASCII) and 7 (UNDEFINED) take bytes, 3 (SHORT)
    and 4 (LONG) a number, 5 (RATIONAL) a (numerator, denominator) pair."""
    e = "<" if order == "II" else ">"
    ifd0 = list(ifd0)
    if exif is not None:
        ifd0.append((34665, 4, 0))  # offset filled in below
    ifd_size = lambda n: 2 + 12 * n + 4
    exif_at = 8 + ifd_size(len(ifd0))
    data_at = exif_at + (ifd_size(len(exif)) if exif is not None else 0)
    data = bytearray()

    def directory(entries):
        out = struct.pack(e + "H", len(entries))
        for tag, typ, value in entries:
            if tag == 34665:
                value = exif_at
            if typ in (2, 7):
                count, raw = len(value), value
            elif typ == 3:
                count, raw = 1, struct.pack(e + "H", value)
            elif typ == 4:
                count, raw = 1, struct.pack(e + "I", value)
            elif typ == 5:
                count, raw = 1, struct.pack(e + "II", *value)
            else:
                raise ValueError(typ)
            if len(raw) <= 4:
                field = raw.ljust(4, b"\x00")
            else:
                field = struct.pack(e + "I", data_at + len(data))
                data.extend(raw)
                if len(data) % 2:
                    data.append(0)
            out += struct.pack(e + "HHI", tag, typ, count) + field
        return out + b"\x00\x00\x00\x00"

    head = (b"II*\x00" if order == "II" else b"MM\x00*") + struct.pack(e + "I", 8)
    body = directory(ifd0)
    body += directory(exif) if exif is not None else b""
    return head + body + bytes(data)


def app1(order, ifd0, exif=None):
    return seg(0xE1, b"Exif\x00\x00" + tiff(order, ifd0, exif))


FULL_IFD0 = [
    (270, 2, b"Harbour at dusk\x00"),
    (271, 2, b"Cam\x00"),  # 4 bytes: held in the value field itself
    (272, 2, b"Model X1\x00"),
    (274, 3, 6),
    (282, 5, (72, 1)),
    (283, 5, (300, 1)),
    (305, 2, b"Editor 2.0\x00"),
    (306, 2, b"2024:02:29 10:11:12\x00"),
    (315, 2, "Jos\u00e9 Ruiz".encode("utf-8") + b"\x00"),
    (33432, 2, b"(c) 2024  \x00\x00"),
]
FULL_EXIF = [
    (33434, 5, (1, 60)),
    (33437, 5, (28, 10)),
    (34850, 3, 3),
    (34855, 3, 400),
    (36867, 2, b"2024:02:28 09:00:00\x00"),
    (36868, 2, b"2024:02:28 09:00:01\x00"),
    (37122, 5, (5, 2)),
    (37377, 5, (6, 1)),
    (37378, 5, (297, 100)),
    (37381, 5, (4, 1)),
    (37383, 3, 5),
    (37384, 3, 255),
    (37385, 3, 25),
    (37386, 5, (50, 1)),
    (37510, 7, b"ASCII\x00\x00\x00Holiday   "),
    (40962, 3, 640),
    (40963, 4, 480),
]


def exif_cases():
    cases = {
        "full-ii": jpeg(APP0, app1("II", FULL_IFD0, FULL_EXIF)),
        "full-mm": jpeg(APP0, app1("MM", FULL_IFD0, FULL_EXIF)),
        # No APP0: the APP1 segment follows the start directly.
        "no-app0": jpeg(app1("MM", [(271, 2, b"Maker\x00")])),
        # A larger APP0: the APP1 segment is found by searching.
        "big-app0": jpeg(seg(0xE0, b"JFIF\x00" + bytes(40)), app1("II", [(271, 2, b"Maker\x00")])),
        # More than 2000 bytes between APP0 and APP1: out of reach.
        "far": jpeg(APP0, seg(0xE2, bytes(3000)), app1("II", [(271, 2, b"Maker\x00")])),
        "no-exif": jpeg(APP0),
        "comment-blank": jpeg(APP0, app1("II", [], [(37510, 7, b"ASCII\x00\x00\x00" + b" " * 20)])),
        "comment-ifd0": jpeg(APP0, app1("II", [(37510, 7, b"ASCII\x00\x00\x00In IFD0")])),
        "ifd0-entries0": jpeg(APP0, seg(0xE1, b"Exif\x00\x00II*\x00\x08\x00\x00\x00\x00\x00" +
                                        struct.pack("<HHI", 271, 2, 3) + b"Ab\x00\x00" + bytes(12))),
        # The file ends inside IFD0.
        "cut": b"\xFF\xD8" + APP0 + seg(0xE1, b"Exif\x00\x00" + tiff("II", FULL_IFD0)[:40]),
    }
    for value in range(10):
        cases["orient-%d" % value] = jpeg(APP0, app1("MM", [(274, 3, value)]))
    rationals = {
        "exposure-1250": (33434, (10, 1250)),
        "exposure-3-10": (33434, (3, 10)),
        "exposure-50": (33434, (50, 1)),
        "exposure-micro": (33434, (7, 1000000)),
        "fnumber-4": (33437, (4, 1)),
        "fnumber-zero": (33437, (4, 0)),
        "shutter-big": (37377, (70000, 1)),
        "shutter-gap": (37377, (20000, 1)),
        "shutter-zero": (37377, (1, 0)),
    }
    for name, entry in rationals.items():
        cases[name] = jpeg(APP0, app1("II", [], [(entry[0], 5, entry[1])]))
    return cases


# ---- segments

def walk_file():
    """The walk file and its segment table (marker, offset, total size)."""
    parts = [(None, b"\xFF\xD8"), (0xE0, APP0), (0xE1, app1("II", [(271, 2, b"Maker\x00")])),
             (0xE2, seg(0xE2, b"ICC_PROFILE\x00\x01\x01xyz")), (0xFE, seg(0xFE, b"a comment")),
             (None, b"\xFF\xFF"),  # fill bytes
             (0xED, app13(block(0x0404, b"", dataset(2, 5, b"Walk")))), (0xDA, SOS), (None, SCAN),
             (0xD9, b"\xFF\xD9")]
    table, pos = [], 0
    for marker, part in parts:
        if marker is not None:
            table.append((marker, pos, len(part)))
        pos += len(part)
    return b"".join(part for _, part in parts), table


def blocks_file():
    return jpeg(APP0, app13(
        block(0x03ED, b"", b"\x00\x48\x00\x01\x00\x01"),
        block(0x0404, b"A", b"\x1D\x02\x05\x00\x01x"),  # type 0x0404 but not IPTC
        block(0x0425, b"AB", b"\x01\x02\x03"),
        block(0x0404, b"", dataset(2, 5, b"Name")),
        block(0x0426, b"", b"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", size=1000000)))


def exiftool_files(folder):
    ppm = os.path.join(folder, "small.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6\n8 8\n255\n" + bytes(range(192)))
    base = subprocess.run(["cjpeg", ppm], stdout=subprocess.PIPE, check=True).stdout
    for order in ("II", "MM"):
        path = os.path.join(folder, "exiftool-%s.jpg" % order.lower())
        with open(path, "wb") as f:
            f.write(base)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-ExifByteOrder=" + order,
                        "-Make=Canon", "-Model=EOS 5D", "-Orientation#=6", "-ExposureTime=1/60",
                        "-FNumber=2.8", "-FocalLength=50", "-ISO=400", "-ShutterSpeedValue=1/64",
                        "-UserComment=Holiday", "-DateTimeOriginal=2024:02:29 10:11:12",
                        "-ImageDescription=A view", "-IPTC:CodedCharacterSet=UTF8",
                        "-IPTC:Keywords=sea", "-IPTC:Keywords=sand", "-IPTC:Keywords=sun",
                        "-IPTC:By-line=N1", "-IPTC:By-line=N2", "-IPTC:By-lineTitle=T",
                        "-IPTC:Urgency=5", "-IPTC:City=Z\u00fcrich", "-IPTC:DateCreated=2024:02:29",
                        path], check=True)


def main():
    folder = sys.argv[1]

    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    data, table = walk_file()
    write("walk.jpg", data)
    write("walk.txt", "".join("%d %d %d\n" % t for t in table).encode())
    write("blocks.jpg", blocks_file())
    write("notadobe.jpg", jpeg(APP0, seg(0xED, b"Photoshop 4.0\x00" + block(0x0404, b"", dataset(2, 5, b"x")))))
    for name, data in IPTC_CASES.items():
        write("iptc-%s.iptc" % name, data)
    write("iptc-twoapp13.jpg", jpeg(APP0, app13(block(0x0404, b"", dataset(2, 5, b"First"))),
                                    app13(block(0x0404, b"", dataset(2, 5, b"Second") + dataset(2, 25, b"k")))))
    for name, data in exif_cases().items():
        write("exif-%s.jpg" % name, data)
    exiftool_files(folder)


if __name__ == "__main__":
    main()
