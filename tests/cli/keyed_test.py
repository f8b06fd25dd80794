#!/usr/bin/env python3
"""quorvelhash-cli's keyed hashes and strings: --hmac-key-file against the RFC 2202/4231 vectors,
`openssl mac`/`openssl dgst -hmac` and hashlib's keyed BLAKE2b, its output forms, the key files it
refuses, and --message against hashlib.

Usage: keyed_test.py PATH/TO/quorvelhash-cli PATH/TO/tests/data"""
import hashlib
import hmac
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = ""
DATA = ""
TIMEOUT = 120
# Every algorithm with a keyed hash, by its -a name, as openssl names its digest.
OPENSSL = {"md5": "MD5", "sha1": "SHA1", "sha224": "SHA224", "sha256": "SHA256", "sha384": "SHA384",
           "sha512": "SHA512", "sha3-224": "SHA3-224", "sha3-256": "SHA3-256", "sha3-384": "SHA3-384",
           "sha3-512": "SHA3-512", "sm3": "SM3"}


def run(*args, cwd=None, stdin=None):
    result = subprocess.run([CLI, *args], cwd=cwd, input=stdin, capture_output=True, timeout=TIMEOUT)
    return result.returncode, result.stdout, result.stderr


def openssl_mac(digest: str, key: bytes, path: str) -> str:
    out = subprocess.run(["openssl", "mac", "-digest", digest, "-macopt", "hexkey:" + key.hex(), "-in", path, "HMAC"],
                         capture_output=True, check=True, timeout=TIMEOUT).stdout
    return out.decode().strip().lower()


class KeyedTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="quorvel-keyed-")
        self.addCleanup(shutil.rmtree, self.tmp)

    def write(self, name: str, data: bytes, mode: int = 0o644) -> str:
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
        return path

    def gnu(self, key_file: str, algorithm: str, *files: str) -> list:
        code, out, err = run("--hmac-key-file", key_file, "-a", algorithm, "--format", "gnu", *files)
        self.assertEqual((code, err), (0, b""), algorithm)
        return [line.split(b"  ", 1)[0].decode() for line in out.splitlines()]

    def test_the_published_vectors(self):
        with open(os.path.join(DATA, "hmac_rfc.txt")) as f:
            rows = [line.split() for line in f if line.strip() and not line.startswith("#")]
        self.assertGreater(len(rows), 40)
        for number, (algorithm, key, data, mac) in enumerate(rows):
            with self.subTest(algorithm=algorithm, row=number):
                key_file = self.write("key%d" % number, bytes.fromhex(key))
                data_file = self.write("data%d" % number, bytes.fromhex(data))
                # RFC 4231's case 5 publishes the MAC truncated to 128 bits.
                self.assertEqual(self.gnu(key_file, algorithm, data_file)[0][:len(mac)], mac)

    def test_every_keyed_algorithm_agrees_with_openssl_and_hashlib_on_many_files(self):
        key = os.urandom(200)  # longer than every block: hashed first
        key_file = self.write("key", key)
        files = [self.write("f%d" % n, os.urandom(n)) for n in (0, 1, 63, 64, 65, 135, 136, 137, 100_000)]
        for algorithm, digest in OPENSSL.items():
            with self.subTest(algorithm=algorithm):
                self.assertEqual(self.gnu(key_file, algorithm, "-j", "4", *files),
                                 [openssl_mac(digest, key, path) for path in files])
        short = self.write("short", key[:64])
        for bits in (512, 256, 8):
            with self.subTest(algorithm="blake2b", bits=bits):
                expected = [hashlib.blake2b(open(p, "rb").read(), key=key[:64], digest_size=bits // 8).hexdigest()
                            for p in files]
                self.assertEqual(self.gnu(short, "blake2b", "-l", str(bits), *files), expected)

    def test_the_key_is_the_files_bytes_final_line_feed_included(self):
        data_file = self.write("data", b"The quick brown fox")
        key_file = self.write("key", b"secret\n")
        value = self.gnu(key_file, "sha256", data_file)[0]
        self.assertEqual(value, hmac.new(b"secret\n", b"The quick brown fox", "sha256").hexdigest())
        # openssl dgst -hmac "$(cat key)" drops the line feed, as the help says.
        dgst = subprocess.run(["openssl", "dgst", "-sha256", "-hmac", "secret", data_file], capture_output=True,
                              check=True).stdout.decode()
        self.assertNotIn(value, dgst)
        # A key read from a pipe, as <(cmd) gives it.
        code, out, _ = run("--hmac-key-file", "/dev/stdin", "-a", "sha256", "--format", "gnu", data_file,
                           stdin=b"secret\n")
        self.assertEqual((code, out.split()[0].decode()), (0, value))

    def test_output_forms_and_what_check_makes_of_them(self):
        data_file = self.write("data", b"abc")
        key_file = self.write("key", b"key")
        code, out, _ = run("--hmac-key-file", key_file, "-a", "md5,sha256,blake2b", data_file)
        mac = hmac.new(b"key", b"abc", "sha256").hexdigest().upper()
        self.assertEqual(code, 0)
        self.assertEqual(out.decode().splitlines()[:4], ["File name: " + data_file, "File size: 3 bytes",
                                                         "HMAC-MD5: " + hmac.new(b"key", b"abc", "md5").hexdigest().upper(),
                                                         "HMAC-SHA-256: " + mac])
        self.assertTrue(out.decode().splitlines()[4].startswith("BLAKE2b keyed: "))
        code, out, _ = run("--hmac-key-file", key_file, "-a", "sha256,blake2b", "-l", "256", "--tag", "data",
                           cwd=self.tmp)
        tagged = out.decode().splitlines()
        self.assertEqual(tagged[0], "HMAC-SHA256 (data) = " + mac.lower())
        self.assertTrue(tagged[1].startswith("KEYED-BLAKE2b-256 (data) = "))
        # Read back by -c, a keyed line is never taken for a plain digest (none passes as OK).
        self.write("data.sums", out)
        code, out, err = run("-c", "data.sums", cwd=self.tmp)
        self.assertEqual(code, 1)
        self.assertNotIn(b"OK", out)

    def test_refusals_name_the_problem_and_never_show_the_key(self):
        key = b"TOPSECRET-" * 7  # 70 bytes: more than BLAKE2b takes
        key_file = self.write("key", key)
        data_file = self.write("data", b"abc")
        unreadable = self.write("unreadable", b"key", 0)
        empty = self.write("empty", b"")
        cases = [  # (arguments, exit status, words of the message)
            (["--hmac-key-file", os.path.join(self.tmp, "missing"), "-a", "sha1"], 1,
             [b"cannot read the HMAC key", b"missing", b"No such file or directory"]),
            (["--hmac-key-file", empty, "-a", "sha1"], 1, [b"cannot read the HMAC key", b"empty"]),
            (["--hmac-key-file", self.tmp, "-a", "sha1"], 1, [b"cannot read the HMAC key", b"Is a directory"]),
            (["--hmac-key-file", key_file, "-a", "blake2b"], 2, [b"BLAKE2b keyed", b"64 bytes"]),
            (["--hmac-key-file", key_file], 2, [b"needs the algorithms", b"-a"]),
            (["--hmac-key-file", key_file, "-a", "sha1", "-c"], 2, [b"no meaning when checking"]),
            (["--hmac-key-file", key_file, "-a", "crc32", "--format", "sfv"], 2, [b"sfv"]),
        ]
        if os.geteuid() != 0:  # root reads any file
            cases.append((["--hmac-key-file", unreadable, "-a", "sha1"], 1, [b"unreadable", b"Permission denied"]))
        for name, label in (("crc32", b"CRC32"), ("md2", b"MD2"), ("md4", b"MD4"), ("blake3", b"BLAKE3"),
                            ("xxh3", b"XXH3"), ("crc16", b"CRC16")):
            cases.append((["--hmac-key-file", key_file, "-a", "sha256," + name], 2,
                          [b"HMAC is not defined on " + label]))
        for arguments, status, words in cases:
            with self.subTest(arguments=arguments[2:]):
                code, out, err = run(*arguments, data_file)
                self.assertEqual((code, out), (status, b""), err)
                for word in words:
                    self.assertIn(word, err)
                self.assertNotIn(b"TOPSECRET", err)
                self.assertNotIn(b"key\n", err)

    def test_message_hashes_the_strings_bytes(self):
        strings = ["abc", "", "grüße, 世界", "-dash", "two\nlines"]
        arguments = [a for s in strings for a in ("--message", s)]
        code, out, err = run(*arguments, "-a", "sha256", "--format", "gnu")
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(out.decode().splitlines(),
                         [hashlib.sha256(s.encode()).hexdigest() + "  (message)" for s in strings])
        # Before the files named, with the listing's form; -t stays the text marker.
        data_file = self.write("data", b"abc")
        code, out, _ = run("--message", "abc", "-a", "md5", data_file)
        self.assertEqual(out.decode(), "File name: (message)\nFile size: 3 bytes\nMD5: 900150983CD24FB0D6963F7D28E17F72\n\n"
                         "File name: %s\nFile size: 3 bytes\nMD5: 900150983CD24FB0D6963F7D28E17F72\n" % data_file)
        self.assertEqual(run("--message", "abc", "-a", "md5", "--format", "gnu", "-t")[1],
                         b"900150983cd24fb0d6963f7d28e17f72  (message)\n")
        key_file = self.write("key", b"key")
        self.assertEqual(run("--message", "abc", "--hmac-key-file", key_file, "-a", "sha1", "--format", "gnu")[1],
                         hmac.new(b"key", b"abc", "sha1").hexdigest().encode() + b"  (message)\n")
        self.assertEqual(run("--message", "abc", "-c")[0], 2)


if __name__ == "__main__":
    CLI, DATA = os.path.abspath(sys.argv[1]), sys.argv[2]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(KeyedTest))
    sys.exit(0 if result.wasSuccessful() else 1)
