"""QuorvelHash in Nautilus 43 and later (nautilus-python 4.0): the context menu's entries Check
Checksums, Create Checksum File..., Hash Files and Compare, and a Checksums page in the Properties
window with the digests of the algorithms the Files window remembers.

Every path comes from the file's location (Gio.File.get_path(): bytes as the file system has them,
so a name that is not UTF-8 or holds a newline works), never from unquoting a URI; every command
runs without a shell, its arguments as a list. Hashing runs in quorvelhash-cli, read asynchronously:
the file manager never waits for it."""
import configparser
import fnmatch
import os
import re
import sys
import weakref

import gi

gi.require_version("Nautilus", "4.0")
from gi.repository import Gio, GLib, GObject, Nautilus  # noqa: E402

WINDOW = "quorvelhash"
CLI = "quorvelhash-cli"
# The types the main package defines for checksum files (org.example.quorvel.hash.xml), and its
# globs for when the MIME database has not been updated yet.
CHECKSUM_TYPES = {"text/x-checksums", "text/x-md5sums", "text/x-sha1sums", "text/x-sha256sums",
                  "text/x-sha512sums", "text/x-sfv"}
CHECKSUM_NAMES = ("CHECKSUM", "CHECKSUMS", "MD5SUMS", "SHA1SUMS", "SHA224SUMS", "SHA256SUMS", "SHA384SUMS",
                  "SHA512SUMS")
CHECKSUM_GLOBS = ("*.md4", "*.md5", "*.sha1", "*.sha224", "*.sha256", "*.sha384", "*.sha512", "*.sfv", "*.crc32")
# The Files window's default columns, used until it has remembered a choice.
DEFAULT_ALGORITHMS = ["md5", "sha1", "sha256"]
COMPUTING = "computing\u2026"


def settings_file():
    """Where the window keeps its choices (QSettings with the organisation and application named
    QuorvelHash and quorvelhash): $XDG_CONFIG_HOME/QuorvelHash/quorvelhash.conf."""
    home = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.path.expanduser("~"), ".config")
    return os.path.join(home, "QuorvelHash", "quorvelhash.conf")


def remembered_algorithms():
    """The -a names of the Files window's columns (its key files/algorithms: "[files]" and
    "algorithms=md5, sha1, sha256" as QSettings writes a list), or the defaults when the file, the
    key or a usable name is missing."""
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    try:
        parser.read(settings_file(), encoding="utf-8")
        value = parser.get("files", "algorithms", fallback="")
    except (configparser.Error, UnicodeDecodeError):
        return list(DEFAULT_ALGORITHMS)
    names = [name.strip().strip('"').lower() for name in value.split(",")]
    names = [name for name in names if re.fullmatch(r"[a-z0-9-]+", name)]
    return names or list(DEFAULT_ALGORITHMS)


class Item:
    """One selected file as the entries need it: its path (None when it has none, as on an MTP
    device or in the trash) and its kind."""

    def __init__(self, info):
        location = info.get_location()
        self.path = location.get_path() if location is not None else None
        kind = info.get_file_type()
        self.folder = kind == Gio.FileType.DIRECTORY
        self.regular = kind == Gio.FileType.REGULAR
        self.mime = info.get_mime_type() or ""

    def is_checksum_file(self):
        if not self.regular:
            return False
        name = os.path.basename(self.path)
        return (self.mime in CHECKSUM_TYPES or name in CHECKSUM_NAMES
                or any(fnmatch.fnmatch(name.lower(), glob) for glob in CHECKSUM_GLOBS))


