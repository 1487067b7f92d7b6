#!/usr/bin/env python3
"""Writes the StuffIt fixtures of this folder (see README). No Debian tool writes the
classic StuffIt format, so the archives are put together byte by byte here."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16(data, crc=0):
    # CRC-16 with the polynomial 0xA001 (reflected 0x8005), as StuffIt and MacBinary II use.
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def crc16_ccitt(data):
    # MacBinary II header CRC: CRC-16/XMODEM.
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def header(name, rsrc_method, data_method, rsrc=b"", data=b"", ftype=b"TEXT", creator=b"ttxt"):
    h = bytearray(112)
    h[0] = rsrc_method
    h[1] = data_method
    h[2] = len(name)
    h[3:3 + len(name)] = name
    h[66:70] = ftype
    h[70:74] = creator
    struct.pack_into(">IIIIII", h, 76, 0xB5000000, 0xB5000000,
                     len(rsrc), len(data), len(rsrc), len(data))
    struct.pack_into(">HH", h, 100, crc16(rsrc), crc16(data))
    struct.pack_into(">H", h, 110, crc16(h[:110]))
    return bytes(h) + rsrc + data


def folder_start(name):
    return header(name, 0, 32, ftype=b"\0\0\0\0", creator=b"\0\0\0\0")


def folder_end():
    return header(b"", 0, 33, ftype=b"\0\0\0\0", creator=b"\0\0\0\0")


def archive(entries, top_level):
    body = b"".join(entries)
    total = 22 + len(body)
    return struct.pack(">4sHI4sB7s", b"SIT!", top_level, total, b"rLau", 1, b"\0" * 7) + body


def macbinary(name, data):
    h = bytearray(128)
    h[1] = len(name)
    h[2:2 + len(name)] = name
    h[65:69] = b"SIT!"
    h[69:73] = b"SIT!"
    struct.pack_into(">II", h, 83, len(data), 0)
    h[122] = 129  # MacBinary II
    h[123] = 129
    struct.pack_into(">H", h, 124, crc16_ccitt(h[:124]))
    padding = (-len(data)) % 128
    return bytes(h) + data + b"\0" * padding


nested = archive([
    header(b"Read Me", 0, 0, rsrc=b"", data=b"hello, world\r"),
    folder_start(b"Outer Folder"),
    folder_start(b"Inner"),
    header(b"Picture.pict", 0, 0, rsrc=b"RS", data=b"abc", ftype=b"PICT", creator=b"ttxt"),
    folder_end(),
    header(b"Notes", 0, 0, rsrc=b"", data=b"x" * 325),
    folder_end(),
    header(b"Tail", 0, 0, rsrc=b"r" * 20, data=b""),
], 3)
# The MacBinary copy pads the archive to a multiple of 128 bytes with more than a header's
# worth of zero bytes, which must not be taken for one more file.
assert (-len(nested)) % 128 >= 112, (-len(nested)) % 128

with open(os.path.join(HERE, "nested.sit"), "wb") as f:
    f.write(nested)
with open(os.path.join(HERE, "macbinary.sit"), "wb") as f:
    f.write(macbinary(b"nested.sit", nested))


# StuffIt 5: an 80-byte text, the archive header, then entries that name their folder by
# the offset of its header. Forks are stored (method 0).
SIT5_TEXT = b"StuffIt (c)1997-2001 Aladdin Systems, Inc., http://www.aladdinsys.com/StuffIt/\r\n"
assert len(SIT5_TEXT) == 80
SIT5_ID = 0xA5A5A5A5
DATE = 0xB5000000


def sit5_entry(parent, name, folder=False, count=0, data=b"", rsrc=None, comment=b"",
               key=b""):
    """One entry: its header, its second block and its forks (a folder has none). With a
    key the entry is marked encrypted and both forks carry the key (the bytes stay plain:
    only the listing reads them)."""
    name_part = key + name + (struct.pack(">HH", len(comment), 0) + comment if comment else b"")
    h = bytearray(48)
    struct.pack_into(">IBBHBBIIIIIH", h, 0, SIT5_ID, 1, 0, 48 + len(name_part), 0,
                     0x40 if folder else (0x20 if key else 0), DATE, DATE, 0, 0, parent,
                     len(name))
    if folder:
        struct.pack_into(">IIHHH", h, 34, 0, 0, 0, 0, count)
    else:
        struct.pack_into(">IIHHBB", h, 34, len(data), len(data), crc16(data), 0, 0, len(key))
    second = struct.pack(">HH4s4sH", 1 if rsrc is not None else 0, 0,
                         b"\0" * 4 if folder else b"TEXT", b"\0" * 4 if folder else b"ttxt",
                         0x0100) + b"\0" * 22
    if rsrc is not None:
        second += struct.pack(">IIHHBB", len(rsrc), len(rsrc), crc16(rsrc), 0, 0, len(key))
        second += key
    struct.pack_into(">H", h, 32, crc16(bytes(h) + name_part))
    return bytes(h) + name_part + second + (rsrc or b"") + (b"" if folder else data)


def sit5_marker():
    """The 48-byte folder entry of length 0xFFFFFFFF that follows folders and counts not."""
    h = bytearray(48)
    struct.pack_into(">IBBHBB", h, 0, SIT5_ID, 1, 0, 48, 0, 0x40)
    struct.pack_into(">I", h, 34, 0xFFFFFFFF)
    return bytes(h)


def sit5_archive(top_level, build):
    """`build(add)` adds entries in order; add(entry_bytes) returns the entry's offset."""
    body = bytearray()

    def add(entry):
        at = 100 + len(body)
        body.extend(entry)
        return at

    build(add)
    head = SIT5_TEXT + struct.pack(">BBBBIIHIH", 0x1A, 0, 5, 0, 100 + len(body), 100,
                                   top_level, 100, 0)
    assert len(head) == 100
    return head + bytes(body)


def nested5(add):
    add(sit5_entry(0, b"Read Me", data=b"hello, world\r"))
    outer = add(sit5_entry(0, b"Outer Folder", folder=True, count=3))
    add(sit5_marker())
    inner = add(sit5_entry(outer, b"Inner", folder=True, count=1))
    add(sit5_entry(inner, b"Picture.pict", data=b"abc", rsrc=b"RS"))
    # "Café ƒ" in Mac Roman.
    add(sit5_entry(outer, b"Caf\x8e \xc4", data=b"cr\x8fme"))
    add(sit5_entry(outer, b"Notes", data=b"x" * 325, comment=b"A comment in the header"))
    add(sit5_entry(0, b"Tail", rsrc=b"r" * 20))


stuffit5 = sit5_archive(3, nested5)
with open(os.path.join(HERE, "stuffit5.sit"), "wb") as f:
    f.write(stuffit5)
with open(os.path.join(HERE, "stuffit5-macbinary.sit"), "wb") as f:
    f.write(macbinary(b"stuffit5.sit", stuffit5))


# An encrypted file whose data fork is empty still has its key before its name (StuffIt 7
# writes it so); the next entry follows its resource fork and that fork's key.
def encrypted5(add):
    add(sit5_entry(0, b"Locked", rsrc=b"secret", key=b"KEY05"))
    add(sit5_entry(0, b"Open", data=b"plain"))


with open(os.path.join(HERE, "stuffit5-encrypted.sit"), "wb") as f:
    f.write(sit5_archive(2, encrypted5))
