#!/usr/bin/env python3
"""Writes the hand-made LZH fixtures of this folder (see README.md).

No Debian tool writes these header forms (old DOS level 0, the UNIX "U" extension,
MS-DOS level 1, level 3, LArc methods), so the bytes are put together here from the
format's field layout. Run it from anywhere; it writes beside itself.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16(data):
    """CRC-16 as LZH and ARC use it (polynomial 0xA001, start 0)."""
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def dos_stamp(year, month, day, hour, minute, second):
    date = ((year - 1980) << 9) | (month << 5) | day
    time = (hour << 11) | (minute << 5) | (second // 2)
    return time, date


def ext(kind, data):
    """One extended header of levels 1 and 2: size counts type, data and the next size."""
    return bytes([kind]) + data


def chain(exts, width=2):
    """Extended headers, each preceded by its size field; a 0 size ends them."""
    out = b""
    for e in exts:
        out += (len(e) + width).to_bytes(width, "little") + e
    return out + (0).to_bytes(width, "little")


def level0(method, name, data, stamp, original=None, unix=None, attr=0x20, crc=True):
    time, date = stamp
    original = len(data) if original is None else original
    body = method + struct.pack("<IIHHBB", len(data), original, time, date, attr, 0)
    body += bytes([len(name)]) + name
    if crc:
        body += struct.pack("<H", crc16(data))
    if unix is not None:  # the UNIX extension: "U", version, time, mode, uid, gid
        body += b"U" + bytes([0]) + struct.pack("<IHHH", unix, 0o100644, 1000, 1000)
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def level1(method, name, data, stamp, os_id=b"M", exts=(), original=None):
    time, date = stamp
    original = len(data) if original is None else original
    tail = chain(exts)
    # the first extension size is the last field of the base header
    skip = len(data) + len(tail) - 2
    body = method + struct.pack("<IIHHBB", skip, original, time, date, 0x20, 1)
    body += bytes([len(name)]) + name + struct.pack("<H", crc16(data)) + os_id
    body += tail[:2]
    return bytes([len(body), sum(body) & 0xFF]) + body + tail[2:] + data


def level2(method, data, unix, exts, os_id=b"U", pad=False):
    tail = chain(exts)
    total = 24 + len(tail) + (1 if pad else 0)
    head = struct.pack("<H", total) + method
    head += struct.pack("<IIIBBH", len(data), len(data), unix, 0x20, 2, crc16(data)) + os_id
    return head + tail + (b"\0" if pad else b"") + data


def level3(method, data, unix, exts, os_id=b"U"):
    tail = chain(exts, width=4)
    total = 28 + len(tail)
    head = struct.pack("<H", 4) + method
    head += struct.pack("<IIIBBH", len(data), len(data), unix, 0x20, 3, crc16(data)) + os_id
    head += struct.pack("<I", total)
    return head + tail + data


def write(name, blob):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(blob)


TEXT = b"Hello from an old DOS archive.\r\n"
NOTE = b"Second file.\r\n"
STAMP = dos_stamp(1993, 7, 14, 9, 30, 20)
LATE = dos_stamp(1999, 12, 31, 23, 59, 58)

# LHarc-style level 0, upper-case DOS names with backslash paths, closing 0 byte.
write("dos-level0.lzh",
      level0(b"-lh0-", b"README.TXT", TEXT, STAMP)
      + level0(b"-lh0-", b"DOCS\\NOTES.DOC", NOTE, LATE)
      + level0(b"-lh1-", b"GAMES\\SUB\\PLAY.EXE", bytes(range(40)), STAMP, original=100)
      + b"\0")

# LHa for UNIX level 0 with the "U" extension (12 more bytes), "/" paths, no closing 0.
write("unix-level0.lzh",
      level0(b"-lh0-", b"src/main.c", TEXT, STAMP, unix=741000000)
      + level0(b"-lh5-", b"Makefile", bytes(range(30)), LATE, original=64, unix=741000001))

# LHA 2.x for MS-DOS level 1 ("M"): one header without extended headers, one whose
# name and directory stand in extended headers (attribute extension as well), and one
# with a UNIX time extension that disagrees with its DOS time on purpose.
write("dos-level1.lzh",
      level1(b"-lh0-", b"AUTOEXEC.BAT", TEXT, STAMP)
      + level1(b"-lh0-", b"", NOTE, LATE,
               exts=[ext(0x01, b"LONGNAME.TXT"), ext(0x02, b"UTIL\xffDOC\xff"),
                     ext(0x40, struct.pack("<H", 0x20))])
      + level1(b"-lh0-", b"STAMP.DAT", NOTE, STAMP, os_id=b"U",
               exts=[ext(0x54, struct.pack("<I", 946684800))])
      + b"\0")

# Level 2 with the padding byte that keeps a header size off a multiple of 256, and
# level 3 (4-byte sizes), both with their names in extended headers.
write("level2-level3.lzh",
      level2(b"-lh0-", TEXT, 1000000000,
             [ext(0x01, b"padded.txt"), ext(0x02, b"a\xffb\xff"), ext(0x3F, b"x" * 207)], pad=True)
      + level3(b"-lh0-", NOTE, 1234567890, [ext(0x01, b"wide.txt"), ext(0x02, b"w3\xff")])
      + b"\0")

# LArc: -lzs- and -lz5- in level-0 headers; reached through the "lz" extension rule.
write("larc.lzs",
      level0(b"-lzs-", b"LARC.COM", bytes(range(50)), STAMP, original=80)
      + level0(b"-lz5-", b"LARC.DOC", bytes(range(60)), LATE, original=120)
      + b"\0")
