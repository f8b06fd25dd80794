#!/usr/bin/env python3
"""The engine's speed under the three ways people build it: the release preset, the release build
with CXXFLAGS=-march=native, and Debian's dpkg-buildflags (hardening on, build type None). Each
build's benchmark programs run every processor path of every algorithm and the path each chooses at
256 KiB and 64 MiB, the three builds taking turns on each benchmark; the table gives each path's
MB/s per build and its ratio to the release build (the median of the turns' ratios), and names every
path that loses more than 10 % in a build.

    bench/build_flags.py [REPETITIONS] [FILTER]

FILTER, a regular expression, keeps the benchmarks whose names it finds (SHA512, say).

Builds into build/flags-*; takes some minutes. Best run on an idle machine: the rates are counted
against CPU time, but a shared processor still varies by a few per cent."""

import json
import os
import re
import statistics
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOSS_ALLOWED = 0.10
# Our own benchmarks (every path, and the path chosen by default) at 256 KiB and 64 MiB.
OURS = "(^Path/|Ours).*/(262144|67108864)$"
# Programs that time something else than the engine's paths (a whole report, the window, turns
# with OpenSSL).
NOT_ENGINE = ("quorvel_bench_report", "quorvel_bench_check_window", "quorvel_bench_alternating")


def dpkg_environment():
    env = dict(os.environ, DEB_BUILD_MAINT_OPTIONS="hardening=+all")
    flags = {}
    for name in ("CXXFLAGS", "CPPFLAGS", "LDFLAGS"):
        flags[name] = subprocess.run(["dpkg-buildflags", "--get", name], env=env, check=True,
                                     capture_output=True, text=True).stdout.strip()
    return {"CXXFLAGS": flags["CXXFLAGS"] + " " + flags["CPPFLAGS"], "LDFLAGS": flags["LDFLAGS"]}


BUILDS = [
    ("release", "Release", {}),
    ("native", "Release", {"CXXFLAGS": "-march=native"}),
    ("dpkg", "None", None),  # filled in from dpkg-buildflags
]


def build(name, build_type, flags):
    folder = os.path.join(SOURCE, "build", "flags-" + name)
    env = dict(os.environ)
    env.update(flags)
    subprocess.run(["cmake", "-S", SOURCE, "-B", folder, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=" + build_type,
                    "-DQUORVEL_BUILD_GUI=OFF", "-DQUORVEL_BUILD_TESTS=OFF", "-DQUORVEL_BUILD_BENCH=ON"],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder, "-j", str(os.cpu_count() or 1)], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(folder, "bin")


def our_benchmarks(bin_dir):
    """[(program, benchmark name)] of our benchmarks in every benchmark program of a build."""
    found = []
    for program in sorted(os.listdir(bin_dir)):
        if not program.startswith("quorvel_bench_") or "." in program or program in NOT_ENGINE:
            continue
        listed = subprocess.run([os.path.join(bin_dir, program), "--benchmark_filter=" + OURS,
                                 "--benchmark_list_tests=true"], check=True, capture_output=True, text=True).stdout
        found += [(program, line) for line in listed.splitlines() if re.search(OURS, line)]
    return found


def rate(bin_dir, program, name):
    """MB/s of one benchmark in one build's program, or None where the build cannot run it."""
    out = os.path.join(bin_dir, program + ".json")
    subprocess.run([os.path.join(bin_dir, program), "--benchmark_filter=^%s$" % re.escape(name),
                    "--benchmark_min_time=0.2", "--benchmark_out=" + out, "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        runs = [r for r in json.load(f)["benchmarks"] if "bytes_per_second" in r]
    return runs[0]["bytes_per_second"] / 1e6 if runs else None


def main():
    repetitions = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    bins = {}
    for name, build_type, flags in BUILDS:
        flags = dpkg_environment() if flags is None else flags
        print("== %s build (%s)" % (name, " ".join("%s=%s" % item for item in flags.items()) or "the preset's flags"),
              flush=True)
        bins[name] = build(name, build_type, flags)
    # The builds take turns benchmark by benchmark, within a second of each other, and each ratio to
    # the release build is the median of the rounds' ratios: this host moves the processor's speed
    # within minutes, which would fall on one build more than another if each ran all its
    # benchmarks at once.
    benchmarks = our_benchmarks(bins["release"])
    if len(sys.argv) > 2:
        benchmarks = [(program, run) for program, run in benchmarks if re.search(sys.argv[2], run)]
    rates = {(name, run): [] for name in bins for _, run in benchmarks}
    for _ in range(repetitions):
        for program, run in benchmarks:
            for name, bin_dir in bins.items():
                rates[(name, run)].append(rate(bin_dir, program, run))
    results = {name: {run: statistics.median(r for r in rates[(name, run)] if r) for _, run in benchmarks
                      if any(rates[(name, run)])} for name in bins}
    paired = {name: {run: statistics.median(b / r for b, r in zip(rates[(name, run)], rates[("release", run)])
                                            if b and r) for _, run in benchmarks if any(rates[(name, run)])}
              for name in bins}

    names = sorted(results["release"], key=lambda n: [int(p) if p.isdigit() else p for p in re.split(r"(\d+)", n)])
    print("\n%-40s %10s %10s %10s %7s %7s" % ("path", "release", "native", "dpkg", "native", "dpkg"))
    losses = []
    for run in names:
        row = [results[b].get(run) for b in ("release", "native", "dpkg")]
        ratios = [paired[b].get(run, float("nan")) for b in ("native", "dpkg")]
        print("%-40s %10.0f %10.0f %10.0f %7.2f %7.2f" % (run, row[0], row[1] or 0, row[2] or 0, *ratios))
        for build_name, ratio in zip(("native", "dpkg"), ratios):
            if ratio < 1 - LOSS_ALLOWED:
                losses.append("%s in the %s build: %.2f of the release build" % (run, build_name, ratio))
    print("\nmedian ratio to release: native %.2f, dpkg %.2f" % tuple(
        statistics.median(paired[b][n] for n in names if n in paired[b])
        for b in ("native", "dpkg")))
    print("\n".join(["paths that lose more than 10 %:"] + losses) if losses else "no path loses more than 10 %")
    return 1 if losses else 0


if __name__ == "__main__":
    sys.exit(main())
