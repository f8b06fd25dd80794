"""Checksums computed independently of the program, for the command-line and real-window tests:
CRC-16/ARC bit by bit from its catalogue parameters, CRC-32 by zlib, MD4 straight from RFC 1320,
MD5 and SHA-1 by hashlib. Python has no MD2: inputs whose MD2 matters come from the generated
vectors in tests/data/digests.txt, or are the gibibyte of a known pattern (write_pattern_file)."""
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


# --- Long files: a repeating pattern whose values are known without reading the file back ------

PATTERN_PERIOD = 65521  # a prime, so that no hash block lines up with the pattern's repetitions

# MD2 of the first GiB (2**30 bytes) of the pattern. Python has no MD2, and a plain one in Python
# would take hours over a gibibyte, so the value was computed once with the byte-at-a-time MD2 of
# the differential fuzz target (written from RFC 1319, sharing nothing with the engine) over the
# whole gibibyte in memory; the command-line tool on its portable path (QUORVEL_HASH_PORTABLE=1)
# gives the same.
PATTERN_GIB_MD2 = "4F2E7B6DF616E9E8E9D67BFA3047A997"


def pattern_period() -> bytes:
    """Byte i of the pattern is the top byte of i * 2654435761 modulo 2**32 (Knuth's multiplier)."""
    return bytes(((i * 2654435761) & 0xFFFFFFFF) >> 24 for i in range(PATTERN_PERIOD))


def _crc16_table():
    table = []
    for byte in range(256):
        crc = byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
        table.append(crc)
    return table


def _crc16_update(crc: int, data: bytes, table) -> int:
    for byte in data:
        crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF]
    return crc


def crc16_arc_of_repeats(period: bytes, size: int) -> str:
    """CRC-16/ARC of `period` repeated up to `size` bytes. Its initial value is 0 and nothing is
    XORed at the end, so running over one period maps the register affinely: f(s) = L(s) ^ f(0).
    L is read off the 16 unit registers, then applied once per period, 16 XORs each."""
    table = _crc16_table()
    offset = _crc16_update(0, period, table)
    columns = [_crc16_update(1 << bit, period, table) ^ offset for bit in range(16)]
    crc = 0
    for _ in range(size // len(period)):
        linear = 0
        for bit in range(16):
            if crc >> bit & 1:
                linear ^= columns[bit]
        crc = linear ^ offset
    return "%04X" % _crc16_update(crc, period[:size % len(period)], table)


class _Md4:
    """MD4 from OpenSSL's libcrypto (hashlib no longer offers it): the oracle for long inputs, where
    the plain md4() above would take too long."""

    def __init__(self):
        import ctypes
        self._lib = ctypes.CDLL("libcrypto.so.3")
        self._ctx = ctypes.create_string_buffer(256)  # MD4_CTX is 92 bytes
        self._lib.MD4_Init(self._ctx)

    def update(self, data: bytes):
        self._lib.MD4_Update(self._ctx, data, len(data))

    def hexdigest(self) -> str:
        import ctypes
        out = ctypes.create_string_buffer(16)
        self._lib.MD4_Final(out, self._ctx)
        return out.raw.hex()


def write_pattern_file(path, size: int) -> dict:
    """Writes `size` bytes of the pattern and returns {label: value} of the values known for them:
    all six for a gibibyte, the five but MD2 for other sizes."""
    period = pattern_period()
    chunk = period * 256
    digests = {"MD4: ": _Md4(), "MD5: ": hashlib.md5(), "SHA-1: ": hashlib.sha1()}
    crc = 0
    with open(path, "wb") as f:
        left = size
        while left > 0:
            piece = chunk[:left]
            f.write(piece)
            crc = zlib.crc32(piece, crc)
            for d in digests.values():
                d.update(piece)
            left -= len(piece)
    values = {"CRC16: ": crc16_arc_of_repeats(period, size), "CRC32: ": "%08X" % crc}
    if size == 2**30:
        values["MD2: "] = PATTERN_GIB_MD2
    values.update({label: d.hexdigest().upper() for label, d in digests.items()})
    return values
