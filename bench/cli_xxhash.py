#!/usr/bin/env python3
"""Whole processes on one 1 GiB file in the page cache, beside xxhsum in the same hyperfine run:
XXH3 and XXH128 (the targets: our time at most theirs), XXH64 and XXH32 for information. Each row
gives the medians and our time over theirs (below 1: we are faster).

    cli_xxhash.py QUORVELHASH_CLI [RUNS]
"""
import os
import shutil
import subprocess
import sys
import tempfile

from cli_sums import hyperfine


def main(cli, runs=10):
    cli = os.path.abspath(cli)  # the commands run in the folder of the file
    for tool in ("hyperfine", "xxhsum"):
        if shutil.which(tool) is None:
            raise SystemExit("cli_xxhash.py needs %s (scripts/deps installs it)" % tool)
    with tempfile.TemporaryDirectory(prefix="quorvel-bench-xxhash-") as here:
        with open(os.path.join(here, "big"), "wb") as f:
            for _ in range(64):
                f.write(os.urandom(16 << 20))
        rows = [  # -a, xxhsum's variant, target
            ("xxh3", "-H3", "≤ 1.0"), ("xxh128", "-H2", "≤ 1.0"), ("xxh64", "-H1", "-"), ("xxh32", "-H0", "-")]
        print("%d processors; medians of %d runs, a 1 GiB file in the page cache" % (os.cpu_count(), runs))
        print("| work | peer | ours | theirs | ours / theirs | target |")
        print("|---|---|---|---|---|---|")
        for name, variant, target in rows:
            subprocess.run(["cat", "big"], cwd=here, stdout=subprocess.DEVNULL, check=True)
            mine, peer = hyperfine([("ours", "%s -a %s --format gnu big" % (cli, name)),
                                    ("peer", "xxhsum %s big" % variant)], here, runs)
            print("| 1 GiB, `-a %s --format gnu` | `xxhsum %s` | %.3f s | %.3f s | %.2f | %s |"
                  % (name, variant, mine, peer, mine / peer, target), flush=True)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10)
