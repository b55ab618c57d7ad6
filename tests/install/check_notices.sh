#!/usr/bin/env bash
# The third-party notices as the build writes them, on machines other than
# this one: with a package database of a newer release, whose packages carry
# other ABI versions in their names (libicu76, libcurl4t64, ...), the notices
# name those packages in the usual order, each with its line of what it gives
# the program; with no package database at all (no dpkg-query), the build
# still completes, and the notices name the libraries and say where their
# licences are found. The newer release is a stand-in dpkg-query that asks
# the machine's own and renames its packages; the program is the build's own
# link probe.
#   check_notices.sh <notices script> <descriptions> <probe program> <bundler> <copyright script>
set -euo pipefail
notices_script=$1
descriptions=$2
probe=$3
bundler=$4
copyright_script=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# This release's package, then the newer release's.
renamed=(libicu72 libicu76 libcurl4 libcurl4t64 libglib2.0-0 libglib2.0-0t64 libgtk-3-0 libgtk-3-0t64)
mkdir "$work/newer"
{
  echo '#!/bin/bash'
  echo '# dpkg-query of a newer release: the machine'"'"'s own answers, its packages renamed.'
  echo 'real=/usr/bin/dpkg-query'
  echo 'case $1 in'
  printf '  -S) "$real" "$@" | sed'
  for ((i = 0; i < ${#renamed[@]}; i += 2)); do printf " -e 's/^%s:/%s:/'" "${renamed[i]}" "${renamed[i + 1]}"; done
  echo ' ;;'
  printf '  -W) args=("$@"); package=${args[-1]}; case $package in'
  for ((i = 0; i < ${#renamed[@]}; i += 2)); do
    printf ' %s) package=%s ;;' "${renamed[i + 1]}" "${renamed[i]}"
    printf ' %s) echo "dpkg-query: no packages found matching %s" >&2; exit 1 ;;' "${renamed[i]}" "${renamed[i]}"
  done
  echo ' esac; "$real" "${args[@]:0:${#args[@]}-1}" "$package" ;;'
  echo '  *) exit 2 ;;'
  echo 'esac'
} >"$work/newer/dpkg-query"
chmod +x "$work/newer/dpkg-query"
machine_without "$work/machine" dpkg-query

# The rows of the parts list: package, then the text after the version.
rows() {
  awk '/^Parts$/ {list = 1; getline; next} list && /^$/ {exit}
       list {name = $1; $1 = ""; $2 = ""; print name "|" substr($0, 3)}' "$1"
}
# The descriptions, each package renamed as the newer release names it.
expected_rows() {
  local name what i
  while read -r name what; do
    [[ -z $name || $name == "#"* ]] && continue
    for ((i = 0; i < ${#renamed[@]}; i += 2)); do [ "$name" != "${renamed[i]}" ] || name=${renamed[i + 1]}; done
    echo "$name|$what"
  done <"$descriptions"
}

status=0
PATH="$work/newer:$PATH" python3 "$notices_script" "$work/newer.txt" "$descriptions" "$probe" "$bundler" \
  >"$work/out.txt" 2>&1 || status=$?
cat "$work/out.txt"
check "with a newer release's packages, the notices are written" test "$status" = 0
check "they name its packages in the usual order, each with what it gives the program" \
  diff -u <(expected_rows) <(rows "$work/newer.txt" 2>/dev/null)
for package in libicu76 libcurl4t64; do
  check "they have a section for $package" grep -q "^=== $package " "$work/newer.txt"
done

status=0
PATH="$work/machine" python3 "$notices_script" "$work/none.txt" "$descriptions" "$probe" "$bundler" \
  >"$work/out.txt" 2>&1 || status=$?
cat "$work/out.txt"
check "with no package database, the notices are written" test "$status" = 0
for part in libwebkit2gtk-4.1.so.0 libicuuc.so. libc.so.6 "$(basename "$bundler")"; do
  check "they name $part" grep -q "^  $part" "$work/none.txt"
done
check "they leave out the sanitizer runtimes of a test build" test -z "$(grep -E '^  lib(a|ub|t|l)san\.so' "$work/none.txt")"
check "they say where the licences are found" grep -qF "/usr/share/doc/<package>/copyright" "$work/none.txt"
echo 1700000000 >"$work/date"
status=0
python3 "$copyright_script" "$work/copyright" "$work/none.txt" "TAVRO Books" "Norvane Labs" "Norvane Labs <x@y.invalid>" \
  "$work/date" >"$work/out.txt" 2>&1 || status=$?
cat "$work/out.txt"
check "and the package's copyright file is made from them" grep -q "^ *libwebkit2gtk-4.1.so.0 " "$work/copyright"
exit $fail
