#!/usr/bin/env python3
"""Writes the unpacking fixtures: a pack file here, and the hostile LZH archive in
../regression. The bytes are the same on every run."""
import heapq
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
REGRESSION = os.path.join(HERE, '..', 'regression')


def pack(data):
    """pack(1): 1F 1E, original length (4 bytes, big end), the deepest code length, the
    leaf count of each length (the deepest one less 2, its last leaf being the end code
    that is never sent), the leaves in code order, then the codes, first bit highest."""
    end = 256
    freq = {}
    for c in data:
        freq[c] = freq.get(c, 0) + 1
    freq[end] = 1
    heap = [(f, i, [s]) for i, (s, f) in enumerate(sorted(freq.items()))]
    heapq.heapify(heap)
    depth = {s: 0 for s in freq}
    n = len(heap)
    while len(heap) > 1:
        a = heapq.heappop(heap)
        b = heapq.heappop(heap)
        for s in a[2] + b[2]:
            depth[s] += 1
        heapq.heappush(heap, (a[0] + b[0], n, a[2] + b[2]))
        n += 1
    deepest = max(depth.values())
    leaves = {l: sorted(s for s in depth if depth[s] == l and s != end) for l in range(1, deepest + 1)}
    leaves[deepest].append(end)
    # At each length the inner nodes take the lowest codes, the leaves follow.
    parents, nodes = {}, 0
    for l in range(deepest, 0, -1):
        nodes >>= 1
        parents[l] = nodes
        nodes += len(leaves[l])
    code = {s: (l, parents[l] + i) for l in leaves for i, s in enumerate(leaves[l])}
    out = bytearray(b'\x1f\x1e') + struct.pack('>I', len(data)) + bytes([deepest])
    for l in range(1, deepest + 1):
        out.append(len(leaves[l]) - (2 if l == deepest else 0))
    for l in range(1, deepest + 1):
        out += bytes(s for s in leaves[l] if s != end)
    bits = ''.join(format(code[c][1], '0%db' % code[c][0]) for c in list(data) + [end])
    bits += '0' * (-len(bits) % 8)
    out += int(bits, 2).to_bytes(len(bits) // 8, 'big')
    return bytes(out)


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lzh0(name, data):
    """A level-0 LZH header with the stored method -lh0-, then the data.
    size, checksum, method, packed, original, DOS time, attribute, level, name, CRC-16."""
    body = b'-lh0-' + struct.pack('<IIIBB', len(data), len(data), 0x28210000, 0x20, 0)
    body += bytes([len(name)]) + name + struct.pack('<H', crc16(data))
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def main():
    text = b''.join(b'line %d of a text packed by pack\n' % i for i in range(200))
    with open(os.path.join(HERE, 'lines.txt.z'), 'wb') as f:
        f.write(pack(text))
    with open(os.path.join(REGRESSION, 'unpack-hostile.lzh'), 'wb') as f:
        f.write(lzh0(b'OK.TXT', b'fine\r\n') + lzh0(b'..\\EVIL.TXT', b'climbs\r\n')
                + lzh0(b'\\ABS.TXT', b'absolute\r\n') + lzh0(b'A:\\DRIVE.TXT', b'drive\r\n')
                + lzh0(b'SUB\\..\\..\\UP.TXT', b'up\r\n') + b'\0')


if __name__ == '__main__':
    main()
