#!/usr/bin/env python3
"""The window as the desktop starts it, on a real X display without a window manager (run under
xvfb-run): --help and --version with no display at all; "Open With" (quorvelhash FILE) hashing at
once, a name that is not UTF-8 included, its errors in the usual box; Escape cancelling the
progress dialog although no window manager gave it the focus.

Nothing waits a fixed time: every step polls for what it waits for (a window, the clipboard's
text) up to a deadline. Without xdotool or xclip the test reports itself skipped (exit status 77).

Usage: xvfb-run -a desktop_test.py PATH/TO/quorvelhash PATH/TO/tests/data"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import oracle  # noqa: E402
from xsession import (BOX_TITLE, FORM_TITLE, SKIPPED, TIMEOUT, Checks, bytes_read, clipboard,  # noqa: E402
                      set_clipboard, xdotool)

DESIGN_WIDTH = 521  # the form's client width at the design font; every place scales with it
COPY_CLIP = (467, 172)  # the middle of "Copy Clip" at the design font
MEMO = (300, 200)  # a place in the memo below the listing


def poll(predicate, timeout=TIMEOUT):
    """The first true value of predicate() within the deadline, else its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.1)


def windows(pattern, pid):
    """The visible windows of process pid whose name matches, oldest first (X hands out a client's
    window ids in rising order, so the form comes before any dialog over it)."""
    found = xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", pattern)
    return sorted(int(w) for w in found.split())


class Window:
    """The program started with arguments, as a file manager starts it."""

    def __init__(self, program, args, cwd):
        self.app = subprocess.Popen([program, *args], cwd=cwd)
        found = poll(lambda: windows(FORM_TITLE, self.app.pid))
        if not found:
            raise AssertionError("the window did not appear")
        self.form = found[0]

    def scale(self):
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", str(self.form)).split())
        return int(geometry["WIDTH"]) / DESIGN_WIDTH

    def click_copy_clip(self):
        """Clicks "Copy Clip" with the mouse; while a command runs the click is swallowed."""
        scale = self.scale()
        xdotool("mousemove", "--window", str(self.form), str(round(COPY_CLIP[0] * scale)),
                str(round(COPY_CLIP[1] * scale)), "click", "1")

    def memo(self, expected: bytes) -> bytes:
        """The memo's text through "Copy Clip", clicked until it gives `expected` (a command may
        still be running) or the deadline passes; returns the last text seen."""
        def attempt():
            set_clipboard(b"sentinel")
            self.click_copy_clip()
            text = poll(lambda: [clipboard()] if clipboard() != b"sentinel" else [], timeout=1)
            return text and text[0] == expected and text
        found = poll(attempt)
        return found[0] if found else clipboard()

    def compare_with_clipboard(self, text: bytes) -> bytes:
        """Puts text on the clipboard, picks "Compare with Clipboard" from the memo's context menu
        (the last but one item, above "Compare with File…") and returns the message box's title and
        text; the box is closed."""
        set_clipboard(text)
        scale = self.scale()
        xdotool("mousemove", "--window", str(self.form), str(round(MEMO[0] * scale)), str(round(MEMO[1] * scale)),
                "click", "3")
        menu = poll(lambda: [w for w in xdotool("search", "--all", "--onlyvisible", "--pid", str(self.app.pid),
                                                "--classname", ".").split() if int(w) != self.form])
        if not menu:
            return b"no context menu"
        xdotool("key", "--delay", "50", "Up", "Up", "Return")
        return self.error_box()

    def copy_selection(self) -> bytes:
        """What Ctrl+C copies from the focused control: the memo's selection after a match."""
        xdotool("windowfocus", "--sync", str(self.form))
        set_clipboard(b"sentinel")
        xdotool("key", "ctrl+c")
        return poll(lambda: clipboard() if clipboard() != b"sentinel" else b"", timeout=5)

    def error_box(self) -> bytes:
        """The error box's title and text, copied with Ctrl+C; the box is closed."""
        box = poll(lambda: windows(BOX_TITLE, self.app.pid))
        if not box:
            return b"no error box"
        xdotool("windowfocus", "--sync", str(box[0]))
        set_clipboard(b"sentinel")
        xdotool("key", "ctrl+c")
        copied = poll(lambda: clipboard() if clipboard() != b"sentinel" else b"")
        xdotool("key", "Return")
        poll(lambda: not windows(BOX_TITLE, self.app.pid))
        lines = copied.split(b"\n")
        return lines[1] + b": " + lines[3] if len(lines) > 3 else copied

    def end(self):
        if self.app.poll() is None:
            self.app.kill()
        self.app.wait()


def without_display():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return env


