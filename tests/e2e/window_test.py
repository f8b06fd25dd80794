#!/usr/bin/env python3
"""The real window on a real X display (run under xvfb-run), driven only through the keyboard as a
user would: paste a name into the edit, Tab to "Hash", Space, Tab to "Copy Clip", Space; the listing
is read back from the clipboard and compared with values computed independently. Then every kind of
name that cannot be listed, a read error injected part way by the preloaded fault library, and a
file that only root could read (the window run as an unprivileged user): each must raise the error
box with its message (copied from the box with Ctrl+C) and leave the memo as it was.

With --large: a gibibyte of a known pattern, cancelled half way through with the progress dialog
shown, then hashed to the end; the listing must hold the known values and the window's memory must
stay flat.

Usage: xvfb-run -a window_test.py PATH/TO/quorvelhash PATH/TO/tests/data PATH/TO/libquorvel_readfault.so [--large]"""
import ctypes
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import oracle  # noqa: E402
from xsession import (BOX_TITLE, FORM_TITLE, TIMEOUT, Checks, bytes_read, clipboard, holds_open,  # noqa: E402
                      set_clipboard, xdotool)



def close_window(window_id):
    """Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW); the
    test display has no window manager to ask."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class XClientMessageEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(None)
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window_id)
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, int(window_id), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def wait_for(what, predicate, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def window(name_pattern):
    return wait_for("window " + name_pattern,
                    lambda: xdotool("search", "--onlyvisible", "--name", name_pattern).split("\n")[0])


def reachable_copy(program, folder):
    """A copy of the program in a folder that every user may enter, for running it as another user
    when the build tree lies under a folder that user cannot enter."""
    os.mkdir(folder, 0o755)
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, os.path.basename(program))
    shutil.copy2(program, copy)
    os.chmod(copy, 0o755)
    return copy


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError("no %s for process %d" % (field, pid))


class Window:
    """One run of the program, driven from the keyboard. The focus starts in the edit and is back
    there after each command."""

    def __init__(self, program, cwd, env=None, prefix=()):
        self.app = subprocess.Popen([*prefix, program], cwd=cwd, env=env)
        self.form = window(FORM_TITLE)
        xdotool("windowfocus", "--sync", self.form)
        self.wait_until_the_edit_takes_keys()

    def wait_until_the_edit_takes_keys(self):
        """A window just shown may not take keys yet: a probe is typed into the edit and copied from
        it until it comes back on the clipboard. The edit is left empty."""
        attempts = []

        def probe():
            attempts.append(None)
            text = b"probe %d" % len(attempts)
            set_clipboard(text)
            xdotool("key", "--delay", "20", "ctrl+a", "BackSpace", "ctrl+v", "x", "ctrl+a", "ctrl+c")
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline:
                if clipboard() == text + b"x":
                    return True
                time.sleep(0.05)
            return False

        wait_for("the edit to take keys", probe)
        xdotool("key", "ctrl+a", "BackSpace")

    def type_name(self, name: bytes):
        """Replaces the edit's text by pasting, so that any character (a line feed too) gets in."""
        xdotool("key", "--delay", "50", "ctrl+a", "BackSpace")
        if name:
            set_clipboard(name)
            xdotool("key", "ctrl+v")

    def press_hash(self):
        xdotool("key", "--delay", "50", "Tab", "Tab", "Tab", "space")

    def hash_file(self, path):
        """Presses "Hash" and waits until the command has read the file and let it go: keys given
        while a command runs are swallowed. The file's access time, set back first, shows the
        reading (the file system must record access times, as relatime does)."""
        stat = os.stat(path)
        os.utime(path, ns=(0, stat.st_mtime_ns))
        self.press_hash()
        wait_for("the command to read %s and close it" % path,
                 lambda: os.stat(path).st_atime_ns > 0 and not holds_open(self.app.pid, os.fsencode(path)))

    def copy_memo(self) -> bytes:
        """From "Hash": Tab to "Copy Clip", Space, Tab back to the edit; returns the memo's text."""
        set_clipboard(b"sentinel")
        xdotool("windowfocus", "--sync", self.form)
        xdotool("key", "--delay", "50", "Tab", "space")
        text = wait_for("the memo's text on the clipboard", lambda: [clipboard()] if clipboard() != b"sentinel" else [])[0]
        xdotool("key", "Tab")
        return text

    def error_box(self) -> bytes:
        """Waits for the error box, copies it with Ctrl+C, closes it; returns its title and text."""
        box = window(BOX_TITLE)
        xdotool("windowfocus", "--sync", box)
        set_clipboard(b"sentinel")
        xdotool("key", "ctrl+c")
        copied = wait_for("the box's text on the clipboard", lambda: clipboard() if clipboard() != b"sentinel" else b"")
        xdotool("key", "Return")
        wait_for("the error box to close", lambda: not xdotool("search", "--onlyvisible", "--name", BOX_TITLE))
        lines = copied.split(b"\n")
        return lines[1] + b": " + lines[3]  # between the dashed lines: the title, then the text

    def close(self):
        close_window(self.form)
        return self.app.wait(timeout=TIMEOUT)

    def kill(self):
        if self.app.poll() is None:
            self.app.kill()
            self.app.wait()


