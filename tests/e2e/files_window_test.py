#!/usr/bin/env python3
"""The Files window on a real X display (run under xvfb-run), driven through the keyboard and the
mouse as a user would: `quorvelhash A B C` (what Open With of three files runs), Copy (Ctrl+C)
against sha256sum, Save As (Ctrl+S) checked by `sha256sum -c`, a pasted SHA-256 found in a window
of MD5 columns (Ctrl+V in the table pastes into the check field), a text with no digest, Stop
(Escape) keeping the rows done, and two files dragged onto the main window from a file manager's
kind of drag source (the shared xdnd-drag-source.py, under openbox).

Usage: xvfb-run -a files_window_test.py PATH/TO/quorvelhash PATH/TO/xdnd-drag-source.py"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from window_test import close_window, wait_for  # noqa: E402
from xsession import FORM_TITLE, SKIPPED, TIMEOUT, Checks, bytes_read, clipboard, set_clipboard, xdotool  # noqa: E402

FILES_TITLE = "^Hash Files$"
SAVE_TITLE = "^Save Checksum File$"
DRAG_SOURCE = ("import gi, runpy, sys; gi.require_version('Gdk', '3.0'); gi.require_version('Gtk', '3.0'); "
               "sys.argv = sys.argv[1:]; runpy.run_path(sys.argv[0], run_name='__main__')")


def window_of(pid, pattern):
    found = xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", pattern)
    return found.split()[0] if found else ""


def start(program, args, cwd, env):
    app = subprocess.Popen([program, *args], cwd=cwd, env=env)
    win = wait_for("the Files window", lambda: window_of(app.pid, FILES_TITLE))
    xdotool("windowfocus", "--sync", win)
    return app, win


def copied_when(win, expected, timeout=TIMEOUT):
    """Ctrl+C in the table until it copies `expected` (rows fill in as files finish); the last copy."""
    last = [b""]

    def attempt():
        xdotool("windowfocus", "--sync", win)
        set_clipboard(b"sentinel")
        xdotool("key", "ctrl+c")
        deadline = time.monotonic() + 1
        while clipboard() == b"sentinel" and time.monotonic() < deadline:
            time.sleep(0.05)
        last[0] = clipboard()
        return last[0] == expected

    try:
        wait_for("the rows", attempt, timeout=timeout)
    except AssertionError:
        pass
    return last[0]


def gnu(algorithm, folder, names):
    out = b""
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            out += hashlib.new(algorithm, f.read()).hexdigest().encode() + b"  " + name.encode() + b"\n"
    return out


def end(app):
    if app.poll() is None:
        app.kill()
    app.wait()


def drag(source_pid, target):
    """Drags the drag source's button onto the target window in small steps, as a hand does."""
    src = wait_for("the drag source", lambda: window_of(source_pid, "^dragsrc$"))
    geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", src).split())
    x, y = int(geometry["X"]) + 100, int(geometry["Y"]) + 50
    goal = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", target).split())
    gx, gy = int(goal["X"]) + int(goal["WIDTH"]) // 2, int(goal["Y"]) + int(goal["HEIGHT"]) // 2
    xdotool("mousemove", "--sync", str(x), str(y))
    xdotool("mousedown", "1")
    steps = 30
    for i in range(1, steps + 1):
        xdotool("mousemove", "--sync", str(x + (gx - x) * i // steps), str(y + (gy - y) * i // steps))
        time.sleep(0.03)
    time.sleep(0.3)
    xdotool("mouseup", "1")


def main(program, drag_source):
    missing = [tool for tool in ("xdotool", "xclip", "sha256sum") if shutil.which(tool) is None]
    if missing or not os.environ.get("DISPLAY"):
        print("SKIPPED: needs an X display, xdotool, xclip and sha256sum; missing: %s" % (missing or "the display"))
        return SKIPPED
    check = Checks()
    skipped = None
    with tempfile.TemporaryDirectory(prefix="quorvel-files-") as here:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(here, "config"))
        names = ["A", "B", "C"]
        for i, name in enumerate(names):
            with open(os.path.join(here, name), "wb") as f:
                f.write(os.urandom(1000 * (i + 1)))

        # Open With of three files: one row each, the default columns; Copy gives sha256sum's lines.
        app, win = start(program, names, here, env)
        try:
            check("quorvelhash A B C: Copy gives sha256sum's lines", copied_when(win, gnu("sha256", here, names)),
                  gnu("sha256", here, names))
            xdotool("key", "ctrl+s")
            dialog = wait_for("the Save As dialog", lambda: window_of(app.pid, SAVE_TITLE))
            xdotool("windowfocus", "--sync", dialog)
            sums = os.path.join(here, "SHA256SUMS")
            xdotool("key", "--delay", "20", "ctrl+a", "BackSpace")
            xdotool("type", "--delay", "10", sums)
            xdotool("key", "Return")
            wait_for("the checksum file", lambda: os.path.exists(sums))
            result = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=here, capture_output=True, timeout=TIMEOUT)
            check("Save As: sha256sum -c passes every file", (result.returncode, result.stdout),
                  (0, b"A: OK\nB: OK\nC: OK\n"))
            close_window(win)
            check("closing the window ends the program", wait_for("the end", lambda: app.poll() is not None), True)
        finally:
            end(app)

        # MD5 columns only: a pasted SHA-256 is computed for the comparison and selects its row.
        with open(os.path.join(env["XDG_CONFIG_HOME"], "QuorvelHash", "quorvelhash.conf"), "w") as f:
            f.write("[files]\nalgorithms=md5\n")
        app, win = start(program, names, here, env)
        try:
            check("MD5 only: Copy gives md5sum's lines", copied_when(win, gnu("md5", here, names)), gnu("md5", here, names))
            with open(os.path.join(here, "B"), "rb") as f:
                set_clipboard(hashlib.sha256(f.read()).hexdigest().upper().encode())
            xdotool("windowfocus", "--sync", win)
            xdotool("key", "ctrl+v")
            check("a pasted SHA-256 selects B's row", copied_when(win, gnu("md5", here, ["B"])), gnu("md5", here, ["B"]))
            set_clipboard(b"no digest here")
            xdotool("key", "ctrl+v")
            check("a text without a digest selects nothing", copied_when(win, gnu("md5", here, names)),
                  gnu("md5", here, names))
        finally:
            end(app)

        # Stop keeps the rows done: a small file done, a large one stopped.
        big = os.path.join(here, "big")
        size = 16 << 30  # sparse: read at memory speed, still seconds
        with open(big, "wb") as f:
            f.truncate(size)
        app, win = start(program, ["A", "big"], here, env)
        try:
            check("before Stop: the small file's row", copied_when(win, gnu("md5", here, ["A"])), gnu("md5", here, ["A"]))
            xdotool("key", "Escape")
            time.sleep(1)
            read = bytes_read(app.pid)
            time.sleep(1)
            check("Stop ends the reading", bytes_read(app.pid) - read < (64 << 20) and read < size, True)
            check("after Stop: the row done is kept", copied_when(win, gnu("md5", here, ["A"])), gnu("md5", here, ["A"]))
            check("the window stays", app.poll(), None)
        finally:
            end(app)
        os.remove(big)

        # Two files dragged onto the main window as a file manager drags them: the Files window.
        wm = shutil.which("openbox")
        if not os.path.exists(drag_source):
            skipped = "the drop needs the shared drag source, not found at " + drag_source
        elif not wm or subprocess.run(["/usr/bin/python3", "-c", "import gi"], capture_output=True).returncode:
            skipped = "the drop needs openbox and python3-gi (scripts/deps installs them)"
        else:
            manager = subprocess.Popen([wm], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # GTK 3's Gdk asked for first: where GTK 4's bindings are installed too, a bare import
            # of Gdk would load 4.0 and the tool's GTK 3 would then fail.
            source = subprocess.Popen(["/usr/bin/python3", "-c", DRAG_SOURCE, drag_source, os.path.join(here, "A"),
                                       os.path.join(here, "B")])
            app = subprocess.Popen([program], cwd=here, env=env)
            try:
                form = wait_for("the main window", lambda: window_of(app.pid, FORM_TITLE))
                time.sleep(0.5)
                drag(source.pid, form)
                win = wait_for("the Files window after the drop", lambda: window_of(app.pid, FILES_TITLE))
                xdotool("windowactivate", "--sync", win)
                expected = gnu("md5", here, ["A", "B"]).replace(b"  A\n", b"  %s/A\n" % here.encode()).replace(
                    b"  B\n", b"  %s/B\n" % here.encode())
                check("two files dropped on the main window: a Files window on both", copied_when(win, expected),
                      expected)
            finally:
                end(app)
                source.kill()
                source.wait()
                manager.kill()
                manager.wait()
    return check.result(skipped)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
