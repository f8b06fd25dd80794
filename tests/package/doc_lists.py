#!/usr/bin/env python3
"""The lists of algorithms, tags and try orders in README.md and the manual pages, written from the
algorithm table (src/report/ReportAlgorithms.h, printed by quorvel_algorithm_rows) and from the
command-line tool's --help, so that no copy of them is kept by hand.

A generated region lies between two marker lines, in Markdown
    <!-- generated: NAME (scripts/doc-lists writes it) -->  ...  <!-- end: NAME -->
and in roff
    .\\" generated: NAME (scripts/doc-lists writes it)  ...  .\\" end: NAME
A checked region ("checked: NAME") is written by hand and compared with the table: the rows of
"What it computes" name every algorithm in the table's order, the example listings show the
labels of the table's listing rows, and the tags given as examples of algorithms not computed are
read by no row.

Without --write the script changes nothing and fails (exit status 1) with a diff when a region
is stale or a checked region disagrees; with --write it rewrites the stale regions.

Usage: doc_lists.py [--write] ALGORITHM_ROWS_PROGRAM QUORVELHASH_CLI"""
import difflib
import os
import re
import subprocess
import sys
import textwrap

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DOCUMENTS = ["README.md", "resources/man/quorvelhash-cli.1", "resources/man/quorvelhash.1"]


class Row:
    def __init__(self, line):
        fields = line.rstrip("\n").split("\t")
        self.name, self.display, self.tag = fields[0], fields[1], fields[2]
        self.accepts = fields[3].split()
        self.hex_length, self.try_order = int(fields[4]), int(fields[5])
        self.extensions = fields[6].split()
        self.in_listing = fields[7] == "1"
        self.hex_values = fields[8] == "1"  # not so cksum's own forms: never read back
        self.list_names = fields[9].split()

    def reads_tag(self, tag):
        """Whether a checksum file's tag names this row: any case, dashes left out (as the parser)."""
        def same(a, b):
            return a.replace("-", "").upper() == b.replace("-", "").upper()
        return any(same(tag, t) for t in [self.tag, self.name] + self.accepts)


def rows_of(program):
    output = subprocess.run([program], capture_output=True, text=True, check=True).stdout
    return [Row(line) for line in output.splitlines()]


def by_length(rows):
    """The digest lengths, shortest first, each with its rows in try order."""
    lengths = {}
    for row in (r for r in rows if r.hex_values):
        lengths.setdefault(row.hex_length, []).append(row)
    return [(length, sorted(lengths[length], key=lambda r: r.try_order)) for length in sorted(lengths)]


def words(items, last="and"):
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + " " + last + " " + items[-1]


def roff_escape(text):
    return text.replace("\\", "\\e").replace("-", "\\-")


def roff_text(text):
    """Text wrapped into lines of roff: a line that would start with a dot or a quote (".b3,")
    starts with \\& so that it is not taken for a request."""
    return ["\\&" + line if line.startswith((".", "'")) else line
            for line in (roff_escape(line) for line in textwrap.wrap(text, 96, break_on_hyphens=False))]


# The generated regions: (document, name) -> the lines between the markers.

def md_cli_help(rows, cli):
    help_text = subprocess.run([cli, "--help"], capture_output=True, text=True, check=True).stdout
    return ["", "```"] + help_text.rstrip("\n").split("\n") + ["```", ""]


def md_algorithms(rows, cli):
    lines = ["", "| algorithm | `-a` | BSD tag written | tags also read |", "|---|---|---|---|"]
    for row in rows:
        accepted = ", ".join("`%s`" % t for t in row.accepts) or "—"
        written = "`%s`" % row.tag if row.hex_values else "none: `VALUE COUNT NAME`, as `cksum -a %s`" % row.name
        lines.append("| %s | `%s` | %s | %s |" % (row.display, row.name, written, accepted))
    return lines + [""]


def md_untagged(rows, cli):
    lines = ["", "| hex digits | tried in this order (the checksum-file extensions and names that settle it) |", "|---|---|"]
    for length, group in by_length(rows):
        tried = ", ".join("%s (%s)" % (r.display, ", ".join(["`.%s`" % e for e in r.extensions] +
                                                            ["`%s`" % n for n in r.list_names])) for r in group)
        lines.append("| %d | %s |" % (length, tried))
    return lines + [""]


def roff_a_names(rows, cli):
    lines = []
    for i, row in enumerate(rows):
        name = roff_escape(row.name)
        if i == len(rows) - 1:
            lines.append(".BR %s ." % name)
        elif i == len(rows) - 2:
            lines += [".B %s" % name, "and"]
        else:
            lines.append(".BR %s ," % name)
    return lines


def roff_bsd_tags(rows, cli):
    text = "with the tags " + words([row.tag for row in rows if row.hex_values]) + ";"
    return roff_text(text)


def roff_untagged(rows, cli):
    lines = [".RS", ".PD 0"]  # one line each, without the blank line between paragraphs
    for length, group in by_length(rows):
        lines += [".TP", ".B %d" % length]
        tried = ", ".join("%s (%s)" % (r.display, ", ".join([".%s" % e for e in r.extensions] + r.list_names))
                          for r in group)
        lines += roff_text(tried)
    return lines + [".PD", ".RE"]


