#!/usr/bin/env python3
"""The Check window against the command line on the same checksum file: a SHA1SUMS of 2,000 files
of 64 KiB checked by quorvelhash-cli -c, by the Check window and by sha1sum -c, whole processes in
one hyperfine run (quorvel_bench_check_window: the window shown offscreen, the check started, the
process ended when the window reports it has finished with every row in its table; this includes
loading Qt). Then the window's own time from Start to Finished, the median of RUNS checks in one
process, against the command line's whole process. The files sit in the page cache.

    window_check.py QUORVELHASH_CLI QUORVEL_BENCH_CHECK_WINDOW [RUNS]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile


def main(cli, window, runs=10):
    cli, window = os.path.abspath(cli), os.path.abspath(window)
    for tool in ("hyperfine", "sha1sum"):
        if shutil.which(tool) is None:
            raise SystemExit("window_check.py needs %s (scripts/deps installs it)" % tool)
    with tempfile.TemporaryDirectory(prefix="quorvel-bench-window-") as here:
        names = ["f%04d" % i for i in range(2000)]
        for name in names:
            with open(os.path.join(here, name), "wb") as f:
                f.write(os.urandom(64 * 1024))
        with open(os.path.join(here, "SHA1SUMS"), "wb") as f:
            subprocess.run(["sha1sum", *names], cwd=here, stdout=f, check=True)
        subprocess.run(["cat", *names], cwd=here, stdout=subprocess.DEVNULL, check=True)
        commands = [("cli", "%s -c SHA1SUMS" % cli), ("window", "%s SHA1SUMS" % window),
                    ("sha1sum", "sha1sum -c SHA1SUMS")]
        with tempfile.NamedTemporaryFile(suffix=".json") as out:
            args = ["hyperfine", "-N", "--style", "none", "--warmup", "2", "--runs", str(runs),
                    "--export-json", out.name]
            for name, command in commands:
                args += ["-n", name, command]
            subprocess.run(args, cwd=here, check=True, stdout=subprocess.DEVNULL,
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
            with open(out.name) as f:
                medians = {r["command"]: r["median"] for r in json.load(f)["results"]}
        inside = subprocess.run([window, "--runs", str(runs), "SHA1SUMS"], cwd=here, check=True, capture_output=True,
                                text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        medians["inside"] = float(inside.stdout.split()[-1])
    print("%d processors; medians of %d runs, files in the page cache" % (os.cpu_count(), runs))
    print("| check a SHA1SUMS of 2,000 files of 64 KiB | median | / quorvelhash-cli -c | target |")
    print("|---|---|---|---|")
    for name, label, target in (("cli", "`quorvelhash-cli -c`", ""),
                                ("window", "the Check window, whole process (Qt's start included)", ""),
                                ("inside", "the Check window, Start to Finished", "≤ 1.3"),
                                ("sha1sum", "`sha1sum -c`", "")):
        print("| %s | %.3f s | %.2f | %s |" % (label, medians[name], medians[name] / medians["cli"], target))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 10)
