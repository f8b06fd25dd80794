#!/usr/bin/env python3
"""quorvelhash-cli -c --audit and --update on one table of trees: a listed tree changed with mv, rm,
touch -d, truncate and ln, each row its expected lines and exit status, audited from the tree and
from its parent folder. Oracles: sha256sum -c accepts every line --update adds, and hashdeep -a
agrees on what is new, missing and changed where its content-only view can tell. Then the checksum
files' own styles kept by --update, signed files refused, bad input (a name listed twice, a folder
that vanishes during the walk, a full disk, a read-only folder).

Usage: audit_test.py PATH/TO/quorvelhash-cli
Exit status 77 (skipped) when a peer tool the tests need is missing and nothing failed."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest
import unicodedata

CLI = ""
TIMEOUT = 120
NFC = unicodedata.normalize("NFC", "café")
NFD = unicodedata.normalize("NFD", "café")
BASE = {"a": b"alpha\n", "b": b"beta\n", "e1": b"", "sub/c": b"gamma\n", NFC: b"latte\n"}
LISTED = ["a", "b", "e1", "sub/c", NFC]  # in the order of SHA256SUMS
WARN_NEW = "WARNING: %d file%s not listed"


def run(*args, cwd=None):
    result = subprocess.run([CLI, *args], cwd=cwd, capture_output=True, timeout=TIMEOUT)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def need(tool):
    if shutil.which(tool) is None:
        raise unittest.SkipTest("%s is not installed" % tool)


def ok(*names):
    return ["%s: OK" % n for n in names]


def but(*names):
    return [n for n in LISTED if n not in names]


# name, shell commands run in the tree, extra options, standard output lines, exit status, whether
# hashdeep's view (by content alone) is the same
TREES = [
    ("unchanged", "", [], ok(*LISTED), 0, True),
    ("rename", "mv a a2", [], ok(*but("a")) + ["a2: MOVED from a"], 1, True),
    ("rename, moves allowed", "mv a a2", ["--allow-moves"], ok(*but("a")) + ["a2: MOVED from a"], 0, True),
    ("delete", "rm b", [], ok(*but("b")) + ["b: FAILED open or read"], 1, True),
    ("add", "echo new > n", [], ok(*LISTED) + ["n: NEW"], 1, True),
    ("add, excluded", "echo new > n.tmp; mkdir cache; echo x > cache/x", ["--exclude", "*.tmp", "--exclude", "cache"],
     ok(*LISTED), 0, False),
    ("two empty files: never a move", "mv e1 e2", [], ok(*but("e1")) + ["e1: FAILED open or read", "e2: NEW"], 1,
     False),
    ("hard link", "ln a hl", [], ok(*LISTED) + ["hl: NEW"], 1, False),
    ("linked folder, not followed (hashdeep follows it)", "ln -s sub linked", [], ok(*LISTED), 0, False),
    ("case-only rename", "mv b B", [], ok(*but("b")) + ["B: MOVED from b"], 1, True),
    ("NFC renamed NFD: names are bytes", "mv %s %s" % (NFC, NFD), [], ok(*but(NFC)) + ["%s: MOVED from %s" % (NFD, NFC)],
     1, True),
    ("newline in a name", "printf z > 'new\nline'", [], ok(*LISTED) + ["\\new\\nline: NEW"], 1, False),
    ("touched only", "touch -d 2001-01-01 a sub/c", [], ok(*LISTED), 0, True),
    ("truncated", "truncate -s 2 sub/c", [], ok("a", "b", "e1") + ["sub/c: FAILED"] + ok(NFC), 1, True),
    ("one content, two new names: no move", "cp a a2; cp a a3; rm a",
     [], ok(*but("a")) + ["a: FAILED open or read", "a2: NEW", "a3: NEW"], 1, False),
    ("names as listed: ./, \\ and an escaped newline",
     "sed -i 's|  a$|  ./a|; s|  sub/c$|  sub\\\\c|' SHA256SUMS; printf q > 'x\ny'; sha256sum 'x\ny' >> SHA256SUMS", [],
     ["./a: OK", "b: OK", "e1: OK", "sub\\c: OK", NFC + ": OK", "\\x\\ny: OK"], 0, False),
    ("moved into a new folder", "mkdir deep; mv sub/c deep/c", [], ok(*but("sub/c")) + ["deep/c: MOVED from sub/c"], 1,
     True),
]


class AuditTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="quorvel-audit-")
        self.top = self.dir.name

    def tearDown(self):
        for point in getattr(self, "mounts", []):
            subprocess.run(["umount", "-l", point], capture_output=True)
        self.dir.cleanup()

    def tree(self, name="tree"):
        """The base tree and its SHA256SUMS, written by sha256sum itself."""
        need("sha256sum")
        root = os.path.join(self.top, name)
        for path, data in BASE.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "wb") as f:
                f.write(data)
        sums = subprocess.run(["sha256sum", *LISTED], cwd=root, capture_output=True, check=True).stdout
        with open(os.path.join(root, "SHA256SUMS"), "wb") as f:
            f.write(sums)
        return root

    def hashdeep_view(self, root, known):
        """hashdeep -a's verdicts by name: new (no match), moved, and listed files not found."""
        result = subprocess.run(["hashdeep", "-c", "sha256", "-l", "-r", "-a", "-vv", "-k", known, "."], cwd=root,
                                capture_output=True, timeout=TIMEOUT)
        view = {"new": set(), "moved": set(), "unused": set()}
        for line in result.stdout.decode().splitlines():
            m = re.match(r"(?:\./)?(.*?): (No match|Moved from|Known file not used)", line)
            if m and not m.group(1).startswith("SHA256SUMS"):
                view[{"No match": "new", "Moved from": "moved", "Known file not used": "unused"}[m.group(2)]].add(
                    m.group(1))
        return view

    def test_table_of_trees(self):
        need("hashdeep")
        for name, commands, options, expected, status, same_as_hashdeep in TREES:
            with self.subTest(name):
                root = self.tree(re.sub(r"\W+", "_", name))
                known = root + ".hashdeep"
                subprocess.run("hashdeep -c sha256 -l -r . > '%s'" % known, shell=True, cwd=root, check=True)
                subprocess.run(["bash", "-c", commands], cwd=root, check=True)
                code, out, err = run("-c", "--audit", *options, "SHA256SUMS", cwd=root)
                self.assertEqual((out.splitlines(), code), (expected, status), err)
                # From the parent folder: the same verdicts, the same names.
                parent = run("-c", "--audit", *options, os.path.join(os.path.basename(root), "SHA256SUMS"),
                             cwd=self.top)
                self.assertEqual(parent[:2], (code, out))
                new = [l.split(": ")[0] for l in expected if l.endswith(": NEW") or ": MOVED from " in l]
                moved = [l for l in expected if ": MOVED from " in l]
                missing = [l.split(": ")[0] for l in expected if l.endswith(": FAILED open or read")]
                failed = [l.split(": ")[0] for l in expected if l.endswith(": FAILED")]
                warnings = [w for w in err.splitlines() if "WARNING" in w]
                if len(new) - len(moved):
                    self.assertIn(WARN_NEW % (len(new) - len(moved), " is" if len(new) - len(moved) == 1 else "s are"),
                                  err)
                if missing:
                    self.assertIn("WARNING: %d listed file" % len(missing), err)
                if moved:
                    self.assertIn("WARNING: %d file%s moved" % (len(moved), "" if len(moved) == 1 else "s"), err)
                if status == 0:
                    self.assertEqual([w for w in warnings if "moved" not in w], [])
                if same_as_hashdeep:
                    view = self.hashdeep_view(root, known)
                    self.assertEqual(view["moved"], {l.split(": ")[0] for l in moved})
                    self.assertEqual(view["new"], set(new) - {l.split(": ")[0] for l in moved} | set(failed))
                    self.assertEqual(view["unused"], set(missing) | set(failed))
                self.check_update(root, new, missing + [l.split(" MOVED from ")[1] for l in moved])

    def check_update(self, root, new, missing):
        """--update adds exactly the new files, sha256sum -c accepts the lines added, the old ones stay
        byte for byte; --prune then drops the missing."""
        sums = os.path.join(root, "SHA256SUMS")
        with open(sums, "rb") as f:
            before = f.read()
        code, out, err = run("--update", "--exclude", "*.tmp", "--exclude", "cache", "SHA256SUMS", cwd=root)
        self.assertEqual((code, sorted(out.splitlines())), (0, sorted("%s: added" % n for n in new)), err)
        with open(sums, "rb") as f:
            after = f.read()
        self.assertTrue(after.startswith(before))
        added = after[len(before):]
        with open(os.path.join(root, "added.sums"), "wb") as f:
            f.write(added)
        if added:
            check = subprocess.run(["sha256sum", "-c", "added.sums"], cwd=root, capture_output=True)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        os.remove(os.path.join(root, "added.sums"))
        self.assertEqual(run("--update", "SHA256SUMS", "--exclude", "*.tmp", "--exclude", "cache", cwd=root)[:2],
                         (0, ""))  # nothing new: the file is not rewritten
        code, out, err = run("--update", "--prune", "--exclude", "*.tmp", "--exclude", "cache", "SHA256SUMS", cwd=root)
        self.assertEqual((code, sorted(out.splitlines())), (0, sorted("%s: removed" % n for n in missing)), err)

    def test_check_then_update_reads_and_adds(self):
        root = self.tree()
        subprocess.run("echo new > n; rm b; truncate -s 1 a", shell=True, cwd=root, check=True)
        code, out, err = run("-c", "--update", "--prune", "SHA256SUMS", cwd=root)
        self.assertEqual(out.splitlines(),
                         ["a: FAILED", "b: FAILED open or read"] + ok("e1", "sub/c", NFC) + ["b: removed", "n: added"])
        self.assertEqual(code, 1)
        self.assertEqual(run("-c", "SHA256SUMS", cwd=root)[1].splitlines(),
                         ["a: FAILED"] + ok("e1", "sub/c", NFC, "n"))

    def test_update_keeps_the_files_own_style(self):
        need("rhash")
        need("cksum")
        root = self.tree()
        styles = [  # file, its content, a pattern of every line, a peer that checks it whole
            ("bsd.sha1", lambda: subprocess.run(["sha1sum", "--tag", "a"], cwd=root, capture_output=True).stdout,
             rb"SHA1 \(\S+\) = [0-9a-f]{40}\n", ["sha1sum", "-c"]),
            ("base64.sums", lambda: subprocess.run([CLI, "-a", "sha512", "--base64", "a"], cwd=root,
                                                   capture_output=True).stdout,
             rb"SHA512 \(\S+\) = [A-Za-z0-9+/]{86}==\n", None),
            ("binary.md5", lambda: subprocess.run(["md5sum", "-b", "a"], cwd=root, capture_output=True).stdout,
             rb"[0-9a-f]{32} \*\S+\n", ["md5sum", "-c"]),
            ("blake2.sums", lambda: subprocess.run(["b2sum", "-l", "256", "a"], cwd=root, capture_output=True).stdout,
             rb"[0-9a-f]{64}  \S+\n", ["b2sum", "-l", "256", "-c"]),
            ("crlf-bom.sha256", lambda: b"\xef\xbb\xbf" + subprocess.run(["sha256sum", "a"], cwd=root,
                                                                        capture_output=True).stdout.replace(b"\n",
                                                                                                           b"\r\n"),
             rb"(\xef\xbb\xbf)?[0-9a-f]{64}  \S+\r\n", None),
            ("files.sfv", lambda: subprocess.run(["rhash", "--sfv", "a"], cwd=root, capture_output=True).stdout,
             rb"(;.*|\S+ [0-9A-F]{8})\n", ["rhash", "-c"]),
        ]
        for name, make, pattern, peer in styles:
            with self.subTest(name):
                path = os.path.join(root, name)
                content = make()  # once: rhash's header carries the time to the second
                with open(path, "wb") as f:
                    f.write(content)
                given = ["-a", "blake2b", "-l", "256"] if name.startswith("blake2") else []
                code, out, err = run("--update", *given, name, "b", "sub", cwd=root)
                self.assertEqual((code, out), (0, "b: added\nsub/c: added\n"), err)
                with open(path, "rb") as f:
                    text = f.read()
                self.assertTrue(text.startswith(content))
                lines = re.findall(rb".*?\n", text)
                self.assertEqual(len(lines), len(content.splitlines()) + 2)
                for line in lines:
                    self.assertRegex(line, pattern)
                if peer:
                    check = subprocess.run([*peer, name], cwd=root, capture_output=True)
                    self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                self.assertEqual(run("-c", *given[2:], name, cwd=root)[0], 0)
                os.remove(path)

    def test_signed_files_and_bad_checksum_files_are_not_rewritten(self):
        root = self.tree()
        sums = os.path.join(root, "SHA256SUMS")
        with open(sums, "rb") as f:
            plain = f.read()
        open(os.path.join(root, "n"), "w").write("new\n")
        signed = b"-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + plain + \
            b"-----BEGIN PGP SIGNATURE-----\n\nAAAA\n-----END PGP SIGNATURE-----\n"
        cases = [("clearsigned", signed, None, "signed"),
                 ("a signature beside it", plain, "SHA256SUMS.asc", "signed"),
                 ("a signify signature beside it", plain, "SHA256SUMS.sig", "signed"),
                 ("no entry", b"# nothing\n", None, "lists no file"),
                 ("two algorithms", plain + subprocess.run(["md5sum", "a"], cwd=root, capture_output=True).stdout,
                  None, "not all of one format")]
        for name, content, beside, message in cases:
            with self.subTest(name):
                with open(sums, "wb") as f:
                    f.write(content)
                if beside:
                    open(os.path.join(root, beside), "w").write("sig")
                code, out, err = run("--update", "SHA256SUMS", cwd=root)
                self.assertEqual((code, out), (1, ""))
                self.assertRegex(err, r"^quorvelhash-cli: Cannot update \"[^\"]*SHA256SUMS\": .*" + message)
                with open(sums, "rb") as f:
                    self.assertEqual(f.read(), content)
                if beside:
                    os.remove(os.path.join(root, beside))
                    # The signature file itself is never a new file of the audit.
                    open(os.path.join(root, beside), "w").write("sig")
                    with open(sums, "wb") as f:
                        f.write(plain)
                    self.assertNotIn(beside, run("-c", "--audit", "SHA256SUMS", cwd=root)[1])
                    os.remove(os.path.join(root, beside))

    def test_root_audits_a_tree_kept_apart_from_its_checksum_file(self):
        root = self.tree()
        copy = os.path.join(self.top, "copy")
        shutil.copytree(root, copy)
        os.remove(os.path.join(copy, "SHA256SUMS"))
        subprocess.run("mv b b2; echo new > n; echo changed > a", shell=True, cwd=copy, check=True)
        code, out, err = run("-c", "--audit", "--root", "copy", "tree/SHA256SUMS", cwd=self.top)
        self.assertEqual((code, out.splitlines()),
                         (1, ["a: FAILED"] + ok("e1", "sub/c", NFC) + ["b2: MOVED from b", "n: NEW"]), err)
        # The tree beside its checksum file is as it was.
        self.assertEqual(run("-c", "--audit", "tree/SHA256SUMS", cwd=self.top)[:2], (0, "\n".join(ok(*LISTED)) + "\n"))

    def test_ctrl_c_during_update_changes_nothing(self):
        """The new files are hashed before the new checksum file is begun: an interrupt meanwhile leaves
        the folder exactly as it was."""
        root = self.tree()
        with open(os.path.join(root, "big"), "wb") as f:
            f.truncate(4 << 30)  # sparse: read at memory speed, long enough to be interrupted
        before = sorted(os.listdir(root))
        with open(os.path.join(root, "SHA256SUMS"), "rb") as f:
            sums = f.read()
        process = subprocess.Popen([CLI, "--update", "SHA256SUMS"], cwd=root, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            process.communicate(timeout=0.5)
            self.skipTest("--update ended before it could be interrupted")
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGINT)
            process.communicate(timeout=TIMEOUT)
        self.assertEqual(process.returncode, -signal.SIGINT)
        self.assertEqual(sorted(os.listdir(root)), before)
        with open(os.path.join(root, "SHA256SUMS"), "rb") as f:
            self.assertEqual(f.read(), sums)

    def test_a_name_listed_twice(self):
        root = self.tree()
        with open(os.path.join(root, "SHA256SUMS"), "ab") as f:
            f.write(subprocess.run(["sha256sum", "a"], cwd=root, capture_output=True).stdout)
        self.assertEqual(run("-c", "--audit", "SHA256SUMS", cwd=root)[:2], (0, "\n".join(ok(*LISTED, "a")) + "\n"))
        os.remove(os.path.join(root, "a"))
        code, out, err = run("--update", "--prune", "SHA256SUMS", cwd=root)
        self.assertEqual((code, out), (0, "a: removed\na: removed\n"), err)
        self.assertEqual(run("-c", "SHA256SUMS", cwd=root)[0], 0)

    def test_an_unreadable_new_file_is_reported_not_listed(self):
        root = self.tree()
        os.symlink("nowhere", os.path.join(root, "dangling"))
        open(os.path.join(root, "n"), "w").write("new\n")
        code, out, err = run("--update", "SHA256SUMS", cwd=root)
        self.assertEqual((code, out), (1, "n: added\n"))
        self.assertIn("dangling", err)
        self.assertNotIn(b"dangling", open(os.path.join(root, "SHA256SUMS"), "rb").read())

    def test_a_folder_that_vanishes_during_the_walk(self):
        """Best effort: folders removed while the audit walks them end in a message or in their files
        being missing, never in a crash or in a line that is not one of the report's."""
        root = self.tree()
        for i in range(200):
            os.makedirs(os.path.join(root, "gone", "d%03d" % i))
            open(os.path.join(root, "gone", "d%03d" % i, "f"), "w").write("x")
        remover = threading.Thread(target=shutil.rmtree, args=(os.path.join(root, "gone"),), kwargs={"ignore_errors": True})
        remover.start()
        code, out, err = run("-c", "--audit", "SHA256SUMS", cwd=root)
        remover.join()
        self.assertIn(code, (0, 1))
        for line in out.splitlines():
            self.assertRegex(line, r": (OK|NEW)$")
        for line in err.splitlines():
            self.assertRegex(line, r"^quorvelhash-cli: (WARNING: \d+ files? (is|are) not listed|Cannot open folder)")

    def mounted(self, options):
        """A small tmpfs of our own, when the test may mount one (root), else skipped."""
        point = os.path.join(self.top, "mnt")
        os.makedirs(point, exist_ok=True)
        if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", options, "quorvel-audit", point],
                                                capture_output=True).returncode != 0:
            raise unittest.SkipTest("cannot mount a tmpfs here")
        self.mounts = [point]
        return point

    def test_a_full_disk_and_a_read_only_folder_leave_the_file_intact(self):
        point = self.mounted("size=64k")
        for path, data in BASE.items():
            os.makedirs(os.path.dirname(os.path.join(point, path)), exist_ok=True)
            open(os.path.join(point, path), "wb").write(data)
        sums = subprocess.run(["sha256sum", *LISTED], cwd=point, capture_output=True, check=True).stdout * 100
        open(os.path.join(point, "SHA256SUMS"), "wb").write(sums)
        with open(os.path.join(point, "filler"), "wb") as f:  # fills the disk
            try:
                f.write(b"x" * 65536)
            except OSError:
                pass
        for i in range(3):
            os.symlink("a", os.path.join(point, "new%d" % i))
        code, out, err = run("--update", "SHA256SUMS", "new0", "new1", "new2", cwd=point)
        self.assertEqual((code, out), (1, ""))
        self.assertRegex(err, r"Cannot (write|create) file .*No space left on device")
        self.assertEqual(open(os.path.join(point, "SHA256SUMS"), "rb").read(), sums)
        self.assertEqual(sorted(os.listdir(point)), sorted(["SHA256SUMS", "a", "b", "e1", "sub", NFC, "filler",
                                                            "new0", "new1", "new2"]))
        os.remove(os.path.join(point, "filler"))
        subprocess.run(["mount", "-o", "remount,ro", point], check=True)
        code, out, err = run("--update", "SHA256SUMS", cwd=point)
        self.assertEqual((code, out), (1, ""))
        self.assertRegex(err, r"Cannot create file .*Read-only file system")
        self.assertEqual(open(os.path.join(point, "SHA256SUMS"), "rb").read(), sums)

    def test_recorded_times_tell_an_edit_from_rot(self):
        """--record-times: the record lines are passed over by sha256sum, rhash and ourselves; a failed
        file with its recorded size and time is corrupted, one without them changed; -c --update writes
        the times of the files it checked OK anew, and new lines come with their own."""
        need("rhash")
        root = self.tree()
        code, out, err = run("--format", "gnu", "-a", "sha256", "--record-times", "a", "b", "sub/c", cwd=root)
        self.assertEqual(code, 0, err)
        self.assertRegex(out, r"\A(# size \d+ mtime \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{9}Z\n[0-9a-f]{64}  \S+\n){3}\Z")
        open(os.path.join(root, "TIMES"), "w").write(out)
        for peer in (["sha256sum", "-c", "--strict"], ["rhash", "-c"], [CLI, "-c", "--strict"]):
            with self.subTest(peer[0]):
                check = subprocess.run([*peer, "TIMES"], cwd=root, capture_output=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        rot = os.path.join(root, "b")
        st = os.stat(rot)
        with open(rot, "r+b") as f:
            f.write(b"B")
        os.utime(rot, ns=(st.st_atime_ns, st.st_mtime_ns))
        subprocess.run("echo edited > a; touch -d 2001-01-01 sub/c; echo new > n", shell=True, cwd=root, check=True)
        code, out, err = run("-c", "TIMES", cwd=root)
        self.assertEqual((code, out.splitlines()), (1, ["a: FAILED (changed: modified since listed)",
                                                        "b: FAILED (corrupted: same size and time, different content)",
                                                        "sub/c: OK"]))
        self.assertIn("WARNING: 1 computed checksum did NOT match", err)
        self.assertIn("WARNING: 1 listed file is corrupted", err)
        with open(os.path.join(root, "TIMES")) as f:
            before = f.read().splitlines()
        code, out, err = run("-c", "--update", "TIMES", "n", cwd=root)
        self.assertEqual((code, out.splitlines()[-1]), (1, "n: added"))
        with open(os.path.join(root, "TIMES")) as f:
            after = f.read().splitlines()
        self.assertEqual(after[:4], before[:4])  # the failed keep theirs
        self.assertEqual(after[4], "# size 6 mtime 2001-01-01T00:00:00.000000000Z")
        self.assertEqual(after[5], before[5])
        self.assertRegex(after[6], r"^# size 4 mtime ")
        self.assertEqual(len(after), 8)

    def test_usage(self):
        for args in (["--record-times", "a"], ["--format", "sfv", "--record-times", "a"], ["-c", "--record-times"],["--audit", "S"], ["-c", "--audit", "--ignore-missing", "S"], ["--prune", "S"],
                     ["-c", "--root", "x", "S"], ["--exclude", "x", "S"], ["--update"], ["-c", "--audit"],
                     ["--update", "--format", "gnu", "-a", "md5", "S"]):
            with self.subTest(args):
                code, out, err = run(*args, cwd=self.top)
                self.assertEqual((code, out), (2, ""))
                self.assertIn("Try 'quorvelhash-cli --help'", err)


if __name__ == "__main__":
    CLI = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(AuditTest))
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped else 0)
