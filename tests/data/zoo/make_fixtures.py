#!/usr/bin/env python3
"""Writes the hand-made ZOO fixture of this folder (see README.md).

Debian has no zoo archiver, so the archive is put together here from the layout of the
archive header and the directory entries, as zoo 2.1 writes them.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TAG = 0xFDC4A7DC


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def dos_stamp(year, month, day, hour, minute, second):
    return ((year - 1980) << 9) | (month << 5) | day, (hour << 11) | (minute << 5) | (second // 2)


def entry(kind, method, next_pos, data_pos, stamp, crc, original, stored, name,
          long_name=b"", dir_name=b"", deleted=0):
    date, time = stamp
    fixed = struct.pack("<IBBIIHHHIIBBBBIH", TAG, kind, method, next_pos, data_pos, date, time,
                        crc, original, stored, 2, 1, deleted, 0, 0, 0)
    fixed += name.ljust(13, b"\0")
    if kind == 1:
        return fixed
    lname = long_name + b"\0" if long_name else b""
    dname = dir_name + b"\0" if dir_name else b""
    var = bytes([len(lname), len(dname)]) + lname + dname
    var += struct.pack("<H", 0) + (0o100644).to_bytes(3, "little") + b"\0" + struct.pack("<H", 0)
    head = fixed + struct.pack("<HBH", len(var), 127, 0) + var
    return head[:54] + struct.pack("<H", crc16(head)) + head[56:]


def entry_size(kind, long_name=b"", dir_name=b""):
    if kind == 1:
        return 51
    n = len(long_name) + 1 if long_name else 0
    d = len(dir_name) + 1 if dir_name else 0
    return 56 + 2 + n + d + 8


LEADER = b"@)#(\0"  # zoo writes it between a directory entry and the file's data
STAMP = dos_stamp(1990, 2, 3, 4, 5, 6)
LATE = dos_stamp(1998, 8, 30, 16, 20, 44)

files = [
    # kind, method, stamp, name, long name, directory, deleted, data, original size
    (1, 0, STAMP, b"README.DOC", b"", b"", 0, b"Plain stored text.\n", None),
    (2, 0, LATE, b"ALONGNAM.TEX", b"A long name.text", b"docs/manual", 0, b"Long name.\n", None),
    (2, 2, STAMP, b"OLDFILE.TXT", b"OLDFILE.TXT", b"", 1, bytes(range(23)), 77),
    (2, 1, LATE, b"PROG.C", b"", b"", 0, bytes(range(40)), 300),
]

blob = bytearray()
header_text = b"ZOO 2.10 Archive.\x1a".ljust(20, b"\0")
start = 42
blob += header_text + struct.pack("<IIiBBBIHB", TAG, start, -start, 2, 0, 1, 0, 0, 0)
assert len(blob) == start
pos = start
for kind, method, stamp, name, lname, dname, deleted, data, original in files:
    size = entry_size(kind, lname, dname)
    data_pos = pos + size + len(LEADER)
    next_pos = data_pos + len(data)
    original = len(data) if original is None else original
    blob += entry(kind, method, next_pos, data_pos, stamp, crc16(data), original, len(data),
                  name, lname, dname, deleted)
    assert len(blob) == pos + size
    blob += LEADER + data
    pos = next_pos
# The empty entry that ends the chain.
blob += entry(2, 0, 0, 0, (0, 0), 0, 0, 0, b"")

with open(os.path.join(HERE, "sample.zoo"), "wb") as f:
    f.write(blob)
