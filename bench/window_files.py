#!/usr/bin/env python3
"""The Files window against the command line: 2,000 files of 64 KiB hashed with MD5, SHA-1 and
SHA-256 by quorvelhash-cli -a md5,sha1,sha256 and by the window (quorvel_bench_files_window: shown
offscreen, the files added, ended when every row is done; Qt's start included), whole processes in
one hyperfine run, then the window's own time from AddPaths to its last row, the median of RUNS
runs in one process. Then a SHA-256 pasted into a window of MD5 columns and checked against a 1 GiB
file (computed for that comparison), the median of RUNS answers, beside sha256sum of the file in the
same run. The files sit in the page cache.

    window_files.py QUORVELHASH_CLI QUORVEL_BENCH_FILES_WINDOW [RUNS]
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile


def hyperfine(here, runs, commands, env):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = ["hyperfine", "-N", "--style", "none", "--warmup", "2", "--runs", str(runs), "--export-json", out.name]
        for name, command in commands:
            args += ["-n", name, command]
        subprocess.run(args, cwd=here, check=True, stdout=subprocess.DEVNULL, env=env)
        with open(out.name) as f:
            return {r["command"]: r["median"] for r in json.load(f)["results"]}


def inside(window, args, here, env):
    result = subprocess.run([window, *args], cwd=here, check=True, capture_output=True, text=True, env=env)
    return float(result.stdout.split()[-1])


def main(cli, window, runs=10):
    cli, window = os.path.abspath(cli), os.path.abspath(window)
    for tool in ("hyperfine", "sha256sum"):
        if shutil.which(tool) is None:
            raise SystemExit("window_files.py needs %s (scripts/deps installs it)" % tool)
    with tempfile.TemporaryDirectory(prefix="quorvel-bench-files-") as here:
        config = os.path.join(here, "config")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=config)  # MD5, SHA-1, SHA-256
        folder = os.path.join(here, "files")
        os.mkdir(folder)
        for i in range(2000):
            with open(os.path.join(folder, "f%04d" % i), "wb") as f:
                f.write(os.urandom(64 * 1024))
        subprocess.run(["cat", *sorted(os.listdir(folder))], cwd=folder, stdout=subprocess.DEVNULL, check=True)
        many = hyperfine(here, runs, [("cli", "%s -a md5,sha1,sha256 -r files" % cli), ("window", "%s files" % window)],
                         env)
        many["inside"] = inside(window, ["--runs", str(runs), "files"], here, env)

        big = os.path.join(here, "big.iso")
        with open(big, "wb") as f:
            for _ in range(1024):
                f.write(os.urandom(1 << 20))
        with open(big, "rb") as f:
            digest = hashlib.file_digest(f, "sha256").hexdigest() if hasattr(hashlib, "file_digest") else None
        if digest is None:
            digest = subprocess.run(["sha256sum", big], capture_output=True, text=True, check=True).stdout.split()[0]
        os.makedirs(os.path.join(config, "QuorvelHash"))
        with open(os.path.join(config, "QuorvelHash", "quorvelhash.conf"), "w") as f:
            f.write("[files]\nalgorithms=md5\n")
        one = hyperfine(here, runs, [("sha256sum", "sha256sum big.iso")], env)
        one["check"] = inside(window, ["--runs", str(runs), "--check", digest, "big.iso"], here, env)

    print("%d processors; medians of %d runs, files in the page cache" % (os.cpu_count(), runs))
    print("| 2,000 files of 64 KiB, MD5 + SHA-1 + SHA-256 | median | / quorvelhash-cli | target |")
    print("|---|---|---|---|")
    for name, label, target in (("cli", "`quorvelhash-cli -a md5,sha1,sha256 -r`", ""),
                                ("window", "the Files window, whole process (Qt's start included)", ""),
                                ("inside", "the Files window, AddPaths to the last row", "≤ 1.3")):
        print("| %s | %.3f s | %.2f | %s |" % (label, many[name], many[name] / many["cli"], target))
    print()
    print("| a SHA-256 pasted, 1 GiB file, MD5 columns | median | / sha256sum | target |")
    print("|---|---|---|---|")
    print("| `sha256sum` (whole process) | %.3f s | 1.00 | |" % one["sha256sum"])
    print("| the Files window, Return to the answer | %.3f s | %.2f | ≤ 1.1 |" % (one["check"],
                                                                           one["check"] / one["sha256sum"]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 10)
