#!/usr/bin/env python3
"""BLAKE3 as whole processes on a 1 GiB file in the page cache, beside b3sum in the same hyperfine
run: both with every processor (b3sum maps the file and shares it among its threads; we read it
and share each batch of chunks among -j threads), then both on one thread. Each row gives the
medians of the wall time, the mean processor time (user + system) and our wall time over theirs
(below 1: we are faster). Then the whole default report of that file with BLAKE3 and XXH128 added,
beside the same report without them.

    cli_blake3.py QUORVELHASH_CLI [RUNS]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile


def hyperfine(commands, runs):
    """(median wall time, mean user + system time) in seconds of each command, in one run."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = ["hyperfine", "-N", "--style", "none", "--warmup", "1", "--runs", str(runs), "--export-json", out.name]
        for name, command in commands:
            args += ["-n", name, command]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
        with open(out.name) as f:
            results = json.load(f)["results"]
    return [(r["median"], r["user"] + r["system"]) for r in results]


def main(cli, runs=5):
    cli = os.path.abspath(cli)
    for tool in ("hyperfine", "b3sum"):
        if shutil.which(tool) is None:
            raise SystemExit("cli_blake3.py needs %s (scripts/deps installs it)" % tool)
    with tempfile.TemporaryDirectory(prefix="quorvel-bench-blake3-") as here:
        big = os.path.join(here, "big")
        with open(big, "wb") as f:
            for _ in range(1024):
                f.write(os.urandom(1 << 20))
        subprocess.run(["cat", big], stdout=subprocess.DEVNULL, check=True)  # into the page cache
        ours = subprocess.run([cli, "-a", "blake3", "--format", "gnu", big], capture_output=True, check=True).stdout
        theirs = subprocess.run(["b3sum", big], capture_output=True, check=True).stdout
        if ours != theirs:
            raise SystemExit("the digests differ:\n%s%s" % (ours.decode(), theirs.decode()))
        cpus = os.cpu_count()
        rows = [  # work, ours, the peer, target
            ("1 GiB, every processor", "%s -a blake3 --format gnu %s" % (cli, big), "b3sum " + big, "≤ 1.0"),
            ("1 GiB, one thread", "%s -j 1 -a blake3 --format gnu %s" % (cli, big),
             "b3sum --num-threads 1 " + big, "—"),
        ]
        print("%d processors; medians of %d runs, the file in the page cache" % (cpus, runs))
        print("| work | ours | cpu | `b3sum` | cpu | ours / theirs | target |")
        print("|---|---|---|---|---|---|---|")
        for work, mine, peer, target in rows:
            (ours_wall, ours_cpu), (peer_wall, peer_cpu) = hyperfine([("ours", mine), ("peer", peer)], runs)
            print("| %s | %.3f s | %.3f s | %.3f s | %.3f s | %.2f | %s |"
                  % (work, ours_wall, ours_cpu, peer_wall, peer_cpu, ours_wall / peer_wall, target), flush=True)
        # The whole default report with BLAKE3 and XXH128 added: MD2, the slowest, bounds the time as
        # long as the other passes fit beside it on the other processors.
        six = "crc16,crc32,md2,md4,md5,sha1"
        (with_wall, with_cpu), (without_wall, without_cpu) = hyperfine(
            [("with", "%s -a %s,blake3,xxh128 %s" % (cli, six, big)), ("without", "%s %s" % (cli, big))],
            max(3, runs // 2))
        print()
        print("| work | with | cpu | without | cpu | with / without | target |")
        print("|---|---|---|---|---|---|---|")
        print("| the default report of 1 GiB, with `-a blake3,xxh128` added | %.3f s | %.3f s | %.3f s | %.3f s "
              "| %.3f | ≤ 1.02 |" % (with_wall, with_cpu, without_wall, without_cpu, with_wall / without_wall))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 5)
