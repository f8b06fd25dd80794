#!/usr/bin/env python3
"""The Check window and the Create dialog on a real X display (run under xvfb-run), driven through
the keyboard as a user would.

Create: `quorvelhash --create FOLDER`, Return, and the checksum file must pass the peer's own check
(sha256sum -c, md5sum -c, cksum -c, rhash -c) for each algorithm and format; an existing file is
replaced only after Yes, a folder is refused at once; Escape cancels a long run and leaves no file
behind.

Check: `quorvelhash --check` on a folder with OK, FAILED, missing and unreadable entries (a read
error injected by the preloaded fault library) and on an OpenPGP-signed checksum file; Copy
Results (Ctrl+C) must equal what quorvelhash-cli -c prints, with CR LF line ends; Escape cancels a
long check; a checksum file that is a pipe or a FIFO is read once, its names found from the
current folder. Ctrl+Shift+K in the main window, with the focus in the edit and in the memo, offers the
checksum file beside the file last hashed.

Peer tools that are missing are reported and their cases skipped (exit status 77).

Usage: xvfb-run -a sums_window_test.py PATH/TO/quorvelhash PATH/TO/libquorvel_readfault.so"""
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from window_test import Window, close_window, fault_environment, wait_for, window  # noqa: E402
from xsession import TIMEOUT, Checks, bytes_read, clipboard, set_clipboard, xdotool  # noqa: E402

CREATE_TITLE = "^Create Checksum File$"
REPLACE_TITLE = "^Replace Checksum File$"


def check_title(name):
    return "^Check Checksums — " + name.replace(".", "\\.") + "$"


def copied(keys, previous=b"sentinel"):
    """Presses keys that copy something and returns what reached the clipboard."""
    set_clipboard(previous)
    xdotool("key", *keys)
    return wait_for("the clipboard", lambda: [clipboard()] if clipboard() != previous else [])[0]


def cli_results(cli, checksum_files, cwd, env=None):
    """What the window's Copy Results must give for the same checksum files (named as the window
    was given them): -c's standard output lines, then its standard error lines without the
    program's name, each ended by CR LF."""
    result = subprocess.run([cli, "-c", *checksum_files], cwd=cwd, env=env, capture_output=True, timeout=TIMEOUT)
    prefix = b"quorvelhash-cli: "
    lines = result.stdout.splitlines() + [line[len(prefix):] if line.startswith(prefix) else line
                                          for line in result.stderr.splitlines()]
    return b"".join(line + b"\r\n" for line in lines)


def results_when_done(app, window_id, expected_lines):
    """Ctrl+C in the Check window until the results hold expected_lines lines (rows fill in as
    files finish); the last copy."""
    xdotool("windowfocus", "--sync", window_id)
    last = [b""]

    def complete():
        last[0] = copied(["ctrl+c"], previous=b"sentinel")
        return last[0].count(b"\r\n") >= expected_lines

    wait_for("the check to finish", complete, timeout=60)
    return last[0]


def make_files(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, content in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)


def choose(format_key, algorithm):
    """In the Create dialog: the format by its first letter, then the algorithm by its name (SFV has
    none to choose)."""
    xdotool("key", "--delay", "80", "alt+r")
    xdotool("type", "--delay", "30", format_key)
    if algorithm:
        xdotool("key", "--delay", "80", "alt+a")
        xdotool("type", "--delay", "30", algorithm)
    time.sleep(0.3)


