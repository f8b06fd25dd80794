#!/usr/bin/env python3
"""Whole processes on many files, beside the peer tools in the same hyperfine run: writing GNU and
SFV checksum files, checking one, 10,000 empty files, cksum's CRC and the two sums of a large file, the listing of 2,000 files with the files
spread over the processors against one after the other, and a 1 GiB file piped in by cat against
the same file named. The files sit in the page cache; each row gives the medians and our time over
theirs (below 1: we are faster).

    cli_sums.py QUORVELHASH_CLI [RUNS] [PIPED_MIB]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile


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


def main(cli, runs=10, piped_mib=1024):
    cli = os.path.abspath(cli)  # the commands run in the folder of the files
    for tool in ("hyperfine", "md5sum", "sha1sum", "rhash", "cksum", "sum"):
        if shutil.which(tool) is None:
            raise SystemExit("cli_sums.py needs %s (scripts/deps installs it)" % tool)
    with tempfile.TemporaryDirectory(prefix="quorvel-bench-sums-") as here:
        files = os.path.join(here, "files")
        empty = os.path.join(here, "empty")
        os.mkdir(files)
        os.mkdir(empty)
        names = ["f%04d" % i for i in range(2000)]
        for name in names:
            with open(os.path.join(files, name), "wb") as f:
                f.write(os.urandom(64 * 1024))
        empties = ["e%05d" % i for i in range(10000)]
        for name in empties:
            open(os.path.join(empty, name), "wb").close()
        big = os.path.join(here, "big")
        with open(big, "wb") as f:
            for _ in range(piped_mib):
                f.write(os.urandom(1 << 20))
        with open(os.path.join(here, "SHA1SUMS"), "wb") as f:
            subprocess.run(["sha1sum", *names], cwd=files, stdout=f, check=True)
        listed = " ".join(names)
        rows = [  # work, folder, ours, the peer, target, runs
            ("2,000 files of 64 KiB, `-a md5 --format gnu`", files,
             "%s -a md5 --format gnu %s" % (cli, listed), "md5sum " + listed, "≤ 1.0", runs),
            ("the same, `-a sha1 --format gnu`", files,
             "%s -a sha1 --format gnu %s" % (cli, listed), "sha1sum " + listed, "≤ 1.0", runs),
            ("check a `sha1sum`-made file of those 2,000", files,
             "%s -c ../SHA1SUMS" % cli, "sha1sum -c ../SHA1SUMS", "≤ 1.0", runs),
            ("the same files, `--format sfv`", files,
             "%s --format sfv %s" % (cli, listed), "rhash --sfv " + listed, "≤ 1.0", runs),
            ("10,000 empty files, `-a md5 --format gnu`", empty,
             "%s -a md5 --format gnu %s" % (cli, " ".join(empties)), "md5sum " + " ".join(empties), "≤ 1.0", runs),
            ("the 2,000 files, all six, listing", files,
             "%s %s" % (cli, listed), "%s -j 1 %s" % (cli, listed), "≤ 0.6", 3),
            # Standard input read once for all six, against the file named (each pass its own reading).
            ("%d MiB piped in by `cat`, all six" % piped_mib, here,
             "sh -c 'cat big | %s'" % cli, "sh -c '%s big'" % cli, "≤ 1.05", 3),
            ("the same, `-a sha256`", here,
             "sh -c 'cat big | %s -a sha256'" % cli, "sh -c '%s -a sha256 big'" % cli, "≤ 1.05", 3),
            # cksum's own algorithms, the file named.
            ("the %d MiB file, `-a crc --tag`" % piped_mib, here, "%s -a crc --tag big" % cli, "cksum big", "≤ 1.0", runs),
            ("the same, `-a bsd --tag`", here, "%s -a bsd --tag big" % cli, "sum -r big", "≤ 1.0", runs),
            ("the same, `-a sysv --tag`", here, "%s -a sysv --tag big" % cli, "sum -s big", "≤ 1.0", runs),
        ]
        print("%d processors; medians of %d runs (3 for the listing), files in the page cache" % (os.cpu_count(), runs))
        print("| work | peer | ours | theirs | ours / theirs | target |")
        print("|---|---|---|---|---|---|")
        for work, cwd, ours, theirs, target, count in rows:
            subprocess.run(["cat", *(n for n in os.listdir(cwd) if os.path.isfile(os.path.join(cwd, n)))], cwd=cwd,
                           stdout=subprocess.DEVNULL, check=True)
            mine, peer = hyperfine([("ours", ours), ("peer", theirs)], cwd, count, warmup=1 if count == 3 else 2)
            peer_name = "ours with `-j 1`" if theirs.startswith(cli) else "ours, the file named" if cli in theirs \
                else "`%s`" % " ".join(w for w in theirs.split()[:2] if not w.startswith(("f0", "e0")))
            print("| %s | %s | %.3f s | %.3f s | %.2f | %s |" % (work, peer_name, mine, peer, mine / peer, target),
                  flush=True)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10, int(sys.argv[3]) if len(sys.argv) > 3 else 1024)
