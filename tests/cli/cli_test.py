#!/usr/bin/env python3
"""quorvelhash-cli run as a user runs it: listings compared with independently computed values,
subsets, exit codes, error messages, and names that are not UTF-8.

Usage: cli_test.py PATH/TO/quorvelhash-cli PATH/TO/tests/data"""
import os
import random
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import oracle  # noqa: E402

CLI = ""
DATA = ""


def run(*args, cwd=None):
    result = subprocess.run([CLI, *args], cwd=cwd, capture_output=True, timeout=120)
    return result.returncode, result.stdout, result.stderr


class CliTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="quorvel-cli-")
        self.here = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data: bytes) -> bytes:
        path = os.path.join(os.fsencode(self.here), name if isinstance(name, bytes) else os.fsencode(name))
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_lists_every_file_with_the_values_of_independent_implementations(self):
        vectors = oracle.digest_vectors(DATA)
        inputs = [d for d in vectors if len(d) in (0, 1, 15, 16, 17, 55, 56, 63, 64, 65, 300)]
        names, expected = [], []
        for i, data in enumerate(inputs):
            name = b"in%03d.bin" % len(data)
            self.write(name, data)
            names.append(name)
            expected.append(b"\n".join(oracle.listing(name, data, vectors[data][0])) + b"\n")
        code, out, err = run(*names, cwd=self.here)
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(out, b"\n".join(expected))

    def test_a_larger_random_file_agrees_with_the_oracles(self):
        data = random.Random(4).randbytes(3 * 1024 * 1024 + 77)
        path = self.write("random.bin", data)
        code, out, _ = run("--algorithms", "crc16,crc32,md4,md5,sha1", path)
        self.assertEqual(code, 0)
        lines = oracle.listing(path, data, "")
        del lines[4]  # no MD2 oracle
        self.assertEqual(out.splitlines(), lines)

    def test_a_subset_lists_its_algorithms_in_report_order(self):
        self.write("abc.txt", b"abc")
        for args, lines in (
            (["-a", "sha1,crc16"], [b"CRC16: 9738", b"SHA-1: A9993E364706816ABA3E25717850C26C9CD0D89D"]),
            (["--algorithms=md2"], [b"MD2: DA853B0D3F88D99B30283A69E6DED6BB"]),
            (["-amd5,md5"], [b"MD5: 900150983CD24FB0D6963F7D28E17F72"]),
        ):
            code, out, _ = run(*args, "abc.txt", cwd=self.here)
            self.assertEqual(code, 0, args)
            self.assertEqual(out.splitlines(), [b"File name: abc.txt", b"File size: 3 bytes"] + lines, args)

    def test_files_that_cannot_be_listed_fail_with_the_windows_messages_and_the_rest_are_listed(self):
        self.write("abc.txt", b"abc")
        os.mkdir(os.path.join(self.here, "folder"))
        os.mkfifo(os.path.join(self.here, "pipe"))
        code, out, err = run("missing", "abc.txt", "folder", "pipe", "/dev/null", "", cwd=self.here)
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines()[:2], [b"File name: abc.txt", b"File size: 3 bytes"])
        self.assertEqual(len(out.splitlines()), 8)
        here = os.fsencode(self.here)
        self.assertEqual(err.splitlines(), [
            b'quorvelhash-cli: Cannot open file "' + here + b'/missing". No such file or directory.',
            b'quorvelhash-cli: Cannot open file "' + here + b'/folder". Is a directory.',
            b'quorvelhash-cli: Cannot open file "' + here + b'/pipe". Is a named pipe (FIFO), not a regular file.',
            b'quorvelhash-cli: Cannot open file "/dev/null". Is a character device, not a regular file.',
            b'quorvelhash-cli: Cannot open file "". No such file or directory.',
        ])

    def test_usage_errors_exit_with_2(self):
        for args in ([], ["-x", "f"], ["--algorithms"], ["-a", "md5,sha2", "f"], ["-a", "", "f"]):
            code, out, err = run(*args)
            self.assertEqual(code, 2, args)
            self.assertEqual(out, b"", args)
            self.assertIn(b"Try 'quorvelhash-cli --help'", err, args)
        code, out, _ = run("--help")
        self.assertEqual(code, 0)
        self.assertTrue(out.startswith(b"Usage: quorvelhash-cli [OPTION]... FILE..."))
        self.assertEqual(run("--version")[:2], (0, b"quorvelhash-cli 1.0.0\n"))

    def test_names_are_bytes_and_listed_back_as_given(self):
        for name in (b"caf\xe9 \xff.bin", "naïve €.txt".encode(), b"-a", b'"quoted" name'):
            self.write(name, b"abc")
            code, out, err = run("--", name, cwd=self.here)
            self.assertEqual((code, err), (0, b""), name)
            self.assertEqual(out.splitlines()[0], b"File name: " + name)
        self.write(b"two\nlines", b"abc")
        code, out, _ = run(b"two\nlines", cwd=self.here)
        self.assertEqual(out.splitlines()[0], b"File name: two\\nlines")
        self.assertEqual(len(out.splitlines()), 8)


if __name__ == "__main__":
    CLI, DATA = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