def main(program, data_dir):
    missing = [tool for tool in ("xdotool", "xclip") if shutil.which(tool) is None]
    if missing or not os.environ.get("DISPLAY"):
        print("SKIPPED: needs an X display, xdotool and xclip; missing: %s" % (missing or "the display"))
        return SKIPPED
    check = Checks()
    vectors = oracle.digest_vectors(data_dir)
    data = max(vectors, key=len)  # 300 bytes whose MD2 is known

    # Without a display: answered before the window system is asked for. With one: the usage
    # errors, after Qt has taken out its own options.
    for args, env, status, out, err in [
        (["--help"], without_display(), 0, b"Usage: quorvelhash [OPTION]... [FILE]\n", b""),
        (["-platform", "xcb", "--version"], without_display(), 0, b"quorvelhash 1.0.0\n", b""),
        (["--bogus"], os.environ, 2, b"", b"quorvelhash: unknown option '--bogus'\n"),
        (["--files", "a", "--check"], os.environ, 2, b"",
         b"quorvelhash: --check, --create and --files cannot go together: '--check'\n"),
    ]:
        result = subprocess.run([program, *args], env=env, capture_output=True, timeout=TIMEOUT)
        check("%s: status, output and message" % args,
              (result.returncode, result.stdout[:len(out)], err in result.stderr), (status, out, True))

    with tempfile.TemporaryDirectory(prefix="quorvel-desktop-") as here:
        # Escape, with no window manager to give the progress dialog the focus and the pointer
        # away from every window: the keys reach the dialog only if it took the focus itself.
        big = os.path.join(here, "big.bin")
        size = 128 << 20  # MD2 alone takes seconds
        with open(big, "wb") as f:
            f.truncate(size)
        xdotool("mousemove", "--sync", "2000", "2000")
        app = Window(program, ["big.bin"], here)
        try:
            dialog = poll(lambda: [w for w in windows(FORM_TITLE, app.app.pid) if w != app.form])
            check("the progress dialog appears", bool(dialog), True)
            check("the progress dialog takes the keyboard focus",
                  poll(lambda: xdotool("getwindowfocus") == str(dialog[0]), timeout=10), True)
            xdotool("key", "Escape")
            gone = poll(lambda: dialog[0] not in windows(FORM_TITLE, app.app.pid))
            check("Escape closes the progress dialog", gone, True)
            check("the passes stopped before the end", bytes_read(app.app.pid) < 6 * size, True)
            check("the memo stays empty", app.memo(b""), b"")
            check("the window is still there", app.app.poll(), None)
        finally:
            app.end()

        # Open With: the name as the file manager gives it (bytes, here not UTF-8, with a byte that
        # terminals take for a C1 control character), Qt's own options before it.
        name = b"csi\x9b2J sample.bin"
        with open(os.path.join(os.fsencode(here), name), "wb") as f:
            f.write(data)
        expected = b"".join(line + b"\r\n" for line in oracle.listing(b"csi\\x9B2J sample.bin", data,
                                                                       vectors[data][0]))
        app = Window(program, ["-style", "Fusion", name], here)
        try:
            check("quorvelhash FILE lists FILE at once", app.memo(expected), expected)

            # The memo's context menu compares the clipboard with the report's values: the name in
            # a checksum line is not compared, and the memo's text does not change.
            shown = b'"csi\\x9B2J sample.bin"'
            crc32, md4, md5, sha1 = oracle.crc32(data), oracle.md4(data), oracle.md5(data), oracle.sha1(data)
            for clip, message, selected in [
                (b" ".join(md5[i:i + 8].lower().encode() for i in range(0, 32, 8)) + b"\n",
                 b"The clipboard holds the MD5 of %s." % shown, b"MD5: " + md5.encode()),
                (b"%s  other name.bin" % sha1.lower().encode(),
                 b"The clipboard holds the SHA-1 of %s." % shown, b"SHA-1: " + sha1.encode()),
                (b"MD4 (x) = " + md4.encode(), b"The clipboard holds the MD4 of %s." % shown, b"MD4: " + md4.encode()),
                (b"; made by hand\r\nx.bin " + crc32.encode() + b"\r\n",
                 b"The clipboard holds the CRC32 of %s." % shown, b"CRC32: " + crc32.encode()),
                (md5[:-1].encode() + b"0", b"The clipboard's digest %s0 is not the MD5, MD4, MD2 or XXH128 of %s."
                 % (md5[:-1].encode(), shown), None),
                (b"hello", b"The clipboard holds no checksum to compare: copy a digest in hexadecimal (CRC16, "
                 b"CRC32, MD2, MD4, MD5, SHA-1, SHA-224, SHA-256, SHA-384, SHA-512, SHA3-224, SHA3-256, SHA3-384, "
                 b"SHA3-512, CRC32C, BLAKE3, BLAKE2b, SM3, XXH3, XXH128, XXH64 or XXH32) or one line of a checksum "
                 b"file.", None),
                # SHA-2, computed on demand from the file: no line of the listing to select
                (b"%s  other name.bin\n" % hashlib.sha256(data).hexdigest().encode(),
                 b"The clipboard holds the SHA-256 of %s." % shown, None),
                (b"SHA512 (x) = " + b"0" * 128, b"The clipboard's digest %s is not the SHA-512 of %s."
                 % (b"0" * 128, shown), None),
            ]:
                check("compare %r: the message" % clip, app.compare_with_clipboard(clip), b"quorvelhash: " + message)
                if selected:
                    check("compare %r: the line is selected" % clip, app.copy_selection(), selected)
            check("comparing leaves the memo's text as it was", app.memo(expected), expected)
            # A SHA-2 digest is computed from the file when asked for: its errors are the usual ones.
            os.remove(os.path.join(os.fsencode(here), name))
            sha256 = hashlib.sha256(data).hexdigest().encode()
            check("compare SHA-256 with the file gone", app.compare_with_clipboard(sha256),
                  b'quorvelhash: Cannot open file "%s/csi\\x9B2J sample.bin". No such file or directory.'
                  % os.fsencode(here))
        finally:
            app.end()

        app = Window(program, ["--", b"gone\x85"], here)
        try:
            check("quorvelhash MISSING shows the error box", app.error_box(),
                  b'quorvelhash: Cannot open file "%s/gone\\x85". No such file or directory.' % os.fsencode(here))
            check("the memo stays empty after the error", app.memo(b""), b"")
            check("compare with no report yet", app.compare_with_clipboard(oracle.md5(data).encode()),
                  b"quorvelhash: There is no report to compare the clipboard with yet: hash a file first.")
        finally:
            app.end()

    print("%s" % ("FAILED" if check.failures else "all passed"))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
