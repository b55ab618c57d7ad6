#!/usr/bin/env bash
# Installs a built tree into a temporary DESTDIR under /usr, as the package
# does, and checks what lands there: exactly the expected files, icons of the
# size their folder names, and a desktop entry and AppStream metadata that
# their validators pass and that name the identifier the window reports.
#   check_install.sh <build folder> <expected file list>
set -euo pipefail
build=$1
expected=$2
id=${TAVRO_IDENTIFIER:?}
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail=0
check() {  # check <name> <command...>
  local name=$1
  shift
  if "$@"; then echo "PASS $name"; else echo "FAIL $name"; fail=1; fi
}

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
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
exit $fail