def create_cases(check, program, here):
    """--create, then the checksum file checked by the peer tools; replacing; cancelling."""
    folder = os.path.join(here, "create")
    make_files(folder, {"a.txt": b"abc", "b.bin": bytes(range(256)) * 40, "sub/c d.txt": b"with a blank",
                        "sub/deeper/e": b""})
    app = subprocess.Popen([program, "--create", folder])
    try:
        dialog = window(CREATE_TITLE)
        xdotool("windowfocus", "--sync", dialog)
        skipped = []
        # (algorithm typed into its list, format typed into its list, file written, peer command)
        cases = [("SHA-256", "G", "SHA256SUMS", ["sha256sum", "-c"]),
                 ("MD5", "G", "MD5SUMS", ["md5sum", "-c"]),
                 ("SHA-512", "B", "SHA512SUMS", ["cksum", "-c"]),
                 ("SHA-1", "B", "SHA1SUMS", ["rhash", "-c"]),
                 ("CRC-32", "S", "create.sfv", ["rhash", "-c"])]
        for algorithm, format_key, written, peer in cases:
            choose(format_key, algorithm if format_key != "S" else None)
            xdotool("key", "Return")
            path = os.path.join(folder, written)
            wait_for(written, lambda: os.path.exists(path))
            if shutil.which(peer[0]) is None:
                skipped.append(peer[0])
                continue
            result = subprocess.run([*peer, written], cwd=folder, capture_output=True, timeout=TIMEOUT)
            check("%s in format %s, checked by %s" % (algorithm, format_key, " ".join(peer)),
                  (result.returncode, result.stdout.count(b"OK") >= 4), (0, True))
            if written != "SHA256SUMS":
                os.remove(path)
        with open(os.path.join(folder, "SHA256SUMS"), "rb") as f:
            listed = f.read()
        check("names relative to the checksum file's folder, in the walk's order, not itself",
              [line.split(b"  ", 1)[1] for line in listed.splitlines()], [b"a.txt", b"b.bin", b"sub/c d.txt",
                                                                         b"sub/deeper/e"])
        check("the SHA-256 values are right", listed.splitlines()[0].split()[0],
              hashlib.sha256(b"abc").hexdigest().encode())
        choose("S", None)
        xdotool("key", "Return")
        sfv_path = os.path.join(folder, "create.sfv")
        wait_for("create.sfv", lambda: os.path.exists(sfv_path))
        with open(sfv_path, "rb") as f:
            check("the SFV file holds CRC-32 values in upper case",
                  b"a.txt %08X" % zlib.crc32(b"abc") in f.read().splitlines(), True)
        os.remove(sfv_path)

        # Replacing: No keeps the file, Yes replaces it.
        sums = os.path.join(folder, "SHA256SUMS")
        os.utime(sums, (1, 1))
        choose("G", "SHA-256")
        xdotool("key", "Return")
        question = window(REPLACE_TITLE)
        xdotool("windowfocus", "--sync", question)
        xdotool("key", "Escape")
        wait_for("the question to close", lambda: not xdotool("search", "--onlyvisible", "--name", REPLACE_TITLE))
        time.sleep(0.5)
        check("No leaves the existing file untouched", os.stat(sums).st_mtime, 1)
        xdotool("windowfocus", "--sync", dialog)
        xdotool("key", "Return")
        question = window(REPLACE_TITLE)
        xdotool("windowfocus", "--sync", question)
        xdotool("key", "alt+y")
        wait_for("the file to be replaced", lambda: os.stat(sums).st_mtime != 1)
        check("Yes replaces it with the same listing", open(sums, "rb").read(), listed)
        # A folder as the destination is refused at once: no question, nothing hashed.
        xdotool("windowfocus", "--sync", dialog)
        xdotool("key", "--delay", "80", "alt+s", "ctrl+a")
        xdotool("type", "--delay", "10", os.path.join(folder, "sub"))
        read_before = bytes_read(app.pid)
        xdotool("key", "Return")
        time.sleep(1)
        check("a folder as the destination is refused without a question",
              xdotool("search", "--onlyvisible", "--name", REPLACE_TITLE), "")
        check("... and before a file is read", bytes_read(app.pid) - read_before < 4096, True)
        check("... and the folder is left as it was", sorted(os.listdir(os.path.join(folder, "sub"))),
              ["c d.txt", "deeper"])
        xdotool("windowfocus", "--sync", dialog)
        xdotool("key", "Escape")
        check("Escape closes the dialog and ends the program", app.wait(timeout=TIMEOUT), 0)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()

    # Cancelling a long run: MD2 over sparse files reads slowly enough to stop half way.
    big = os.path.join(here, "big")
    os.mkdir(big)
    for i in range(4):
        with open(os.path.join(big, "part%d.bin" % i), "wb") as f:
            f.truncate(256 << 20)
    app = subprocess.Popen([program, "--create", big])
    try:
        dialog = window(CREATE_TITLE)
        xdotool("windowfocus", "--sync", dialog)
        choose("G", "MD2")
        xdotool("key", "Return")
        wait_for("the run to read", lambda: bytes_read(app.pid) > 8 << 20)
        xdotool("key", "Escape")
        read = wait_for("the run to stop", lambda: (lambda before: before if bytes_read(app.pid) == before else 0)(
            (time.sleep(0.3), bytes_read(app.pid))[1]))
        check("Escape stopped the run part way", read < 512 << 20, True)
        check("a cancelled run leaves no file, not even a temporary one", sorted(os.listdir(big)),
              ["part%d.bin" % i for i in range(4)])
        xdotool("key", "Escape")
        check("a second Escape closes the dialog", app.wait(timeout=TIMEOUT), 0)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
    return skipped


