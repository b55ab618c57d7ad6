#!/usr/bin/env bash
# A distribution's build, in a folder of its own: configured without the tests
# (-DBUILD_TESTING=OFF) and with GoogleTest and nlohmann-json out of reach,
# it needs only what the program needs, CTest lists no test, and the default
# target builds the program and its build tools alone. The maintainer and the
# homepage given when configuring reach the package's fields and documents. The dates of the
# package's documents follow SOURCE_DATE_EPOCH as it is when building, not as
# it was when configuring, and without it the last commit's. Only the
# documents are built here, never the program.
#   check_packager_build.sh <source folder>
set -euo pipefail
source_dir=$1
id=${TAVRO_IDENTIFIER:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
build=$work/build
maintainer="Jane Packager <jane@example.org>"
# A query whose "&" the AppStream metadata must escape.
homepage="https://example.org/books?from=debian&lang=en"

status=0
env -u SOURCE_DATE_EPOCH cmake -S "$source_dir" -B "$build" -G Ninja -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON \
  -DTAVRO_MAINTAINER="$maintainer" -DTAVRO_HOMEPAGE="$homepage" >"$work/configure.txt" 2>&1 || status=$?
check "without the tests it configures with GoogleTest and nlohmann-json out of reach" test "$status" = 0
if [ "$status" != 0 ]; then
  tail -n 20 "$work/configure.txt"
  exit 1
fi
check "it looks for no node" test -z "$(grep '^TAVRO_NODE:' "$build/CMakeCache.txt")"
check "CTest lists no test" grep -qx 'Total Tests: 0' <(ctest --test-dir "$build" -N)
# What the default target would make, without making it: every command it
# runs, and the programs among their outputs.
ninja -C "$build" -t commands all >"$work/plan.txt"
linked=$(grep -oE ' -o [^ ]+' "$work/plan.txt" | awk '{print $2}' | grep -vE '\.(o|a)$' | xargs -rn1 basename |
  LC_ALL=C sort -u | xargs)
check "the default target links the program and its build tools alone (it links: $linked)" \
  test "$linked" = "embed_assets link_probe tavro-books"
check "the default target builds nothing of tests/" test -z "$(grep -E ' tests/' "$work/plan.txt")"

# The package's documents as installed: the AppStream release date, the
# changelog's date (that day's start) and the copyright's year.
dates() {
  sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' "$build/data/$id.metainfo.xml"
  zcat "$build/data/doc/changelog.gz" | dpkg-parsechangelog -l- -S Date
  sed -n 's/^Copyright: \([0-9]*\) .*/\1/p' "$build/data/doc/copyright"
}
expected() {
  date -u -d "@$1" +%F
  date -u -d "@$1" '+%a, %d %b %Y 00:00:00 +0000'
  date -u -d "@$1" +%Y
}
for epoch in 1700000000 1600000000; do
  SOURCE_DATE_EPOCH=$epoch cmake --build "$build" --target package_docs >/dev/null
  check "built with SOURCE_DATE_EPOCH=$epoch, the documents carry its dates" diff <(expected "$epoch") <(dates)
done
metainfo=$build/data/$id.metainfo.xml
check "the changelog is signed by the maintainer" \
  test "$(zcat "$build/data/doc/changelog.gz" | dpkg-parsechangelog -l- -S Maintainer)" = "$maintainer"
check "CPack gets the maintainer and the homepage for the control file" grep -qxF -f <(
  printf '%s\n' "set(CPACK_PACKAGE_CONTACT \"$maintainer\")" "set(CPACK_DEBIAN_PACKAGE_HOMEPAGE \"$homepage\")"
) "$build/CPackConfig.cmake"
check "appstreamcli validates the metadata with the homepage" appstreamcli validate --no-net "$metainfo"
check "the metadata's homepage element stands on a line of its own" \
  grep -qxF "  <url type=\"homepage\">${homepage//&/&amp;}</url>" "$metainfo"
check "the metadata's homepage is the one given" test "$(python3 -c '
import sys, xml.etree.ElementTree as tree
print(tree.parse(sys.argv[1]).find("url[@type=\"homepage\"]").text)' "$metainfo")" = "$homepage"
if commit=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
  env -u SOURCE_DATE_EPOCH cmake --build "$build" --target package_docs >/dev/null
  check "built without it, the documents carry the last commit's dates" diff <(expected "$commit") <(dates)
else
  echo "SKIP the last commit's dates: the sources are not a git checkout"
fi
exit $fail
