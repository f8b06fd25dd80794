#!/usr/bin/env python3
"""quorvelhash-cli in place of coreutils' checksum tools: one table of argument lists run by the real
md5sum, sha*sum, b2sum, cksum and sum and by quorvelhash-cli through the same name mapping as the
shims that run coreutils' own tests (md5sum ARGS is quorvelhash-cli -a md5 --untagged ARGS, cksum
ARGS is quorvelhash-cli -a crc --tag ARGS, sum -r is -a bsd ...). Standard output, standard error
(our name read as the tool's) and the exit status must be the same byte for byte, except for the
deliberate differences, each named in DELIBERATE and checked to be exactly that difference.

Usage: cksum_test.py PATH/TO/quorvelhash-cli
Exit status 77 (skipped) when a peer tool is missing and nothing failed."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = ""
TIMEOUT = 120
SUMS = {"md5sum": "md5", "sha1sum": "sha1", "sha224sum": "sha224", "sha256sum": "sha256", "sha384sum": "sha384",
        "sha512sum": "sha512", "b2sum": "blake2b"}

# The deliberate differences, by name: what differs, and how our result is checked to differ in
# that alone (as_peer_writes brings it to the peer's form, or it is compared with our own).
DELIBERATE = {
    "usage-status": "a usage error exits with 2 (README: \"Usage errors keep exit status 2\"), not 1",
    "usage-status-try": "a usage error exits with 2, and its message is followed by the line 'Try ... --help'",
    "open-message": "a file that cannot be opened is named by its full path in the program's one message form "
                    "(the window's too): 'Cannot open file \"/dir/NAME\". No such file or directory.' where "
                    "coreutils writes 'NAME: No such file or directory'",
    "w-no-algorithm": "cksum -c -w without -a: coreutils 9.1 names its default CRC in the warning of a line that is "
                      "no CRC line (cksum -c reads tagged lines of every algorithm); no algorithm is named here",
    "untagged-read": "cksum -c reads untagged lines too, their algorithm told by the digest's length, where "
                     "coreutils' cksum -c takes tagged lines only",
    "tag-check-refused": "cksum --tag -c is refused as md5sum --tag -c is (coreutils' cksum ignores --tag there)",
    "zero-check": "-c -z reads NUL-ended lines, which coreutils 9.1 refuses",
}


def shim(tool, args):
    """The quorvelhash-cli arguments that stand for TOOL ARGS."""
    checking = any(a in ("-c", "--check") or re.fullmatch(r"-[a-z]*c[a-z]*", a) for a in args)
    if tool in SUMS:
        return ["-a", SUMS[tool]] + ([] if checking else ["--untagged"]) + args
    if tool == "cksum":
        chosen = "-a" in args or any(a.startswith("--algorithm") for a in args)
        # cksum -c without -a reads the tagged lines of every algorithm, as -c does without -a.
        return ([] if chosen or checking else ["-a", "crc"]) + ([] if checking else ["--tag"]) + args
    if tool == "sum":
        return ["-a", "sysv" if "-s" in args else "bsd", "--tag"] + [a for a in args if a not in ("-r", "-s")]
    raise ValueError(tool)


# (tool and arguments, standard input (None: a line of text), deliberate difference or None).
# Files: FILES and the checksum files of setUpClass.
CASES = [
    # md5sum.pl, sha1sum.pl, sha*sum: the known answers, on standard input and on files.
    *[((tool,), data, None) for tool in SUMS for data in (b"", b"a", b"abc", b"message digest")],
    *[((tool, "alpha", "digits"), None, None) for tool in SUMS],
    *[((tool, "--tag", "abc", "-"), b"abc", None) for tool in SUMS],
    *[((tool, "-z", "abc", "back\\slash"), None, None) for tool in SUMS],
    ("md5sum", "back\\slash", "new\nline"), ("sha256sum", "--tag", "back\\slash", "new\nline"),
    ("md5sum", "-b", "abc"), ("md5sum", "-t", "abc"), ("md5sum", "--", "-"),
    ("b2sum", "-l", "128", "abc"), ("b2sum", "-l", "8", "--tag", "abc"), ("b2sum", "--length=256", "-"),
    # cksum.sh, cksum-a.sh: the default CRC and every -a, tagged and untagged.
    ("cksum",), ("cksum", "abc"), ("cksum", "empty", "abc", "alpha", "big"), ("cksum", "-", "abc"),
    ("cksum", "-z", "abc", "empty"), ("cksum", "new\nline"), ("cksum", "back\\slash"),
    *[("cksum", "-a", a, "empty", "abc", "big") for a in ("crc", "sysv", "bsd", "md5", "sha1", "sha224", "sha256",
                                                          "sha384", "sha512", "blake2b", "sm3")],
    *[("cksum", "-a", a) for a in ("crc", "sysv", "bsd")],
    *[("cksum", "-a", a, "-", "abc") for a in ("crc", "sysv", "bsd")],
    *[("cksum", "-a", a, "--untagged", "abc") for a in ("crc", "sysv", "bsd", "md5", "sha512", "sm3")],
    ("cksum", "-a", "bsd", "-z", "abc", "big"), ("cksum", "-a", "sysv", "--tag", "abc"),
    ("cksum", "-a", "blake2b", "-l", "256", "abc"), ("cksum", "-a", "blake2b", "-l", "8", "--untagged", "abc"),
    # sum.pl, sum-sysv.sh: the same sums as sum prints them.
    ("sum", "-r", "abc", "big"), ("sum", "-s", "abc", "big"), ("sum", "-r", "empty", "alpha"),
    ("sum", "-s", "empty", "alpha"),
]
CASES = [(c, None, None) if isinstance(c[0], str) else c for c in CASES]
CASES += [
    # cksum refuses -c with its own algorithms.
    *[(("cksum", "-a", a, "-c", "good.md5"), None, "usage-status-try") for a in ("crc", "sysv", "bsd")],
    (("cksum", "-a", "bsd", "--check", "good.md5"), None, "usage-status-try"),
    # md5sum.pl's checks: good, bad digest, no proper line, -w, --strict, --status, --quiet.
    (("md5sum", "-c", "good.md5"), None, None), (("cksum", "-c", "good.md5"), None, "untagged-read"),
    (("md5sum", "-c", "bad.md5"), None, None), (("md5sum", "-c", "--quiet", "bad.md5"), None, None),
    (("md5sum", "-c", "--status", "bad.md5"), None, None), (("md5sum", "-c", "junk.md5"), None, None),
    (("md5sum", "-c", "-w", "junk.md5"), None, None), (("md5sum", "-c", "-w", "mixed.md5"), None, None),
    (("md5sum", "-c", "--strict", "mixed.md5"), None, None), (("md5sum", "--check", "--warn", "mixed.md5"), None, None),
    (("sha1sum", "-c", "-w", "mixed.md5"), None, None), (("sha256sum", "-c", "-w", "junk.md5"), None, None),
    (("b2sum", "-c", "-w", "junk.md5"), None, None),
    (("cksum", "-a", "sm3", "-c", "-w", "junk.md5"), None, None),
    (("cksum", "-a", "sha512", "-c", "--warn", "junk.md5"), None, None),
    (("cksum", "-c", "tags.sum"), None, None), (("cksum", "-c", "--strict", "tags.sum"), None, None),
    (("cksum", "--tag", "-c", "tags.sum"), None, "tag-check-refused"),
    (("md5sum", "-c", "escaped.md5"), None, None), (("md5sum", "-c", "-"), b"", None),
    (("md5sum", "-c", "empty"), None, None), (("md5sum", "-c", "-z", "zero.md5"), None, "zero-check"),
    (("md5sum", "-c", "--ignore-missing", "missing.md5"), None, None),
    (("md5sum", "-c", "--ignore-missing", "allmissing.md5"), None, None),
    # The --tag-with--check message is md5sum's; the exit status is that of our usage errors.
    (("md5sum", "--tag", "-c", "good.md5"), None, "usage-status"),
    (("sha256sum", "-c", "--tag", "good.md5"), None, "usage-status"),
    # The missing-file message.
    (("md5sum", "-c", "missing.md5"), None, "open-message"), (("md5sum", "nowhere", "abc"), None, "open-message"),
    (("cksum", "nowhere"), None, "open-message"), (("cksum", "-a", "bsd", "abc", "nowhere"), None, "open-message"),
    (("cksum", "-c", "-w", "junk.md5"), None, "w-no-algorithm"),
]

FILES = {
    "empty": b"", "abc": b"abc", "alpha": b"abcdefghijklmnopqrstuvwxyz", "digits": b"1234567890" * 8,
    "big": bytes((i * 131 + 7) & 0xFF for i in range(300000)), "back\\slash": b"x", "new\nline": b"y",
}


class CoreutilsCasesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="quorvel-cksum-")
        cls.here = cls.dir.name
        for name, data in FILES.items():
            cls.write(name, data)
        md5 = lambda name: subprocess.run(["md5sum", name], cwd=cls.here, capture_output=True, check=True).stdout
        good = md5("abc") + md5("alpha")
        cls.write("good.md5", good)
        cls.write("bad.md5", good.replace(b"900150983cd24fb0d6963f7d28e17f72", b"900150983cd24fb0d6963f7d28e17f73"))
        cls.write("junk.md5", b"not a checksum line\n")
        cls.write("mixed.md5", b"junk one\n" + good + b"00  two blanks\n")
        cls.write("escaped.md5", subprocess.run(["md5sum", "back\\slash", "new\nline"], cwd=cls.here,
                                                capture_output=True, check=True).stdout)
        cls.write("zero.md5", subprocess.run(["md5sum", "-z", "abc", "new\nline"], cwd=cls.here,
                                             capture_output=True, check=True).stdout)
        cls.write("missing.md5", good + b"900150983cd24fb0d6963f7d28e17f72  nowhere\n")
        cls.write("allmissing.md5", b"900150983cd24fb0d6963f7d28e17f72  nowhere\n")
        tags = b"".join(subprocess.run(["cksum", "-a", a, "abc"], cwd=cls.here, capture_output=True,
                                       check=True).stdout for a in ("md5", "sha1", "sha256", "sha512", "blake2b"))
        cls.write("tags.sum", tags)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    @classmethod
    def write(cls, name, data):
        with open(os.path.join(cls.here, name), "wb") as f:
            f.write(data)

    def run_both(self, command, stdin):
        tool, args = command[0], list(command[1:])
        stdin = b"standard input\n" if stdin is None else stdin
        if shutil.which(tool) is None:
            raise unittest.SkipTest("%s is not installed" % tool)
        if "sm3" in args and subprocess.run(["cksum", "-a", "sm3", "/dev/null"], capture_output=True).returncode:
            raise unittest.SkipTest("this cksum has no sm3")
        theirs = subprocess.run([tool] + args, cwd=self.here, input=stdin, capture_output=True, timeout=TIMEOUT)
        ours = subprocess.run([CLI] + shim(tool, args), cwd=self.here, input=stdin, capture_output=True,
                              timeout=TIMEOUT)
        err = ours.stderr.replace(b"quorvelhash-cli", tool.encode())
        return (theirs.returncode, theirs.stdout, theirs.stderr), (ours.returncode, ours.stdout, err)

    def as_peer_writes(self, mark, ours):
        """Our result with the deliberate difference MARK undone."""
        code, out, err = ours
        if mark == "usage-status":
            self.assertEqual(code, 2)
            return 1, out, err
        if mark == "usage-status-try":
            self.assertEqual(code, 2)
            lines = err.splitlines(keepends=True)
            self.assertRegex(lines[-1], rb"^Try '[a-z0-9]+ --help' for more information\.\n$")
            return 1, out, b"".join(lines[:-1])
        if mark == "untagged-read":
            self.assertEqual(ours, (0, b"abc: OK\nalpha: OK\n", b""))
            return None
        if mark == "tag-check-refused":
            self.assertEqual(ours, (2, b"", b"cksum: the --tag option is meaningless when verifying checksums\n"
                                            b"Try 'cksum --help' for more information.\n"))
            return None
        if mark == "zero-check":
            self.assertEqual(ours, (0, b"abc: OK\n\\new\\nline: OK\n", b""))
            return None
        if mark == "open-message":
            here = re.escape(os.fsencode(self.here))
            err, count = re.subn(rb'Cannot open file "' + here + rb'/([^"]*)"\. ([^\n]*)\.\n', rb"\1: \2\n", err)
            self.assertGreater(count, 0, err)
            return code, out, err
        if mark == "w-no-algorithm":
            return code, out, err.replace(b"improperly formatted checksum line", b"improperly formatted CRC checksum line")
        raise ValueError(mark)

    def test_every_case_gives_what_the_tool_gives_but_for_the_deliberate_differences(self):
        same = deliberate = 0
        for command, stdin, mark in CASES:
            with self.subTest(command=command, stdin=stdin):
                theirs, ours = self.run_both(command, stdin)
                if mark is None:
                    self.assertEqual(ours, theirs)
                    same += 1
                else:
                    self.assertIn(mark, DELIBERATE)
                    self.assertNotEqual(ours, theirs, "%s: no longer differs (%s)" % (command, mark))
                    undone = self.as_peer_writes(mark, ours)
                    if undone is not None:
                        self.assertEqual(undone, theirs)
                    deliberate += 1
        print("\n%d cases: %d as the tool, %d deliberate differences" % (len(CASES), same, deliberate),
              file=sys.stderr)


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv[1])
    result = unittest.TextTestRunner(verbosity=1).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(CoreutilsCasesTest))
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped else 0)