def entries(files):
    """The menu entries a selection gets, as (name, label, tip, argv)."""
    items = [Item(info) for info in files]
    if not items or any(item.path is None or not (item.regular or item.folder) for item in items):
        return []
    paths = [item.path for item in items]
    found = []
    if all(item.is_checksum_file() for item in items):
        found.append(("check", "Check Checksums", "Check the files that these checksum files list",
                      [WINDOW, "--check", "--", *paths]))
    found.append(("create", "Create Checksum File\u2026", "Write a checksum file for these files and folders",
                  [WINDOW, "--create", "--", *paths]))
    if len(items) >= 2:
        found.append(("hash", "Hash Files", "Hash these files side by side in the Files window",
                      [WINDOW, "--", *paths]))
    if len(items) == 2 and all(item.regular for item in items):
        # The Files window with both rows: equal digests show as equal there.
        found.append(("compare", "Compare", "Compare the digests of these two files", [WINDOW, "--", *paths]))
    return found


def launch(argv):
    """Starts a window of ours; GLib reaps it when it ends. A missing program is logged, not raised
    into the file manager."""
    try:
        Gio.Subprocess.new(argv, Gio.SubprocessFlags.NONE)
    except GLib.Error as error:
        print("quorvelhash: " + error.message, file=sys.stderr)


def parse_listing(stdout, algorithms):
    """quorvelhash-cli's listing of one file: "File name: ...", "File size: ...", then one "SHA-256:
    HEX" line per algorithm. Read from the end, as the name may hold a line feed."""
    lines = stdout.decode("utf-8", "replace").rstrip("\n").split("\n")
    values = []
    for line in lines[-len(algorithms):]:
        name, _, value = line.partition(": ")
        values.append((name, value))
    return values


class ChecksumsPage:
    """The Checksums page of one file: "computing..." at once, the digests (or the reason none
    could be computed) when quorvelhash-cli is done. Closing the window ends the computation."""

    def __init__(self, path, algorithms):
        self.store = Gio.ListStore.new(Nautilus.PropertiesItem)
        self.store.append(Nautilus.PropertiesItem(name="Checksums", value=COMPUTING))
        argv = [CLI, "-a", ",".join(algorithms), "--", path]
        flags = Gio.SubprocessFlags.STDOUT_PIPE | Gio.SubprocessFlags.STDERR_PIPE
        self.process = None
        try:
            process = Gio.Subprocess.new(argv, flags)
        except GLib.Error as error:
            self.show([("Checksums", error.message)])
            return
        self.process = process
        # Only a weak reference from the callback: the window alone keeps the page alive, and
        # its end stops the hashing of a large file nobody looks at any more.
        page = weakref.ref(self)
        self.store.weak_ref(process.force_exit)

        def done(proc, result):
            try:
                _, out, err = proc.communicate_finish(result)
            except GLib.Error as error:
                out, err = None, GLib.Bytes.new(error.message.encode())
            this = page()
            if this is None:
                return
            if proc.get_if_exited() and proc.get_exit_status() == 0 and out is not None:
                this.show(parse_listing(out.get_data(), algorithms))
            else:
                text = (err.get_data() if err is not None else b"").decode("utf-8", "replace").strip()
                this.show([("Checksums", text or "quorvelhash-cli failed")])

        process.communicate_async(None, None, done)

    def show(self, values):
        self.store.splice(0, self.store.get_n_items(),
                          [Nautilus.PropertiesItem(name=name, value=value) for name, value in values])


class QuorvelHashExtension(GObject.GObject, Nautilus.MenuProvider, Nautilus.PropertiesModelProvider):
    def get_file_items(self, files):
        items = []
        for name, label, tip, argv in entries(files):
            item = Nautilus.MenuItem(name="QuorvelHash::" + name, label=label, tip=tip, icon="quorvelhash")
            item.connect("activate", lambda _item, argv=argv: launch(argv))
            items.append(item)
        return items

    def get_models(self, files):
        if len(files) != 1:
            return []
        item = Item(files[0])
        if item.path is None or not item.regular:
            return []  # a folder, a special file or one without a local path: no page
        page = ChecksumsPage(item.path, remembered_algorithms())
        model = Nautilus.PropertiesModel(title="Checksums", model=page.store)
        # The page lives as long as the model it feeds.
        model._quorvelhash_page = page
        return [model]
