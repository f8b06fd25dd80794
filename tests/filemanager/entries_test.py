#!/usr/bin/python3
"""The entries of Nemo, Caja and Dolphin, read key by key with GLib's key-file parser (the parser
these file managers use; desktop-file-validate rejects their formats by design) against a table of
the keys each must have, and Thunar's Send To entries with desktop-file-validate. Every entry of
every file manager runs the same command as the Nautilus extension's entry of that name, with
"--" before the files, and offers Check Checksums on exactly the MIME types the main package
defines.

Usage: entries_test.py SOURCE_DIR"""
import os
import shutil
import stat
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import SKIPPED, Checks  # noqa: E402

try:
    from gi.repository import GLib
except ImportError:
    print("SKIPPED: no gi (python3-gi) for /usr/bin/python3")
    sys.exit(SKIPPED)

COMMANDS = {"check": ["quorvelhash", "--check", "--", "%F"], "create": ["quorvelhash", "--create", "--", "%F"],
            "hash": ["quorvelhash", "--", "%F"], "compare": ["quorvelhash", "--", "%F"]}
LABELS = {"check": "Check Checksums", "create": "Create Checksum File\u2026", "hash": "Hash Files",
          "compare": "Compare"}
# Each file manager's selection rule for each entry: (key, value) pairs its file must hold.
NEMO = {"check": [("Selection", "notnone")], "create": [("Selection", "notnone"), ("Extensions", "any;")],
        "hash": [("Selection", "m"), ("Extensions", "any;")],
        "compare": [("Selection", "2"), ("Extensions", "nodirs;")]}
CAJA = {"check": [("SelectionCount", ">0")], "create": [("SelectionCount", ">0"), ("MimeTypes", "all/all;")],
        "hash": [("SelectionCount", ">1"), ("MimeTypes", "all/all;")],
        "compare": [("SelectionCount", "=2"), ("MimeTypes", "all/allfiles;")]}
ANY = "application/octet-stream;inode/directory;"
DOLPHIN = {"check": [], "create": [("MimeType", ANY)], "hash": [("MimeType", ANY), ("X-KDE-MinNumberOfUrls", "2")],
           "compare": [("MimeType", "application/octet-stream;"), ("X-KDE-MinNumberOfUrls", "2"),
                       ("X-KDE-MaxNumberOfUrls", "2")]}


def checksum_types(source):
    tree = ElementTree.parse(os.path.join(source, "resources", "org.example.quorvel.hash.xml"))
    return sorted(t.get("type") for t in tree.getroot())


def load(path):
    keys = GLib.KeyFile()
    keys.load_from_file(path, GLib.KeyFileFlags.NONE)
    return keys


def values(keys, group, names):
    """The keys' values, None for one that is missing."""
    found = []
    for name in names:
        try:
            found.append(keys.get_string(group, name))
        except GLib.Error:
            found.append(None)
    return found


def types(value):
    return sorted(t for t in (value or "").split(";") if t)


def main(source):
    check = Checks()
    here = os.path.join(source, "resources", "file-manager")
    checksums = checksum_types(source)

    for entry in COMMANDS:
        nemo = load(os.path.join(here, "nemo", "quorvelhash-%s.nemo_action" % entry))
        group = "Nemo Action"
        name, exec_line, icon, quote = values(nemo, group, ["Name", "Exec", "Icon-Name", "Quote"])
        check("nemo %s: Name, Exec and Icon-Name" % entry,
              (name, GLib.shell_parse_argv(exec_line)[1], icon), (LABELS[entry], COMMANDS[entry], "quorvelhash"))
        # Without Quote, Nemo escapes each path itself for GLib's parser, which runs no shell.
        check("nemo %s: no Quote key" % entry, quote, None)
        check("nemo %s: its selection rule" % entry, values(nemo, group, [k for k, _ in NEMO[entry]]),
              [v for _, v in NEMO[entry]])
        check("nemo %s: needs quorvelhash" % entry, values(nemo, group, ["Dependencies"]), ["quorvelhash;"])

        caja = load(os.path.join(here, "caja", "quorvelhash-%s.desktop" % entry))
        group = "Desktop Entry"
        kind, name, profiles = values(caja, group, ["Type", "Name", "Profiles"])
        check("caja %s: Type, Name and one profile" % entry, (kind, name, types(profiles)),
              ("Action", LABELS[entry], ["local"]))
        profile = "X-Action-Profile local"
        exec_line, schemes = values(caja, profile, ["Exec", "Schemes"])
        check("caja %s: the profile's Exec and Schemes" % entry, (GLib.shell_parse_argv(exec_line)[1], schemes),
              (COMMANDS[entry], "file;"))
        check("caja %s: its selection rule" % entry, values(caja, profile, [k for k, _ in CAJA[entry]]),
              [v for _, v in CAJA[entry]])

        path = os.path.join(here, "dolphin", "quorvelhash-%s.desktop" % entry)
        kio = load(path)
        kind, actions, submenu, protocols = values(kio, group, ["Type", "Actions", "X-KDE-Submenu", "X-KDE-Protocols"])
        check("dolphin %s: a service menu of one action in the QuorvelHash submenu" % entry,
              (kind, actions, submenu, protocols), ("Service", entry + ";", "QuorvelHash", "file"))
        action = "Desktop Action " + entry
        name, exec_line = values(kio, action, ["Name", "Exec"])
        check("dolphin %s: the action's Name and Exec" % entry, (name, GLib.shell_parse_argv(exec_line)[1]),
              (LABELS[entry], COMMANDS[entry]))
        check("dolphin %s: its selection rule" % entry, values(kio, group, [k for k, _ in DOLPHIN[entry]]),
              [v for _, v in DOLPHIN[entry]])
        check("dolphin %s: mode 0755, as KIO asks of a service menu" % entry,
              stat.S_IMODE(os.stat(path).st_mode), 0o755)

        if entry == "check":
            check("check: the main package's checksum types in Nemo, Caja and Dolphin",
                  [types(values(nemo, "Nemo Action", ["Mimetypes"])[0]),
                   types(values(caja, profile, ["MimeTypes"])[0]), types(values(kio, group, ["MimeType"])[0])],
                  [checksums] * 3)

    # Thunar's Send To entries are desktop entries: the desktop's own validator, and the commands.
    if shutil.which("desktop-file-validate") is None:
        print("SKIPPED: desktop-file-validate (desktop-file-utils) is missing")
        return SKIPPED if not check.failures else 1
    for entry in ("check", "create", "hash"):
        path = os.path.join(here, "thunar", "quorvelhash-%s.desktop" % entry)
        result = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True, timeout=60)
        check("thunar %s: desktop-file-validate has nothing to say" % entry,
              (result.returncode, result.stdout + result.stderr), (0, ""))
        thunar = load(path)
        name, exec_line, mime = values(thunar, "Desktop Entry", ["Name", "Exec", "MimeType"])
        check("thunar %s: Name and Exec" % entry, (name, GLib.shell_parse_argv(exec_line)[1]),
              ("QuorvelHash: " + LABELS[entry], COMMANDS[entry]))
        # Send To has no selection count: only Check is limited, to checksum files.
        check("thunar %s: MIME types" % entry, types(mime), checksums if entry == "check" else [])
    return check.result()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
