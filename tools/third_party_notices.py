#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt from the installed Debian packages.

Usage: third_party_notices.py <out> <packages list>

For each package of the list: its version and the copyright file that Debian
ships with it; then the full text of every licence in /usr/share/common-licenses
that those files name. Made at build time, so the notices describe the packages
this build really used. A package missing from the machine stops the build.
"""

import hashlib
import os
import re
import subprocess
import sys

HEADER = """TAVRO Books - third-party notices

TAVRO Books for Linux is built from its own code and from the open-source
parts listed below, as Debian packages them. After the list come each part's
copyright and licence statement, as its Debian package gives it, and then the
full text of every licence those statements name.

"""

COMMON = "/usr/share/common-licenses/"


def read_list(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, what = line.partition(" ")
            rows.append((name, what.strip()))
    return rows


def version(package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
    if out.returncode != 0 or not out.stdout:
        sys.exit("third_party_notices: package %s is not installed" % package)
    return out.stdout


def main():
    out_path, list_path = sys.argv[1], sys.argv[2]
    rows = read_list(list_path)
    text = [HEADER, "Parts\n\n"]
    sections = []
    seen = {}
    licences = []
    for name, what in rows:
        ver = version(name)
        text.append("  %-28s %-32s %s\n" % (name, ver, what))
        with open("/usr/share/doc/%s/copyright" % name, encoding="utf-8", errors="replace") as f:
            body = f.read()
        digest = hashlib.sha256(body.encode()).hexdigest()
        if digest in seen:
            sections.append("=== %s %s ===\n\nThe same statement as %s.\n\n" % (name, ver, seen[digest]))
            continue
        seen[digest] = name
        sections.append("=== %s %s ===\n\n%s\n" % (name, ver, body.rstrip("\n") + "\n"))
        for ref in re.findall(re.escape(COMMON) + r"([A-Za-z0-9.+-]+)", body):
            ref = ref.rstrip(".")
            real = os.path.realpath(COMMON + ref)
            if os.path.isfile(real) and real not in licences:
                licences.append(real)
    text.append("\n")
    text.extend(sections)
    for path in licences:
        with open(path, encoding="utf-8", errors="replace") as f:
            text.append("=== Licence: %s ===\n\n%s\n" % (os.path.basename(path), f.read().rstrip("\n") + "\n"))
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("".join(text))


main()
