#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt from the Debian packages the program is made of.

Usage: third_party_notices.py <out> <descriptions> <program> <bundler>

The parts are the packages that hold the shared libraries <program> needs
(its ELF NEEDED entries; the build gives a program linked as the player is)
and the package that holds <bundler>, the page's bundler, whose helpers may
be in the page script. For each: its version and the copyright file that
Debian ships with it; then the full text of every licence in
/usr/share/common-licenses that those files name. Made at build time, so the
notices describe the packages this build really used, whatever the release
calls them.

<descriptions> says what each part gives the program, one package a line, in
the order the parts are listed. A package whose name differs only in its ABI
version (libicu76 for libicu72, libcurl4t64 for libcurl4) takes that line;
a part with no line comes after the others.

Where there is no package database (no dpkg-query), the notices name the
libraries and the bundler, and say where their licences are found.
"""

import hashlib
import os
import re
import shutil
import subprocess
import sys

HEADER = """TAVRO Books - third-party notices

TAVRO Books for Linux is built from its own code and from the open-source
parts listed below, as Debian packages them. After the list come each part's
copyright and licence statement, as its Debian package gives it, and then the
full text of every licence those statements name.

"""

NO_DATABASE = """
This build was made where there is no Debian package database, so the parts'
statements are not copied here. Each part's copyright and licence come with
it, from the packages of the system it was built on: on most Linux systems in
/usr/share/doc/<package>/copyright or under /usr/share/licenses/<package>/.
"""

COMMON = "/usr/share/common-licenses/"
DOC = "/usr/share/doc/"
# The sanitizer runtimes of test builds are not part of the program people run.
TEST_BUILD_ONLY = re.compile(r"lib(asan|ubsan|tsan|lsan)\.so(\.[0-9]+)*")


def family(package):
    """The package's name without its ABI version: libicu72 and libicu76,
    libcurl4 and libcurl4t64 are one family."""
    return re.sub(r"[0-9.]+$", "", re.sub(r"t64$", "", package))


def read_descriptions(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, what = line.partition(" ")
            rows.append((name, what.strip()))
    return rows


def needed(program):
    out = subprocess.run(["readelf", "-dW", program], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def loaded_paths(program):
    """Library name -> the file the loader finds for it."""
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    return dict(re.findall(r"^\s*(\S+) => (/\S+)", out, re.M))


def spellings(path):
    # Debian's merged /usr: dpkg knows a file by the path it was installed under.
    out = []
    for p in (path, os.path.realpath(path)):
        out.append(p)
        out.append(p[len("/usr"):] if p.startswith("/usr/") else "/usr" + p)
    return list(dict.fromkeys(out))


def owners(paths):
    """Path -> package for every path the package database knows, in one query."""
    out = subprocess.run(["dpkg-query", "-S"] + sorted(set(paths)), capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        if line.startswith("diversion "):
            continue
        package, sep, path = line.partition(": ")
        if sep:
            found[path.strip()] = package.split(",")[0].split(":")[0].strip()
    return found


def version(package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
    return out.stdout.strip() if out.returncode == 0 and out.stdout.strip() else "(version unknown)"


def parts(program, bundler):
    """(name, path) of every part: each library the program needs, then the bundler."""
    paths = loaded_paths(program)
    found = [(lib, paths.get(lib, "")) for lib in needed(program) if not TEST_BUILD_ONLY.fullmatch(lib)]
    found.append((os.path.basename(bundler), bundler))
    return found


def without_database(found):
    text = [HEADER, "Parts\n\n"]
    for name, path in found:
        text.append("  %-28s %s\n" % (name, path or "(not found)"))
    text.append(NO_DATABASE)
    return text


def with_database(rows, found):
    known = owners([s for _, path in found if path for s in spellings(path)])
    packages = []
    strays = []
    for name, path in found:
        package = next((known[s] for s in spellings(path) if s in known), None) if path else None
        if package is None:
            strays.append((name, path))
        elif package not in packages:
            packages.append(package)
    what = {}
    order = {}
    for i, (name, text) in enumerate(rows):
        what.setdefault(family(name), text)
        order.setdefault(family(name), i)
    packages.sort(key=lambda p: order.get(family(p), len(rows)))

    text = [HEADER, "Parts\n\n"]
    sections = []
    seen = {}
    licences = []
    for package in packages:
        ver = version(package)
        text.append("  %-28s %-32s %s\n" % (package, ver, what.get(family(package), "a library the program links")))
        copyright_path = DOC + package + "/copyright"
        if not os.path.isfile(copyright_path):
            sections.append("=== %s %s ===\n\nIts copyright file, %s, is not on the machine this build was made on.\n\n"
                            % (package, ver, copyright_path))
            continue
        with open(copyright_path, encoding="utf-8", errors="replace") as f:
            body = f.read()
        digest = hashlib.sha256(body.encode()).hexdigest()
        if digest in seen:
            sections.append("=== %s %s ===\n\nThe same statement as %s.\n\n" % (package, ver, seen[digest]))
            continue
        seen[digest] = package
        sections.append("=== %s %s ===\n\n%s\n" % (package, ver, body.rstrip("\n") + "\n"))
        for ref in re.findall(re.escape(COMMON) + r"([A-Za-z0-9.+-]+)", body):
            ref = ref.rstrip(".")
            real = os.path.realpath(COMMON + ref)
            if os.path.isfile(real) and real not in licences:
                licences.append(real)
    for name, path in strays:
        text.append("  %-28s %-32s %s\n" % (name, "(no package)", path or "(not found)"))
        sections.append("=== %s (no package) ===\n\nNo Debian package holds it here: its copyright and licence come "
                        "with it.\n\n" % name)
    text.append("\n")
    text.extend(sections)
    for path in licences:
        with open(path, encoding="utf-8", errors="replace") as f:
            text.append("=== Licence: %s ===\n\n%s\n" % (os.path.basename(path), f.read().rstrip("\n") + "\n"))
    return text


def main():
    out_path, rows_path, program, bundler = sys.argv[1:5]
    rows = read_descriptions(rows_path)
    found = parts(program, os.path.abspath(bundler))
    if shutil.which("dpkg-query"):
        text = with_database(rows, found)
    else:
        text = without_database(found)
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("".join(text))


if __name__ == "__main__":
    main()
