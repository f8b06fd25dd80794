#!/usr/bin/env python3
"""quorvelhash-cli run as a user runs it: listings compared with independently computed values,
subsets, exit codes, error messages, names that are not UTF-8, files that cannot be listed, read
errors injected by the preloaded fault library, and files changed while they are read. With
--large: a sparse file past 4 GiB, and the peak memory over a gibibyte.

Usage: cli_test.py PATH/TO/quorvelhash-cli PATH/TO/tests/data PATH/TO/libquorvel_readfault.so [--large]"""
import hashlib
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import oracle  # noqa: E402
from xsession import holds_open  # noqa: E402

CLI = ""
DATA = ""
FAULT_LIBRARY = ""
TIMEOUT = 600


def run(*args, cwd=None, env=None, prefix=()):
    result = subprocess.run([*prefix, CLI, *args], cwd=cwd, env=env, capture_output=True, timeout=TIMEOUT)
    return result.returncode, result.stdout, result.stderr


def algorithm_names():
    """The -a names in the order --help lists them: every algorithm of the tool's table."""
    listed = re.search(rb"comma-separated subset of\n((?: +[a-z0-9-]+(?:,[a-z0-9-]+)*,?\n)+)", run("--help")[1])
    return [name.decode() for name in re.sub(rb"\s", b"", listed.group(1)).split(b",") if name]


def fault_environment(after: int) -> dict:
    """Reads of any file whose path ends in /faulty.bin fail with EIO from byte `after` on. Under
    AddressSanitizer the preloaded library comes first, which its link-order check would refuse."""
    env = dict(os.environ, LD_PRELOAD=FAULT_LIBRARY, QUORVEL_FAULT_FILE="/faulty.bin", QUORVEL_FAULT_AFTER=str(after))
    env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    return env


def reachable_copy(program: str, tmp: str) -> str:
    """A copy of the program in a folder that every user may enter, for running it as another user
    when the build tree lies under a folder that user cannot enter."""
    folder = tempfile.mkdtemp(prefix="quorvel-bin-", dir=tmp)
    os.chmod(folder, 0o755)
    copy = os.path.join(folder, os.path.basename(program))
    shutil.copy2(program, copy)
    os.chmod(copy, 0o755)
    return copy


