#!/usr/bin/env python3
"""Checks that the third-party notices cover what the program really links.

Usage: check_notices.py <program> <notices> <packages list>

Every shared library the program needs (its ELF NEEDED entries) is traced to
the Debian package that installed it; each such package must have a line in
the list that says what the parts give the program (that line or the line
of its family: the name without its ABI version, as the notices read it)
and its own section in the notices. The sanitizer runtimes of test builds
are not part of the program people run.
"""

import os
import re
import subprocess
import sys

# A package's line in the list is found by its family, as the notices find it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from third_party_notices import family  # noqa: E402

TEST_BUILD_ONLY = {"libasan8", "libubsan1", "libtsan2", "liblsan0"}


def needed(program):
    out = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def library_paths():
    out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout
    paths = {}
    for line in out.splitlines():
        # "libz.so.1 (libc6,x86-64) => /lib/x86_64-linux-gnu/libz.so.1"
        m = re.match(r"\s*(\S+) \(([^)]*)\) => (\S+)", line)
        if m and "x86-64" in m.group(2):
            paths.setdefault(m.group(1), m.group(3))
    return paths


def candidates(path):
    # Debian's merged /usr: dpkg knows a file by the path it was installed under.
    out = []
    for p in (path, os.path.realpath(path)):
        out.append(p)
        if p.startswith("/usr/lib/"):
            out.append(p[len("/usr"):])
        elif p.startswith("/lib/"):
            out.append("/usr" + p)
    return out


def packages_of(paths):
    """Path -> package for every path dpkg knows, in one query."""
    out = subprocess.run(["dpkg-query", "-S"] + sorted(set(paths)), capture_output=True, text=True).stdout
    owners = {}
    for line in out.splitlines():
        package, _, path = line.partition(": ")
        owners[path.strip()] = package.split(":")[0].strip()
    return owners


def main():
    program, notices_path, list_path = sys.argv[1:4]
    listed = set()
    with open(list_path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                listed.add(family(line.split()[0]))
    with open(notices_path, encoding="utf-8") as f:
        notices = f.read()
    paths = library_paths()
    libs = needed(program)
    owners = packages_of([c for lib in libs if lib in paths for c in candidates(paths[lib])])
    failures = []
    for lib in libs:
        path = paths.get(lib)
        found = [owners[c] for c in candidates(path) if c in owners] if path else []
        package = found[0] if found else None
        if package is None:
            failures.append("%s: no Debian package found" % lib)
            continue
        if package in TEST_BUILD_ONLY:
            continue
        if family(package) not in listed:
            failures.append("%s comes from %s, which the packages list lacks" % (lib, package))
        if ("=== %s " % package) not in notices:
            failures.append("%s has no section in the notices" % package)
        print("%-32s %s" % (lib, package))
    for failure in failures:
        print("FAIL " + failure)
    sys.exit(1 if failures else 0)


main()
