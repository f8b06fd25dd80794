#!/usr/bin/env python3
"""The real window on a real X display (run under xvfb-run), driven only through the keyboard as a
user would: type a path, Tab to "Hash", Space, Tab to "Copy Clip", Space; the listing is read back
from the clipboard and compared with values computed independently. Then a missing file: the error
box must appear with the program's title, and the memo must keep its listing.

Usage: xvfb-run -a window_test.py PATH/TO/quorvelhash PATH/TO/tests/data"""
import ctypes
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import oracle  # noqa: E402

TIMEOUT = 30


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=TIMEOUT).stdout.strip()


def clipboard() -> bytes:
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=TIMEOUT)
    return result.stdout if result.returncode == 0 else b""


def set_clipboard(text: bytes):
    # xclip stays in the background to serve the text; it is ended when the display goes.
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text, timeout=TIMEOUT)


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


def wait_for(what, predicate):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def window(name_pattern):
    return wait_for("window " + name_pattern,
                    lambda: xdotool("search", "--onlyvisible", "--name", name_pattern).split("\n")[0])


def main(program, data_dir):
    failures = []
    checks = []

    def check(what, actual, expected):
        checks.append(what)
        if actual != expected:
            failures.append(what)
            print("FAIL: %s\n  expected %r\n  actual   %r" % (what, expected, actual))
        else:
            print("ok: " + what)

    vectors = oracle.digest_vectors(data_dir)
    data = max(vectors, key=len)  # 300 bytes whose MD2 is known
    with tempfile.TemporaryDirectory(prefix="quorvel-e2e-") as here:
        path = os.path.join(here, "sample file.bin")
        with open(path, "wb") as f:
            f.write(data)
        app = subprocess.Popen([program], cwd=here)
        try:
            form = window("^Quorvel's Hash tool - ")
            xdotool("windowfocus", "--sync", form)
            time.sleep(0.3)
            xdotool("type", "--delay", "10", path)
            xdotool("key", "--delay", "50", "Tab", "Tab", "Tab", "space")
            time.sleep(1)
            xdotool("key", "--delay", "50", "Tab", "space")
            expected = b"".join(line + b"\r\n" for line in oracle.listing(os.fsencode(path), data, vectors[data][0]))
            listing = wait_for("the listing on the clipboard", lambda: clipboard() if clipboard().count(b"\r\n") == 8 else b"")
            check("the clipboard holds the listing", listing, expected)

            # A missing file: the error box, with the program's title; the memo keeps the listing.
            set_clipboard(b"sentinel")
            xdotool("key", "--delay", "50", "Tab", "ctrl+a")
            xdotool("type", "--delay", "10", path + ".missing")
            xdotool("key", "--delay", "50", "Tab", "Tab", "Tab", "space")
            box = window("^quorvelhash$")
            check("the error box has the program's title", xdotool("getwindowname", box), "quorvelhash")
            xdotool("windowfocus", "--sync", box)
            xdotool("key", "Return")
            wait_for("the error box to close", lambda: not xdotool("search", "--onlyvisible", "--name", "^quorvelhash$"))
            xdotool("windowfocus", "--sync", form)
            xdotool("key", "--delay", "50", "Tab", "space")
            kept = wait_for("the memo's text on the clipboard", lambda: clipboard() if clipboard() != b"sentinel" else b"")
            check("the memo kept the listing after the failure", kept, expected)
            check("the program is still running", app.poll(), None)

            close_window(form)
            check("closing the window ends the program cleanly", app.wait(timeout=TIMEOUT), 0)
        finally:
            if app.poll() is None:
                app.kill()
                app.wait()
    print("%d passed, %d failed" % (len(checks) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
