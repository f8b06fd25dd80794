#!/usr/bin/env python3
"""quorvelhash-cli in pipelines, beside coreutils: standard input and streams read once, whole lines
under xargs -P, writes that fail, and coreutils' options and line formats compared line for line and
exit status for exit status with the real md5sum, sha1sum, sha256sum and cksum.

Usage: pipeline_test.py PATH/TO/quorvelhash-cli
Exit status 77 (skipped) when a peer tool the tests need is missing and nothing failed."""
import base64
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

CLI = ""
TIMEOUT = 120
MD5 = hashlib.md5(b"abc").hexdigest()
SHA1 = hashlib.sha1(b"abc").hexdigest()
SHA256 = hashlib.sha256(b"abc").hexdigest()


def run(args, cwd, stdin=b"", prog=None):
    """Exit status, standard output and standard error, the program's name taken off the messages."""
    command = [CLI, *args] if prog is None else [prog, *args]
    if shutil.which(command[0]) is None:
        raise unittest.SkipTest("%s is not installed" % command[0])
    result = subprocess.run(command, cwd=cwd, input=stdin, capture_output=True, timeout=TIMEOUT)
    name = os.path.basename(command[0]).encode() + b": "
    err = b"".join(line[len(name):] if line.startswith(name) else line for line in result.stderr.splitlines(True))
    return result.returncode, result.stdout, err


class PipelineTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="quorvel-pipe-")
        self.here = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, data: bytes):
        path = os.path.join(os.fsencode(self.here), name if isinstance(name, bytes) else os.fsencode(name))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return name

    def same_as(self, ours, theirs, stdin=b"", compare_err=True):
        mine = run(ours, self.here, stdin)
        peer = run(theirs[1:], self.here, stdin, prog=theirs[0])
        if compare_err:
            self.assertEqual(mine, peer, (ours, theirs))
        else:
            self.assertEqual(mine[:2], peer[:2], (ours, theirs))

    # -- writing ---------------------------------------------------------------------------------

    def test_writing_options_give_the_lines_coreutils_gives(self):
        names = [self.write(n, b"abc" * i) for i, n in
                 enumerate([b"a", b"two\nlines", b"back\\slash", b"sp ace", b"caf\xe9"])]
        cases = [  # ours, theirs (the same names follow both)
            (["-a", "md5", "--untagged"], ["md5sum"]),
            (["-a", "md5", "--tag"], ["md5sum", "--tag"]),
            (["-a", "md5", "--untagged", "-b"], ["md5sum", "-b"]),
            (["-a", "sha1", "--untagged", "-t"], ["sha1sum", "-t"]),
            (["-a", "md5", "--untagged", "-z"], ["md5sum", "-z"]),
            (["-a", "md5", "--tag", "-z"], ["md5sum", "--tag", "-z"]),
            (["-a", "md5", "--tag", "-b"], ["md5sum", "--tag", "-b"]),
            (["-a", "sha2", "-l", "256", "--untagged", "--binary"], ["sha256sum", "--binary"]),
            (["-a", "sha2", "--length=224", "--tag"], ["cksum", "-a", "sha224"]),
            (["-a", "sha512", "--tag"], ["cksum", "-a", "sha512"]),
            (["-a", "sha384", "--untagged"], ["cksum", "-a", "sha384", "--untagged"]),
        ]
        for ours, theirs in cases:
            with self.subTest(ours):
                self.same_as(ours + ["--", *names], theirs + ["--", *names])

    def test_base64_digests_are_written_and_read_back(self):
        self.write("a", b"abc")
        for algorithm, digest in (("md5", hashlib.md5), ("sha1", hashlib.sha1), ("sha512", hashlib.sha512)):
            with self.subTest(algorithm):
                code, out, err = run(["-a", algorithm, "--base64", "a"], self.here)
                b64 = base64.b64encode(digest(b"abc").digest())
                tag = algorithm.upper().encode()
                self.assertEqual((code, out, err), (0, b"%s (a) = %s\n" % (tag, b64), b""))
                self.assertEqual(run(["-c"], self.here, stdin=out), (0, b"a: OK\n", b""))

    def test_standard_input_and_streams_as_coreutils_reads_them(self):
        self.write("a", b"abc")
        cases = [  # ours, theirs, standard input
            (["-a", "md5", "--untagged"], ["md5sum"], b"abc"),
            (["-a", "md5", "--untagged", "-"], ["md5sum", "-"], b"abc"),
            (["-a", "md5", "--untagged", "a", "-", "a"], ["md5sum", "a", "-", "a"], b"xyz"),
            (["-a", "sha256", "--tag", "/dev/stdin"], ["sha256sum", "--tag", "/dev/stdin"], b"abc" * 100000),
            (["-a", "sha1", "--untagged", "/dev/null"], ["sha1sum", "/dev/null"], b""),
            (["-a", "md5", "--tag", "-", "-"], ["md5sum", "--tag", "-", "-"], b"abc"),  # the second is empty
        ]
        for ours, theirs, stdin in cases:
            with self.subTest(ours):
                self.same_as(ours, theirs, stdin)

    def test_a_stream_is_read_once_for_every_algorithm_and_lists_what_a_file_lists(self):
        data = os.urandom(3 * 1024 * 1024 + 12345)
        self.write("big", data)
        fifo = os.path.join(self.here, "fifo")
        os.mkfifo(fifo)
        for jobs in ("1", "3"):
            with self.subTest(jobs=jobs):
                _, named, _ = run(["-j", jobs, "-a", "crc32,md2,md5,sha1,sha256", "big"], self.here)
                code, piped, err = run(["-j", jobs, "-a", "crc32,md2,md5,sha1,sha256"], self.here, stdin=data)
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(piped, named.replace(b"File name: big", b"File name: -"))
                # A named FIFO: opened when the writer comes, read to its end once.
                writer = subprocess.Popen(["sh", "-c", 'cat big > fifo'], cwd=self.here)
                code, fed, err = run(["-j", jobs, "-a", "crc32,md2,md5,sha1,sha256", "fifo"], self.here)
                writer.wait(TIMEOUT)
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(fed, named.replace(b"File name: big", b"File name: fifo"))
        self.assertIn(b"File size: %d bytes" % len(data), piped)
        self.assertIn(hashlib.sha256(data).hexdigest().upper().encode(), piped)
        # -r still passes a FIFO over.
        self.assertEqual(run(["-r", "-a", "md5", "--untagged", "."], self.here)[1],
                         b"%s  ./big\n" % hashlib.md5(data).hexdigest().encode())

    # -- whole lines, failing writes -------------------------------------------------------------

    def test_processes_sharing_a_pipe_never_tear_each_others_lines(self):
        names = []
        for i in range(240):
            names.append("f%03d_%s" % (i, "x" * 200))
            self.write(names[-1], b"%d" % i)
        listing = "\n".join(names).encode()
        result = subprocess.run(["xargs", "-P", "8", "-n", "15", CLI, "-j", "1", "-a", "md5", "--untagged"],
                                cwd=self.here, input=listing, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.split(b"\n")
        self.assertEqual(lines.pop(), b"")
        expected = {b"%s  %s" % (hashlib.md5(b"%d" % i).hexdigest().encode(), n.encode()) for i, n in enumerate(names)}
        self.assertEqual(set(lines), expected)
        self.assertEqual(len(lines), len(names))

    def test_a_failing_write_stops_at_once_and_a_broken_pipe_ends_quietly(self):
        self.write("a", b"abc")
        endless = subprocess.Popen(["yes", "%s  a" % MD5], stdout=subprocess.PIPE)
        try:
            with open("/dev/full", "wb") as full:
                result = subprocess.run([CLI, "-c"], cwd=self.here, stdin=endless.stdout, stdout=full,
                                        stderr=subprocess.PIPE, timeout=TIMEOUT)
        finally:
            endless.kill()
            endless.wait()
        self.assertEqual((result.returncode, result.stderr),
                         (1, b"quorvelhash-cli: cannot write the results: No space left on device\n"))
        closed = subprocess.run([CLI, "-a", "md5", "--tag", "a"], cwd=self.here, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=TIMEOUT, preexec_fn=lambda: os.close(1))
        self.assertEqual((closed.returncode, closed.stderr),
                         (1, b"quorvelhash-cli: cannot write the checksums: Bad file descriptor\n"))
        # Whoever reads goes away after one line: the end is SIGPIPE's, with nothing said.
        reader = subprocess.run(["sh", "-c", 'yes "%s  a" | head -n 100000 | "$0" -c | head -n 1' % MD5, CLI],
                                cwd=self.here, capture_output=True, timeout=TIMEOUT)
        self.assertEqual((reader.stdout, reader.stderr), (b"a: OK\n", b""))

    def test_help_and_version_that_cannot_be_written_fail_as_coreutils(self):
        window = os.path.join(os.path.dirname(CLI), "quorvelhash")
        for program in [CLI] + ([window] if os.path.exists(window) else []):
            for option in ("--help", "--version"):
                with self.subTest(program=program, option=option):
                    with open("/dev/full", "wb") as full:
                        result = subprocess.run([program, option], stdout=full, stderr=subprocess.PIPE,
                                                timeout=TIMEOUT)
                    self.assertEqual((result.returncode, result.stderr), (1, b"%s: write error: No space left on device\n"
                                                                         % os.path.basename(program).encode()))
        with open("/dev/full", "wb") as full:
            peer = subprocess.run(["sha256sum", "--help"], stdout=full, stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.assertEqual(peer.returncode, 1)
        self.assertTrue(peer.stderr.startswith(b"sha256sum: write error"), peer.stderr)

    def test_the_file_standard_output_writes_is_not_listed_by_the_walk(self):
        self.write("a", b"abc")
        self.write("sub/b", b"abc")
        with open(os.path.join(self.here, "sub", "SHA256SUMS"), "wb") as out:
            result = subprocess.run([CLI, "-a", "sha256", "--format", "gnu", "-r", "."], cwd=self.here, stdout=out,
                                    stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        with open(os.path.join(self.here, "sub", "SHA256SUMS"), "rb") as written:
            self.assertEqual(written.read(), b"%s  ./a\n%s  ./sub/b\n" % ((SHA256.encode(),) * 2))
        # Named, it is hashed as coreutils hashes it: what it holds when it is read.
        with open(os.path.join(self.here, "SUMS"), "wb") as out:
            subprocess.run([CLI, "-a", "sha256", "--format", "gnu", "SUMS"], cwd=self.here, stdout=out, timeout=TIMEOUT)
        self.assertEqual(run(["-c", "SUMS"], self.here), run(["-c", "SUMS"], self.here, prog="sha256sum"))

    def test_a_fifo_waits_for_its_writer_as_sha256sum_does(self):
        self.write("a", b"abc")
        fifo = os.path.join(self.here, "fifo")
        os.mkfifo(fifo)
        cases = [  # arguments, what the writer writes
            (["-c", "fifo"], b"%s  a\n" % SHA256.encode()),
            (["fifo"], b"abc"),
        ]
        for args, data in cases:
            results = []
            for command in ([CLI, *args] if args[0] == "-c" else [CLI, "-a", "sha256", "--untagged", *args],
                            ["sha256sum", *args]):
                with self.subTest(command=command):
                    proc = subprocess.Popen(command, cwd=self.here, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    time.sleep(0.3)  # the reader is there first, and waits
                    self.assertIsNone(proc.poll())
                    with open(fifo, "wb") as writer:
                        writer.write(data)
                    out, err = proc.communicate(timeout=TIMEOUT)
                    results.append((proc.returncode, out, err.replace(b"sha256sum: ", b"quorvelhash-cli: ")))
            self.assertEqual(results[0], results[1], args)
            self.assertEqual(results[0][0], 0)

    # -- checking --------------------------------------------------------------------------------

    def test_checking_line_formats_and_options_as_coreutils(self):
        self.write("a", b"abc")
        self.write("it's", b"abc")
        sha1 = SHA1
        files = {  # checksum file name: its content
            "openssl": b"MD5(a)= %s\nMD5 (a)= %s\nMD5(a) = %s\n" % ((MD5.encode(),) * 3),
            # md5 -r's lines: the first settles it, and a marker is then the start of a name.
            "bsd-r": b"%s a\n%s\ta\n%s *a\n %s  a\n" % ((MD5.encode(),) * 4),
            "gnu": b"%s  a\n%s a\n" % ((MD5.encode(),) * 2),
            "mixed": b"MD5 (a) = %s\nSHA1 (a) = %s\n%s  a\nbad line\n%s  a\n" % (
                MD5.encode(), sha1.encode(), MD5.encode(), sha1.encode()),
            "failing": b"%s  a\n%s  it's\n" % (MD5.encode(), b"0" * 32),
            "sp ace": b"no checksum here\n",
            "it's": b"%s  a\n" % MD5.encode(),
            "ctl\x01": b"x\n",
        }
        for name, content in files.items():
            self.write(name, content)
        cases = [  # ours, theirs
            (["-c", "openssl"], ["md5sum", "-c", "openssl"]),
            (["-c", "bsd-r"], ["md5sum", "-c", "bsd-r"], False),
            (["-c", "gnu"], ["md5sum", "-c", "gnu"]),
            (["-c", "-w", "-a", "md5", "mixed"], ["md5sum", "-c", "-w", "mixed"]),
            (["-c", "--warn", "-a", "sha1", "mixed"], ["sha1sum", "-c", "--warn", "mixed"]),
            (["-c", "-a", "md5", "mixed"], ["cksum", "-a", "md5", "-c", "mixed"]),
            (["-c", "--strict", "-a", "md5", "mixed"], ["md5sum", "-c", "--strict", "mixed"]),
            (["-c", "--quiet", "failing"], ["md5sum", "-c", "--quiet", "failing"]),
            (["-c", "--status", "failing"], ["md5sum", "-c", "--status", "failing"]),
            (["-c", "sp ace", "it's", "ctl\x01"], ["md5sum", "-c", "sp ace", "it's", "ctl\x01"]),
            (["-c", "-w", "--algorithms=md5", "sp ace"], ["md5sum", "-c", "-w", "sp ace"]),
        ]
        for ours, theirs, *err in cases:
            with self.subTest(ours):
                self.same_as(ours, theirs, compare_err=err == [])
        # Standard input named in a checksum file (twice: the second reading finds its end), and a
        # checksum file read from it.
        empty = hashlib.md5(b"").hexdigest().encode()
        self.write("stdin-listed", b"%s  -\n%s  -\n%s  a\n" % (MD5.encode(), empty, MD5.encode()))
        self.same_as(["-c", "stdin-listed"], ["md5sum", "-c", "stdin-listed"], stdin=b"abc")
        self.same_as(["-c", "-"], ["md5sum", "-c", "-"], stdin=b"%s  -\n" % MD5.encode())
        self.same_as(["-c"], ["md5sum", "-c"], stdin=b"%s  a\n" % MD5.encode())

    def test_zero_ended_lines_are_checked(self):
        self.write("two\nlines", b"abc")
        _, written, _ = run(["-a", "md5", "--untagged", "-z", "two\nlines"], self.here)
        self.assertEqual(written, b"%s  two\nlines\0" % MD5.encode())
        self.assertEqual(run(["-c", "-z"], self.here, stdin=written + b"SHA1 (two\nlines) = %s\0" % SHA1.encode()),
                         (0, b"\\two\\nlines: OK\n\\two\\nlines: OK\n", b""))

    def test_names_are_looked_for_in_the_current_folder_first(self):
        self.write("a", b"abc")
        self.write("rt/a", b"something else")
        self.write("SUMS", b"%s  a\n" % MD5.encode())
        here = os.path.join(self.here, "rt")
        self.assertEqual(run(["-c", "../SUMS"], here), run(["-c", "../SUMS"], here, prog="md5sum"))
        self.assertEqual(run(["-c", "../SUMS"], here)[1], b"a: FAILED\n")
        os.remove(os.path.join(here, "a"))
        self.assertEqual(run(["-c", "../SUMS"], here), (0, b"a: OK\n", b""))  # found beside the checksum file


if __name__ == "__main__":
    CLI = os.path.abspath(sys.argv[1])
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(PipelineTest))
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped else 0)
