#!/usr/bin/python3
"""Writes tests/data/xxhash.txt: XXH32, XXH64, XXH3 and XXH128 (seed 0) of prefixes of one
pseudo-random byte stream, each computed twice, by python3-xxhash and by the xxhsum program, and
kept only where the two agree. Run with Debian's /usr/bin/python3, which has python3-xxhash.

    tests/support/make_xxhash_vectors.py > tests/data/xxhash.txt
"""
import os
import subprocess
import sys
import tempfile

import xxhash


def stream(count):
    """xorshift32 from 2463534242; each step gives its low byte."""
    x = 2463534242
    out = bytearray(count)
    for i in range(count):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out[i] = x & 0xFF
    return bytes(out)


def lengths():
    chosen = set(range(0, 301))  # every short and medium form, the 240-byte edge, the first stripes
    for k in range(1, 21):  # stripe edges
        chosen.update({64 * k - 1, 64 * k, 64 * k + 1})
    for k in range(1, 5):  # block edges: 1 KiB and 16 stripes
        for d in (-129, -65, -64, -63, -2, -1, 0, 1, 2, 63, 64, 65, 129):
            chosen.add(1024 * k + d)
    chosen.update({4096, 65536 + 13, (1 << 20) + 7, 3 * (1 << 20) + 333})
    return sorted(chosen)


def xxhsum(variant, paths):
    out = subprocess.run(["xxhsum", "-H%d" % variant, "--tag"] + paths, check=True, capture_output=True, text=True)
    values = {}
    for line in out.stdout.splitlines():
        # "XXH64 (path) = hex"
        head, _, value = line.rpartition(") = ")
        values[head.split(" (", 1)[1]] = value.upper()
    return [values[p] for p in paths]


def main():
    sizes = lengths()
    data = stream(max(sizes))
    ours = []
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for n in sizes:
            path = os.path.join(folder, "p%d" % n)
            with open(path, "wb") as f:
                f.write(data[:n])
            paths.append(path)
        tool = [xxhsum(v, paths) for v in (0, 1, 3, 2)]
    kept = dropped = 0
    print("# xxHash vectors: LENGTH XXH32 XXH64 XXH3 XXH128 (seed 0, canonical byte order, upper-case hex)")
    print("# input: the first LENGTH bytes of an xorshift32 stream (x = 2463534242; x ^= x << 13,")
    print("# x ^= x >> 17, x ^= x << 5, all on 32 bits; each step gives its low byte)")
    print("# values: python3-xxhash and xxhsum -H0/-H1/-H3/-H2, kept where both agree")
    for i, n in enumerate(sizes):
        piece = data[:n]
        lib = [xxhash.xxh32(piece).hexdigest().upper(), xxhash.xxh64(piece).hexdigest().upper(),
               xxhash.xxh3_64(piece).hexdigest().upper(), xxhash.xxh3_128(piece).hexdigest().upper()]
        cli = [column[i] for column in tool]
        if lib != cli:
            dropped += 1
            continue
        kept += 1
        print(n, *lib)
    print("kept %d, dropped %d" % (kept, dropped), file=sys.stderr)


if __name__ == "__main__":
    main()
