#!/usr/bin/env python3
"""What the desktop and Debian take from the project, checked with their own tools: the desktop
entry (desktop-file-validate), the AppStream metainfo (appstreamcli validate --no-net), both manual
pages (man --warnings, and every option and listed value of each program's --help described in
its page), and the Debian package that cpack builds: lintian reports neither an error nor a
warning nor a missing hardening feature, it holds what it must, apt-get can install it (simulated) and both programs start from
its contents; and the second package, quorvelhash-file-manager (the file managers' entries): its
relations, its files where each file manager reads them, lintian and apt-get as for the first.

Without one of the tools the test reports itself skipped (exit status 77).

Usage: package_test.py SOURCE_DIR BUILD_DIR"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import SKIPPED, Checks  # noqa: E402

TOOLS = ["desktop-file-validate", "appstreamcli", "man", "lintian", "cpack", "dpkg-deb", "apt-get", "file",
         "update-mime-database"]
APP_ID = "org.example.quorvel.hash"
FILE_MANAGER = "quorvelhash-file-manager"


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)


def options_of(help_text):
    """The options that --help lists: "  -a, --algorithms LIST  only these..." gives -a and --algorithms."""
    options = set()
    for line in help_text.splitlines():
        if line.startswith("  ") and line.lstrip().startswith("-"):
            options.update(re.findall(r"--?[a-z][a-z0-9-]*", line.lstrip().split("  ")[0]))
    return sorted(options)


def algorithms_of_help(help_text):
    """The -a names --help lists, in order: the comma-separated list after "subset of", which may go
    on over several lines."""
    listed = re.search(r"comma-separated subset of\n((?: {25}[a-z0-9-]+(?:,[a-z0-9-]+)*,?\n)+)", help_text)
    return [name for name in re.sub(r"\s", "", listed.group(1)).split(",") if name] if listed else []


def algorithms_of_page(source_text):
    """The -a names the manual page lists, in order: the ".BR name ," and ".B name" lines after
    "comma-separated subset of", up to the first other line ("and" between the last two)."""
    lines = source_text.split("comma-separated subset of\n", 1)[-1].splitlines()
    names = []
    for line in lines:
        if line == "and" or line.startswith('.\\"'):  # a comment: the marks of a generated list
            continue
        word = re.fullmatch(r"\.BR? ([a-z0-9\\-]+)(?: [,.])?", line)
        if not word:
            break
        names.append(word.group(1).replace("\\-", "-"))
    return names


def check_file_manager_package(check, deb, root):
    """The second package: its relations, and each file manager's entries where it reads them, the
    service menus executable (KIO asks it of them)."""
    fields = {name: run("dpkg-deb", "-f", deb, name).stdout.strip()
              for name in ("Architecture", "Depends", "Enhances", "Suggests")}
    check(FILE_MANAGER + ": its relations", fields,
          {"Architecture": "all", "Depends": "quorvelhash (= 1.0.0)",
           "Enhances": "python3-nautilus, nemo, caja, thunar, dolphin",
           "Suggests": "python3-nautilus | nemo | caja-actions | thunar | dolphin"})
    run("dpkg-deb", "-x", deb, root)
    usr = os.path.join(root, "usr", "share")
    entries = ["check", "create", "hash", "compare"]
    expected = {"nautilus-python/extensions": (["quorvelhash_nautilus.py"], 0o644),
                "nemo/actions": (["quorvelhash-%s.nemo_action" % e for e in entries], 0o644),
                "file-manager/actions": (["quorvelhash-%s.desktop" % e for e in entries], 0o644),
                "Thunar/sendto": (["quorvelhash-%s.desktop" % e for e in entries if e != "compare"], 0o644),
                "kio/servicemenus": (["quorvelhash-%s.desktop" % e for e in entries], 0o755),
                "doc/" + FILE_MANAGER: (["changelog.gz", "copyright"], 0o644)}
    for folder, (names, mode) in expected.items():
        path = os.path.join(usr, folder)
        held = sorted((name, oct(os.stat(os.path.join(path, name)).st_mode & 0o777))
                      for name in (os.listdir(path) if os.path.isdir(path) else []))
        check(FILE_MANAGER + " holds usr/share/" + folder, held, sorted((name, oct(mode)) for name in names))


def main(source, build):
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print("SKIPPED: missing " + ", ".join(missing) + " (scripts/deps installs them)")
        return SKIPPED
    check = Checks()
    resources = os.path.join(source, "resources")
    for entry in (APP_ID + ".desktop", APP_ID + ".check.desktop"):
        result = run("desktop-file-validate", os.path.join(resources, entry))
        check("desktop-file-validate %s: no message" % entry, (result.returncode, result.stdout + result.stderr), (0, ""))
    metainfo = os.path.join(resources, APP_ID + ".metainfo.xml")
    result = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
    check("appstreamcli validate --no-net --pedantic passes", result.returncode, 0)
    if result.returncode:
        print(result.stdout + result.stderr)

    with tempfile.TemporaryDirectory(prefix="quorvel-package-") as here:
        result = run("cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", here)
        debs = {f.split("_")[0]: os.path.join(here, f) for f in os.listdir(here) if f.endswith(".deb")}
        check("cpack builds the two packages", (result.returncode, sorted(debs)),
              (0, sorted(["quorvelhash", FILE_MANAGER])))
        if sorted(debs) != sorted(["quorvelhash", FILE_MANAGER]):
            print(result.stdout + result.stderr)
            return 1
        deb, fm_deb = debs["quorvelhash"], debs[FILE_MANAGER]

        lintian = run("lintian", deb, fm_deb)
        check("lintian: no error and no warning in either package",
              [line for line in lintian.stdout.splitlines() if line.startswith(("E:", "W:"))], [])
        check_file_manager_package(check, fm_deb, os.path.join(here, "fm-root"))
        # Built with Debian's flags (scripts/package), the programs carry every hardening feature.
        check("lintian: no hardening tag",
              [line for line in lintian.stdout.splitlines() if "hardening-" in line], [])

        root = os.path.join(here, "root")
        run("dpkg-deb", "-x", deb, root)
        usr = os.path.join(root, "usr")
        for path in ["share/man/man1/quorvelhash.1.gz", "share/man/man1/quorvelhash-cli.1.gz",
                     "share/doc/quorvelhash/copyright", "share/doc/quorvelhash/changelog.gz",
                     "share/applications/%s.desktop" % APP_ID, "share/metainfo/%s.metainfo.xml" % APP_ID,
                     "share/applications/%s.check.desktop" % APP_ID, "share/mime/packages/%s.xml" % APP_ID,
                     "share/icons/hicolor/32x32/apps/quorvelhash.png"]:
            check("the package holds usr/" + path, os.path.isfile(os.path.join(usr, path)), True)
        with open(os.path.join(usr, "share/doc/quorvelhash/copyright")) as f:
            copyright_text = f.read()
        check("the copyright names the licences of the program and its test data",
              [name for name in ("Expat", "BSD-2-Clause", "BSL-1.0") if "License: " + name not in copyright_text], [])

        env = dict(os.environ, LD_LIBRARY_PATH="", MANWIDTH="80")
        for program in ("quorvelhash", "quorvelhash-cli"):
            binary = os.path.join(usr, "bin", program)
            check(program + " is stripped", "not stripped" in run("file", binary).stdout, False)
            # --help and --version without a display: the window must not need one for them
            no_display = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            version = run(binary, "--version", env=no_display)
            check(program + " from the package starts", (version.returncode, version.stdout), (0, program + " 1.0.0\n"))
            help_text = run(binary, "--help", env=no_display).stdout

            page = os.path.join(usr, "share/man/man1", program + ".1.gz")
            rendered = run("man", "--warnings", "-l", page, env=env)
            check(program + "(1): man renders it without a warning", (rendered.returncode, rendered.stderr), (0, ""))
            with gzip.open(page, "rt") as f:
                # as written: "\-" is a dash, "\fB" and the like change the font between words
                source_text = re.sub(r"\\f[BIRP]", " ", f.read().replace("\\-", "-"))
            options = options_of(help_text)
            check(program + "(1) describes every option of --help (%s)" % " ".join(options),
                  [o for o in options if not re.search(r"(?<![\w-])" + re.escape(o) + r"(?![\w-])", source_text)], [])
            if program == "quorvelhash-cli":
                # the -a list, made from the algorithm table: the page lists the same names in its order
                with gzip.open(page, "rt") as f:
                    page_algorithms = algorithms_of_page(f.read())
                check(program + "(1) lists the -a names of --help, in its order",
                      page_algorithms, algorithms_of_help(help_text) or ["(no -a list in --help)"])
            # the values that --help lists, as "crc16,crc32,...,sha1" for -a
            values = sorted({v for listed in re.findall(r"[a-z0-9-]+(?:,[a-z0-9-]+)+", help_text)
                             for v in listed.split(",")})
            check(program + "(1) names every value that --help lists (%s)" % " ".join(values),
                  [v for v in values if not re.search(r"(?<![\w-])" + re.escape(v) + r"(?![\w-])", source_text)], [])

        # A double click on SHA256SUMS, .sha256, .md5 or .sfv opens the Check window: the MIME types
        # the package defines and the entry that takes them, as the desktop's database sees them.
        mime = os.path.join(here, "mime")
        shutil.copytree(os.path.join(usr, "share/mime"), mime)
        built = run("update-mime-database", mime)
        with open(os.path.join(mime, "globs2")) as f:
            globs = {line.strip().split(":")[2]: line.split(":")[1] for line in f if not line.startswith("#")}
        with open(os.path.join(usr, "share/applications/%s.check.desktop" % APP_ID)) as f:
            entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
        check("checksum files get their MIME types",
              (built.returncode, [globs.get(g) for g in ("SHA256SUMS", "*.sha256", "*.md5", "*.sfv", "MD5SUMS")]),
              (0, ["text/x-sha256sums", "text/x-sha256sums", "text/x-md5sums", "text/x-sfv", "text/x-md5sums"]))
        check("the check entry takes every one of them and runs --check",
              (sorted(set(globs.values()) - set(entry["MimeType"].rstrip(";").split(";"))), entry["Exec"]),
              ([], "quorvelhash --check %F"))

        # Open With of several files and the "Hash Files" action: the main entry takes %F, and the
        # action, run as the desktop runs it (its Exec with %F replaced by the files), opens a window
        # that hashes every file named (MD5, SHA-1 and SHA-256: three passes over each).
        with open(os.path.join(usr, "share/applications/%s.desktop" % APP_ID)) as f:
            groups, group = {}, None
            for line in f:
                line = line.strip()
                if line.startswith("["):
                    group = groups.setdefault(line.strip("[]"), {})
                elif "=" in line and group is not None and not line.startswith("#"):
                    group.setdefault(*line.split("=", 1))
        main_entry, action = groups.get("Desktop Entry", {}), groups.get("Desktop Action files", {})
        check("the entry takes several files and lists the files action",
              (main_entry.get("Exec"), "files" in main_entry.get("Actions", "").split(";"), action.get("Exec")),
              ("quorvelhash %F", True, "quorvelhash --files %F"))
        if action.get("Exec"):
            files = []
            for name in ("one.bin", "two.bin"):
                files.append(os.path.join(here, name))
                with open(files[-1], "wb") as f:
                    f.write(os.urandom(1 << 20))
            words = action["Exec"].split()
            command = [os.path.join(usr, "bin", words[0])] + [w for word in words[1:] for w in
                                                              (files if word == "%F" else [word])]
            started = subprocess.Popen(command, env=dict(env, QT_QPA_PLATFORM="offscreen",
                                                         XDG_CONFIG_HOME=os.path.join(here, "config")),
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            deadline = time.monotonic() + 30
            read = 0
            while time.monotonic() < deadline and started.poll() is None and read < 6 << 20:
                with open("/proc/%d/io" % started.pid) as f:
                    read = int(next(line for line in f if line.startswith("rchar:")).split()[1])
                time.sleep(0.1)
            running = started.poll() is None
            started.kill()
            started.communicate()
            check("the files action hashes both files in a window that stays open", (running, read >= 6 << 20),
                  (True, True))

        install = run("apt-get", "install", "--simulate", "-q", deb, fm_deb)
        check("apt-get can install both packages", install.returncode, 0)
        if install.returncode:
            print(install.stdout + install.stderr)

    print("FAILED" if check.failures else "all passed")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