def max_threads(proc: subprocess.Popen) -> int:
    """The most threads the running process had at once, watched until it ends."""
    most = 0
    while proc.poll() is None:
        try:
            most = max(most, len(os.listdir("/proc/%d/task" % proc.pid)))
        except FileNotFoundError:
            break
        time.sleep(0.001)  # every read of the file waits 30 ms: the threads live far longer
    return most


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
        sha2 = [b"SHA-%d: %s" % (bits, hashlib.new("sha%d" % bits, data).hexdigest().upper().encode())
                for bits in (224, 256, 384, 512)]
        for portable in ("0", "1"):  # the fast paths, and the portable ones forced
            code, out, _ = run("-a", "sha224,sha256,sha384,sha512", path,
                               env=dict(os.environ, QUORVEL_HASH_PORTABLE=portable))
            self.assertEqual((code, out.splitlines()[2:]), (0, sha2), portable)

    def test_a_subset_lists_its_algorithms_in_report_order(self):
        self.write("abc.txt", b"abc")
        for args, lines in (
            (["-a", "sha1,crc16"], [b"CRC16: 9738", b"SHA-1: A9993E364706816ABA3E25717850C26C9CD0D89D"]),
            (["--algorithms=md2"], [b"MD2: DA853B0D3F88D99B30283A69E6DED6BB"]),
            (["-amd5,md5"], [b"MD5: 900150983CD24FB0D6963F7D28E17F72"]),
            (["-a", "sha512,sha1,sha224,sha384,sha256"], [
                b"SHA-1: A9993E364706816ABA3E25717850C26C9CD0D89D",
                b"SHA-224: 23097D223405D8228642A477BDA255B32AADBCE4BDA0B3F7E36C9DA7",
                b"SHA-256: BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                b"SHA-384: CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED"
                b"8086072BA1E7CC2358BAECA134C825A7",
                b"SHA-512: DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A"
                b"2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F",
            ]),
        ):
            code, out, _ = run(*args, "abc.txt", cwd=self.here)
            self.assertEqual(code, 0, args)
            self.assertEqual(out.splitlines(), [b"File name: abc.txt", b"File size: 3 bytes"] + lines, args)

    def test_what_cannot_be_listed_fails_with_a_clear_message_and_the_rest_is_listed(self):
        here = os.fsencode(self.here)
        self.write("abc.txt", b"abc")
        os.mkdir(os.path.join(self.here, "folder"))
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(os.path.join(self.here, "sock"))
        os.symlink("nowhere", os.path.join(self.here, "dangling"))
        missing = b"No such file or directory"
        cases = [  # name, the full path in the message, the reason
            (b"missing", here + b"/missing", missing),
            (b"", b"", missing),
            (b"folder", here + b"/folder", b"Is a directory"),
            (b"sock", here + b"/sock", b"Is a socket, not a regular file"),
            (b"dangling", here + b"/dangling", missing),
            (b"  abc.txt", here + b"/  abc.txt", missing),  # names are used unchanged
            (b'"abc.txt"', here + b'/"abc.txt"', missing),
            (b"abc.txt\n", here + b"/abc.txt\\n", missing),  # written out: one message, one line
            (b"caf\xe9.txt", here + b"/caf\xe9.txt", missing),  # not UTF-8: the bytes as given
        ]
        names = [name for name, _, _ in cases]
        code, out, err = run("--", *names[:6], b"abc.txt", *names[6:], b"/proc/self/status", cwd=self.here)
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), oracle.listing(b"abc.txt", b"abc", "DA853B0D3F88D99B30283A69E6DED6BB"))
        expected = [b'quorvelhash-cli: Cannot open file "%s". %s.' % (path, reason) for _, path, reason in cases]
        # A file of /proc says it is empty and is not: its values would be those of no bytes.
        expected.append(b'quorvelhash-cli: Cannot hash file "/proc/self/status". '
                        b"Its size (0 bytes) is not the length of its content.")
        self.assertEqual(err.splitlines(), expected)
        sock.close()

    def test_a_file_without_read_permission_is_refused(self):
        path = self.write("secret.bin", b"abc")
        os.chmod(path, 0o200)
        prefix, program = [], CLI
        if os.geteuid() == 0:
            # Root reads anything: run as nobody a copy of the program that nobody may reach, on a
            # file in a folder that nobody may enter.
            setpriv = shutil.which("setpriv")
            if setpriv is None:
                self.skipTest("running as root and setpriv is missing: no unprivileged user to run as")
            prefix = [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"]
            os.chmod(self.here, 0o755)
            program = reachable_copy(CLI, self.here)
            self.assertEqual(subprocess.run([*prefix, "test", "-x", program, "-a", "-e", path]).returncode, 0,
                             "user 65534 cannot reach %s or %s" % (program, path))
        result = subprocess.run([*prefix, program, path], capture_output=True, timeout=TIMEOUT)
        code, out, err = result.returncode, result.stdout, result.stderr
        self.assertEqual((code, out), (1, b""))
        self.assertEqual(err, b'quorvelhash-cli: Cannot open file "%s". Permission denied.\n' % path)

    def test_a_read_error_fails_the_file_and_lists_nothing_of_it_on_every_algorithm(self):
        path = self.write("faulty.bin", random.Random(6).randbytes(2 << 20))
        self.write("abc.txt", b"abc")
        for after in (0, (1 << 20) + 5):
            for algorithms in algorithm_names() + ["crc16,crc32,md2,md4,md5,sha1"]:
                with self.subTest(after=after, algorithms=algorithms):
                    code, out, err = run("-a", algorithms, path, "abc.txt", cwd=self.here, env=fault_environment(after))
                    self.assertEqual(code, 1)
                    self.assertEqual(err, b'quorvelhash-cli: Cannot read file "%s". Input/output error.\n' % path)
                    self.assertEqual(out.splitlines()[:2], [b"File name: abc.txt", b"File size: 3 bytes"])
                    self.assertNotIn(b"faulty", out)

    def test_a_file_changed_while_it_is_hashed_fails_and_one_deleted_meanwhile_lists(self):
        data = random.Random(7).randbytes(16 << 20)  # its MD2 pass takes most of a second
        _, expected, _ = run("-a", "md2,sha1", self.write("copy.bin", data))

        def append(path, running):
            with open(path, "ab") as f:
                while running.is_set():
                    f.write(b"x" * 4096)
                    f.flush()
                    time.sleep(0.005)

        def overwrite(path):
            with open(path, "r+b") as f:
                f.seek(len(data) // 2)
                f.write(b"changed")

        changed = b'quorvelhash-cli: Cannot hash file "%s". It changed while it was being read.\n'
        cases = [  # what, the change, whether the file still lists
            ("grows", "append", False),
            ("shrinks", lambda path: os.truncate(path, len(data) // 2), False),
            ("rewritten in place", overwrite, False),
            ("deleted", os.unlink, True),
        ]
        for what, change, lists in cases:
            with self.subTest(what):
                path = self.write("live.bin", data)
                proc = subprocess.Popen([CLI, "-a", "md2,sha1", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                deadline = time.monotonic() + TIMEOUT
                while not holds_open(proc.pid, path) and proc.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.001)
                running = threading.Event()
                running.set()
                writer = None
                # Still running as the change is made (a change that ends it at once, as a shrink
                # seen by a fast pass does, may leave it ended a moment later).
                during = proc.poll() is None
                if change == "append":
                    writer = threading.Thread(target=append, args=(path, running))
                    writer.start()
                else:
                    change(path)
                out, err = proc.communicate(timeout=TIMEOUT)
                running.clear()
                if writer:
                    writer.join()
                self.assertTrue(during, "the program had ended before the file was changed")
                if lists:
                    self.assertEqual((proc.returncode, err), (0, b""))
                    self.assertEqual(out, expected.replace(b"copy.bin", b"live.bin"))
                else:
                    self.assertEqual((proc.returncode, out, err), (1, b"", changed % path))

    def test_usage_errors_exit_with_2(self):
        for args in (["-x", "f"], ["--algorithms"], ["-a", "md5,sha2", "f"], ["-a", "", "f"]):
            code, out, err = run(*args)
            self.assertEqual(code, 2, args)
            self.assertEqual(out, b"", args)
            self.assertIn(b"Try 'quorvelhash-cli --help'", err, args)
        code, out, _ = run("--help")
        self.assertEqual(code, 0)
        self.assertTrue(out.startswith(b"Usage: quorvelhash-cli [OPTION]... FILE..."))
        self.assertEqual(run("--version")[:2], (0, b"quorvelhash-cli 1.0.0\n"))

    def test_every_form_of_jobs_sets_how_many_algorithms_run_at_once(self):
        # Five passes over a file on a slow disk (every read waits 30 ms), so that the threads that
        # run them are seen while they live.
        path = self.write("faulty.bin", random.Random(8).randbytes(512 << 10))
        env = dict(fault_environment(1 << 30), QUORVEL_FAULT_DELAY_MS="30")
        algorithms = ["-a", "crc16,crc32,md4,md5,sha1"]
        _, expected, _ = run(*algorithms, "-j", "1", path)
        cases = [  # arguments, the threads at most
            (["-j", "1"], 1), (["-j1"], 1), (["--jobs", "1"], 1), (["--jobs=1"], 1),
            (["-j", "3"], 3), (["-j3"], 3), (["--jobs", "3"], 3), (["--jobs=3"], 3),
            (["-j", "64"], 5),  # no more threads than algorithms
            ([], min(5, os.cpu_count())),  # by default, as many as processors
        ]
        for args, threads in cases:
            with self.subTest(args=args):
                proc = subprocess.Popen([CLI, *algorithms, *args, path], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env)
                most = max_threads(proc)
                out, err = proc.communicate(timeout=TIMEOUT)
                self.assertEqual((proc.returncode, out, err), (0, expected, b""))
                self.assertEqual(most, threads)

    def test_jobs_beyond_the_work_or_the_processors_start_no_more_threads_than_either(self):
        # Files on a slow disk (every read waits 30 ms), so that the threads are seen while they live.
        env = dict(fault_environment(1 << 30), QUORVEL_FAULT_DELAY_MS="30")
        cap = 4 * os.cpu_count()
        two = []
        for folder in ("a", "b"):
            os.mkdir(os.path.join(self.here, folder))
            two.append(self.write(os.path.join(folder, "faulty.bin"), b"abc"))
        for i in range(cap + 8):
            os.makedirs(os.path.join(self.here, "many", "%03d" % i))
            self.write(os.path.join("many", "%03d" % i, "faulty.bin"), b"abc")
        cases = [  # arguments, the threads at most (the main thread among them)
            (["-j", "3000", *two], 1 + 2),
            (["--jobs=99999999999999999999", *two], 1 + 2),
            (["-j", "1000000", "-r", "many"], 1 + cap),
        ]
        for args, allowed in cases:
            with self.subTest(args=args):
                proc = subprocess.Popen([CLI, "-a", "sha256", "--format", "gnu", *args], cwd=self.here,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
                most = max_threads(proc)
                out, err = proc.communicate(timeout=TIMEOUT)
                self.assertEqual((proc.returncode, err), (0, b""))
                self.assertEqual(len(out.splitlines()), 2 if "-r" not in args else cap + 8)
                self.assertLessEqual(most, allowed)
                self.assertGreater(most, 1)
        self.assertIn(b"never more than 4 for each processor", run("--help")[1])

    def test_a_bad_number_of_jobs_is_a_usage_error_in_every_form(self):
        self.write("abc.txt", b"abc")
        try_help = b"Try 'quorvelhash-cli --help' for more information.\n"
        for value in ("0", "-1", "x", "1x", ""):
            for args in (["-j", value], ["-j" + value], ["--jobs", value], ["--jobs=" + value]):
                if args == ["-j"]:
                    continue  # no value at all: below
                with self.subTest(args=args):
                    code, out, err = run(*args, "abc.txt", cwd=self.here)
                    self.assertEqual((code, out), (2, b""))
                    self.assertEqual(err, b"quorvelhash-cli: invalid number of jobs '%s' (a whole number from 1 on)\n"
                                     % value.encode() + try_help)
        for args in (["abc.txt", "-j"], ["abc.txt", "--jobs"]):  # the value missing
            with self.subTest(args=args):
                code, out, err = run(*args, cwd=self.here)
                self.assertEqual((code, out), (2, b""))
                self.assertTrue(err.startswith(b"quorvelhash-cli: ") and err.endswith(try_help), err)

    def test_a_listing_that_cannot_be_written_fails_with_a_message(self):
        self.write("abc.txt", b"abc")
        # One listing, held in the buffer until the end; then enough to fill it many times over.
        for names in (["abc.txt"], ["abc.txt"] * 100):
            with self.subTest(files=len(names)):
                with open("/dev/full", "wb") as full:
                    result = subprocess.run([CLI, *names], cwd=self.here, stdout=full, stderr=subprocess.PIPE,
                                            timeout=TIMEOUT)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, b"quorvelhash-cli: cannot write the listing: No space left on device\n")

    def test_the_portable_paths_list_the_same_values(self):
        """QUORVEL_HASH_PORTABLE=1 makes every step take its portable path (the engine's tests show
        it); the listings must not change, and must be the independent values."""
        sizes = [0, 1, 15, 16, 63, 64, 65, 255, 256, 4095, 4096, 4097, 65536 + 17, (1 << 20) + 77]
        names = []
        for size in sizes:
            name = "p%d.bin" % size
            self.write(name, random.Random(size).randbytes(size))
            names.append(name)
        default_env = {k: v for k, v in os.environ.items() if k != "QUORVEL_HASH_PORTABLE"}
        code, fast, err = run(*names, cwd=self.here, env=default_env)
        self.assertEqual((code, err), (0, b""))
        code, portable, err = run(*names, cwd=self.here, env=dict(default_env, QUORVEL_HASH_PORTABLE="1"))
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(portable, fast)
        for size, listing in zip(sizes, portable.split(b"\n\n")):
            data = random.Random(size).randbytes(size)
            lines = listing.splitlines()
            self.assertEqual(lines[:4] + lines[5:], [
                line for i, line in enumerate(oracle.listing(b"p%d.bin" % size, data, "")) if i != 4], size)

    def test_a_check_in_vector_lanes_says_what_the_single_stream_says(self):
        """-c hashes runs of files side by side in vector lanes where the processor has them (large
        ones too, where they balance the run; the others alone); forced portable
        (QUORVEL_HASH_PORTABLE=1) every file is read alone. The outputs must be the same byte for
        byte, in list order, with one large file failing mid-read among large ones (that file's
        error, every other file's verdict intact), a wrong digest, a missing file and lengths around
        every block edge; and they must be the independent verdicts. Writing (-a, -r) and --update adding
        the files to a list of one line go the same way."""
        sizes = [0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 129, 4095, 4096, 4097, 65535, 65536, 65537,
                 200003, (1 << 20) + 5, (2 << 20) + 3, (3 << 20) + 1]
        lines = {algorithm: [] for algorithm in ("md5", "sha1", "sha256", "md4")}

        def digest(algorithm, data):
            return oracle.md4(data).lower() if algorithm == "md4" else hashlib.new(algorithm, data).hexdigest()
        expected = []
        for i in range(3):  # many files: runs of sixteen and more, lanes refilled as files end
            for size in sizes:
                name = "l%d-%d.bin" % (i, size)
                data = random.Random(size * 7 + i).randbytes(size)
                self.write(name, data)
                for algorithm in lines:
                    lines[algorithm].append("%s  %s\n" % (digest(algorithm, data), name))
                expected.append(name)
        data = random.Random(1).randbytes(2000003)  # fails past 1.5 MB
        self.write("faulty.bin", data)
        for algorithm in lines:
            lines[algorithm].insert(5, "%s  ./faulty.bin\n" % digest(algorithm, data))
            lines[algorithm].insert(9, "%s  gone.bin\n" % digest(algorithm, b""))
            wrong = lines[algorithm][20].split("  ")[1]
            lines[algorithm][20] = "%s  %s" % ("0" * len(lines[algorithm][20].split("  ")[0]), wrong)
        names = {"md5": "MD5SUMS", "sha1": "SHA1SUMS", "sha256": "SHA256SUMS", "md4": "sums.md4"}
        env = {k: v for k, v in fault_environment(1500000).items() if k != "QUORVEL_HASH_PORTABLE"}
        for algorithm, listed in lines.items():
            self.write(names[algorithm], "".join(listed).encode())
            outcomes = [line.split("  ")[1].strip() for line in listed]
            want = [b"%s: %s" % (name.encode(), b"FAILED open or read" if name in ("./faulty.bin", "gone.bin")
                                 else b"FAILED" if i == 20 else b"OK") for i, name in enumerate(outcomes)]
            for jobs in ("1", "4"):
                with self.subTest(algorithm=algorithm, jobs=jobs):
                    lanes = run("-c", "-j", jobs, names[algorithm], cwd=self.here, env=env)
                    alone = run("-c", "-j", jobs, names[algorithm], cwd=self.here,
                                env=dict(env, QUORVEL_HASH_PORTABLE="1"))
                    self.assertEqual(lanes, alone)
                    self.assertEqual(lanes[0], 1)
                    self.assertEqual(lanes[1].splitlines(), want)
                    self.assertIn(b"faulty.bin", lanes[2])
            # Writing: many files named with one -a, and -r, in GNU and BSD lines.
            named = ["./faulty.bin" if n == "./faulty.bin" else n for n in outcomes]
            for jobs in ("1", "4"):
                for args in (["--format", "gnu", *named], ["--format", "bsd", "-r", "."], ["-r", "."],
                             ["--format", "csv", "-r", "."]):
                    with self.subTest(algorithm=algorithm, jobs=jobs, args=args[:3]):
                        lanes = run("-a", algorithm, "-j", jobs, *args, cwd=self.here, env=env)
                        alone = run("-a", algorithm, "-j", jobs, *args, cwd=self.here,
                                    env=dict(env, QUORVEL_HASH_PORTABLE="1"))
                        self.assertEqual(lanes, alone)
                        self.assertEqual(lanes[0], 1)
                        self.assertIn(b"faulty.bin", lanes[2])
                        if args[1] == "gnu":
                            right = [line.encode() for i, line in enumerate(listed)
                                     if i != 20 and outcomes[i] not in ("./faulty.bin", "gone.bin")]
                            self.assertEqual(lanes[1].count(b"\n"), len(outcomes) - 2)
                            self.assertEqual(set(lanes[1].splitlines(keepends=True)) & set(right), set(right))
            # --update: the new files added to a list of one line, hashed with the list's algorithm.
            update = os.path.join(self.here, "update-" + algorithm)
            os.mkdir(update)
            for name in expected + ["faulty.bin"]:
                os.link(os.path.join(self.here, name), os.path.join(update, name))
            for jobs in ("1", "4"):
                with self.subTest(algorithm=algorithm, jobs=jobs, update=True):
                    results = []
                    for portable in ("0", "1"):
                        self.write(os.path.join(update, names[algorithm]), listed[0].encode())
                        env_run = dict(env, QUORVEL_HASH_PORTABLE="1") if portable == "1" else env
                        outcome = run("--update", "-j", jobs, names[algorithm], cwd=update, env=env_run)
                        with open(os.path.join(update, names[algorithm]), "rb") as f:
                            results.append((outcome, f.read()))
                    self.assertEqual(results[0], results[1])
                    self.assertIn(b"faulty.bin", results[0][0][2])
                    right = set()
                    for name in expected[1:]:
                        with open(os.path.join(update, name), "rb") as f:
                            right.add(("%s  %s\n" % (digest(algorithm, f.read()), name)).encode())
                    self.assertEqual(set(results[0][1].splitlines(keepends=True)[1:]), right)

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


class LargeCliTest(unittest.TestCase):
    """Files of gibibytes: minutes of work, left out of quick runs (ctest -LE large)."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="quorvel-cli-large-")
        self.here = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def test_a_sparse_file_of_5_gib_lists_its_64_bit_size_and_the_values_of_its_zeros(self):
        size = 5 << 30
        path = os.path.join(self.here, "sparse.bin")
        with open(path, "wb") as f:
            f.truncate(size)
        proc = subprocess.Popen([CLI, "-a", "crc32,md5,sha1", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Meanwhile the same zeros through zlib and hashlib.
        crc, md5, sha1 = 0, hashlib.md5(), hashlib.sha1()
        zeros = bytes(16 << 20)
        for _ in range(size // len(zeros)):
            crc = zlib.crc32(zeros, crc)
            md5.update(zeros)
            sha1.update(zeros)
        out, err = proc.communicate(timeout=TIMEOUT)
        self.assertEqual((proc.returncode, err), (0, b""))
        self.assertEqual(out.decode().splitlines(), [
            "File name: " + path, "File size: 5368709120 bytes", "CRC32: %08X" % crc,
            "MD5: " + md5.hexdigest().upper(), "SHA-1: " + sha1.hexdigest().upper()])

    def test_a_gibibyte_is_listed_with_its_known_values_in_a_small_flat_memory(self):
        path = os.path.join(self.here, "pattern.bin")
        values = oracle.write_pattern_file(path, 1 << 30)
        # The peak resident size, as GNU time reads it from wait4(). Not this process's own rusage
        # of its children: a child started with vfork() counts this process's peak as its own.
        code, out, err = run(path, prefix=["/usr/bin/time", "-f", "%M"])
        *err, peak = err.splitlines()
        peak = int(peak)  # KiB
        self.assertEqual((code, err), (0, []))
        self.assertEqual(out.decode().splitlines(), ["File name: " + path, "File size: 1073741824 bytes"] + [
            label + value for label, value in values.items()])
        print("\npeak resident size of quorvelhash-cli over 1 GiB: %.1f MiB" % (peak / 1024), file=sys.stderr)
        self.assertLess(peak, 16 * 1024)


if __name__ == "__main__":
    CLI, DATA, FAULT_LIBRARY = sys.argv[1:4]
    suite = LargeCliTest if "--large" in sys.argv[4:] else CliTest
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(suite))
    # 77: ctest's SKIP_RETURN_CODE, so that a test that could not run shows as skipped, not passed.
    sys.exit(1 if not result.wasSuccessful() else 77 if result.skipped else 0)