def signal_cases(check, program, here):
    """A Create stopped by a signal leaves the folder as it was, the old file intact: on /tmp, whose
    file system has unnamed files, even after SIGKILL; on bindfs (FUSE, where it can be mounted),
    which has none, the named temporary file is removed by SIGINT, SIGTERM and SIGHUP."""
    places = [(os.path.join(here, "signals"), [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGKILL])]
    mount, backing = os.path.join(here, "bindfs"), os.path.join(here, "bindfs-backing")
    os.mkdir(mount)
    os.mkdir(backing)
    if os.geteuid() == 0 and shutil.which("bindfs") and os.path.exists("/dev/fuse") and subprocess.run(
            ["bindfs", backing, mount]).returncode == 0:
        places.append((mount, [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]))
    try:
        for folder, signals in places:
            os.makedirs(folder, exist_ok=True)
            for i in range(2):
                with open(os.path.join(folder, "part%d.bin" % i), "wb") as f:
                    f.truncate(256 << 20)
            with open(os.path.join(folder, "MD2SUMS"), "wb") as f:
                f.write(b"old\n")
            before = sorted(os.listdir(folder))
            for number in signals:
                app = subprocess.Popen([program, "--create", folder])
                try:
                    xdotool("windowfocus", "--sync", window(CREATE_TITLE))
                    choose("G", "MD2")
                    xdotool("key", "Return")
                    xdotool("windowfocus", "--sync", window(REPLACE_TITLE))
                    xdotool("key", "alt+y")
                    wait_for("the run to read", lambda: bytes_read(app.pid) > 8 << 20)
                    app.send_signal(number)
                    check("%s ends the program" % number.name, app.wait(timeout=TIMEOUT), -number)
                finally:
                    if app.poll() is None:
                        app.kill()
                        app.wait()
                check("%s during Create in %s leaves no file, not even a temporary one" % (number.name, folder),
                      sorted(os.listdir(folder)), before)
                with open(os.path.join(folder, "MD2SUMS"), "rb") as f:
                    check("%s leaves the old file as it was" % number.name, f.read(), b"old\n")
    finally:
        subprocess.run(["umount", "-l", mount], capture_output=True)


