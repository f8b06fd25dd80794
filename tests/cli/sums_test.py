#!/usr/bin/env python3
"""quorvelhash-cli writing and checking checksum files: round trips through md5sum, sha1sum,
cksum, rhash and xxhsum in both directions, the check's report, options and exit status beside what
coreutils does, --expect, --recursive, many files at once, and bad checksum files.

Usage: sums_test.py PATH/TO/quorvelhash-cli
Exit status 77 (skipped) when a peer tool the tests need is missing and nothing failed."""
import hashlib
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
import zlib

CLI = ""
TIMEOUT = 120
ABC = {  # the values of b"abc"
    "crc16": "9738", "crc32": "352441c2", "md2": "da853b0d3f88d99b30283a69e6ded6bb",
    "md4": "a448017aaf21d8525fc10ae87aa6729d", "md5": "900150983cd24fb0d6963f7d28e17f72",
    "sha1": "a9993e364706816aba3e25717850c26c9cd0d89d",
}


def run(*args, cwd=None, stdin=None, prefix=(), env=None):
    result = subprocess.run([*prefix, CLI, *args], cwd=cwd, input=stdin, capture_output=True, timeout=TIMEOUT,
                            env=None if env is None else {**os.environ, **env})
    return result.returncode, result.stdout, result.stderr


def peer(*args, cwd=None):
    if shutil.which(args[0]) is None:
        raise unittest.SkipTest("%s is not installed" % args[0])
    result = subprocess.run(args, cwd=cwd, capture_output=True, timeout=TIMEOUT)
    return result.returncode, result.stdout, result.stderr


def cksum_has(algorithm):
    """coreutils before 9.2 may lack SM3 in cksum."""
    peer("cksum", "-a", algorithm, "/dev/null")
    if subprocess.run(["cksum", "-a", algorithm, "/dev/null"], capture_output=True).returncode != 0:
        raise unittest.SkipTest("this cksum has no %s" % algorithm)


def err_lines(*messages):
    return b"".join(b"quorvelhash-cli: " + m + b"\n" for m in messages)


class SumsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="quorvel-sums-")
        self.here = self.dir.name
        self.hereb = os.fsencode(self.here)

    def tearDown(self):
        subprocess.run(["chmod", "-R", "u+rwx", self.here], check=False)
        self.dir.cleanup()

    def write(self, name, data: bytes) -> bytes:
        name = name if isinstance(name, bytes) else os.fsencode(name)
        path = os.path.join(self.hereb, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return name

    def files(self):
        """Names that test the formats: blanks at either end, quotes, parentheses, non-UTF-8 bytes,
        and names of the length of a digest."""
        names = [b"abc.txt", b" lead and trail ", b"it's (1) = x", "naïve €".encode(), b"caf\xe9",
                 b"d" * 32, b"e" * 40, b"sub/in folder"]
        for i, name in enumerate(names):
            self.write(name, b"abc" * i)
        return names

    # -- writing, read by the real tools ------------------------------------------------------

    def test_written_files_are_byte_for_byte_those_of_the_real_tools(self):
        names = self.files() + [self.write(b"back\\slash", b"x"), self.write(b"two\nlines", b"y")]
        for ours, theirs in (
            (["-a", "md5", "--format", "gnu"], ["md5sum"]),
            (["-a", "sha1", "--format=gnu"], ["sha1sum"]),
            (["-a", "md5", "--format", "bsd"], ["cksum", "-a", "md5", "--tag"]),
            (["-a", "sha1", "--format", "bsd"], ["cksum", "-a", "sha1", "--tag"]),
            (["-a", "sha224", "--format", "gnu"], ["sha224sum"]),
            (["-a", "sha256", "--format", "gnu"], ["sha256sum"]),
            (["-a", "sha384", "--format", "gnu"], ["sha384sum"]),
            (["-a", "sha512", "--format", "gnu"], ["sha512sum"]),
            (["-a", "sha256", "--format", "gnu"], ["cksum", "-a", "sha256", "--untagged"]),
            (["-a", "sha224", "--format", "bsd"], ["cksum", "-a", "sha224"]),
            (["-a", "sha384", "--format", "bsd"], ["cksum", "-a", "sha384", "--tag"]),
            (["-a", "sha512", "--format", "bsd"], ["cksum", "-a", "sha512"]),
            (["-a", "blake2b", "--format", "gnu"], ["b2sum"]),
            (["-a", "blake2b", "-l", "256", "--format", "gnu"], ["b2sum", "-l", "256"]),
            (["-a", "blake2b", "--length=8", "--format", "bsd"], ["b2sum", "-l", "8", "--tag"]),
            (["-a", "blake2b", "--format", "bsd"], ["cksum", "-a", "blake2b"]),
            (["-a", "sm3", "--format", "bsd"], ["cksum", "-a", "sm3"]),
            (["-a", "sm3", "--format", "gnu"], ["cksum", "-a", "sm3", "--untagged"]),
        ):
            with self.subTest(ours):
                if "sm3" in theirs:
                    cksum_has("sm3")
                expected = peer(*theirs, "--", *names, cwd=self.here)
                self.assertEqual(expected[0], 0)
                self.assertEqual(run(*ours, "--", *names, cwd=self.here), (0, expected[1], b""))

    def test_what_we_write_the_real_tools_check_and_so_do_we(self):
        names = self.files()
        # RHash drops the blanks at either end of a name: those it cannot check.
        rhash_names = [n for n in names if n == n.strip()]
        cases = [  # our options, the file, the peer's check
            (["-a", "md5", "--format", "gnu"], "sums.md5", ["md5sum", "-c", "--strict"]),
            (["-a", "sha1", "--format", "gnu"], "sums.sha1", ["sha1sum", "-c", "--strict"]),
            (["-a", "md5,sha1", "--format", "bsd"], "tags", ["cksum", "-c", "--strict"]),
            (["-a", "sha224", "--format", "gnu"], "SHA224SUMS", ["sha224sum", "-c", "--strict"]),
            (["-a", "sha256", "--format", "gnu"], "SHA256SUMS", ["sha256sum", "-c", "--strict"]),
            (["-a", "sha384", "--format", "gnu"], "SHA384SUMS", ["sha384sum", "-c", "--strict"]),
            (["-a", "sha512", "--format", "gnu"], "SHA512SUMS", ["sha512sum", "-c", "--strict"]),
            (["-a", "sha224,sha256,sha384,sha512", "--format", "bsd"], "sha2.tags", ["cksum", "-c", "--strict"]),
            (["-a", "crc32,md4,md5,sha1", "--format", "bsd"], "tags.rhash", ["rhash", "-c"]),
            (["--format", "sfv"], "files.sfv", ["rhash", "-c"]),
            (["-a", "blake2b", "--format", "gnu"], "sums.b2", ["b2sum", "-c", "--strict"]),
            (["-a", "blake2b", "-l", "256", "--format", "gnu"], "sums256.b2", ["b2sum", "-c", "--strict"]),
            (["-a", "blake2b", "-l", "160", "--format", "bsd"], "b2.tags", ["b2sum", "-c", "--strict"]),
            (["-a", "sha512,blake2b,sm3", "--format", "bsd"], "more.tags", ["cksum", "-c", "--strict"]),
        ]
        for args, listfile, check in cases:
            with self.subTest(listfile):
                listed = rhash_names if check[0] == "rhash" else names
                code, out, err = run(*args, "--", *listed, cwd=self.here)
                self.assertEqual((code, err), (0, b""))
                self.write(listfile, out)
                code, _, err = peer(*check, listfile, cwd=self.here)
                self.assertEqual(code, 0, err)
                code, out, err = run("-c", listfile, cwd=self.here)
                self.assertEqual((code, err), (0, b""))
                per_file = len(out.splitlines()) // len(listed)
                self.assertEqual(out, b"".join(n + b": OK\n" for n in listed for _ in range(per_file)))
        # One changed byte: both fail it.
        self.write(names[0], b"abd")
        for listfile, check in (("sums.md5", ["md5sum", "-c"]), ("files.sfv", ["rhash", "-c"])):
            self.assertNotEqual(peer(*check, listfile, cwd=self.here)[0], 0)
            code, out, err = run("-c", listfile, cwd=self.here)
            self.assertEqual(code, 1)
            self.assertIn(b"abc.txt: FAILED\n", out)
            self.assertIn(b"WARNING: 1 computed checksum did NOT match", err)

    def test_b2sum_with_a_length_and_untagged_lines_are_read_as_b2sum_reads_them(self):
        names = self.files()
        # Untagged 256-bit digests in a file of any name: BLAKE2b's with -l 256, SHA-256's without.
        code, out, _ = peer("b2sum", "-l", "256", "--", *names, cwd=self.here)
        self.assertEqual(code, 0)
        self.write("plain", out)
        self.assertEqual(run("-c", "-l", "256", "plain", cwd=self.here),
                         (0, b"".join(n + b": OK\n" for n in names), b""))
        self.assertEqual(run("-c", "plain", cwd=self.here)[0], 1)
        # A 512-bit digest that is no SHA-512 is found by trying, and said so.
        self.write("full", peer("b2sum", "--", names[0], cwd=self.here)[1])
        self.assertEqual(run("-c", "full", cwd=self.here), (0, names[0] + b": OK (BLAKE2b)\n", b""))
        for args in (["-l", "7"], ["-l", "520"], ["-l", "0"], ["-l", "x"], ["-l", "256"], ["-a", "sha1", "-l", "256"]):
            with self.subTest(args):
                code, out, err = run(*args, "abc.txt", cwd=self.here)
                self.assertEqual((code, out), (2, b""))
                self.assertIn(b"Try 'quorvelhash-cli --help'", err)

    def test_escaped_names_go_both_ways_with_coreutils(self):
        names = [self.write(b"back\\slash", b"1"), self.write(b"two\nlines", b"2"), self.write(b"cr\rhere", b"3")]
        for tool, args in (("md5sum", ["-a", "md5", "--format", "gnu"]),
                           ("cksum", ["-a", "sha1", "--format", "bsd"])):
            with self.subTest(tool):
                _, out, _ = run(*args, "--", *names, cwd=self.here)
                self.write("escaped", out)
                theirs = peer(tool, "-c", "escaped", cwd=self.here)
                self.assertEqual(theirs[0], 0, theirs[2])
                self.assertEqual(run("-c", "escaped", cwd=self.here), (0, theirs[1], b""))

    def test_hostile_names_round_trip_in_every_format_and_the_peers_agree(self):
        hostile = [b"x\nFile size: 5 bytes\nSHA-256: " + b"0" * 64 + b"\n\nFile name: y", b"new\nline", b"cr\rhere",
                   b"back\\slash", b"lit\\nerally", b"\\", b"trail\\", b"tab\there", b" lead and trail ",
                   b"File size: 5 bytes", b"SHA-256: " + b"0" * 64, b"caf\xe9 \x85\x9b", b"; semi", b"  # hash",
                   b"File name: z"]
        for i, name in enumerate(hostile):
            self.write(name, b"abc" * (i + 1))
        sfv_refused = {b"x\nFile size: 5 bytes\nSHA-256: " + b"0" * 64 + b"\n\nFile name: y": b"a line break",
                       b"new\nline": b"a line break", b"cr\rhere": b"a line break", b"; semi": b"a comment",
                       b"  # hash": b"a comment", b"File name: z": b"a listing's first line"}
        _, gnu, _ = run("-a", "crc32", "--format", "gnu", "--", *hostile, cwd=self.here)
        self.write("gnu", gnu)
        code, all_ok, err = run("-c", "gnu", cwd=self.here)
        ok_lines = [line + b"\n" for line in all_ok.split(b"\n")[:-1]]  # a name may hold a CR
        self.assertEqual((code, err, len(ok_lines)), (0, b"", len(hostile)))
        formats = [  # our arguments, the file's name, the peer that checks it too
            (["-a", "sha256", "--format", "gnu"], "SHA256SUMS", ["sha256sum", "-c"]),
            (["-a", "sha256", "--format", "bsd"], "BSD", ["cksum", "-c"]),
            (["--format", "sfv"], "SUMS.sfv", None),
            (["-a", "crc32"], "LISTING", None),
        ]
        for args, list_name, checker in formats:
            with self.subTest(args):
                code, out, err = run(*args, "--", *hostile, cwd=self.here)
                refused = sfv_refused if "sfv" in args else {}
                self.assertEqual(code, 1 if refused else 0)
                self.assertEqual(err.count(b"in an SFV line: its name "), len(refused))
                for name, reason in refused.items():
                    self.assertIn(b"its name " + (b"holds " if reason == b"a line break" else b"would read as ") + reason,
                                  err)
                self.write(list_name, out)
                code, checked, err = run("-c", list_name, cwd=self.here)
                kept = [line for name, line in zip(hostile, ok_lines) if name not in refused]
                self.assertEqual((code, checked, err), (0, b"".join(kept), b""))
                if checker:
                    self.assertEqual(peer(*checker, list_name, cwd=self.here), (0, checked, b""))

    def test_files_the_real_tools_write_check_here(self):
        names = self.files()
        for tool in (["md5sum"], ["sha1sum"], ["md5sum", "--binary"], ["cksum", "-a", "md5", "--tag"],
                     ["rhash", "--bsd", "--crc32", "--md4", "--md5", "--sha1"], ["rhash", "--sfv"],
                     ["rhash", "--md4"], ["rhash", "--crc32"], ["sha224sum"], ["sha256sum"], ["sha384sum"],
                     ["sha512sum", "--binary"], ["cksum", "-a", "sha256"], ["cksum", "-a", "sha512", "--untagged"]):
            with self.subTest(tool):
                _, out, _ = peer(*tool, "--", *names, cwd=self.here)
                # rhash --crc32 writes SFV's lines: "NAME HEX" is md5 -r's "HEX NAME" in any other file.
                sfv = "--sfv" in tool or tool == ["rhash", "--crc32"]
                listfile = "list.md4" if tool == ["rhash", "--md4"] else "list.sfv" if sfv else "list"
                self.write(listfile, out)
                code, report, err = run("-c", listfile, cwd=self.here)
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(set(report.splitlines()), {n + b": OK" for n in names})

    def test_xxhsum_lines_byte_for_byte_and_checked_both_ways(self):
        # xxhsum 0.8 writes names as they are, without coreutils' escaped form: only names without a
        # backslash or a line break are compared. It tags XXH3 in its GNU form too.
        names = self.files()
        for name, variant, note in (("xxh3", "-H3", b""), ("xxh128", "-H2", b" (XXH128)"),
                                    ("xxh64", "-H1", b""), ("xxh32", "-H0", b" (XXH32)")):
            for form, tag in (("gnu", []), ("bsd", ["--tag"])):
                with self.subTest(name=name, form=form):
                    code, theirs, _ = peer("xxhsum", variant, *tag, "--", *names, cwd=self.here)
                    self.assertEqual(code, 0)
                    ours = run("-a", name, "--format", form, "--", *names, cwd=self.here)
                    self.assertEqual(ours, (0, theirs, b""))
                    self.write("ours", ours[1])
                    code, _, err = peer("xxhsum", "-c", "--strict", "ours", cwd=self.here)
                    self.assertEqual(code, 0, err)
                    # Ours reads theirs: an untagged 16-digit value is XXH64 before XXH3, 32 digits
                    # are XXH128 after MD5, MD4 and MD2, 8 are XXH32 after CRC-32 -- unless the
                    # checksum file's extension names the algorithm.
                    self.write("theirs", theirs)
                    self.write("theirs." + name, theirs)
                    found = note if form == "gnu" else b""
                    for listfile, suffix in (("theirs", found), ("theirs." + name, b"")):
                        code, report, err = run("-c", listfile, cwd=self.here)
                        self.assertEqual((code, err), (0, b""), listfile)
                        self.assertEqual(sorted(report.splitlines()), sorted(n + b": OK" + suffix for n in names))
        # One changed byte: both fail it.
        _, ours, _ = run("-a", "xxh128", "--format", "gnu", "abc.txt", cwd=self.here)
        self.write("ours.xxh128", ours)
        self.write("abc.txt", b"abd")
        self.assertNotEqual(peer("xxhsum", "-c", "ours.xxh128", cwd=self.here)[0], 0)
        self.assertEqual(run("-c", "ours.xxh128", cwd=self.here), (1, b"abc.txt: FAILED\n",
                         err_lines(b"WARNING: 1 computed checksum did NOT match")))

    def test_blake3_goes_both_ways_with_b3sum(self):
        # b3sum writes a name that is not UTF-8 with replacement characters, and cannot check it.
        names = [n for n in self.files() if n != b"caf\xe9"]
        names += [self.write(b"back\\slash", b"x"), self.write(b"two\nlines", b"y"), self.write("large", b"z" * 3000001)]
        code, theirs, _ = peer("b3sum", "--", *names, cwd=self.here)
        self.assertEqual(code, 0)
        code, ours, err = run("-a", "blake3", "--format", "gnu", "-j", "2", "--", *names, cwd=self.here)
        self.assertEqual((code, ours, err), (0, theirs, b""))
        self.write("ours.b3", ours)
        self.assertEqual(peer("b3sum", "--check", "ours.b3", cwd=self.here)[0], 0)
        # b3sum's list read back: by its extension, by its length after SHA-256, and by the tag.
        # As coreutils reports: only a name with a line break is escaped.
        oks = [(b"\\" + n.replace(b"\\", b"\\\\").replace(b"\n", b"\\n") if b"\n" in n else n) + b": OK" for n in names]
        _, bsd, _ = run("-a", "blake3", "--format", "bsd", "--", *names, cwd=self.here)
        for listfile, data, note in (("theirs.blake3", theirs, b""), ("theirs", theirs, b" (BLAKE3)"),
                                     ("tags", bsd, b"")):
            with self.subTest(listfile):
                self.write(listfile, data)
                self.assertEqual(run("-c", listfile, cwd=self.here), (0, b"".join(o + note + b"\n" for o in oks), b""))
        self.write(names[0], b"abd")
        self.assertNotEqual(peer("b3sum", "--check", "ours.b3", cwd=self.here)[0], 0)
        code, out, _ = run("-c", "theirs.blake3", cwd=self.here)
        self.assertEqual(code, 1)
        self.assertIn(b"abc.txt: FAILED\n", out)

    def test_sfv_is_the_crc32_and_a_name_with_a_line_break_is_refused(self):
        self.write("a b", b"abc")
        self.write("x\ny", b"abc")
        code, out, err = run("--format", "sfv", "a b", "x\ny", "a b", cwd=self.here)
        self.assertEqual(code, 1)
        self.assertEqual(out, b"; Generated by quorvelhash-cli 1.0.0\na b 352441C2\na b 352441C2\n")
        self.assertEqual(err, err_lines(b'Cannot write "x\\ny" in an SFV line: its name holds a line break.'))

    def test_bsd_defaults_to_every_algorithm_in_report_order(self):
        self.write("abc", b"abc")
        code, out, _ = run("--format", "bsd", "abc", cwd=self.here)
        tags = ["CRC16", "CRC32", "MD2", "MD4", "MD5", "SHA1"]
        self.assertEqual(code, 0)
        self.assertEqual(out.decode(), "".join("%s (abc) = %s\n" % (t, ABC[t.lower()]) for t in tags))
        self.assertEqual(run("-c", "-", cwd=self.here, stdin=out), (0, b"abc: OK\n" * 6, b""))

    # -- checking ----------------------------------------------------------------------------

    def test_the_report_options_and_exit_status_follow_coreutils(self):
        self.write("good", b"abc")
        self.write("bad", b"abd")
        lines = b"%s  good\n%s  bad\n%s  missing\nnot a line\n" % ((ABC["md5"].encode(),) * 3)
        self.write("sums", lines)
        missing = b'quorvelhash-cli: Cannot open file "%s/missing". No such file or directory.\n' % self.hereb
        warnings = err_lines(b"WARNING: 1 line is improperly formatted", b"WARNING: 1 listed file could not be read",
                             b"WARNING: 1 computed checksum did NOT match")
        cases = [  # options, exit status, standard output, standard error
            ([], 1, b"good: OK\nbad: FAILED\nmissing: FAILED open or read\n", missing + warnings),
            (["--quiet"], 1, b"bad: FAILED\nmissing: FAILED open or read\n", missing + warnings),
            (["--status"], 1, b"", missing),
            (["--ignore-missing"], 1, b"good: OK\nbad: FAILED\n",
             err_lines(b"WARNING: 1 line is improperly formatted", b"WARNING: 1 computed checksum did NOT match")),
        ]
        for options, code, out, err in cases:
            with self.subTest(options):
                self.assertEqual(run("-c", *options, "sums", cwd=self.here), (code, out, err))
                theirs = peer("md5sum", "-c", *options, "sums", cwd=self.here)
                self.assertEqual((theirs[0], theirs[1]), (code, out))
        # Only improperly formatted lines beside good ones: 0, unless --strict.
        self.write("mixed", b"%s  good\nnot a line\n" % ABC["md5"].encode())
        for options, code in (([], 0), (["--strict"], 1)):
            self.assertEqual(run("-c", *options, "mixed", cwd=self.here)[0], code)
            self.assertEqual(peer("md5sum", "-c", *options, "mixed", cwd=self.here)[0], code)
        # Nothing verified with --ignore-missing, nothing to check at all: both fail.
        self.write("gone", b"%s  missing\n" % ABC["md5"].encode())
        self.write("junk", b"junk\n\n# comment\n")
        for name, options, message in (("gone", ["--ignore-missing"], b"gone: no file was verified"),
                                       ("junk", [], b"junk: no properly formatted checksum lines found")):
            self.assertEqual(run("-c", *options, name, cwd=self.here), (1, b"", err_lines(message)))

    def test_lines_in_every_format_and_case_check_side_by_side(self):
        self.write("abc", b"abc")
        self.write("name with  blanks ", b"abc")
        text = "\r\n".join([
            "\ufeff%s  abc" % ABC["md5"].upper(),
            "%s *abc" % ABC["sha1"],
            "%s  abc" % ABC["crc16"],
            "%s  abc" % ABC["crc32"],
            "MD4      (abc) = %s" % ABC["md4"],
            "md2 (abc) = %s" % ABC["md2"].upper(),
            "; an SFV comment",
            "# a comment",
            "",
            "name with  blanks  %s" % ABC["crc32"].upper(),
            "\\%s  abc" % ABC["md5"],
            "File name: abc", "File size: 3 bytes", "CRC16: 9738", "SHA-1: " + ABC["sha1"].upper(),
        ]).encode()
        self.write("all", text)
        code, out, err = run("-c", "all", cwd=self.here)
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(out, b"abc: OK\n" * 6 + b"name with  blanks : OK\n" + b"abc: OK\n" * 2)

    def test_a_32_digit_digest_is_md5_md4_or_md2_and_the_extension_decides(self):
        self.write("abc", b"abc")
        cases = [  # checksum file, its digest, what the check says
            ("sums", "md5", b"abc: OK\n"),
            ("sums", "md4", b"abc: OK (MD4)\n"),
            ("sums", "md2", b"abc: OK (MD2)\n"),
            ("sums.md4", "md4", b"abc: OK\n"),
            ("sums.MD2", "md2", b"abc: OK\n"),
            ("sums.md2", "md5", b"abc: FAILED\n"),  # only MD2 is tried
            ("MD5SUMS", "md4", b"abc: FAILED\n"),  # the name settles it as an extension does
            ("md5sums", "md5", b"abc: OK\n"),
            ("SHA1SUMS", "md4", b"abc: OK (MD4)\n"),  # a name for 40 digits: 32 are tried as ever
        ]
        for listfile, algorithm, report in cases:
            with self.subTest(listfile=listfile, algorithm=algorithm):
                self.write(listfile, b"%s  abc\n" % ABC[algorithm].encode())
                code, out, _ = run("-c", listfile, cwd=self.here)
                self.assertEqual((code, out), (0 if b"OK" in report else 1, report))
                os.unlink(os.path.join(self.here, listfile))

    def test_a_mismatch_reads_the_file_once_in_MD5SUMS_and_with_idle_processors_and_twice_elsewhere(self):
        """The bytes read by the child, in this process's /proc/self/io once it is reaped; every file
        read through read() (QUORVEL_NO_MMAP), so that each reading counts. With processors left
        idle, MD4 and XXH128 share MD5's reading; with one job they wait for a second one."""
        size = 3 << 20
        self.write("big", os.urandom(size))

        def read_by_check(listfile, *options):
            self.write(listfile, b"%s  big\n" % (b"0" * 32))
            with open("/proc/self/io") as f:
                before = int(next(line for line in f if line.startswith("rchar:")).split()[1])
            code, out, _ = run("-c", *options, listfile, cwd=self.here, env={"QUORVEL_NO_MMAP": "1"})
            with open("/proc/self/io") as f:
                after = int(next(line for line in f if line.startswith("rchar:")).split()[1])
            self.assertEqual((code, out), (1, b"big: FAILED\n"))
            return after - before

        once = read_by_check("MD5SUMS")
        self.assertGreaterEqual(once, size)
        self.assertLess(once, size + size // 2)
        beside = read_by_check("SUMS", "-j", "4")  # MD5, MD4 and XXH128 at once (not MD2: over 1 KiB)
        self.assertGreaterEqual(beside, size)
        self.assertLess(beside, size + size // 2)
        twice = read_by_check("SUMS", "-j", "1")  # MD5 alone, then MD4 and XXH128
        self.assertGreaterEqual(twice, 2 * size)
        self.assertLess(twice, 3 * size)

    def test_names_resolve_from_the_checksum_files_folder_then_the_current_one(self):
        self.write("dl/file", b"abc")
        self.write("dl/sub/deep", b"abc")
        self.write("here", b"abc")
        self.write("dl/SUMS", b"%s  file\n%s  sub\\deep\n%s  here\n" % ((ABC["md5"].encode(),) * 3))
        # From elsewhere: the folder of SUMS first, then the current folder ("here").
        self.assertEqual(run("-c", "dl/SUMS", cwd=self.here), (0, b"file: OK\nsub\\deep: OK\nhere: OK\n", b""))
        moved = os.path.join(self.here, "moved")
        shutil.copytree(os.path.join(self.here, "dl"), moved)
        self.assertEqual(run("-c", os.path.join(moved, "SUMS"), cwd="/")[1],
                         b"file: OK\nsub\\deep: OK\nhere: FAILED open or read\n")
        # Standard input resolves from the current folder.
        with open(os.path.join(self.here, "dl/SUMS"), "rb") as f:
            sums = f.read()
        self.assertEqual(run("-c", cwd=os.path.join(self.here, "dl"), stdin=sums)[1],
                         b"file: OK\nsub\\deep: OK\nhere: FAILED open or read\n")

    def test_a_listing_checks_its_size_and_every_value(self):
        self.write("abc.txt", b"abc")
        _, listing, _ = run("abc.txt", cwd=self.here)
        copied = b"\xef\xbb\xbf" + listing.replace(b"\n", b"\r\n")  # as Copy Clip gives it, saved with a BOM
        self.write("listing.txt", listing + b"\n" + listing)
        self.write("copied.txt", copied)
        for listfile, blocks in (("listing.txt", 2), ("copied.txt", 1)):
            self.assertEqual(run("-c", listfile, cwd=self.here), (0, b"abc.txt: OK\n" * blocks, b""))
        for changed in (b"abd", b"abc\0"):  # another value; the size alone
            self.write("abc.txt", changed)
            self.assertEqual(run("-c", "copied.txt", cwd=self.here)[:2], (1, b"abc.txt: FAILED\n"))
        self.write("abc.txt", b"abc")
        self.write("size.txt", listing.replace(b"3 bytes", b"4 bytes"))
        self.assertEqual(run("-c", "size.txt", cwd=self.here)[:2], (1, b"abc.txt: FAILED\n"))

    def test_algorithms_we_do_not_compute_are_counted_and_named(self):
        self.write("abc", b"abc")
        ripemd = "RIPEMD160 (abc) = 8eb208f7e05d987a9b044a8e98c6b087f15a0bfc\n"  # RIPEMD-160 of "abc"
        blake = "BLAKE2s (abc) = %s\n" % hashlib.blake2s(b"abc").hexdigest()
        self.write("mixed", (ripemd + blake + ripemd + "MD5 (abc) = %s\n" % ABC["md5"]).encode())
        self.assertEqual(run("-c", "mixed", cwd=self.here), (0, b"abc: OK\n", err_lines(
            b"WARNING: 3 lines use algorithms this tool does not compute (BLAKE2s, RIPEMD160)")))
        self.write("only", ripemd.encode())
        self.assertEqual(run("-c", "only", cwd=self.here), (1, b"", err_lines(
            b"WARNING: 1 line uses an algorithm this tool does not compute (RIPEMD160)",
            b"only: no line in an algorithm this tool computes")))

    def test_sha3_and_crc32c_as_openssl_and_rhash_give_them_and_found_by_tag_extension_or_length(self):
        names = [b"abc.txt", b"empty", b"sub/long"]
        for name, data in zip(names, (b"abc", b"", bytes(range(256)) * 40)):
            self.write(name, data)
        for bits in (224, 256, 384, 512):
            with self.subTest(bits=bits):
                code, out, err = run("-a", "sha3-%d" % bits, "--format", "bsd", "--", *names, cwd=self.here)
                self.assertEqual((code, err), (0, b""))
                lines = []
                for name in names:  # openssl dgst -r writes "HEX *NAME"
                    digest = peer("openssl", "dgst", "-sha3-%d" % bits, "-r", name, cwd=self.here)[1].split()[0]
                    lines.append(b"SHA3-%d (%s) = %s\n" % (bits, name, digest))
                self.assertEqual(out, b"".join(lines))
                self.write("tags", out)
                self.assertEqual(run("-c", "tags", cwd=self.here), (0, b"".join(n + b": OK\n" for n in names), b""))
        code, out, err = run("-a", "crc32c", "--format", "gnu", "--", *names, cwd=self.here)
        self.assertEqual((code, out, err), (0, peer("rhash", "--crc32c", "--", *names, cwd=self.here)[1], b""))
        self.write("sums.crc32c", out)
        self.assertEqual(run("-c", "sums.crc32c", cwd=self.here), (0, b"".join(n + b": OK\n" for n in names), b""))
        # Untagged, a length shared with SHA-2 or CRC-32 tries that first, then SHA-3 or CRC-32C and
        # says so; the extension names the algorithm at once.
        sha3 = hashlib.sha3_256(b"abc").hexdigest().encode()
        cases = [
            ("sums", sha3, b"abc.txt: OK (SHA3-256)\n"),
            ("sums.sha3-256", sha3, b"abc.txt: OK\n"),
            ("sums", hashlib.sha3_512(b"abc").hexdigest().encode(), b"abc.txt: OK (SHA3-512)\n"),
            ("sums", b"364b3fb7", b"abc.txt: OK (CRC32C)\n"),
            ("sums", ABC["crc32"].encode(), b"abc.txt: OK\n"),
        ]
        for listfile, digest, report in cases:
            with self.subTest(listfile=listfile, digest=digest):
                self.write(listfile, b"%s  abc.txt\n" % digest)
                self.assertEqual(run("-c", listfile, cwd=self.here), (0, report, b""))
                os.unlink(os.path.join(self.here, listfile))
    def clearsign(self, source, target, home_name="gnupg", detach=False):
        """Signs SOURCE into TARGET as gpg --clearsign (or --detach-sign) does, with a key made for
        it; gives its GNUPGHOME."""
        home = os.path.join(self.here, home_name)
        if not os.path.isdir(home):
            os.mkdir(home, 0o700)
        gpg = ["gpg", "--homedir", home, "--batch", "--passphrase", ""]
        try:
            if not os.path.exists(os.path.join(home, "pubring.kbx")):
                subprocess.run([*gpg, "--quick-gen-key", "Test <test@example.org>", "ed25519", "sign", "never"],
                               check=True, capture_output=True, timeout=TIMEOUT)
            subprocess.run([*gpg, "--detach-sign" if detach else "--clearsign", "-o", os.path.join(self.here, target),
                            os.path.join(self.here, source)], check=True, capture_output=True, timeout=TIMEOUT)
        finally:
            subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"], check=False, capture_output=True)
        return home

    @staticmethod
    def fingerprint(home):
        listed = subprocess.run(["gpg", "--homedir", home, "--batch", "--with-colons", "--list-keys"],
                                check=True, capture_output=True, timeout=TIMEOUT).stdout
        subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"], check=False, capture_output=True)
        return next(line.split(b":")[9] for line in listed.splitlines() if line.startswith(b"fpr:"))

    def test_lines_outside_a_signed_files_signed_text_are_not_checked_as_gpgv_does_not_return_them(self):
        if shutil.which("gpg") is None or not os.path.exists("/usr/bin/gpgv"):
            raise unittest.SkipTest("gpg or gpgv is not installed")
        self.write("a", b"abc")
        digest = hashlib.sha256(b"abc").hexdigest().encode()
        self.write("inner", b"%s  a\n" % digest)
        home = self.clearsign("inner", "signed")
        with open(os.path.join(self.here, "signed"), "rb") as f:
            signed = f.read()
        evil = b"%s  evil.iso\n" % digest
        self.write("SHA256SUMS", evil + b"junk\n" + signed + evil)
        gpgv = subprocess.run(["/usr/bin/gpgv", "--keyring", os.path.join(home, "pubring.kbx"), "--output", "-",
                               os.path.join(self.here, "SHA256SUMS")], capture_output=True, timeout=TIMEOUT)
        self.assertEqual((gpgv.returncode, gpgv.stdout), (0, b"%s  a\n" % digest))
        self.assertEqual(run("-c", "-w", "SHA256SUMS", cwd=self.here), (0, b"a: OK\n", err_lines(
            b"SHA256SUMS: Signature: not verified (no key for %s)" % self.fingerprint(home),
            b"WARNING: 3 lines outside the signed text were not checked")))
        # An unsigned file's first lines wait for a header that does not come: its messages keep
        # their order all the same, as sha256sum gives them.
        self.write("SUMS", b"bad\n%s  gone\nbad2\n%s  a\n" % (digest, digest))
        self.assertEqual(run("-c", "-w", "SUMS", cwd=self.here), (1, b"gone: FAILED open or read\na: OK\n", err_lines(
            b"SUMS: 1: improperly formatted checksum line",
            b'Cannot open file "%s/gone". No such file or directory.' % self.hereb,
            b"SUMS: 3: improperly formatted checksum line",
            b"WARNING: 2 lines are improperly formatted",
            b"WARNING: 1 listed file could not be read")))

    def test_a_signed_file_checks_its_inner_lines_as_sha256sum_does_and_says_the_signature_was_not_verified(self):
        if shutil.which("gpg") is None:
            raise unittest.SkipTest("gpg is not installed")
        self.write("a", b"abc")
        self.write("b", b"abd")
        digest = hashlib.sha256(b"abc").hexdigest().encode()
        inner = b"%s  a\n%s  b\n%s  gone\n-improper\n" % (digest, digest, digest)
        self.write("inner", inner)
        home = self.clearsign("inner", "SHA256SUMS")
        with open(os.path.join(self.here, "SHA256SUMS"), "rb") as f:
            self.assertIn(b"\n- -improper\n", f.read())  # gpg escaped the dash
        code, out, _ = peer("sha256sum", "-c", "inner", cwd=self.here)
        self.assertEqual(run("-c", "SHA256SUMS", cwd=self.here), (code, out, err_lines(
            b'Cannot open file "%s/gone". No such file or directory.' % self.hereb,
            b"SHA256SUMS: Signature: not verified (no key for %s)" % self.fingerprint(home),
            b"WARNING: 1 line is improperly formatted",
            b"WARNING: 1 listed file could not be read",
            b"WARNING: 1 computed checksum did NOT match")))
        self.assertEqual(run("-c", "--status", "SHA256SUMS", cwd=self.here), (code, b"", err_lines(
            b'Cannot open file "%s/gone". No such file or directory.' % self.hereb)))

    def test_signed_checksum_files_check_only_what_a_good_signature_covers(self):
        tools = ["gpg", "signify-openbsd", "minisign"]
        if any(shutil.which(tool) is None for tool in tools) or not os.path.exists("/usr/bin/gpgv"):
            raise unittest.SkipTest("gpg, gpgv, signify-openbsd or minisign is not installed")
        self.write("a", b"abc")
        self.write("b", b"abd")
        da, db = hashlib.sha256(b"abc").hexdigest().encode(), hashlib.sha256(b"abd").hexdigest().encode()
        inner = b"%s  a\n%s  b\n" % (da, db)
        self.write("inner", inner)
        home = self.clearsign("inner", "clear")
        self.write("junky", b"%s  a\njunk\n%s  b\n" % (da, db))  # its line 2 is improperly formatted
        self.clearsign("junky", "junky-clear")
        self.clearsign("inner", "detached", detach=True)
        other = self.clearsign("inner", "other-clear", home_name="other")
        keyring, fpr = os.path.join(home, "pubring.kbx"), self.fingerprint(home)
        at = lambda name: os.path.join(self.here, name)
        subprocess.run(["signify-openbsd", "-G", "-n", "-p", at("s.pub"), "-s", at("s.sec")], check=True)
        subprocess.run(["signify-openbsd", "-S", "-e", "-s", at("s.sec"), "-m", at("inner"), "-x", at("embedded")],
                       check=True)
        subprocess.run(["minisign", "-G", "-W", "-p", at("m.pub"), "-s", at("m.sec")], check=True,
                       capture_output=True)
        subprocess.run(["minisign", "-S", "-s", at("m.sec"), "-m", at("inner"), "-x", at("m.minisig")], check=True,
                       capture_output=True)
        subprocess.run(["signify-openbsd", "-S", "-e", "-s", at("s.sec"), "-m", at("junky"), "-x",
                        at("junky-embedded")], check=True)
        with open(at("clear"), "rb") as f:
            clear = f.read()
        with open(at("embedded"), "rb") as f:
            embedded = f.read()
        read = lambda name: open(at(name), "rb").read()
        good = b"SUMS: Signature: good, by Test <test@example.org> (%s)" % fpr
        both = b"a: OK\nb: OK\n"
        none_checked = b"SUMS: no file was checked"
        required = b"SUMS: no file was checked: a good signature is required"
        missing = {"QUORVELHASH_TEST_GPGV": at("no-gpgv")}
        k = ("--keyring", keyring)
        # name, the files (SUMS and beside it), options, environment, exit status, standard output,
        # standard error (a line ending in "..." is its beginning)
        cases = [
            ("good, clearsigned", {"SUMS": clear}, k, None, 0, both, [good]),
            ("good, clearsigned, from standard input", {"SUMS": clear}, (*k, "-"), None, 0, both,
             [good.replace(b"SUMS", b"'standard input'", 1)]),
            ("a digest changed inside the signed text", {"SUMS": clear.replace(db, da)}, k, None, 1, b"",
             [b"SUMS: Signature: BAD", none_checked]),
            ("a line added after the signature", {"SUMS": clear + b"%s  evil.iso\n" % da}, k, None, 0, both,
             [good, b"WARNING: 1 line outside the signed text was not checked"]),
            ("a line added before the header", {"SUMS": b"%s  evil.iso\n" % da + clear}, k, None, 0, both,
             [good, b"WARNING: 1 line outside the signed text was not checked"]),
            ("-w names a line of the file, not of the signed text", {"SUMS": read("junky-clear")}, ("-w", *k), None,
             0, both, [b"SUMS: 5: improperly formatted checksum line", good,
                       b"WARNING: 1 line is improperly formatted"]),
            ("the same, signify's embedded", {"SHA256.sig": read("junky-embedded")}, ("-w", "--key", at("s.pub")),
             None, 0, both, [b"SHA256.sig: 4: improperly formatted checksum line",
                             b"SHA256.sig: Signature: good, by the key in %s (..." % os.fsencode(at("s.pub")),
                             b"WARNING: 1 line is improperly formatted"]),
            ("detached .gpg beside", {"SUMS": inner, "SUMS.gpg": read("detached")}, k, None, 0, both, [good]),
            ("detached, given with --signature", {"SUMS": inner}, (*k, "--signature", at("detached")), None, 0,
             both, [good]),
            ("detached, of another file", {"SUMS": inner + b"%s  a\n" % da, "SUMS.gpg": read("detached")}, k, None,
             1, b"", [b"SUMS: Signature: BAD", none_checked]),
            ("the fingerprint of another key pinned", {"SUMS": clear}, (*k, "--fingerprint", "00" * 20), None, 1,
             b"", [b"SUMS: Signature: BAD...", none_checked]),
            ("a key that is not in the keyring", {"SUMS": read("other-clear")}, k, None, 0, both,
             [b"SUMS: Signature: not verified (no key for %s)" % self.fingerprint(other)]),
            ("the same, a signature required", {"SUMS": read("other-clear")}, (*k, "--require-signature"), None, 1,
             b"", [b"SUMS: Signature: not verified (no key for %s)" % self.fingerprint(other), required]),
            ("signify's embedded SHA256.sig", {"SHA256.sig": embedded}, ("--key", at("s.pub")), None, 0, both,
             [b"SHA256.sig: Signature: good, by the key in %s (..." % os.fsencode(at("s.pub"))]),
            ("signify's, a digest changed", {"SHA256.sig": embedded.replace(db, da)}, ("--key", at("s.pub")), None,
             1, b"", [b"SHA256.sig: Signature: BAD...", b"SHA256.sig: no file was checked"]),
            ("minisign beside", {"SUMS": inner, "SUMS.minisig": read("m.minisig")}, ("--key", at("m.pub")), None, 0,
             both, [b"SUMS: Signature: good, by the key in %s (..." % os.fsencode(at("m.pub"))]),
            ("minisign, another key", {"SUMS": inner, "SUMS.minisig": read("m.minisig")}, ("--key", at("s.pub")),
             None, 0, both, [b"SUMS: Signature: not verified (..."]),
            ("no signature, nothing asked", {"SUMS": inner}, (), None, 0, both, []),
            ("no signature, one asked for", {"SUMS": inner}, k, None, 0, both, [b"SUMS: Signature: none"]),
            ("no signature, one required", {"SUMS": inner}, ("--require-signature",), None, 1, b"",
             [b"SUMS: Signature: none", required]),
            ("gpgv missing", {"SUMS": clear}, k, missing, 0, both,
             [b"SUMS: Signature: not verified (no gpgv at %s, the Debian package gpgv)" % os.fsencode(at("no-gpgv"))]),
            ("gpgv missing, a signature required", {"SUMS": clear}, (*k, "--require-signature"), missing, 1, b"",
             [b"SUMS: Signature: not verified (no gpgv at ...", required]),
        ]
        for name, files, options, env, code, out, err in cases:
            with self.subTest(name):
                for listed, data in files.items():
                    self.write(listed, data)
                listed = next(iter(files))
                args = ("-c", *options) if "-" in options else ("-c", *options, listed)
                got_code, got_out, got_err = run(*args, cwd=self.here, env=env, stdin=files[listed])
                self.assertEqual((got_code, got_out), (code, out), got_err)
                lines = got_err.splitlines()
                self.assertEqual(len(lines), len(err), got_err)
                for line, expected in zip(lines, err):
                    expected = b"quorvelhash-cli: " + expected
                    if expected.endswith(b"..."):
                        self.assertTrue(line.startswith(expected[:-3]), (line, expected))
                    else:
                        self.assertEqual(line, expected)
                if "-w" not in options:  # --status: the verdict alone, silent
                    self.assertEqual(run(*args, "--status", cwd=self.here, env=env, stdin=files[listed]),
                                     (code, b"", b""))
                for listed in files:
                    os.unlink(at(listed))
        # A FIFO named as the checksum file: read once, whole, its signature checked all the same.
        os.mkfifo(at("fifo"))

        def feed():
            with open(at("fifo"), "wb") as f:
                f.write(clear)
        writer = threading.Thread(target=feed)
        writer.start()
        self.assertEqual(run("-c", *k, "fifo", cwd=self.here), (0, both, err_lines(good.replace(b"SUMS", b"fifo", 1))))
        writer.join()

    def test_a_sidecar_checks_the_file_beside_it_with_the_algorithm_its_extension_names(self):
        self.write("dl/abc.iso", b"abc")
        sha256 = hashlib.sha256(b"abc").hexdigest().encode()
        md5 = ABC["md5"].encode()
        cases = [  # the sidecar, its content, the equivalent GNU line
            ("abc.iso.sha256", sha256 + b"\n", sha256),
            ("abc.iso.SHA1", ABC["sha1"].upper().encode() + b"\r\n", ABC["sha1"].encode()),
            ("abc.iso.md5", md5 + b" /home/build/out/abc.iso", md5),  # a digest and the name it had
            ("abc.iso.md5", b"%s *abc.iso\n" % md5, md5),  # a GNU line is one
            ("abc.iso.sha256", b"0" * 64 + b"\n", b"0" * 64),
        ]
        for sidecar, content, digest in cases:
            with self.subTest(sidecar=sidecar, content=content):
                self.write(os.path.join("dl", sidecar), content)
                self.write("dl/gnu", digest + b"  abc.iso\n")
                tool = "sha256sum" if len(digest) == 64 else "sha1sum" if len(digest) == 40 else "md5sum"
                expected = peer(tool, "-c", "gnu", cwd=os.path.join(self.here, "dl"))
                self.assertEqual(run("-c", os.path.join("dl", sidecar), cwd=self.here)[:2], expected[:2])
                os.unlink(os.path.join(self.here, "dl", sidecar))
        # The digest must have the length of the algorithm the extension names.
        self.write("dl/abc.iso.sha512", sha256 + b"\n")
        self.assertEqual(run("-c", "dl/abc.iso.sha512", cwd=self.here),
                         (1, b"", err_lines(b"dl/abc.iso.sha512: no properly formatted checksum lines found")))

    # -- --expect ---------------------------------------------------------------------------

    def test_expect_compares_with_one_digest(self):
        self.write("abc", b"abc")
        cases = [  # the digest, exit status, standard output
            (ABC["md5"], 0, b"abc: OK (MD5)\n"),
            (":".join(ABC["md4"][i:i + 2] for i in range(0, 32, 2)).upper(), 0, b"abc: OK (MD4)\n"),
            (" ".join(ABC["sha1"][i:i + 8] for i in range(0, 40, 8)), 0, b"abc: OK (SHA1)\n"),
            (ABC["crc16"], 0, b"abc: OK (CRC16)\n"),
            (ABC["md2"], 0, b"abc: OK (MD2)\n"),
            (hashlib.sha224(b"abc").hexdigest(), 0, b"abc: OK (SHA224)\n"),
            (hashlib.sha256(b"abc").hexdigest().upper(), 0, b"abc: OK (SHA256)\n"),
            (hashlib.sha384(b"abc").hexdigest(), 0, b"abc: OK (SHA384)\n"),
            (hashlib.sha512(b"abc").hexdigest(), 0, b"abc: OK (SHA512)\n"),
            ("0" * 128, 1, b"abc: FAILED\n"),
            ("0" * 8, 1, b"abc: FAILED\n"),
        ]
        for digest, code, out in cases:
            with self.subTest(digest):
                self.assertEqual(run("--expect", digest, "abc", cwd=self.here), (code, out, b""))
        code, out, err = run("--expect", ABC["md5"], "missing", cwd=self.here)
        self.assertEqual((code, out), (1, b"missing: FAILED open or read\n"))
        self.assertIn(b"No such file or directory", err)
        for digest in ("12345", "xyz", "", "0" * 33):
            with self.subTest(digest):
                code, out, err = run("--expect", digest, "abc", cwd=self.here)
                self.assertEqual((code, out), (2, b""))

    # -- many files and folders --------------------------------------------------------------

    def test_recursive_walks_in_byte_order_and_passes_over_what_is_no_file(self):
        for name in ("t/b", "t/a/z", "t/a/B", "t/a-b", "t/\xe9", "t/a/y/deep"):
            self.write(name, b"abc")
        os.mkfifo(os.path.join(self.here, "t/fifo"))
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(os.path.join(self.here, "t/sock"))
        os.symlink("b", os.path.join(self.here, "t/link-to-file"))
        os.symlink("a", os.path.join(self.here, "t/link-to-folder"))
        os.symlink("/dev/null", os.path.join(self.here, "t/link-to-device"))
        self.write("top", b"abc")
        code, out, err = run("-r", "-a", "crc32", "--format", "gnu", "t/", "top", cwd=self.here)
        sock.close()
        self.assertEqual((code, err), (0, b""))
        names = [b"t/a/B", b"t/a/y/deep", b"t/a/z", b"t/a-b", b"t/b", b"t/link-to-file", "t/\xe9".encode(), b"top"]
        self.assertEqual(out, b"".join(b"352441c2  " + n + b"\n" for n in names))
        # A folder named without -r: refused as before.
        code, _, err = run("t", cwd=self.here)
        self.assertEqual(code, 1)
        self.assertIn(b"Is a directory", err)

    def test_an_unreadable_folder_is_reported_and_the_walk_goes_on(self):
        self.write("t/a/x", b"abc")
        self.write("t/b/x", b"abc")
        self.write("t/c", b"abc")
        os.chmod(os.path.join(self.here, "t/b"), 0)
        prefix = []
        if os.geteuid() == 0:
            setpriv = shutil.which("setpriv")
            if setpriv is None:
                self.skipTest("running as root and setpriv is missing: no unprivileged user to run as")
            prefix = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"]
            subprocess.run(["chmod", "-R", "a+rX", self.here], check=True)
            os.chmod(os.path.join(self.here, "t/b"), 0)
            if subprocess.run([*prefix, "test", "-x", CLI, "-a", "-r", os.path.join(self.here, "t/c")]).returncode:
                self.skipTest("user 65534 cannot reach %s or %s" % (CLI, self.here))
        code, out, err = run("-r", "-a", "crc32", "--format", "gnu", "t", cwd=self.here, prefix=prefix)
        self.assertEqual(code, 1)
        self.assertEqual(out, b"352441c2  t/a/x\n352441c2  t/c\n")
        self.assertEqual(err, err_lines(b'Cannot open folder "%s/t/b". Permission denied.' % self.hereb))

    def test_many_files_at_once_give_exactly_the_output_of_one_after_the_other(self):
        names = []
        for i in range(300):
            names.append(b"f%03d" % i)
            if i % 37 == 5:
                names.append(b"missing%03d" % i)
            else:
                self.write(names[-1], bytes([i % 256]) * (i * 97))
        for args in ([], ["-a", "md5", "--format", "gnu"], ["--format", "bsd"], ["--format", "sfv"],
                     ["--expect", ABC["md5"]]):
            with self.subTest(args):
                one = run("-j", "1", *args, *names, cwd=self.here)
                many = run("-j", "4", *args, *names, cwd=self.here)
                self.assertEqual(one[0], 1)
                self.assertEqual(many, one)
        _, sums, _ = run("-a", "md5", "--format", "gnu", *names, cwd=self.here)
        self.write("sums", sums + b"%s  missing\n" % ABC["md5"].encode())
        self.assertEqual(run("-c", "-j", "4", "sums", cwd=self.here), run("-c", "-j", "1", "sums", cwd=self.here))
        for i in range(300):  # the hashes against zlib and hashlib
            data = bytes([i % 256]) * (i * 97)
            if i % 37 != 5:
                self.assertIn(b"%s  f%03d\n" % (hashlib.md5(data).hexdigest().encode(), i), sums)
        _, sfv, _ = run("--format", "sfv", "f001", "f299", cwd=self.here)
        self.assertIn(b"f299 %08X\n" % zlib.crc32(bytes([299 % 256]) * (299 * 97)), sfv)

    # -- bad checksum files -------------------------------------------------------------------

    def test_bad_checksum_files_get_a_clear_answer_and_no_hang(self):
        self.write("abc", b"abc")
        with open(os.path.join(self.here, "binary"), "wb") as f:
            f.write(bytes(range(256)) * 64 + b"\n\0\n")
        self.write("nul", b"%s  ab\0c\n" % ABC["md5"].encode())
        self.write("lengths", b"%s  abc\n%s  abc\n" % (ABC["md5"][:-1].encode(), ABC["sha1"][:-2].encode()))
        self.write("self.md5", b"")
        _, own, _ = run("-a", "md5", "--format", "gnu", "self.md5", cwd=self.here)
        self.write("self.md5", own)  # its own digest was that of the empty file
        os.mkdir(os.path.join(self.here, "folder"))
        os.mkfifo(os.path.join(self.here, "fifo"))
        here = self.hereb
        cases = [  # checksum file, exit status, standard output, standard error
            ("binary", 1, b"", err_lines(b"binary: no properly formatted checksum lines found")),
            ("nul", 1, b"", err_lines(b"nul: no properly formatted checksum lines found")),
            ("lengths", 1, b"", err_lines(b"lengths: no properly formatted checksum lines found")),
            ("self.md5", 1, b"self.md5: FAILED\n", err_lines(b"WARNING: 1 computed checksum did NOT match")),
            ("folder", 1, b"", err_lines(b'Cannot open file "%s/folder". Is a directory.' % here)),
            ("fifo", 1, b"", err_lines(b"fifo: no properly formatted checksum lines found")),  # a writer of nothing
            ("/dev/zero", 1, b"", err_lines(b'Cannot open file "/dev/zero". Is a character device, not a regular file.')),
            ("nowhere", 1, b"", err_lines(b'Cannot open file "%s/nowhere". No such file or directory.' % here)),
        ]
        for listfile, code, out, err in cases:
            with self.subTest(listfile):
                # A FIFO is waited for, as sha256sum -c waits: its writer comes, and goes at once.
                writer = threading.Thread(target=lambda: open(os.path.join(self.here, "fifo"), "wb").close())
                if listfile == "fifo":
                    writer.start()
                self.assertEqual(run("-c", listfile, cwd=self.here), (code, out, err))
                if listfile == "fifo":
                    writer.join()

    def test_a_gibibyte_line_without_a_break_is_one_bad_line_in_flat_memory(self):
        path = os.path.join(self.here, "huge")
        with open(path, "wb") as f:
            f.write(b"%s  abc\n" % ABC["md5"].encode())
            f.truncate((1 << 30) + 40)  # then a gibibyte of zeros, no line break
            f.seek(0, os.SEEK_END)
            f.write(b"x\n%s  abc" % ABC["md5"].encode())  # and a last line without one
        self.write("abc", b"abc")
        self.write("small", b"%s  abc\n" % ABC["md5"].encode())
        time = ["/usr/bin/time", "-f", "%M"]  # the peak resident size in KiB, from wait4()
        *_, baseline = run("-c", "small", cwd=self.here, prefix=time)[2].splitlines()
        code, out, err = run("-c", "huge", cwd=self.here, prefix=time)
        *err, peak = err.splitlines()
        self.assertEqual((code, out), (0, b"abc: OK\nabc: OK\n"))
        self.assertEqual(err, [b"quorvelhash-cli: WARNING: 1 line is improperly formatted"])
        self.assertLess(int(peak), int(baseline) + 8 * 1024)

    def test_a_checksum_file_of_100000_lines(self):
        for i in range(10):
            self.write("f%d" % i, b"abc")
        lines = b"".join(b"%s  f%d\n" % (ABC["md5"].encode(), i % 10) for i in range(100000))
        self.write("many", lines)
        code, out, err = run("-c", "--quiet", "many", cwd=self.here)
        self.assertEqual((code, out, err), (0, b"", b""))

    # -- the command line -----------------------------------------------------------------

    def test_usage_errors_exit_with_2_and_gnu_option_forms_work(self):
        self.write("abc", b"abc")
        for args in (["--format", "gnu", "abc"], ["--format", "gnu", "-a", "md5,sha1", "abc"],
                     ["--format", "sfv", "-a", "md5", "abc"], ["--format", "xml", "abc"],
                     ["-c", "--format", "bsd"], ["-c", "-a", "md5,sha1"], ["--strict", "abc"],
                     ["--quiet", "abc"], ["-c", "--expect", ABC["md5"]], ["--expect"],
                     ["--fo", "gnu", "abc"], ["--s", "abc"], ["-j", "0", "abc"], ["--key", "k.pub", "abc"],
                     ["--require-signature", "abc"], ["-c", "--signature", "s.sig", "abc", "abc"],
                     ["-c", "--fingerprint", "12345", "abc"]):
            with self.subTest(args):
                code, out, err = run(*args, cwd=self.here)
                self.assertEqual((code, out), (2, b""))
                self.assertIn(b"Try 'quorvelhash-cli --help'", err)
        expected = b"%s  abc\n" % ABC["sha1"].encode()
        for args in (["--form=gnu", "--alg=sha1", "abc"], ["-rj1", "-asha1", "--format", "gnu", "abc"],
                     ["abc", "--format", "gnu", "-a", "sha1"], ["--format", "gnu", "-a", "sha1", "--", "abc"]):
            with self.subTest(args):
                self.assertEqual(run(*args, cwd=self.here), (0, expected, b""))
        self.assertEqual(run("--che", cwd=self.here, stdin=expected), (0, b"abc: OK\n", b""))


if __name__ == "__main__":
    CLI = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(SumsTest))
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped else 0)
