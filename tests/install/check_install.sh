#!/usr/bin/env bash
# Installs a built tree into a temporary DESTDIR under /usr, as the package
# does, and checks what lands there: exactly the expected files, icons of the
# size their folder names (48x48, the icon theme's minimum, among them), a
# desktop entry and AppStream metadata that their validators pass and that
# name the identifier the window reports, and the package's copyright and
# changelog in Debian's forms.
#   check_install.sh <build folder> <expected file list>
set -euo pipefail
build=$1
expected=$2
id=${TAVRO_IDENTIFIER:?}
version=${TAVRO_VERSION:?}
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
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
check "the entry starts the installed program" test -x "$dest/usr/bin/$(field Exec | cut -d' ' -f1)"

metainfo="$dest/usr/share/metainfo/$id.metainfo.xml"
check "appstreamcli validates the metadata" appstreamcli validate --no-net "$metainfo"
check "the metadata launches the entry" grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
doc="$dest/usr/share/doc/tavro-books"
check "the copyright file is in the machine-readable form" \
  test "$(head -n1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
check "the copyright file carries the third-party statements" grep -q "^ === libwebkit2gtk-4.1-0 " "$doc/copyright"
check "the changelog is compressed whole" gzip -t "$doc/changelog.gz"
# gzip -n: no file name (flag bit 3) and no time (bytes 4-7) in the header,
# so that the same sources give the same package.
check "the changelog's compression holds no name or time" \
  test "$(od -An -tx1 -j3 -N5 "$doc/changelog.gz" | tr -d ' \n')" = "0000000000"
check "the changelog's last entry is this version" \
  test "$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l- -S Version)" = "$version"
exit $fail
