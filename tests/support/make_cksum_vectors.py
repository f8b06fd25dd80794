#!/usr/bin/python3
"""Writes tests/data/cksum.txt: what coreutils' cksum (the POSIX CRC), cksum -a sysv and cksum -a bsd
print for prefixes of one pseudo-random byte stream and for a few runs of one byte value, each
checked against sum -s and sum -r (the same sums from the other tool), and kept only where they
agree. The lines are the tools' own text, so the test compares the text our passes give.

    tests/support/make_cksum_vectors.py > tests/data/cksum.txt
"""
import os
import subprocess
import sys
import tempfile


def stream(count):
    """xorshift32 from 2463534242; each step gives its low byte (as xxhash.txt's)."""
    x = 2463534242
    out = bytearray(count)
    for i in range(count):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out[i] = x & 0xFF
    return bytes(out)


def inputs():
    """(NAME, BYTES): prefixes across the slicing's 16-byte blocks, the length's byte count (255,
    256, 65535, 65536) and the sums' blocks (512, 1024); runs of 0xFF whose System V sum passes 2^16
    and 2^32 before it is folded (16843017 * 255 > 2^32), and of 0x00 (the CRC of zeros is the
    length's alone)."""
    lengths = set(range(0, 65)) | {255, 256, 257, 511, 512, 513, 1023, 1024, 1025, 4096, 65535, 65536, 65537,
                                   (1 << 20) + 7}
    data = stream(max(lengths))
    for n in sorted(lengths):
        yield "stream:%d" % n, data[:n]
    for byte, count in ((0xFF, 257), (0xFF, 70000), (0xFF, 16843017), (0x00, 16777216)):
        yield "fill:%02X:%d" % (byte, count), bytes([byte]) * count


def tool(args, paths):
    out = subprocess.run(args + paths, check=True, capture_output=True).stdout.decode()
    lines = out.splitlines()
    assert len(lines) == len(paths), args
    # "VALUE COUNT PATH": the path is the last field (ours have no blanks).
    return [line.rsplit(" ", 1)[0] for line in lines]


def main():
    kept = dropped = 0
    print("# cksum's own algorithms: INPUT | cksum | cksum -a sysv | cksum -a bsd, as coreutils prints them")
    print("# (without the name). INPUT: stream:N is the first N bytes of an xorshift32 stream (x = 2463534242;")
    print("# x ^= x << 13, x ^= x >> 17, x ^= x << 5, all on 32 bits; each step gives its low byte);")
    print("# fill:BB:N is N bytes of value BB. sysv and bsd kept only where sum -s and sum -r agree.")
    with tempfile.TemporaryDirectory() as folder:
        names, paths = [], []
        for i, (name, data) in enumerate(inputs()):
            path = os.path.join(folder, "in%d" % i)
            with open(path, "wb") as f:
                f.write(data)
            names.append(name)
            paths.append(path)
        crc = tool(["cksum"], paths)
        sysv = tool(["cksum", "-a", "sysv"], paths)
        bsd = tool(["cksum", "-a", "bsd"], paths)
        sums = tool(["sum", "-s"], paths)
        sumr = tool(["sum", "-r"], paths)
    for i, name in enumerate(names):
        if sysv[i] != sums[i] or bsd[i] != sumr[i]:
            dropped += 1
            continue
        kept += 1
        print(name, crc[i], sysv[i], bsd[i], sep=" | ")
    print("kept %d, dropped %d" % (kept, dropped), file=sys.stderr)


if __name__ == "__main__":
    main()
