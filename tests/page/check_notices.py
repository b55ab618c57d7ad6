#!/usr/bin/env python3
"""Checks that the third-party notices cover what the program really links.

Usage: check_notices.py <program> <notices> <packages list>

Every shared library the program needs (its ELF NEEDED entries) is traced to
the Debian package that installed it; each such package must be in the list
the notices are made from and have its own section in the notices. The
sanitizer runtimes of test builds are not part of the program people run.
"""

import os
import re
import subprocess
import sys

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


def package_of(path):
    # Debian's merged /usr: dpkg knows a file by the path it was installed under.
    real = os.path.realpath(path)
    candidates = [path, real]
    for p in (path, real):
        if p.startswith("/usr/lib/"):
            candidates.append(p[len("/usr"):])
        elif p.startswith("/lib/"):
            candidates.append("/usr" + p)
    for c in candidates:
        out = subprocess.run(["dpkg-query", "-S", c], capture_output=True, text=True)
        if out.returncode == 0:
            return out.stdout.split(":")[0].strip()
    return None


def main():
    program, notices_path, list_path = sys.argv[1:4]
    listed = set()
    with open(list_path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                listed.add(line.split()[0])
    with open(notices_path, encoding="utf-8") as f:
        notices = f.read()
    paths = library_paths()
    failures = []
    for lib in needed(program):
        path = paths.get(lib)
        package = package_of(path) if path else None
        if package is None:
            failures.append("%s: no Debian package found" % lib)
            continue
        if package in TEST_BUILD_ONLY:
            continue
        if package not in listed:
            failures.append("%s comes from %s, which the packages list lacks" % (lib, package))
        if ("=== %s " % package) not in notices:
            failures.append("%s has no section in the notices" % package)
        print("%-32s %s" % (lib, package))
    for failure in failures:
        print("FAIL " + failure)
    sys.exit(1 if failures else 0)


main()
