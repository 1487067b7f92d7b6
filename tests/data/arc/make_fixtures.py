#!/usr/bin/env python3
"""Writes the hand-made ARC and PAK fixtures of this folder (see README.md).

Debian's arc writes methods 2, 3, 4, 8 and 9 only (those fixtures are made at test
time); PAK's methods 10 and 11 and the oldest ARC entries (method 1, whose header has
no original size) are put together here from the header layout.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def dos_stamp(year, month, day, hour, minute, second):
    return ((year - 1980) << 9) | (month << 5) | day, (hour << 11) | (minute << 5) | (second // 2)


def entry(method, name, data, stamp, original=None, crc_of=None):
    date, time = stamp
    head = bytes([0x1A, method]) + name.ljust(13, b"\0")
    head += struct.pack("<IHHH", len(data), date, time, crc16(crc_of if crc_of else data))
    if method != 1:
        head += struct.pack("<I", len(data) if original is None else original)
    return head + data


def write(name, blob):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(blob)


TEXT = b"PAK kept the ARC layout and added two methods.\r\n" * 3
STAMP = dos_stamp(1991, 5, 17, 18, 4, 6)
LATE = dos_stamp(1995, 11, 2, 7, 45, 30)

# PAK 2.x: crushed (10) and distilled (11) entries around a stored one; the data of the
# packed entries is filler (listing never decodes it). End marker, then 0x1A fill as an
# XMODEM transfer leaves it.
write("crushed.pak",
      entry(10, b"CRUSH.TXT", bytes(range(37)), STAMP, original=len(TEXT), crc_of=TEXT)
      + entry(2, b"PLAIN.TXT", TEXT, STAMP)
      + entry(11, b"DISTILL.DOC", bytes(range(91)), LATE, original=4000)
      + b"\x1a\x00" + b"\x1a" * 60)

# ARC 1.x: method 1 headers are 25 bytes (no original size); then a usual method 2 entry
# and the end marker.
write("old-v1.arc",
      entry(1, b"OLD.BAS", b"10 PRINT \"HELLO\"\r\n20 GOTO 10\r\n", STAMP)
      + entry(2, b"NEW.BAS", b"10 END\r\n", LATE)
      + b"\x1a\x00")