def fault_environment(fault_library, after):
    """Reads of any file whose path ends in /faulty.bin fail with EIO from byte `after` on; under
    AddressSanitizer the preloaded library comes first, which its link-order check would refuse."""
    env = dict(os.environ, LD_PRELOAD=fault_library, QUORVEL_FAULT_FILE="/faulty.bin", QUORVEL_FAULT_AFTER=str(after))
    env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return env


def unprivileged(here):
    """How to run the window as a user who cannot read a file that its owner has locked: nobody
    when this runs as root (with a copy of the display's key it may read), this user otherwise."""
    if os.geteuid() != 0:
        return (), None, None
    setpriv = shutil.which("setpriv")
    if setpriv is None:
        return None, None, "running as root and setpriv is missing: no unprivileged user to run as"
    key = os.path.join(here, "Xauthority")
    shutil.copyfile(os.environ["XAUTHORITY"], key)
    os.chmod(key, 0o644)
    os.chmod(here, 0o755)
    return (setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"), dict(os.environ, XAUTHORITY=key), None


def main(program, data_dir, fault_library):
    check = Checks()
    skipped = None
    vectors = oracle.digest_vectors(data_dir)
    data = max(vectors, key=len)  # 300 bytes whose MD2 is known
    with tempfile.TemporaryDirectory(prefix="quorvel-e2e-") as here:
        path = os.path.join(here, "sample file.bin")
        with open(path, "wb") as f:
            f.write(data)
        with open(os.path.join(here, "faulty.bin"), "wb") as f:
            f.write(random.Random(3).randbytes(2 << 20))
        os.mkdir(os.path.join(here, "folder"))
        os.mkfifo(os.path.join(here, "pipe"))
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(os.path.join(here, "sock"))
        os.symlink("nowhere", os.path.join(here, "dangling"))

        app = Window(program, here, env=fault_environment(fault_library, (1 << 20) + 5))
        try:
            app.type_name(os.fsencode(path))
            app.hash_file(path)
            expected = b"".join(line + b"\r\n" for line in oracle.listing(os.fsencode(path), data, vectors[data][0]))
            check("the clipboard holds the listing", app.copy_memo(), expected)

            here_b = os.fsencode(here)
            missing = b"No such file or directory"
            cases = [  # name typed, the box's title and text
                (b"missing.bin", b'Cannot open file "%s/missing.bin". %s.' % (here_b, missing)),
                (b"", b'Cannot open file "". %s.' % missing),
                (b"folder", b'Cannot open file "%s/folder". Is a directory.' % here_b),
                (b"pipe", b'Cannot open file "%s/pipe". Is a named pipe (FIFO), not a regular file.' % here_b),
                (b"sock", b'Cannot open file "%s/sock". Is a socket, not a regular file.' % here_b),
                (b"/dev/zero", b'Cannot open file "/dev/zero". Is a character device, not a regular file.'),
                (b"/dev/null", b'Cannot open file "/dev/null". Is a character device, not a regular file.'),
                (b"dangling", b'Cannot open file "%s/dangling". %s.' % (here_b, missing)),
                (b"  sample file.bin", b'Cannot open file "%s/  sample file.bin". %s.' % (here_b, missing)),
                (b'"sample file.bin"', b'Cannot open file "%s/"sample file.bin"". %s.' % (here_b, missing)),
                (b"sample\nfile.bin", b'Cannot open file "%s/sample\\nfile.bin". %s.' % (here_b, missing)),
                (here_b + b"/faulty.bin", b'Cannot read file "%s/faulty.bin". Input/output error.' % here_b),
                (b"/proc/self/status",
                 b'Cannot hash file "/proc/self/status". Its size (0 bytes) is not the length of its content.'),
            ]
            for name, message in cases:
                app.type_name(name)
                app.press_hash()
                check("%r: the error box" % name, app.error_box(), b"quorvelhash: " + message)
                check("%r: the memo kept the listing" % name, app.copy_memo(), expected)
            check("the program is still running", app.app.poll(), None)
            check("closing the window ends the program cleanly", app.close(), 0)
        finally:
            app.kill()
            sock.close()

        # A file that its owner alone may write and no one may read.
        secret = os.path.join(here, "secret.bin")
        with open(secret, "wb") as f:
            f.write(b"abc")
        os.chmod(secret, 0o200)
        prefix, env, reason = unprivileged(here)
        if reason:
            skipped = "the file without read permission: " + reason
        else:
            if prefix:
                program = reachable_copy(program, os.path.join(here, "bin"))
            app = Window(program, here, env=env, prefix=prefix)
            try:
                app.type_name(os.fsencode(secret))
                app.press_hash()
                check("a file without read permission: the error box", app.error_box(),
                      b'quorvelhash: Cannot open file "%s". Permission denied.' % os.fsencode(secret))
                check("a file without read permission: the memo stays empty", app.copy_memo(), b"")
                check("closing that window ends it cleanly", app.close(), 0)
            finally:
                app.kill()
    return check.result(skipped)


def long_run(program):
    """A gibibyte of a known pattern: cancelled half way, then hashed to the end."""
    check = Checks()
    with tempfile.TemporaryDirectory(prefix="quorvel-e2e-large-") as here:
        path = os.path.join(here, "pattern.bin")
        values = oracle.write_pattern_file(path, 1 << 30)
        expected = b"".join(line.encode() + b"\r\n" for line in ["File name: " + path, "File size: 1073741824 bytes"] +
                            [label + value for label, value in values.items()])
        app = Window(program, here)
        try:
            before = status_kib(app.app.pid, "VmHWM")
            app.type_name(os.fsencode(path))
            started = bytes_read(app.app.pid)
            app.press_hash()
            dialog = wait_for("the progress dialog", lambda: [w for w in xdotool(
                "search", "--onlyvisible", "--name", FORM_TITLE).split() if w != app.form])[0]
            check("the progress dialog is shown", bool(dialog), True)
            # Half way: 2.5 of the 6 GiB that the six passes read, in the middle of MD2's pass.
            wait_for("half the work", lambda: bytes_read(app.app.pid) - started >= 5 << 29, timeout=240)
            xdotool("windowfocus", "--sync", dialog)
            xdotool("key", "space")
            wait_for("the progress dialog to close", lambda: dialog not in xdotool(
                "search", "--onlyvisible", "--name", FORM_TITLE).split())
            cancelled_at = bytes_read(app.app.pid) - started
            check("cancelling stopped the passes half way", (5 << 29) <= cancelled_at < 3 << 30, True)
            check("cancelling left the memo empty", app.copy_memo(), b"")

            app.type_name(os.fsencode(path))
            app.press_hash()
            done = time.monotonic()
            wait_for("the listing", lambda: xdotool(
                "search", "--onlyvisible", "--name", FORM_TITLE).split() == [app.form] and
                bytes_read(app.app.pid) - started > cancelled_at + (6 << 30) - (1 << 20), timeout=300)
            seconds = time.monotonic() - done
            check("the second run lists the known values", app.copy_memo(), expected)
            peak = status_kib(app.app.pid, "VmHWM")
            print("cancelled after %.2f GiB read; the full run took %.0f s; peak resident size of the window: "
                  "%.1f MiB at start, %.1f MiB at the end" % (cancelled_at / 2**30, seconds, before / 1024, peak / 1024))
            check("the window's peak memory grew by less than 16 MiB", peak - before < 16 * 1024, True)
            check("closing the window ends the program cleanly", app.close(), 0)
        finally:
            app.kill()
    return check.result()


if __name__ == "__main__":
    if "--large" in sys.argv[4:]:
        sys.exit(long_run(sys.argv[1]))
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