def check_cases(check, program, cli, fault_library, here):
    folder = os.path.join(here, "check")
    make_files(folder, {"ok.txt": b"abc", "bad.txt": b"changed", "faulty.bin": b"x" * 4096})
    digest = lambda data: hashlib.sha256(data).hexdigest()  # noqa: E731
    with open(os.path.join(folder, "SHA256SUMS"), "w") as f:
        f.write("%s  ok.txt\n" % digest(b"abc"))
        f.write("%s  bad.txt\n" % digest(b"original"))
        f.write("%s  gone.txt\n" % digest(b"gone"))
        f.write("%s  faulty.bin\n" % digest(b"x" * 4096))
        f.write("not a checksum line\n")
    env = fault_environment(fault_library, 1000)
    expected = cli_results(cli, [os.path.join(folder, "SHA256SUMS")], "/", env)
    app = subprocess.Popen([program, "--check", os.path.join(folder, "SHA256SUMS")], cwd="/", env=env)
    try:
        found = window(check_title("SHA256SUMS"))
        got = results_when_done(app, found, expected.count(b"\r\n"))
        check("Copy Results (Ctrl+C) equals quorvelhash -c's output with CR LF", got, expected)
        check("the results name each kind", [kind for kind in (b"ok.txt: OK", b"bad.txt: FAILED",
                                                               b"gone.txt: FAILED open or read",
                                                               b"faulty.bin: FAILED open or read")
                                             if kind not in got], [])
        shot = os.environ.get("QUORVEL_SCREENSHOT")
        if shot and shutil.which("import"):
            subprocess.run(["import", "-window", "root", shot], timeout=TIMEOUT)
        xdotool("key", "Escape")
        check("Escape closes a finished Check window and ends the program", app.wait(timeout=TIMEOUT), 0)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()

    # An OpenPGP cleartext-signed checksum file.
    signed = os.path.join(folder, "SIGNED")
    with open(signed, "w") as f:
        f.write("-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n%s  ok.txt\n"
                "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n=abcd\n-----END PGP SIGNATURE-----\n"
                % digest(b"abc"))
    expected = cli_results(cli, [signed], "/")
    app = subprocess.Popen([program, "--check", signed], cwd="/")
    try:
        found = window(check_title("SIGNED"))
        got = results_when_done(app, found, expected.count(b"\r\n"))
        check("a signed checksum file: the window's results equal -c's", got, expected)
        close_window(found)
        check("closing the Check window ends the program", app.wait(timeout=TIMEOUT), 0)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()

    # Cancel: MD2 lines over large sparse files.
    big = os.path.join(here, "bigcheck")
    os.mkdir(big)
    with open(os.path.join(big, "MD2SUMS"), "w") as f:
        for i in range(8):
            with open(os.path.join(big, "part%d.bin" % i), "wb") as part:
                part.truncate(128 << 20)
            f.write("MD2 (part%d.bin) = %s\n" % (i, "0" * 32))
    app = subprocess.Popen([program, "--check", os.path.join(big, "MD2SUMS")], cwd="/")
    try:
        found = window(check_title("MD2SUMS"))
        wait_for("the check to read", lambda: bytes_read(app.pid) > 8 << 20)
        xdotool("windowfocus", "--sync", found)
        xdotool("key", "Escape")
        read = wait_for("the check to stop", lambda: (lambda before: before if bytes_read(app.pid) == before else 0)(
            (time.sleep(0.3), bytes_read(app.pid))[1]))
        check("Escape stopped the check part way", read < 512 << 20, True)
        got = copied(["ctrl+c"])
        check("the rows done are kept, the others not reported", got.count(b": FAILED\r\n") < 8, True)
        xdotool("key", "Escape")
        check("a second Escape closes the window", app.wait(timeout=TIMEOUT), 0)
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()


def results_settled(window_id, expected_lines):
    """Ctrl+C in the Check window until the results hold expected_lines lines or stop growing for
    three seconds (a check that loses entries never gets there); the last copy."""
    xdotool("windowfocus", "--sync", window_id)
    last, since = b"", time.monotonic()
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        got = copied(["ctrl+c"], previous=b"sentinel")
        if got.count(b"\r\n") >= expected_lines:
            return got
        if got != last:
            last, since = got, time.monotonic()
        elif got and time.monotonic() - since > 3:
            return got
        time.sleep(0.3)
    return last


