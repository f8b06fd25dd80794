"""Checksums computed independently of the program, for the command-line and real-window tests:
CRC-16/ARC bit by bit from its catalogue parameters, CRC-32 by zlib, MD4 straight from RFC 1320,
MD5 and SHA-1 by hashlib. Python has no MD2: inputs whose MD2 matters come from the generated
vectors in tests/data/digests.txt."""
import hashlib
import os
import struct
import zlib


def crc16_arc(data: bytes) -> str:
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return "%04X" % crc


def crc32(data: bytes) -> str:
    return "%08X" % zlib.crc32(data)


def md4(data: bytes) -> str:
    def rol(v, s):
        v &= 0xFFFFFFFF
        return ((v << s) | (v >> (32 - s))) & 0xFFFFFFFF

    msg = data + b"\x80" + b"\0" * ((55 - len(data)) % 64) + struct.pack("<Q", len(data) * 8)
    h = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476]
    for off in range(0, len(msg), 64):
        x = struct.unpack("<16I", msg[off:off + 64])
        a, b, c, d = h
        for i in range(16):
            a = rol(a + ((b & c) | (~b & d)) + x[i], (3, 7, 11, 19)[i % 4])
            a, b, c, d = d, a, b, c
        for i in range(16):
            k = (i % 4) * 4 + i // 4
            a = rol(a + ((b & c) | (b & d) | (c & d)) + x[k] + 0x5A827999, (3, 5, 9, 13)[i % 4])
            a, b, c, d = d, a, b, c
        for i in range(16):
            k = (0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15)[i]
            a = rol(a + (b ^ c ^ d) + x[k] + 0x6ED9EBA1, (3, 9, 11, 15)[i % 4])
            a, b, c, d = d, a, b, c
        h = [(p + q) & 0xFFFFFFFF for p, q in zip(h, (a, b, c, d))]
    return struct.pack("<4I", *h).hex().upper()


def md5(data: bytes) -> str:
    return hashlib.md5(data).hexdigest().upper()


def sha1(data: bytes) -> str:
    return hashlib.sha1(data).hexdigest().upper()


def digest_vectors(data_dir: str):
    """{input bytes: (MD2, MD4, MD5, SHA-1)} from digests.txt."""
    table = {}
    with open(os.path.join(data_dir, "digests.txt")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            hexinput, *digests = line.split()
            table[b"" if hexinput == "-" else bytes.fromhex(hexinput)] = tuple(digests)
    return table


def listing(name: bytes, data: bytes, md2: str) -> list:
    """The eight lines of the listing, as bytes, for a file of this content."""
    return [b"File name: " + name, b"File size: %d bytes" % len(data)] + [
        label + value.encode() for label, value in (
            (b"CRC16: ", crc16_arc(data)), (b"CRC32: ", crc32(data)), (b"MD2: ", md2),
            (b"MD4: ", md4(data)), (b"MD5: ", md5(data)), (b"SHA-1: ", sha1(data)))]
