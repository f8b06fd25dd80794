#!/usr/bin/env python3
"""Which application the desktop opens each type of file with, as GLib (`gio mime`) and xdg-utils
(`xdg-mime query default`) decide it from the installed desktop entries and MIME types: the window
is the default for no type (an unknown binary included), and the checksum-file entry is the default
for checksum files, which it opens in the Check window; the window stays offered for every file.

The tree is installed (cmake --install) into a temporary prefix that is the only XDG data folder
besides the system's, with an empty configuration folder: no mimeapps.list of the machine's user
takes part. Without gio or xdg-mime the test reports itself skipped (exit status 77).

Usage: associations_test.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import SKIPPED, Checks  # noqa: E402

APP_ID = "org.example.quorvel.hash"
TOOLS = ["gio", "xdg-mime", "update-mime-database", "update-desktop-database"]
# A type of every kind the desktop meets: none is the window's.
OTHER_TYPES = ["application/octet-stream", "application/x-cd-image", "application/zip", "application/pdf",
               "text/plain", "image/png", "video/mp4"]
CHECKSUM_TYPES = ["text/x-checksums", "text/x-md5sums", "text/x-sha1sums", "text/x-sha256sums", "text/x-sha512sums",
                  "text/x-sfv"]


def main():
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print("SKIPPED: missing " + ", ".join(missing) + " (scripts/deps installs them)")
        return SKIPPED
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="quorvel-assoc-") as here:
        prefix = os.path.join(here, "usr")
        subprocess.run(["cmake", "--install", sys.argv[1], "--prefix", prefix], check=True, capture_output=True)
        share = os.path.join(prefix, "share")
        subprocess.run(["update-mime-database", os.path.join(share, "mime")], check=True, capture_output=True)
        subprocess.run(["update-desktop-database", os.path.join(share, "applications")], check=True,
                       capture_output=True)
        config = os.path.join(here, "config")
        os.mkdir(config)
        # GLib hides an entry whose program is not on the PATH.
        env = dict(os.environ, XDG_DATA_HOME=share, XDG_DATA_DIRS="/usr/local/share:/usr/share",
                   XDG_CONFIG_HOME=config, XDG_CONFIG_DIRS=os.path.join(here, "etc"),
                   PATH=os.path.join(prefix, "bin") + ":" + os.environ["PATH"])
        env.pop("XDG_CURRENT_DESKTOP", None)

        def gio_default(mime_type):
            out = subprocess.run(["gio", "mime", mime_type], env=env, capture_output=True, text=True).stdout
            first = out.splitlines()[0] if out else ""
            return first.rsplit(": ", 1)[1] if first.startswith("Default application") else None

        def xdg_default(mime_type):
            return subprocess.run(["xdg-mime", "query", "default", mime_type], env=env, capture_output=True,
                                  text=True).stdout.strip() or None

        ours = {APP_ID + ".desktop", APP_ID + ".check.desktop"}
        for mime_type in OTHER_TYPES:
            checks("the default for %s is none of ours" % mime_type,
                         [gio_default(mime_type) in ours, xdg_default(mime_type) in ours], [False, False])
        for mime_type in CHECKSUM_TYPES:
            checks("the default for %s is the Check window" % mime_type,
                         [gio_default(mime_type), xdg_default(mime_type)], [APP_ID + ".check.desktop"] * 2)

        # A file's type as the desktop finds it: a checksum file by its name.
        for name, mime_type in (("SHA256SUMS", "text/x-sha256sums"), ("debian.iso.sha256", "text/x-sha256sums"),
                                ("files.md5", "text/x-md5sums"), ("disc.sfv", "text/x-sfv")):
            path = os.path.join(here, name)
            with open(path, "w") as f:
                f.write("00000000000000000000000000000000  x\n")
            found = subprocess.run(["xdg-mime", "query", "filetype", path], env=env, capture_output=True,
                                   text=True).stdout.strip()
            checks("%s is a %s" % (name, mime_type), found, mime_type)

        # Offered for every file: a visible application entry that takes files, with no type that
        # would make it a default; the checksum entry stays out of menus.
        with open(os.path.join(share, "applications", APP_ID + ".desktop")) as f:
            main_entry = dict(line.strip().split("=", 1) for line in f if "=" in line and not line.startswith("#"))
        with open(os.path.join(share, "applications", APP_ID + ".check.desktop")) as f:
            check_entry = dict(line.strip().split("=", 1) for line in f if "=" in line and not line.startswith("#"))
        checks("the window's entry is shown, takes files and claims no type",
                     [main_entry.get("NoDisplay", "false"), main_entry["Exec"].split()[-1] in ("%f", "%F"),
                      "MimeType" in main_entry], ["false", True, False])
        checks("the checksum entry is hidden from menus", check_entry.get("NoDisplay"), "true")
    return checks.result()


if __name__ == "__main__":
    sys.exit(main())
