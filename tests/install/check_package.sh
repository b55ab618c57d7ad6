#!/usr/bin/env bash
# Makes the Debian package from a built tree with CPack, as scripts/package
# does, and checks it as a distribution would: lintian reports no error and
# no warning, the packaged program carries the hardening the build gives it
# and no path of the folders it was built in, and the package made a second
# time is byte-equal to the first. It holds
# exactly the files the install puts, all timed as its documents are dated,
# and making it leaves the install's manifest in the build folder as it was.
#   check_package.sh <build folder> <ON|OFF: checked string and memory functions expected> <source folder>
#                    <ON|OFF: a sanitizer build> <expected file list>
set -euo pipefail
build=$1
fortify=$2
source_dir=$3
sanitized=$4
expected=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# The manifest of an install from this folder (scripts/uninstall reads it),
# or its absence.
manifest_state() { sha256sum "$build/install_manifest.txt" 2>/dev/null || echo "no manifest"; }
manifest_before=$(manifest_state)

# Twice, side by side, as a packager would without setting anything: the
# time the build took stands in for SOURCE_DATE_EPOCH.
runs=()
for run in package again; do
  (cd "$build" && env -u SOURCE_DATE_EPOCH cpack --config "$build/CPackConfig.cmake" -B "$work/$run" >/dev/null) &
  runs+=($!)
done
for run in "${runs[@]}"; do wait "$run"; done
deb=$(ls "$work"/package/*.deb)
check "the package made again is byte-equal" cmp "$deb" "$work/again/$(basename "$deb")"
# The files' times come from SOURCE_DATE_EPOCH as the build took it; another
# value when packaging would date the files and the documents apart.
status=0
(cd "$build" && SOURCE_DATE_EPOCH=1000000000 cpack --config "$build/CPackConfig.cmake" -B "$work/other" \
  >"$work/other.txt" 2>&1) || status=$?
check "packaging with another SOURCE_DATE_EPOCH than the build took is refused" \
  test "$status" != 0 -a -z "$(find "$work/other" -name '*.deb' 2>/dev/null)"
check "and says so" grep -q "build again with this value" "$work/other.txt"
check "making the package leaves the install's manifest as it was" test "$(manifest_state)" = "$manifest_before"

check "it recommends ALSA's GStreamer plugin, for playback without a sound server" \
  grep -qw gstreamer1.0-alsa <(dpkg-deb --field "$deb" Recommends)
dpkg-deb -x "$deb" "$work/root"
check "the package holds exactly the installed files" \
  diff -u "$expected" <(cd "$work/root" && find . \( -type f -o -type l \) | LC_ALL=C sort)
release_date=$(sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' "$work/root"/usr/share/metainfo/*.xml)
changelog_date=$(date -u -d "$(zcat "$work/root/usr/share/doc/tavro-books/changelog.gz" | dpkg-parsechangelog -l- -S Date)" +%F)
file_dates=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time | awk '{print $4}' | sort -u | xargs)
check "its files' times ($file_dates), the release date ($release_date) and the changelog's ($changelog_date) are one day" \
  test "$file_dates" = "$release_date" -a "$changelog_date" = "$release_date"

status=0
lintian --tag-display-limit 0 --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || status=$?
cat "$work/lintian.txt"
errors=$(grep -c '^E: ' "$work/lintian.txt" || true)
warnings=$(grep '^W: ' "$work/lintian.txt" | awk '{print $3}' | sort -u | xargs || true)
check "lintian reports no error" test "$status" = 0 -a "$errors" = 0
check "lintian warns of nothing${warnings:+ (it warns of: $warnings)}" test -z "$warnings"

program="$work/root/usr/bin/tavro-books"
readelf -dW "$program" >"$work/dynamic.txt"
readelf --dyn-syms -W "$program" | awk '$7 == "UND" {print $8}' | sed 's/@.*//' | sort -u >"$work/imports.txt"
check "the program is position-independent" grep -Eq 'FLAGS_1.*\bPIE\b' "$work/dynamic.txt"
check "its relocations are bound at start (BIND_NOW)" grep -Eq '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b' "$work/dynamic.txt"
check "it has a read-only relocation segment (RELRO)" grep -q 'GNU_RELRO' <(readelf -lW "$program")
check "it guards its stack (imports __stack_chk_fail)" grep -qx '__stack_chk_fail' "$work/imports.txt"
if [ "$sanitized" = OFF ]; then
  for folder in "$(realpath "$source_dir")" "$(realpath "$build")"; do
    check "it holds no path of the folder $folder" test "$(grep -cF "$folder" "$program")" = 0
  done
else
  # The sanitizers keep each source file's path as the compiler was given it.
  echo "SKIP the build folders' paths: this flavour has a sanitizer"
fi
if [ "$fortify" = ON ]; then
  check "it calls the checked string and memory functions (*_chk)" grep -Eq '^__[a-z0-9_]+_chk$' <(grep -v '^__stack_chk_fail$' "$work/imports.txt")
else
  echo "SKIP the checked functions: this flavour has a sanitizer or no optimisation"
fi
exit $fail
