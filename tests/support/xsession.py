"""What the Python tests share: a list of named checks with ctest's exit statuses, and, for the
real-window tests, the X display driven through xdotool and read through xclip."""
import os
import subprocess

TIMEOUT = 30
FORM_TITLE = "^Quorvel's Hash tool - "
BOX_TITLE = "^quorvelhash$"
SKIPPED = 77  # ctest's SKIP_RETURN_CODE


class Checks:
    def __init__(self):
        self.count = 0
        self.failures = 0

    def __call__(self, what, actual, expected):
        self.count += 1
        if actual != expected:
            self.failures += 1
            print("FAIL: %s\n  expected %r\n  actual   %r" % (what, expected, actual))
        else:
            print("ok: " + what)

    def result(self, skipped=None):
        """The exit status: 1 on a failure; else 77 (ctest's SKIP_RETURN_CODE) when a part could
        not run here, so that it shows as skipped rather than passed; else 0."""
        print("%d passed, %d failed" % (self.count - self.failures, self.failures))
        if self.failures:
            return 1
        if skipped:
            print("SKIPPED: " + skipped)
            return SKIPPED
        return 0


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=TIMEOUT).stdout.strip()


def clipboard() -> bytes:
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=TIMEOUT)
    return result.stdout if result.returncode == 0 else b""


def set_clipboard(text: bytes):
    # xclip stays in the background to serve the text; it is ended when the display goes.
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text, timeout=TIMEOUT)


# The programs these tests start read every file through read(), not a mapping, so that bytes_read
# sees how far a run has got (mapped reading has tests of its own, in process and on the command line).
os.environ["QUORVEL_NO_MMAP"] = "1"


def bytes_read(pid):
    """What the process has read so far, from /proc/PID/io."""
    with open("/proc/%d/io" % pid) as f:
        return int(next(line for line in f if line.startswith("rchar:")).split()[1])


def holds_open(pid: int, path: bytes) -> bool:
    """Whether the process has the file open (False once the process is gone)."""
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except FileNotFoundError:
        return False
    for fd in fds:
        try:
            if os.readlink(os.fsencode("/proc/%d/fd/%s" % (pid, fd))) == path:
                return True
        except OSError:
            pass
    return False
