#!/usr/bin/env python3
"""One 1 GiB file in the page cache, hashed by whole processes beside the peer tool, interleaved:
each round runs ours and the peer once each in one hyperfine call (the order turning from round
to round), so that a machine whose load moves slows both alike. Rows: BLAKE3 against b3sum with
every processor, both pinned to two (`taskset -c 0,1`) and on one thread; XXH3, XXH128, MD5 and
SHA-256 against xxhsum and coreutils. With --before CLI, an earlier build of ours takes part in
every round as well (the "today" of a change), with its ratio to the peer.

Each row gives the medians of the wall times and the median of the rounds' ratios (ours over
theirs; below 1: we are faster).

    cli_large_file.py QUORVELHASH_CLI [--before OLD_CLI] [--runs N] [--only TEXT]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import tempfile


def one_round(commands, cwd):
    """Wall time in seconds of each command, each run once, in one hyperfine call."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = ["hyperfine", "-N", "--style", "none", "--warmup", "0", "--runs", "1", "--export-json", out.name]
        for name, command in commands:
            args += ["-n", name, command]
        subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out.name) as f:
            results = json.load(f)["results"]
    return {r["command"]: r["median"] for r in results}


def interleaved(commands, cwd, runs):
    """Per command: the list of its wall times over the rounds, the order turning each round."""
    times = {name: [] for name, _ in commands}
    one_round(commands, cwd)  # warm-up
    for i in range(runs):
        order = commands[i % len(commands):] + commands[:i % len(commands)]
        for name, seconds in one_round(order, cwd).items():
            times[name].append(seconds)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--before", help="an earlier build of quorvelhash-cli, timed in the same rounds")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--only", default="", help="only the rows whose work contains this text (BLAKE3, XXH, ...)")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    before = os.path.abspath(args.before) if args.before else None
    for tool in ("hyperfine", "b3sum", "xxhsum", "sha256sum", "md5sum", "taskset"):
        if shutil.which(tool) is None:
            raise SystemExit("cli_large_file.py needs %s (scripts/deps installs it)" % tool)
    with tempfile.TemporaryDirectory(prefix="quorvel-bench-large-") as here:
        with open(os.path.join(here, "big"), "wb") as f:
            for _ in range(64):
                f.write(os.urandom(16 << 20))
        subprocess.run(["cat", "big"], cwd=here, stdout=subprocess.DEVNULL, check=True)  # into the page cache
        for algorithm, peer in (("blake3", ["b3sum", "big"]), ("sha256", ["sha256sum", "big"])):
            ours = subprocess.run([cli, "-a", algorithm, "--format", "gnu", "big"], cwd=here, capture_output=True,
                                  check=True).stdout
            theirs = subprocess.run(peer, cwd=here, capture_output=True, check=True).stdout
            if ours != theirs:
                raise SystemExit("the %s digests differ:\n%s%s" % (algorithm, ours.decode(), theirs.decode()))
        pin = "taskset -c 0,1 "
        rows = [  # work, our arguments, the peer's command, prefix of both, target
            ("BLAKE3, every processor", "-a blake3", "b3sum big", "", "≤ 0.8"),
            ("BLAKE3, `taskset -c 0,1`", "-a blake3", "b3sum big", pin, "≤ 0.8"),
            ("BLAKE3, one thread", "-j 1 -a blake3", "b3sum --num-threads 1 big", "", "≤ 1.0"),
            ("XXH3", "-a xxh3", "xxhsum -H3 big", "", "≤ 0.8"),
            ("XXH128", "-a xxh128", "xxhsum -H2 big", "", "≤ 0.8"),
            ("MD5", "-a md5", "md5sum big", "", "≤ 1.0"),
            ("SHA-256", "-a sha256", "sha256sum big", "", "≤ 1.0"),
        ]
        print("%d processors (%d usable); medians of %d interleaved rounds, a 1 GiB file in the page cache"
              % (os.cpu_count(), len(os.sched_getaffinity(0)), args.runs))
        head = "| work | ours | peer | theirs | ours / theirs | target |"
        if before:
            head += " before | before / theirs |"
        print(head)
        print("|---" * (head.count("|") - 1) + "|")
        for work, mine, peer, prefix, target in [row for row in rows if args.only in row[0]]:
            commands = [("ours", "%s%s %s --format gnu big" % (prefix, cli, mine)), ("peer", prefix + peer)]
            if before:
                commands.append(("before", "%s%s %s --format gnu big" % (prefix, before, mine)))
            times = interleaved(commands, here, args.runs)
            ratio = statistics.median(o / p for o, p in zip(times["ours"], times["peer"]))
            line = "| %s | %.3f s | `%s` | %.3f s | %.2f | %s |" % (
                work, statistics.median(times["ours"]), prefix + peer.replace(" big", ""),
                statistics.median(times["peer"]), ratio, target)
            if before:
                then = statistics.median(b / p for b, p in zip(times["before"], times["peer"]))
                line += " %.3f s | %.2f |" % (statistics.median(times["before"]), then)
            print(line, flush=True)


if __name__ == "__main__":
    main()
