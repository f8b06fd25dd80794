#!/usr/bin/env python3
"""Checking at the speed of the machine (issue 30), whole processes beside the peers, runs
interleaved command by command (one run of each in turn, RUNS rounds; the median of each), page
cache warm:

  - this system's dpkg .md5sums checked from / (one list of every /var/lib/dpkg/info/*.md5sums,
    its paths made absolute), default threads and -j 1, against md5sum -c;
  - -c of 20,000 files of 4 KiB, -j 1: MD5, BLAKE3 and XXH128 against md5sum -c, b3sum --check and
    xxhsum -c;
  - a 100 MiB file whose 32-digit line does not match, in a list named SUMS, against md5sum -c;
  - the dpkg check at -j 1, 2, 4, 8 and the processors' count, against our own -j 1.

    cli_check_speed.py QUORVELHASH_CLI [RUNS] [--baseline|--before OTHER_CLI]
                       [--rows dpkg,small,mismatch,scaling] [--plot SVG]

With --baseline (or --before), every row of ours is measured for that program too, in the same
rounds, the scaling as well (the chart then shows both). With
--rows, only those groups of rows are measured (all of them by default). --plot writes the scaling
as an SVG chart (the one in bench/ is bench/dpkg_check_scaling.svg). The dpkg rows and the scaling
say how many processors each program kept busy (its processor time over its wall time, the
medians), and the load average after each group.
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BUSY = {}  # a command's median processors busy, by the command's words


def interleaved(commands, cwd, runs, warmup=1):
    """The median wall time in seconds of each command, the commands run in turn RUNS times."""
    times = [[] for _ in commands]
    busy = [[] for _ in commands]
    for round_ in range(warmup + runs):
        for i, command in enumerate(commands):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            wall = time.perf_counter() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            if round_ >= warmup:
                times[i].append(wall)
                cpu = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
                busy[i].append(cpu / wall)
    for command, b in zip(commands, busy):
        BUSY[tuple(command)] = statistics.median(b)
    return [statistics.median(t) for t in times]


def load():
    return "load average %.1f / %.1f / %.1f" % os.getloadavg()


def scaling_svg(path, counts, curves):
    """The speed-up over -j 1 at each -j of each (name, times) of CURVES (ours first), beside the
    line of a linear one, as a small SVG chart."""
    width, height, left, bottom, top, right = 480, 320, 56, 44, 36, 16
    top_x = max(counts)
    top_y = max(max(times[0] / t for _, times in curves for t in times), 2) * 1.15
    x = lambda j: left + (j - 1) / (top_x - 1) * (width - left - right)
    y = lambda v: height - bottom - (v - 1) / (top_y - 1) * (height - bottom - top)
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" '
           'font-size="12">' % (width, height),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="%d" y="20" font-size="14">dpkg .md5sums check from /: speed-up over -j 1</text>' % left]
    for j in counts:
        out.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#ddd"/>' % (x(j), top, x(j), height - bottom))
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%d</text>' % (x(j), height - bottom + 16, j))
    step = 1 if top_y <= 8 else 2
    for v in range(1, int(top_y) + 1, step):
        out.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#ddd"/>' % (left, y(v), width - right, y(v)))
        out.append('<text x="%d" y="%.1f" text-anchor="end">%d×</text>' % (left - 6, y(v) + 4, v))
    out.append('<text x="%d" y="%d" text-anchor="middle">-j (threads)</text>' % ((left + width - right) / 2,
                                                                                  height - 8))
    # The linear speed-up, cut where it leaves the chart.
    end = min(top_x, top_y)
    out.append('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="#999" stroke-dasharray="4 4"/>'
               % (x(1), y(1), x(end), y(end)))
    out.append('<text x="%.1f" y="%.1f" fill="#777">linear</text>' % (x(end) - 44, y(end) + 14))
    # Ours drawn last, over the others, with its times; the others lighter, named at their end.
    for k, (name, times) in reversed(list(enumerate(curves))):
        colour = "#1f5fbf" if k == 0 else "#e08a2c"
        points = " ".join("%.1f,%.1f" % (x(j), y(times[0] / t)) for j, t in zip(counts, times))
        out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="2"/>' % (points, colour))
        for j, t in zip(counts, times):
            out.append('<circle cx="%.1f" cy="%.1f" r="3.5" fill="%s"/>' % (x(j), y(times[0] / t), colour))
            if k == 0:
                out.append('<text x="%.1f" y="%.1f" text-anchor="middle" fill="%s">%.2f s</text>'
                           % (x(j), y(times[0] / t) - 9, colour, t))
        if len(curves) > 1:
            # Named at the bottom right, under the curves, away from the linear line's label.
            out.append('<text x="%d" y="%.1f" fill="%s">%s</text>' % (width - right - 70,
                                                                      y(1) - 12 - 16 * (len(curves) - 1 - k),
                                                                      colour, name))
    out.append("</svg>")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def dpkg_list(path):
    with open(path, "wb") as out:
        folder = "/var/lib/dpkg/info"
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".md5sums"):
                continue
            with open(os.path.join(folder, name), "rb") as f:
                for line in f:
                    digest, _, listed = line.rstrip(b"\n").partition(b"  ")
                    if listed:
                        out.write(digest + b"  /" + listed.lstrip(b"/") + b"\n")


def row(label, ours, theirs, peer):
    print("| %s | %.3f s | %.3f s (`%s`) | %.2f |" % (label, ours, theirs, peer, ours / theirs))


def main(cli, runs, baseline, rows, plot=None):
    cli = os.path.abspath(cli)
    for tool in ("md5sum", "b3sum", "xxhsum"):
        if shutil.which(tool) is None:
            raise SystemExit("cli_check_speed.py needs %s (scripts/deps installs it)" % tool)
    programs = [("ours", cli)] + ([("baseline", os.path.abspath(baseline))] if baseline else [])
    print("%d processors, %s\n" % (os.cpu_count(), load()))
    print("| work | ours | peer | ours / peer |\n|---|---|---|---|")
    with tempfile.TemporaryDirectory(prefix="quorvel-bench-check-") as here:
        listed = os.path.join(here, "all.md5sums")  # named as dpkg names its lists
        dpkg_list(listed)
        for jobs in (None, "1") if "dpkg" in rows else ():
            options = [] if jobs is None else ["-j", jobs]
            commands = [[p, "-c", *options, listed] for _, p in programs] + [["md5sum", "-c", listed]]
            times = interleaved(commands, "/", runs)
            for (name, _), t, command in zip(programs, times, commands):
                row("%s: dpkg .md5sums from /, %s, %.1f processors busy" % (
                    name, "default threads" if jobs is None else "-j 1", BUSY[tuple(command)]), t, times[-1],
                    "md5sum -c")
            print("(%s)" % load())

        files = os.path.join(here, "small")
        os.mkdir(files)
        for i in range(20000 if "small" in rows else 0):
            with open(os.path.join(files, "f%05d" % i), "wb") as f:
                f.write(os.urandom(4096))
        names = sorted(os.listdir(files))
        for list_name, tool in (("MD5SUMS", ["md5sum"]), ("B3SUMS", ["b3sum"]), ("XXH128SUMS", ["xxhsum", "-H2"])):
            with open(os.path.join(files, list_name), "wb") as f:
                f.write(subprocess.run(tool + names, cwd=files, capture_output=True, check=True).stdout)
        for list_name, peer in (("MD5SUMS", ["md5sum", "-c"]), ("B3SUMS", ["b3sum", "--check"]),
                                ("XXH128SUMS", ["xxhsum", "-c"])) if "small" in rows else ():
            commands = [[p, "-c", "-j", "1", list_name] for _, p in programs] + [peer + [list_name]]
            times = interleaved(commands, files, runs)
            for (name, _), t in zip(programs, times):
                row("%s: -c of 20,000 x 4 KiB, -j 1, %s" % (name, list_name), t, times[-1], " ".join(peer))

        big = os.path.join(here, "big")
        with open(big, "wb") as f:
            f.write(os.urandom(100 << 20 if "mismatch" in rows else 0))
        with open(os.path.join(here, "SUMS"), "w") as f:
            f.write("0" * 32 + "  big\n")
        commands = [[p, "-c", "SUMS"] for _, p in programs] + [["md5sum", "-c", "SUMS"]]
        times = interleaved(commands, here, runs) if "mismatch" in rows else ()
        for (name, _), t in zip(programs, times):
            row("%s: a 100 MiB file, 32-digit line wrong, list SUMS" % name, t, times[-1], "md5sum -c")
        if "scaling" not in rows:
            print("\nload average: %.1f %.1f %.1f" % os.getloadavg())
            return

        print("\n| program | -j | time | over its -j 1 | speed-up | processors busy |\n|---|---|---|---|---|---|")
        counts = [1, 2, 4, 8, os.cpu_count()]
        commands = [[p, "-c", "-j", str(j), listed] for _, p in programs for j in counts]
        times = interleaved(commands, "/", runs)
        curves = []
        for k, (name, _) in enumerate(programs):
            own = times[k * len(counts):(k + 1) * len(counts)]
            curves.append((name, own))
            for j, t, command in zip(counts, own, commands[k * len(counts):]):
                print("| %s | %d | %.3f s | %.2f | %.2f× | %.1f |" % (name, j, t, t / own[0], own[0] / t,
                                                                  BUSY[tuple(command)]))
        print("\nload average: %.1f %.1f %.1f" % os.getloadavg())
        if plot:
            scaling_svg(plot, counts, curves)


if __name__ == "__main__":
    args = sys.argv[1:]
    other = None
    for flag in ("--baseline", "--before"):
        if flag not in args:
            continue
        i = args.index(flag)
        other = args[i + 1]
        del args[i:i + 2]
    groups = {"dpkg", "small", "mismatch", "scaling"}
    if "--rows" in args:
        i = args.index("--rows")
        groups = set(args[i + 1].split(","))
        del args[i:i + 2]
    plot = None
    if "--plot" in args:
        i = args.index("--plot")
        plot = args[i + 1]
        del args[i:i + 2]
    if not args or args[0] in ("-h", "--help") or args[0].startswith("-"):
        raise SystemExit(__doc__)
    main(args[0], int(args[1]) if len(args) > 1 else 5, other, groups, plot)
