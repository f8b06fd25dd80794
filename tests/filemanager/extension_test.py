#!/usr/bin/python3
"""The Nautilus extension's providers, driven with stub file objects as Nautilus hands them over:
the entries each selection gets, the arguments each entry's command receives (from a stand-in
quorvelhash that records them), and the Checksums page with the real quorvelhash-cli: its values,
the Files window's remembered algorithms, a file that cannot be read, no page for a folder or a
special file, and no hashing left running once the page is gone. Names with a newline and names
that are not UTF-8 go through every path.

Runs under the system Python (/usr/bin/python3, which has gi); without Nautilus' typelib
(python3-nautilus, scripts/deps installs it) it reports itself skipped (exit status 77).

Usage: extension_test.py SOURCE_DIR CLI_DIR (the folder holding the built quorvelhash-cli)"""
import gc
import hashlib
import importlib.util
import os
import signal
import stat
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import SKIPPED, Checks  # noqa: E402

try:
    import gi

    gi.require_version("Nautilus", "4.0")
    from gi.repository import Gio, GLib, Nautilus  # noqa: F401
except (ImportError, ValueError) as error:
    print("SKIPPED: no Nautilus 4.0 typelib for Python (%s); scripts/deps installs python3-nautilus" % error)
    sys.exit(SKIPPED)

# The stand-in window: writes its arguments, NUL-separated, to a file of its own under $RECORDS.
STAND_IN = """#!/usr/bin/python3
import os, sys
with open(os.path.join(os.environ["RECORDS"], "%d" % os.getpid()), "wb") as f:
    f.write(b"\\0".join(os.fsencode(a) for a in sys.argv[1:]))
"""
TIMEOUT = 30
MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"


class StubFile:
    """What the extension reads of a Nautilus.FileInfo."""

    def __init__(self, path, kind=Gio.FileType.REGULAR, mime="application/octet-stream", uri=None):
        self.location = Gio.File.new_for_uri(uri) if uri else Gio.File.new_for_path(path)
        self.kind, self.mime = kind, mime

    def get_location(self):
        return self.location

    def get_file_type(self):
        return self.kind

    def get_mime_type(self):
        return self.mime


