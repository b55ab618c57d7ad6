#!/usr/bin/env python3
"""Writes the Debian package's copyright file (the machine-readable format)
from the program's own notice and the third-party notices of the build.

Usage: debian_copyright.py <out> <THIRD-PARTY-NOTICES.txt> <product> <maker> <contact> <source date file>

The notices (tools/third_party_notices.py) list the parts, then give each
part's statement as its Debian package does, then the full text of every
licence named. The copyright file takes the list and the statements as the
comment of the program's paragraph; the full texts stay out, since every
Debian system has them in /usr/share/common-licenses, where the statements
point. The year is the one of the time the package stands for, kept by the
build in <source date file> (seconds since 1970).
"""

import sys
import time

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
PARTS = "Parts\n"
LICENCE_TEXTS = "=== Licence: "


def field_lines(text):
    """The text as the continuation lines of a field: each line indented,
    and an empty line as the lone full stop that stands for one."""
    lines = []
    for line in text.rstrip("\n").split("\n"):
        line = line.rstrip()
        lines.append(" " + line if line.strip() else " .")
    return "\n".join(lines) + "\n"


def main():
    out_path, notices_path, product, maker, contact, source_date_path = sys.argv[1:7]
    with open(source_date_path, encoding="utf-8") as f:
        year = time.gmtime(int(f.read().strip())).tm_year
    with open(notices_path, encoding="utf-8") as f:
        notices = f.read()
    start = notices.find(PARTS)
    # Notices made without a package database carry no licence texts.
    end = notices.find(LICENCE_TEXTS)
    if end < 0:
        end = len(notices)
    if start < 0 or end < start:
        sys.exit("debian_copyright: %s is not laid out as the notices are" % notices_path)
    comment = (
        "%s for Linux is built from its own code and from the open-source parts\n"
        "listed below, as Debian packages them: the libraries it links, which come\n"
        "with their own packages, and the bundler whose helpers may be in the page\n"
        "script inside the program. After the list comes each part's copyright\n"
        "and licence statement as its Debian package gives it; the licences they\n"
        "name are in /usr/share/common-licenses.\n\n" % product) + notices[start:end]
    text = (
        "Format: %s\n"
        "Upstream-Name: %s\n"
        "Upstream-Contact: %s\n"
        "\n"
        "Files: *\n"
        "Copyright: %s %s\n"
        "License: LicenseRef-proprietary\n"
        "%s"
        "Comment:\n%s" % (FORMAT, product, contact, year, maker,
                          field_lines("%s is the property of %s. All rights reserved." % (product, maker)),
                          field_lines(comment)))
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)


main()
