#!/usr/bin/env bash
# Installs a built tree into a temporary DESTDIR under /usr, as the package
# does, and checks what lands there: exactly the expected files, icons of the
# size their folder names (48x48, the icon theme's minimum, among them), a
# desktop entry and AppStream metadata that their validators pass and that
# name the identifier the window reports, an entry that names the program by
# its full path under that prefix and under others, the package's copyright and
# changelog in Debian's forms, and a manual page that man renders without a
# warning (as lintian checks it).
#   check_install.sh <build folder> <expected file list>
set -euo pipefail
build=$1
expected=$2
id=${TAVRO_IDENTIFIER:?}
version=${TAVRO_VERSION:?}
dest=$(mktemp -d)
others=$(mktemp -d)
trap 'rm -rf "$dest" "$others"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# By component: the build folder's install_manifest.txt stays the one of a real
# install (scripts/uninstall reads it).
DESTDIR="$dest" cmake --install "$build" --prefix /usr --component tavro-books >/dev/null
check "the installed files are exactly the expected ones" \
  diff -u "$expected" <(cd "$dest" && find . \( -type f -o -type l \) | LC_ALL=C sort)
check "the program is executable" test -x "$dest/usr/bin/tavro-books"

for icon in "$dest"/usr/share/icons/hicolor/*/apps/"$id".png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  check "icon $size has that size" \
    test "$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$icon")" = "$size"
done

entry="$dest/usr/share/applications/$id.desktop"
check "desktop-file-validate passes the entry" desktop-file-validate "$entry"
field() { sed -n "s/^$1=//p" "$entry"; }
check "the entry's window class is the identifier, its file's name" test "$(field StartupWMClass)" = "$id"
check "the entry's icon is the installed one" test "$(field Icon)" = "$id"
check "the entry says the program keeps one window" test "$(field X-GNOME-SingleWindow)" = true
check "the entry starts the installed program by its full path" \
  test "$(field Exec)" = /usr/bin/tavro-books -a -x "$dest/usr/bin/tavro-books"
# Under other prefixes too, whose bin/ may be on no PATH: the one the build
# was configured with, a folder of /opt, and a home folder's with a space,
# which the entry quotes. Name, prefix given to the install (none: the
# configured one), the Exec expected.
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
prefixes=(
  "the configured prefix||$configured/bin/tavro-books"
  "/opt/tavro-books-test|/opt/tavro-books-test|/opt/tavro-books-test/bin/tavro-books"
  "a home folder's with a space|/home/a reader/Programs|\"/home/a reader/Programs/bin/tavro-books\""
)
for n in "${!prefixes[@]}"; do
  IFS='|' read -r name prefix exec <<<"${prefixes[$n]}"
  stage=$others/$n
  DESTDIR="$stage" cmake --install "$build" ${prefix:+--prefix "$prefix"} --component tavro-books >/dev/null
  other_entry="$stage${prefix:-$configured}/share/applications/$id.desktop"
  check "under $name, desktop-file-validate passes the entry" desktop-file-validate "$other_entry"
  check "under $name, the entry's Exec is $exec" grep -qxF "Exec=$exec" "$other_entry"
  check "under $name, the program is there" test -x "$stage${prefix:-$configured}/bin/tavro-books"
done

metainfo="$dest/usr/share/metainfo/$id.metainfo.xml"
check "appstreamcli validates the metadata" appstreamcli validate --no-net "$metainfo"
check "the metadata launches the entry" grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
doc="$dest/usr/share/doc/tavro-books"
check "the copyright file is in the machine-readable form" \
  test "$(head -n1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
check "the copyright file carries the third-party statements" grep -q "^ === libwebkit2gtk-4.1-0 " "$doc/copyright"
manual="$dest/usr/share/man/man1/tavro-books.1.gz"
for compressed in "$doc/changelog.gz" "$manual"; do
  what=${compressed#"$dest"}
  check "$what is compressed whole" gzip -t "$compressed"
  # gzip -n: no file name (flag bit 3) and no time (bytes 4-7) in the header,
  # so that the same sources give the same package.
  check "$what's compression holds no name or time" \
    test "$(od -An -tx1 -j3 -N5 "$compressed" | tr -d ' \n')" = "0000000000"
done
# What man says while rendering the page, and how it ends.
manual_warnings() {
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null ||
    echo "man ended with status $?"
}
warnings=$(manual_warnings)
[ -z "$warnings" ] || echo "$warnings"
check "the manual page renders without a warning" test -z "$warnings"
check "the manual page names the data folder" grep -q "share/$id/" <(zcat "$manual")
check "the manual page is of this version" grep -q "^\.TH .* \"TAVRO Books $version\"" <(zcat "$manual")
check "the changelog's last entry is this version" \
  test "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l- -S Version)" = "$version"
exit $fail
