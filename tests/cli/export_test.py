#!/usr/bin/env python3
"""quorvelhash-cli --compare beside diff -rq on the same trees, --format csv and json read back by
Python's csv and json, and --format hashdeep and -c of hashdeep files beside hashdeep itself.

Usage: export_test.py PATH/TO/quorvelhash-cli
Exit status 77 (skipped) when a peer tool the tests need is missing and nothing failed."""
import base64
import csv
import hashlib
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = ""
TIMEOUT = 120
SAME = b": same content as "


def run(*args, cwd=None):
    result = subprocess.run([CLI, *args], cwd=cwd, capture_output=True, timeout=TIMEOUT)
    return result.returncode, result.stdout, result.stderr


def peer(*args, cwd=None):
    if shutil.which(args[0]) is None:
        raise unittest.SkipTest("%s is not installed" % args[0])
    env = dict(os.environ, LC_ALL="C")
    result = subprocess.run(args, cwd=cwd, capture_output=True, timeout=TIMEOUT, env=env)
    return result.returncode, result.stdout, result.stderr


class ExportTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="quorvel-export-")
        self.here = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def tree(self, root, files):
        for name, data in files.items():
            path = os.path.join(self.here, root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)

    # A: the tree before; B: what each case makes of it. diff -rq is the oracle for every line but
    # ours of a file found under another name, which each case lists.
    BASE = {"keep": b"kept\n", "edit": b"old\n", "gone": b"gone\n", "sub/deep": b"deep\n",
            "sub/x": b"x\n", "dir/f": b"in dir\n", "a,b \"q\"": b"odd name\n", "empty1": b""}
    CASES = [
        ("same", {}, []),
        ("differ", {"edit": b"new\n"}, []),
        ("only in A", {"gone": None}, []),
        ("only in B", {"new": b"new file\n", "sub/new": b"new in sub\n"}, []),
        ("moved", {"gone": None, "moved/here": b"gone\n"}, [b"B/moved/here: same content as A/gone"]),
        ("copied", {"copy": b"kept\n"}, [b"B/copy: same content as A/keep"]),
        ("subfolders", {"sub/deep": None, "dir/f": None, "dir2/f": b"in dir\n"},
         [b"B/dir2/f: same content as A/dir/f"]),
        ("file against folder", {"keep": None, "keep/inner": b"inner\n"}, []),
        ("empty renamed", {"empty1": None, "empty2": b""}, []),
    ]

    def test_compare_gives_diff_rq_lines_and_status(self):
        for case, changes, extra in self.CASES:
            with self.subTest(case=case):
                root = os.path.join(self.here, case)
                os.makedirs(root)
                self.tree(os.path.join(case, "A"), self.BASE)
                after = dict(self.BASE)
                for name, data in changes.items():
                    if data is None:
                        del after[name]
                    else:
                        after[name] = data
                self.tree(os.path.join(case, "B"), after)
                want_code, want, _ = peer("diff", "-rq", "A", "B", cwd=root)
                code, out, err = run("--compare", "A", "B", cwd=root)
                self.assertEqual(err, b"")
                self.assertEqual(code, want_code)
                lines = out.splitlines()
                self.assertEqual([line for line in lines if SAME not in line], want.splitlines())
                self.assertEqual([line for line in lines if SAME in line], extra)

    def test_compare_two_lists_reads_no_file(self):
        # The lists' files are nowhere: only their digests can be compared.
        lists = os.path.join(self.here, "lists")
        os.makedirs(lists)
        digest = {k: hashlib.sha256(v).hexdigest() for k, v in {"a": b"a", "b": b"b", "c": b"c"}.items()}
        with open(os.path.join(lists, "old.sha256"), "w") as f:
            f.write("%s  ./a\n%s  b\n%s  sub/c\n" % (digest["a"], digest["b"], digest["c"]))
        with open(os.path.join(lists, "new.txt"), "w") as f:  # BSD lines, another order
            f.write("SHA256 (sub/c) = %s\nSHA256 (b) = %s\nSHA256 (d) = %s\n" % (digest["c"], digest["c"], digest["a"]))
        code, out, err = run("--compare", "old.sha256", "new.txt", cwd=lists)
        self.assertEqual((code, err), (1, b""))
        self.assertEqual(out.splitlines(), [
            b"Only in old.sha256: a",
            b"Files old.sha256/b and new.txt/b differ",
            b"Only in new.txt: d",
            b"new.txt/d: same content as old.sha256/a",
        ])
        self.assertEqual(run("--compare", "old.sha256", "old.sha256", cwd=lists)[:2], (0, b""))
        # No algorithm in common: trouble, and nothing compared.
        with open(os.path.join(lists, "MD5SUMS"), "w") as f:
            f.write("%s  a\n" % hashlib.md5(b"a").hexdigest())
        code, out, err = run("--compare", "old.sha256", "MD5SUMS", cwd=lists)
        self.assertEqual((code, out), (2, b""))
        self.assertIn(b"share no algorithm", err)
        # One name listed twice with two digests: trouble, named; the rest is still compared.
        with open(os.path.join(lists, "twice.sha256"), "w") as f:
            f.write("%s  a\n%s  a\n%s  b\n" % (digest["a"], digest["c"], digest["c"]))
        code, out, err = run("--compare", "old.sha256", "twice.sha256", cwd=lists)
        self.assertEqual(code, 2)
        self.assertEqual(err, b"quorvelhash-cli: twice.sha256: a is listed twice, with different digests\n")
        self.assertIn(b"Files old.sha256/b and twice.sha256/b differ\n", out)

    def test_compare_folder_with_its_lists(self):
        self.tree("F", {"a": b"a\n", "sub/b": b"b\n", "c": b"c\n"})
        folder = os.path.join(self.here, "F")
        _, inside, _ = peer("sha256sum", "a", "sub/b", "c", cwd=folder)  # names relative to F
        with open(os.path.join(self.here, "inside.sha256"), "wb") as f:
            f.write(inside)
        _, outside, _ = peer("md5sum", "F/a", "F/sub/b", "F/c", cwd=self.here)  # names that begin "F/"
        with open(os.path.join(self.here, "outside.md5"), "wb") as f:
            f.write(outside)
        for name in ("inside.sha256", "outside.md5"):
            with self.subTest(list=name):
                self.assertEqual(run("--compare", name, "F", cwd=self.here), (0, b"", b""))
        with open(os.path.join(folder, "sub/b"), "wb") as f:
            f.write(b"rotted\n")
        os.remove(os.path.join(folder, "c"))
        code, out, err = run("--compare", "F", "outside.md5", cwd=self.here)
        self.assertEqual((code, err), (1, b""))
        self.assertEqual(out.splitlines(), [b"Only in outside.md5: c", b"Files F/sub/b and outside.md5/sub/b differ"])

    def test_compare_trouble_and_usage(self):
        self.tree("A", {"x": b"x"})
        code, out, err = run("--compare", "A", "missing", cwd=self.here)
        self.assertEqual((code, out), (2, b""))
        self.assertIn(b"missing", err)
        for args in (["--compare", "A"], ["--compare", "-a", "md5,sha1", "A", "A"], ["--compare", "-c", "A", "A"]):
            with self.subTest(args=args):
                self.assertEqual(run(*args, cwd=self.here)[0], 2)

    NAMES = [b"plain", b"com,ma", b'quo"te', b"new\nline", b"cr\rreturn", b"caf\xc3\xa9", b"latin\xe9",
             b"  lead and trail  "]

    def make_named_files(self):
        folder = os.path.join(self.here, "n")
        os.makedirs(folder)
        contents = {}
        for i, name in enumerate(self.NAMES):
            data = b"file %d\n" % i
            with open(os.path.join(os.fsencode(folder), name), "wb") as f:
                f.write(data)
            contents[b"n/" + name] = data
        return contents

    def test_csv_and_json_read_back(self):
        contents = self.make_named_files()
        code, out, err = run("--format", "csv", "-a", "md5,sha256", "-r", "n", cwd=self.here)
        self.assertEqual((code, err), (0, b""))
        rows = list(csv.reader(io.StringIO(out.decode("utf-8", "surrogateescape"), newline="")))
        self.assertEqual(rows[0], ["name", "size", "md5", "sha256"])
        got = {os.fsencode(r[0]): r[1:] for r in rows[1:]}
        self.assertEqual(got, {n: [str(len(d)), hashlib.md5(d).hexdigest(), hashlib.sha256(d).hexdigest()]
                               for n, d in contents.items()})

        code, out, err = run("--format", "json", "-a", "sha1", "-r", "n", cwd=self.here)
        self.assertEqual((code, err), (0, b""))
        objects = [json.loads(line) for line in out.decode("utf-8").splitlines()]
        self.assertEqual(len(objects), len(contents))
        for obj in objects:
            exact = base64.b64decode(obj["name_base64"]) if "name_base64" in obj else obj["name"].encode("utf-8")
            self.assertEqual("name_base64" in obj, exact == b"n/latin\xe9")
            data = contents[exact]
            self.assertEqual(obj, {**obj, "size": len(data), "sha1": hashlib.sha1(data).hexdigest()})
            self.assertEqual(set(obj) - {"name_base64"}, {"name", "size", "sha1"})
        self.assertIn({"name": "n/latin\ufffd", "name_base64": base64.b64encode(b"n/latin\xe9").decode()},
                      [{k: o[k] for k in ("name", "name_base64") if k in o} for o in objects])

    def test_hashdeep_reads_ours_and_we_read_hashdeeps(self):
        self.tree("d", {"a": b"alpha\n", "sub/b,c": b"with comma\n", "empty": b""})
        code, ours, err = run("--format", "hashdeep", "-r", "d", cwd=self.here)
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(ours.splitlines()[:2], [b"%%%% HASHDEEP-1.0", b"%%%% size,md5,sha256,filename"])
        with open(os.path.join(self.here, "ours.hashdeep"), "wb") as f:
            f.write(ours)
        self.assertEqual(peer("hashdeep", "-a", "-k", "ours.hashdeep", "-r", "-l", "d", cwd=self.here)[0], 0)
        code, out, _ = run("--format", "hashdeep", "-a", "sha1", "-r", "d", cwd=self.here)
        with open(os.path.join(self.here, "sha1.hashdeep"), "wb") as f:
            f.write(out)
        self.assertEqual(peer("hashdeep", "-c", "sha1", "-a", "-k", "sha1.hashdeep", "-r", "-l", "d",
                              cwd=self.here)[0], 0)

        for algorithms in ("md5,sha256", "sha1", "md5,sha1,sha256,tiger,whirlpool"):
            with self.subTest(algorithms=algorithms):
                _, theirs, _ = peer("hashdeep", "-c", algorithms, "-r", "d", cwd=self.here)  # full paths
                with open(os.path.join(self.here, "theirs.txt"), "wb") as f:
                    f.write(theirs)
                code, out, err = run("-c", "--strict", "theirs.txt", cwd=self.here)
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(out.count(b": OK\n"), 3)

        # Every digest and the size must match: a line whose size alone is wrong fails.
        _, theirs, _ = peer("hashdeep", "-c", "md5,sha256", "-r", "-l", "d", cwd=self.here)
        lines = theirs.decode().splitlines(keepends=True)
        for i, line in enumerate(lines):
            if line.endswith(",d/a\n"):
                lines[i] = "7" + line[1:]
        with open(os.path.join(self.here, "sized.txt"), "w") as f:
            f.write("".join(lines))
        code, out, _ = run("-c", "sized.txt", cwd=self.here)
        self.assertEqual(code, 1)
        self.assertIn(b"d/a: FAILED\n", out)

    def test_hashdeep_refuses_what_it_cannot_hold(self):
        code, out, err = run("--format", "hashdeep", "-a", "sha512", "x", cwd=self.here)
        self.assertEqual((code, out), (2, b""))
        self.assertIn(b"md5, sha1 and sha256 only", err)
        self.tree("n", {"new\nline": b"x"})
        code, out, err = run("--format", "hashdeep", "-r", "n", cwd=self.here)
        self.assertEqual(code, 1)
        self.assertIn(b"line break", err)
        self.assertNotIn(b"new", out)


if __name__ == "__main__":
    CLI = sys.argv[1]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(ExportTest))
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped else 0)