def load_extension(source):
    path = os.path.join(source, "resources", "file-manager", "nautilus", "quorvelhash_nautilus.py")
    spec = importlib.util.spec_from_file_location("quorvelhash_nautilus", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def wait_for(condition):
    """Runs GLib's main loop (the callbacks of the subprocesses) until the condition holds."""
    deadline = time.monotonic() + TIMEOUT
    context = GLib.MainContext.default()
    while not condition() and time.monotonic() < deadline:
        context.iteration(False)
        time.sleep(0.01)
    return condition()


def page_values(model):
    store = model.get_model()
    return [(store.get_item(i).get_property("name"), store.get_item(i).get_property("value"))
            for i in range(store.get_n_items())]


def main(source, cli_dir):
    check = Checks()
    with tempfile.TemporaryDirectory(prefix="quorvel-fm-") as here:
        here = os.fsencode(here)
        bin_dir, records = os.path.join(here, b"bin"), os.path.join(here, b"records")
        os.mkdir(bin_dir)
        os.mkdir(records)
        stand_in = os.path.join(bin_dir, b"quorvelhash")
        with open(stand_in, "w") as f:
            f.write(STAND_IN)
        os.chmod(stand_in, 0o755)
        os.environ["PATH"] = os.fsdecode(bin_dir) + os.pathsep + cli_dir + os.pathsep + os.environ["PATH"]
        os.environ["RECORDS"] = os.fsdecode(records)
        os.environ["XDG_CONFIG_HOME"] = os.fsdecode(os.path.join(here, b"config"))

        files = os.path.join(here, b"files")
        os.mkdir(files)
        names = {"plain": b"report.pdf", "newline": b"two\nlines.iso", "latin1": b"caf\xe9.bin",
                 "sums": b"SHA256SUMS", "md5": b"image.md5", "dash": b"-n.iso"}
        paths = {key: os.path.join(files, name) for key, name in names.items()}
        for key, path in paths.items():
            with open(path, "wb") as f:
                f.write(b"contents of " + names[key])
        folder = os.path.join(files, b"folder")
        os.mkdir(folder)
        fifo = os.path.join(files, b"pipe")
        os.mkfifo(fifo)

        extension = load_extension(source)
        provider = extension.QuorvelHashExtension()
        # The extension knows checksum files as the main package's MIME types do.
        mime = ElementTree.parse(os.path.join(source, "resources", "org.example.quorvel.hash.xml")).getroot()
        check("the extension's checksum types and globs are the MIME database's",
              (sorted(extension.CHECKSUM_TYPES), sorted(extension.CHECKSUM_NAMES + extension.CHECKSUM_GLOBS)),
              (sorted(t.get("type") for t in mime), sorted(g.get("pattern") for g in mime.iter(MIME_NS + "glob"))))

        def stub(key):
            return StubFile(paths[key], mime="text/x-sha256sums" if key == "sums" else "application/octet-stream")

        folder_stub = StubFile(folder, Gio.FileType.DIRECTORY, "inode/directory")
        # Which entries each selection gets; a checksum file is known by its MIME type or, before
        # the MIME database knows the types, by its name (image.md5).
        selections = [
            ("one checksum file", [stub("sums")], ["check", "create"]),
            ("a checksum file known by its name", [stub("md5")], ["check", "create"]),
            ("two checksum files", [stub("sums"), stub("md5")], ["check", "create", "hash", "compare"]),
            ("one file", [stub("plain")], ["create"]),
            ("exactly two files", [stub("plain"), stub("latin1")], ["create", "hash", "compare"]),
            ("three files", [stub("plain"), stub("latin1"), stub("newline")], ["create", "hash"]),
            ("a folder", [folder_stub], ["create"]),
            ("a file and a folder", [stub("plain"), folder_stub], ["create", "hash"]),
            ("a checksum file and a file", [stub("sums"), stub("plain")], ["create", "hash", "compare"]),
            ("a special file", [StubFile(fifo, Gio.FileType.SPECIAL, "inode/fifo")], []),
            ("a file without a local path", [StubFile(None, uri="mtp://phone/DCIM/a.jpg")], []),
            ("nothing", [], []),
        ]
        for what, selection, expected in selections:
            items = provider.get_file_items(selection)
            check("entries of %s" % what, [item.get_property("name").split("::")[1] for item in items], expected)

        # The argument vector each entry's command receives, byte for byte.
        runs = [
            ("check", [stub("sums"), stub("md5")], [b"--check", b"--", paths["sums"], paths["md5"]]),
            ("create", [stub("newline"), folder_stub], [b"--create", b"--", paths["newline"], folder]),
            ("hash", [stub("latin1"), stub("newline"), stub("dash")],
             [b"--", paths["latin1"], paths["newline"], paths["dash"]]),
            ("compare", [stub("latin1"), stub("newline")], [b"--", paths["latin1"], paths["newline"]]),
        ]
        for entry, selection, expected in runs:
            for record in os.listdir(records):
                os.unlink(os.path.join(records, record))
            item = next(i for i in provider.get_file_items(selection) if i.get_property("name").endswith(entry))
            item.activate()
            wait_for(lambda: os.listdir(records) and os.path.getsize(os.path.join(records, os.listdir(records)[0])))
            recorded = [open(os.path.join(records, r), "rb").read().split(b"\0") for r in os.listdir(records)]
            check("%s runs quorvelhash once with its files as arguments" % entry, recorded, [expected])

        # The Checksums page: "computing..." at once, then the values of the real quorvelhash-cli.
        for key in ("plain", "newline", "latin1"):
            models = provider.get_models([stub(key)])
            check("one page for %r" % names[key], [m.get_property("title") for m in models], ["Checksums"])
            check("%r: computing at first" % names[key], page_values(models[0]), [("Checksums", "computing\u2026")])
            wait_for(lambda: page_values(models[0])[0][0] != "Checksums")
            data = open(paths[key], "rb").read()
            check("%r: MD5, SHA-1 and SHA-256 by default" % names[key], page_values(models[0]),
                  [("MD5", hashlib.md5(data).hexdigest().upper()), ("SHA-1", hashlib.sha1(data).hexdigest().upper()),
                   ("SHA-256", hashlib.sha256(data).hexdigest().upper())])

        # The Files window's remembered algorithms, as QSettings writes the list.
        config = os.path.join(here, b"config", b"QuorvelHash")
        os.makedirs(config)
        with open(os.path.join(config, b"quorvelhash.conf"), "w") as f:
            f.write("[General]\nlast=1\n\n[files]\nalgorithms=sha512, sha3-256\nlowercase=false\n"
                    "size=@Size(900 600)\n")
        models = provider.get_models([stub("plain")])
        wait_for(lambda: page_values(models[0])[0][0] != "Checksums")
        data = open(paths["plain"], "rb").read()
        check("the page shows the remembered algorithms", page_values(models[0]),
              [("SHA-512", hashlib.sha512(data).hexdigest().upper()),
               ("SHA3-256", hashlib.sha3_256(data).hexdigest().upper())])
        os.unlink(os.path.join(config, b"quorvelhash.conf"))

        # A file that cannot be read: the page says why, in quorvelhash-cli's words.
        gone = os.path.join(files, b"gone.iso")
        models = provider.get_models([StubFile(gone)])
        wait_for(lambda: page_values(models[0])[0][1] != "computing\u2026")
        values = page_values(models[0])
        check("an unreadable file: one line with the reason",
              (len(values), values[0][0], "No such file or directory" in values[0][1],
               os.fsdecode(gone) in values[0][1]),
              (1, "Checksums", True, True))

        for what, selection in [("a folder", [folder_stub]), ("a special file", [StubFile(fifo, Gio.FileType.SPECIAL)]),
                                ("two files", [stub("plain"), stub("latin1")]),
                                ("a file without a local path", [StubFile(None, uri="mtp://phone/a.jpg")])]:
            check("no page for " + what, provider.get_models(selection), [])

        # The page gone before its values: quorvelhash-cli is ended, not left hashing. A FIFO
        # passed off as a regular file keeps it waiting for as long as the page lives.
        models = provider.get_models([StubFile(fifo)])
        pid = int(models[0]._quorvelhash_page.process.get_identifier())
        alive = wait_for(lambda: os.path.exists("/proc/%d" % pid))
        del models
        gc.collect()
        ended = wait_for(lambda: not os.path.exists("/proc/%d" % pid))
        check("the page's end ends its quorvelhash-cli", (alive, ended), (True, True))
        if not ended:
            os.kill(pid, signal.SIGKILL)
        check("the FIFO is still there", stat.S_ISFIFO(os.stat(fifo).st_mode), True)

        # Without quorvelhash-cli on PATH the page says so instead of raising into the file manager.
        os.environ["PATH"] = os.fsdecode(bin_dir)
        models = provider.get_models([stub("plain")])
        values = page_values(models[0])
        check("without quorvelhash-cli: one line that names it",
              (len(values), "quorvelhash-cli" in values[0][1]), (1, True))
    return check.result()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
