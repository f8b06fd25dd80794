#!/usr/bin/env python3
"""The report through quorvelhash-cli: the time of all six algorithms against MD2 alone on a 64 MiB
file in the page cache, and the peak resident memory of the tool on files from 64 MiB to 5 GiB.

    cli_report.py QUORVELHASH_CLI [REPETITIONS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(cli, args):
    """Wall time in seconds of one run."""
    start = time.perf_counter()
    proc = subprocess.run([cli, *args], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise SystemExit("%s failed: %s" % (" ".join(args), proc.stderr.decode(errors="replace")))
    return elapsed


def peak_rss(cli, args):
    """Peak resident size in KiB of one run, read from the child itself (VmHWM)."""
    proc = subprocess.Popen([cli, *args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    status = "/proc/%d/status" % proc.pid
    while proc.poll() is None:
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.01)
    if proc.returncode != 0:
        raise SystemExit("%s failed" % " ".join(args))
    return peak


def main(cli, repetitions=3):
    with tempfile.TemporaryDirectory(prefix="quorvel-bench-") as here:
        path = os.path.join(here, "random-64MiB.bin")
        with open(path, "wb") as f:
            f.write(os.urandom(64 << 20))
        sparse = os.path.join(here, "sparse-5GiB.bin")
        with open(sparse, "wb") as f:
            f.truncate(5 << 30)
        run(cli, ["-a", "crc32", path])  # into the page cache

        times = {}
        for label, args in [("MD2 alone", ["-a", "md2", path]),
                            ("all six, passes at once", [path]),
                            ("all six, one after the other", ["-j", "1", path])]:
            times[label] = statistics.median(run(cli, args) for _ in range(repetitions))
        print("quorvelhash-cli on a 64 MiB file in the page cache (median of %d runs):" % repetitions)
        for label, seconds in times.items():
            print("  %-30s %7.3f s  %5.3fx MD2 alone" % (label, seconds, seconds / times["MD2 alone"]))

        print("peak resident memory of quorvelhash-cli:")
        for label, args in [("64 MiB, all six", [path]),
                            ("5 GiB sparse, crc32,md5,sha1", ["-a", "crc32,md5,sha1", sparse])]:
            print("  %-30s %7.1f MiB" % (label, peak_rss(cli, args) / 1024))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 3)
