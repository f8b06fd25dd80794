#!/usr/bin/env python3
"""-c --audit and --update on a folder of 20,000 files, in the same run as what they are measured
against: `--audit` beside `-c` of the same checksum file (target: at most 1.1 times its time), with
`sha256sum -c` as the peer of both, all in one hyperfine run; and `--update` adding 10 new files to a
list of 20,000, whose bytes read (the kernel's count in /proc/PID/io, read by the process itself's
parent through a wait) must be those of the 10 files and of the checksum file, not of the 20,000.

    cli_audit.py QUORVELHASH_CLI [RUNS]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

COUNT = 20000
SIZE = 4096
NEW = 10


def hyperfine(commands, cwd, runs, warmup=2):
    """Median wall time in seconds of each command, all measured in one hyperfine run."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = ["hyperfine", "-N", "--style", "none", "--warmup", str(warmup), "--runs", str(runs),
                "--export-json", out.name]
        for name, command in commands:
            args += ["-n", name, command]
        subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
        with open(out.name) as f:
            results = json.load(f)["results"]
    return [r["median"] for r in results]


def bytes_read(command, cwd):
    """The bytes a process read through read(2) and its kind (rchar of /proc/PID/io), taken when it
    has ended and before it is reaped: its io file is still there while it is a zombie."""
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
    with open("/proc/%d/io" % process.pid) as f:
        counts = dict(line.split(": ") for line in f.read().splitlines())
    process.wait()
    return int(counts["rchar"])


def main(cli, runs=10):
    cli = os.path.abspath(cli)
    for tool in ("hyperfine", "sha256sum"):
        if shutil.which(tool) is None:
            raise SystemExit("cli_audit.py needs %s (scripts/deps installs it)" % tool)
    with tempfile.TemporaryDirectory(prefix="quorvel-bench-audit-") as here:
        names = []
        for i in range(COUNT):
            folder = "d%02d" % (i % 100)
            os.makedirs(os.path.join(here, folder), exist_ok=True)
            name = "%s/f%05d" % (folder, i)
            with open(os.path.join(here, name), "wb") as f:
                f.write(os.urandom(SIZE))
            names.append(name)
        with open(os.path.join(here, "SHA256SUMS"), "wb") as f:
            for start in range(0, COUNT, 2000):
                f.write(subprocess.run(["sha256sum", *names[start:start + 2000]], cwd=here, check=True,
                                       capture_output=True).stdout)
        audit, check, peer = hyperfine([
            ("audit", "%s -c --audit SHA256SUMS" % cli),
            ("check", "%s -c SHA256SUMS" % cli),
            ("sha256sum", "sha256sum -c SHA256SUMS"),
        ], here, runs)
        print("| work | `--audit` | `-c` | `sha256sum -c` | audit / -c | target |")
        print("|---|---|---|---|---|---|")
        print("| 20,000 files of 4 KiB, nothing new | %.3f s | %.3f s | %.3f s | %.2f | ≤ 1.1 |"
              % (audit, check, peer, audit / check))

        for i in range(NEW):
            with open(os.path.join(here, "new%02d" % i), "wb") as f:
                f.write(os.urandom(SIZE))
        sums = os.path.getsize(os.path.join(here, "SHA256SUMS"))
        read = bytes_read([cli, "--update", "SHA256SUMS"], here)
        with open(os.path.join(here, "SHA256SUMS"), "rb") as f:
            added_lines = f.read().count(b"\n") - COUNT
        expected = NEW * SIZE + sums
        print()
        print("| work | bytes read | the 10 new files and SHA256SUMS | the 20,000 listed files | lines added |")
        print("|---|---|---|---|---|")
        print("| `--update` adding 10 files to a list of 20,000 | %d | %d | %d | %d |"
              % (read, expected, COUNT * SIZE, added_lines))
        if read > 2 * expected:
            raise SystemExit("--update read %d bytes, more than the new files and the list (%d)" % (read, expected))


if __name__ == "__main__":
    main(sys.argv[1], *(int(a) for a in sys.argv[2:3]))