def stream_cases(check, program, here):
    """--check on a checksum file that is a stream: `<(cat SHA256SUMS)` (a pipe named /dev/fd/N)
    and a named FIFO, each read once, its names found from the current folder, as -c does."""
    folder = os.path.join(here, "stream")
    make_files(folder, {"ok.txt": b"abc"})
    lines = 20000
    listing = ("%s  ok.txt\n" % hashlib.sha256(b"abc").hexdigest()).encode() * lines
    with open(os.path.join(here, "STREAMSUMS"), "wb") as f:
        f.write(listing)
    fifo = os.path.join(here, "fifo", "SUMS")
    os.mkdir(os.path.dirname(fifo))
    os.mkfifo(fifo)
    # (what, the command, the title's name)
    cases = [("a pipe, <(cat SHA256SUMS)", ["bash", "-c", 'exec "$0" --check <(cat ../STREAMSUMS)', program], None),
             ("a named FIFO", [program, "--check", fifo], "SUMS")]
    for what, command, title in cases:
        app = subprocess.Popen(command, cwd=folder)
        writer = None
        try:
            if title == "SUMS":
                # The writer first: the window opens a FIFO without waiting for one.
                writer = subprocess.Popen(["sh", "-c", 'exec cat STREAMSUMS > "$0"', fifo], cwd=here)
            found = window("^Check Checksums — " + (title or "[0-9]+") + "$")
            got = results_settled(found, lines)
            check("%s: every entry checked once, found from the current folder" % what,
                  (got.count(b"ok.txt: OK\r\n"), got.count(b"\r\n")), (lines, lines))
            xdotool("key", "Escape")
            check("%s: Escape closes the window" % what, app.wait(timeout=TIMEOUT), 0)
        finally:
            for process in (app, writer):
                if process is not None and process.poll() is None:
                    process.kill()
                    process.wait()


def sidecar_cases(check, program, here):
    """Ctrl+Shift+K after hashing offers NAME.sha256 beside the file, from the edit and the memo."""
    folder = os.path.join(here, "sidecar")
    make_files(folder, {"image.iso": b"an image", "image.iso.sha256": hashlib.sha256(b"an image").hexdigest().encode()
                        + b"\n", "SHA256SUMS": b""})
    app = Window(program, folder)
    try:
        app.type_name(b"image.iso")
        app.hash_file(os.path.join(folder, "image.iso"))
        for where, keys in (("the edit", []), ("the memo", ["Tab", "Tab"])):
            xdotool("windowfocus", "--sync", app.form)
            if keys:
                xdotool("key", "--delay", "50", *keys)
            xdotool("key", "ctrl+shift+k")
            dialog = window("^Check Checksum File$")
            xdotool("windowfocus", "--sync", dialog)
            time.sleep(0.3)
            xdotool("key", "Return")
            found = window(check_title("image.iso.sha256"))
            check("Ctrl+Shift+K with the focus in %s offers image.iso.sha256" % where, bool(found), True)
            got = results_when_done(app.app, found, 1)
            check("the bare-digest sidecar checks the file beside it (from %s)" % where, got, b"image.iso: OK\r\n")
            close_window(found)
            wait_for("the Check window to close",
                     lambda: not xdotool("search", "--onlyvisible", "--name", check_title("image.iso.sha256")))
            if keys:
                xdotool("windowfocus", "--sync", app.form)
                xdotool("key", "shift+Tab", "shift+Tab")
        check("closing the main window ends the program", app.close(), 0)
    finally:
        app.kill()


def main(program, fault_library):
    check = Checks()
    program, fault_library = os.path.abspath(program), os.path.abspath(fault_library)
    cli = os.path.join(os.path.dirname(program), "quorvelhash-cli")
    with tempfile.TemporaryDirectory(prefix="quorvel-sums-window-") as here:
        skipped = create_cases(check, program, here)
        check_cases(check, program, cli, fault_library, here)
        stream_cases(check, program, here)
        sidecar_cases(check, program, here)
        signal_cases(check, program, here)
    return check.result(("missing " + ", ".join(sorted(set(skipped)))) if skipped else None)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
