#!/usr/bin/python3
"""The real Nautilus with the extension of the built package: both packages that cpack builds are
unpacked into a folder of their own, which Nautilus is given as a data folder (XDG_DATA_DIRS) and
whose programs come first on PATH; the properties of a file are opened over D-Bus
(org.freedesktop.FileManager1.ShowItemProperties), and the digests of the Checksums page, read
from the window through the accessibility bus (AT-SPI), equal md5sum's, sha1sum's and sha256sum's.
A screenshot of the page goes to the output folder.

Run inside a display and a session bus of its own:
  xvfb-run -a dbus-run-session -- /usr/bin/python3 nautilus_test.py BUILD_DIR OUTPUT_DIR
Without Nautilus, nautilus-python, AT-SPI's typelib or a display it reports itself skipped (77)."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import SKIPPED, Checks  # noqa: E402

TIMEOUT = 60
EXTENSION = "nautilus-python/extensions/quorvelhash_nautilus.py"
PEERS = [("MD5", "md5sum"), ("SHA-1", "sha1sum"), ("SHA-256", "sha256sum")]


def missing_parts():
    missing = [tool for tool in ("nautilus", "cpack", "dpkg-deb", "import", "md5sum", "sha1sum", "sha256sum")
               if shutil.which(tool) is None]
    if not any(os.path.exists(os.path.join(d, "nautilus/extensions-4/libnautilus-python.so"))
               for d in ("/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib")):
        missing.append("python3-nautilus")
    try:
        import gi

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi  # noqa: F401
    except (ImportError, ValueError):
        missing.append("gir1.2-atspi-2.0")
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        missing.append("a display and a session bus (xvfb-run, dbus-run-session)")
    return missing


def accessible_tree(node, found):
    """Every node under NODE as (role, name, node), depth first: the window's labels in order."""
    try:
        found.append((node.get_role_name(), node.get_name() or "", node))
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                accessible_tree(child, found)
    except Exception:  # a node that went away while it was read (GLib.Error from the bus)
        pass
    return found


def nautilus_labels():
    from gi.repository import Atspi

    desktop = Atspi.get_desktop(0)
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    nodes = []
    for app in apps:
        if app is not None and "autilus" in (app.get_name() or ""):
            accessible_tree(app, nodes)
    return nodes


def page_digests(nodes):
    """The Checksums page's rows: a label that names an algorithm followed by one holding hex."""
    labels = [name for role, name, _ in nodes if role == "label"]
    digests = {}
    for name, value in zip(labels, labels[1:]):
        if name in dict(PEERS) and re.fullmatch(r"[0-9A-F]+", value):
            digests[name] = value
    return digests


def wait_for(condition, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    return condition()


def main(build, output):
    missing = missing_parts()
    if missing:
        print("SKIPPED: missing " + ", ".join(missing) + " (scripts/deps installs the packages)")
        return SKIPPED
    from gi.repository import Gio, GLib

    check = Checks()
    os.makedirs(output, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="quorvel-nautilus-") as here:
        built = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", here],
                               capture_output=True, text=True, timeout=300)
        debs = sorted(f for f in os.listdir(here) if f.endswith(".deb"))
        check("cpack builds both packages", (built.returncode, len(debs)), (0, 2))
        root = os.path.join(here, "root")
        for deb in debs:
            subprocess.run(["dpkg-deb", "-x", os.path.join(here, deb), root], check=True, timeout=60)
        share = os.path.join(root, "usr", "share")
        check("the package holds the extension", os.path.isfile(os.path.join(share, EXTENSION)), True)
        # The only copy Nautilus can load is the package's.
        check("no extension installed elsewhere", os.path.exists(os.path.join("/usr/share", EXTENSION)), False)

        home = os.path.join(here, "home")
        runtime = os.path.join(here, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        sample = os.path.join(here, "a download \u00e9.iso")
        with open(sample, "wb") as f:
            f.write(bytes(range(256)) * 4096 + b"tail")
        env = dict(os.environ, XDG_DATA_DIRS=share + ":/usr/local/share:/usr/share",
                   PATH=os.path.join(root, "usr", "bin") + os.pathsep + os.environ["PATH"], HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=runtime,
                   GSK_RENDERER="cairo", GTK_A11Y="atspi")
        env.pop("NO_AT_BRIDGE", None)
        with open(os.path.join(output, "nautilus.log"), "wb") as nautilus_log:
            nautilus = subprocess.Popen(["nautilus", "--gapplication-service"], env=env, stdout=nautilus_log,
                                        stderr=subprocess.STDOUT)
        try:
            bus = Gio.bus_get_sync(Gio.BusType.SESSION)

            def owned():
                reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "NameHasOwner", GLib.Variant("(s)", ("org.freedesktop.FileManager1",)),
                                      GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, -1, None)
                return reply.unpack()[0]

            check("Nautilus takes org.freedesktop.FileManager1", bool(wait_for(owned)), True)
            uri = Gio.File.new_for_path(sample).get_uri()
            bus.call_sync("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                          "org.freedesktop.FileManager1", "ShowItemProperties", GLib.Variant("(ass)", ([uri], "")),
                          None, Gio.DBusCallFlags.NONE, 10000, None)

            nodes = wait_for(lambda: (lambda n: n if len(page_digests(n)) == len(PEERS) else None)(nautilus_labels()))
            shown = page_digests(nodes or [])
            expected = {}
            for name, peer in PEERS:
                result = subprocess.run([peer, sample], capture_output=True, text=True, timeout=TIMEOUT)
                expected[name] = result.stdout.split()[0].upper() if result.returncode == 0 else result.stderr
            check("the Checksums page shows md5sum's, sha1sum's and sha256sum's digests", shown, expected)

            # Opened, the page shows its rows: the screenshot is of them.
            row = next((node for role, name, node in (nodes or []) if role == "label" and name == "Checksums"), None)
            if row is not None:
                extents = row.get_extents(0)  # screen coordinates: there is no window manager
                subprocess.run(["xdotool", "mousemove", str(extents.x + extents.width // 2),
                                str(extents.y + extents.height // 2), "click", "1"], timeout=TIMEOUT)
                time.sleep(1)
            shot = os.path.join(output, "nautilus-checksums-page.png")
            subprocess.run(["import", "-window", "root", shot], timeout=TIMEOUT)
            check("a screenshot of the page", os.path.isfile(shot), True)
        finally:
            nautilus.terminate()
            try:
                nautilus.wait(timeout=10)
            except subprocess.TimeoutExpired:
                nautilus.kill()
                nautilus.wait()
    return check.result()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