GENERATED = {
    ("README.md", "cli-help"): md_cli_help,
    ("README.md", "algorithms"): md_algorithms,
    ("README.md", "untagged-lengths"): md_untagged,
    ("resources/man/quorvelhash-cli.1", "a-names"): roff_a_names,
    ("resources/man/quorvelhash-cli.1", "bsd-tags"): roff_bsd_tags,
    ("resources/man/quorvelhash-cli.1", "untagged-lengths"): roff_untagged,
}


# The checked regions: (document, name) -> a list of complaints, empty when the region agrees.

def check_what_it_computes(rows, region):
    named = [m.group(1) for line in region if (m := re.match(r"\| `([^`]+)` \|", line))]
    wanted = [row.display for row in rows]
    if named == wanted:
        return []
    return ["its rows name %s; the table has %s, in this order" % (" ".join(named), " ".join(wanted))]


def check_not_computed(rows, region):
    examples = re.findall(r"`([A-Za-z0-9-]+) \(x\) = …`", "\n".join(region))
    complaints = ["%s is given as an algorithm not computed, but %s reads it" % (tag, row.name)
                  for tag in examples for row in rows if row.reads_tag(tag)]
    return complaints if examples else ["it gives no example (`TAG (x) = …`)"]


def check_listing(rows, region):
    labels = [m.group(1).replace("\\-", "-") for line in region
              if (m := re.match(r"([A-Za-z0-9\\-]+): ", line)) and m.group(1) not in ("File name", "File size")]
    wanted = [row.display for row in rows if row.in_listing]
    if labels == wanted:
        return []
    return ["the listing shows %s; the table's listing has %s" % (" ".join(labels), " ".join(wanted))]


CHECKED = {
    ("README.md", "listing"): check_listing,
    ("resources/man/quorvelhash.1", "listing"): check_listing,
    ("README.md", "what-it-computes"): check_what_it_computes,
    ("README.md", "not-computed"): check_not_computed,
}


def regions_of(lines, document):
    """{(kind, name): (first line inside, line of the end marker)} of a document's marker lines.
    A region without its end marker is an error (ValueError naming it)."""
    if document.endswith(".md"):
        begin, end = re.compile(r"<!-- (generated|checked): ([a-z-]+)\b.*-->$"), "<!-- end: %s -->"
    else:
        begin, end = re.compile(r'\.\\" (generated|checked): ([a-z-]+)\b.*$'), '.\\" end: %s'
    found = {}
    for i, line in enumerate(lines):
        m = begin.match(line)
        if m:
            if end % m.group(2) not in lines[i + 1:]:
                raise ValueError("%s, line %d: region %s has no end marker %s" % (document, i + 1, m.group(2),
                                                                              end % m.group(2)))
            stop = lines.index(end % m.group(2), i + 1)
            found[(m.group(1), m.group(2))] = (i + 1, stop)
    return found


def main(argv):
    write = "--write" in argv
    args = [a for a in argv if a != "--write"]
    if len(args) != 2:
        print(__doc__.rsplit("\n", 1)[-1], file=sys.stderr)
        return 2
    rows, cli = rows_of(args[0]), args[1]
    problems = []
    for document in DOCUMENTS:
        path = os.path.join(SOURCE, document)
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        try:
            regions = regions_of(lines, document)
        except ValueError as error:
            problems.append(str(error))
            continue
        wanted = {name for (doc, name) in GENERATED if doc == document} | {
            name for (doc, name) in CHECKED if doc == document}
        problems += ["%s: no region %s" % (document, name) for name in sorted(wanted)
                     if ("generated", name) not in regions and ("checked", name) not in regions]
        for (kind, name), (first, stop) in regions.items():
            if kind == "checked":
                check = CHECKED.get((document, name))
                complaints = check(rows, lines[first:stop]) if check else ["no such check"]
                problems += ["%s, region %s: %s" % (document, name, c) for c in complaints]
        changed = False
        # From the last region up, so that the line numbers of those above stay right.
        for (kind, name), (first, stop) in sorted(regions.items(), key=lambda item: -item[1][0]):
            if kind != "generated":
                continue
            make = GENERATED.get((document, name))
            if make is None:
                problems.append("%s: region %s is generated by nothing" % (document, name))
                continue
            fresh = make(rows, cli)
            if lines[first:stop] == fresh:
                continue
            if write:
                lines[first:stop] = fresh
                changed = True
            else:
                diff = difflib.unified_diff(lines[first:stop], fresh, "%s (%s)" % (document, name),
                                            "from the table", lineterm="", n=1)
                problems.append("%s: region %s is stale:\n%s" % (document, name, "\n".join(diff)))
        if changed:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            print("rewrote the stale regions of " + document)
    for problem in problems:
        print(problem)
    if problems and not write:
        print("FAILED: scripts/doc-lists rewrites the generated regions; a checked region is edited by hand")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
